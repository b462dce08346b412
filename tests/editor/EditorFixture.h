#pragma once

#include "ModalDriver.h"
#include "TestEditorView.h"
#include "TestModel.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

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
