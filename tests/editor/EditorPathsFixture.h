#pragma once

#include "MainFormUnit.h"

#include "EditorFixture.h"

#include <QStringList>
#include <QTreeWidget>

#include <memory>

// The catalogue window over a temporary program folder with the program's real windows plugged in.
class EditorPathsFixture : public EditorTest
{
protected:
    void TearDown() override;

    // The window shown (not modal), after its show has run.
    editor::TfMain& open();

    // Acts once a modal window of type W is on top; the act may open further modal windows.
    template <class W>
    void on(std::function<void(W&)> act)
    {
        m_driver.add([act = std::move(act)] {
            W* window = modal<W>();
            if (!window || !window->isVisible())
                return false;
            act(*window);
            return true;
        });
    }

    // Whether every queued step has run, once the call that blocked has returned.
    bool stepsDone() const { return m_driver.finished(); }

    template <class T>
    static T* child(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTreeWidget* list() const;
    // A key pressed in the catalogue's list, the window active again as the window manager makes it once a
    // modal window over it has closed.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void select(int row);
    QStringList captions() const;
    static QStringList messages();

    // A test of single-choice questions with the given texts; question withPicture (or none for -1) gets the
    // picture file.
    static TTest sampleWith(const char* caption, std::initializer_list<const char*> questions, int withPicture,
                            const QString& picture);

    editor::TCommandLineOptions m_commandLine;
    std::unique_ptr<editor::TfMain> m_window;
};
