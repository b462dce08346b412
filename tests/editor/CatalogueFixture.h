#pragma once

#include "CommandLineOptions.h"
#include "MainFormUnit.h"
#include "MessageBox.h"

#include "EditorFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

// The catalogue window over a real catalogue folder, with a stand-in test editor, and its controls by name.
class CatalogueWindowTest : public EditorTest
{
protected:
    void TearDown() override
    {
        if (m_window) {
            // The answer is set before closing, in case the window asks about unsaved changes and
            // would otherwise wait for a reply.
            MessageScript::answer(MsgOk);
            m_window->close();
            m_window.reset();
        }
        EditorTest::TearDown();
    }

    // The window shown (not modal), after its show has run.
    editor::TfMain& open(const QString& fileName = {}, quint8 mode = 0)
    {
        m_commandLine.FileName = fileName;
        m_commandLine.Mode = mode;
        editor::TEditorViews views;
        views.TestEditor = StandInEditorFactory(m_record);
        m_window = std::make_unique<editor::TfMain>(&m_commandLine, views);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        // Lets the work that showing the window has queued run before the test looks at it.
        QCoreApplication::processEvents();
        return *m_window;
    }

    QTreeWidget* list() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("lbTests")); }
    QLineEdit* box(const char* name) const { return m_window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* memo() const { return m_window->findChild<QPlainTextEdit*>(QStringLiteral("mmDescription")); }
    QPushButton* saveButton() const { return m_window->findChild<QPushButton*>(QStringLiteral("btnSaveTestInfo")); }
    QAction* action(const char* name) const { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }
    QString countPanel() const { return m_window->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(); }

    // The texts of one column of the list, top to bottom.
    QStringList column(int c) const
    {
        QStringList result;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            result << list()->topLevelItem(i)->text(c);
        return result;
    }

    editor::TCommandLineOptions m_commandLine;
    std::shared_ptr<StandInEditorRecord> m_record = std::make_shared<StandInEditorRecord>();
    // Declared after the command line options, whose address the window receives, so that it is
    // destroyed before them.
    std::unique_ptr<editor::TfMain> m_window;
};
