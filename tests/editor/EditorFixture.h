#pragma once

#include "TestEditorView.h"
#include "TestModel.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

// Runs queued steps whenever the program waits in a modal window; a step returns true once it is done, false
// to be asked again.
class ModalDriver
{
public:
    using Step = std::function<bool()>;

    ModalDriver();
    void add(Step step) { m_steps.push_back(std::move(step)); }
    bool finished() const { return m_steps.empty(); }

private:
    void tick();

    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_posted = false;
};

template <class Window>
Window* modal()
{
    return qobject_cast<Window*>(QApplication::activeModalWidget());
}

// What the stand-in test editor was given and how it answers.
struct StandInEditorRecord
{
    bool save = true;
    std::function<void(TTest&)> edit;
    int created = 0;
    int runs = 0;
    TTest given;
    QString title;
};

// A test editor window that does what the record says, without a window.
editor::TestEditorFactory StandInEditorFactory(std::shared_ptr<StandInEditorRecord> record);

// A program folder with Tests/ and Tests.ini, the store started, the machine-wide settings, the user's
// configuration folder and the file dialogs redirected into temporary folders.
class EditorTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString testsFolder() const { return pathInProgramFolder(QStringLiteral("Tests/")); }
    QString outside(const QString& name) const { return m_outside.path() + u'/' + name; }
    static TTest sampleTest(const char* caption, const char* description);
    void install(const TTest& test, const QString& name) const;

    QTemporaryDir m_system;
    QTemporaryDir m_config;
    QTemporaryDir m_outside;
    ModalDriver m_driver;
};
