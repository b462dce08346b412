/*
 * Gives each editor test a disposable environment and an editor replacement driven by a shared
 * record. SetUp redirects the settings folders through environment variables and writes the
 * options before it starts the store; TearDown shuts the store down before it removes those
 * redirections. The factory and the editors it makes hold the same record, so a test can read what
 * happened after an editor is gone.
 */
#include "EditorFixture.h"

#include "Container.h"
#include "ExeptionFormUnit.h"
#include "FileDialog.h"
#include "HelpWindow.h"
#include "InstallSettings.h"
#include "MessageBox.h"
#include "Options.h"
#include "ScreenGeometry.h"
#include "TestStore.h"

#include <QDir>

namespace {

class StandInEditor : public editor::TestEditorView
{
public:
    explicit StandInEditor(std::shared_ptr<StandInEditorRecord> record) : m_record(std::move(record)) {}
    TTest& EditedTest() override { return m_test; }
    QString Title() const override { return m_title; }
    void SetTitle(const QString& title) override { m_title = title; }
    bool EditTest() override
    {
        ++m_record->runs;
        // Copied before the edit callback runs, so the record keeps the test as it was handed
        // over, not as it was changed.
        m_record->given = m_test;
        m_record->title = m_title;
        // An empty std::function throws when called; without a callback the test simply stays
        // unchanged.
        if (m_record->edit)
            m_record->edit(m_test);
        return m_record->save;
    }

private:
    std::shared_ptr<StandInEditorRecord> m_record;
    TTest m_test;
    QString m_title = QStringLiteral("Редактор теста");
};

} // namespace

editor::TestEditorFactory StandInEditorFactory(std::shared_ptr<StandInEditorRecord> record)
{
    return [record](QWidget*) -> std::unique_ptr<editor::TestEditorView> {
        ++record->created;
        return std::make_unique<StandInEditor>(record);
    };
}

void EditorTest::SetUp()
{
    ProgramFolderTest::SetUp();
    SetProgramKind(TProgramKind::Editor);
    ASSERT_TRUE(m_system.isValid() && m_config.isValid() && m_outside.isValid());
    qputenv(Install::MachineSettingsEnv, m_system.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    FileDialogScript::begin();
    HelpScript::begin();
    SetScreenSize(QSize(1024, 768));
    WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")),
                   "[Options]\r\nBonusSystem=500\r\nTimeLimit=0\r\nQuestsCount=10\r\nNoLimitForInput=1\r\n"
                   "GlobalTimeSettings=1\r\nRandomize=1\r\nShowAnswer=0\r\n");
    TestStoreStartup();
    GlobalOptions.Password.clear();
    QDir().mkpath(testsFolder());
    // Cleared last, so boxes shown during startup do not count among those a test checks.
    MessageScript::clearShown();
}

void EditorTest::TearDown()
{
    TestStoreShutdown();
    SetScreenSize(QSize());
    HelpScript::end();
    FileDialogScript::end();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv(Install::MachineSettingsEnv);
    MessageScript::begin();
    ProgramFolderTest::TearDown();
}

TTest EditorTest::sampleTest(const char* caption, const char* description)
{
    TTest t;
    t.Caption = Cp(caption);
    t.Description = Cp(description);
    TTestQuestion q;
    q.Question = Cp("Сколько будет 2+2?");
    q.Answers = {{"4", 1}, {"5", 0}};
    t.Questions = {q};
    return t;
}

// The name needs its extension, such as "g.tst"; testsFolder() already ends in a slash.
void EditorTest::install(const TTest& test, const QString& name) const
{
    PackTest(test, testsFolder() + name);
}
