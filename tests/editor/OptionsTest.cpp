// The options dialog: the rules of the time controls, the labels, what OK saves, the three ways a password
// change ends, the set-password mode with its close query, and the registration of the file type.

#include "Options.h"
#include "AccessPassword.h"
#include "Container.h"
#include "FileTypeRegistration.h"
#include "HelpWindow.h"
#include "IniFile.h"
#include "InstallSettings.h"
#include "MessageBox.h"
#include "OptionsFormUnit.h"
#include "OptionsRules.h"

#include "EditorFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

using editor::TfOptions;

namespace {

// 125 seconds are 2 * 60 + 5, hence "2 мин.5 сек." with no blank between the parts. A part that is
// zero is left out: 120 gives minutes alone and 45 gives seconds alone.
TEST(OptionsRules, TimeAndPointsLabels)
{
    const std::pair<int, const char*> rows[] = {{125, "2 мин.5 сек."}, {120, "2 мин."},  {45, "45 сек."},
                                                {5, "5 сек."},         {600, "10 мин."}, {61, "1 мин.1 сек."}};
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(editor::TimeLimitText(seconds), QString::fromUtf8(text)) << seconds;
    EXPECT_EQ(editor::BonusSystemText(5), QStringLiteral("5 баллов."));
}

TEST(OptionsRules, PasswordOutcomes)
{
    using editor::TPasswordOutcome;
    struct Row
    {
        bool enabled;
        const char* newPass;
        const char* repeat;
        bool touched;
        TPasswordOutcome outcome;
    };
    // Disabled fields keep the old password even when "a" and "b" differ. Next comes the
    // comparison: an empty password against "x" is a mismatch, not an empty password. For two
    // empty fields the touched flag decides: touched asks, untouched keeps. Two equal texts are
    // stored even when the flag is false.
    const Row rows[] = {
        {false, "a", "b", true, TPasswordOutcome::Keep},  {true, "a", "b", true, TPasswordOutcome::Mismatch},
        {true, "a", "a", false, TPasswordOutcome::Store}, {true, "", "", true, TPasswordOutcome::AskEmpty},
        {true, "", "", false, TPasswordOutcome::Keep},    {true, "", "x", false, TPasswordOutcome::Mismatch}};
    for (const Row& r : rows)
        EXPECT_EQ(editor::DecidePasswordChange(r.enabled, QString::fromUtf8(r.newPass), QString::fromUtf8(r.repeat),
                                               r.touched),
                  r.outcome)
            << r.newPass << "/" << r.repeat;
}

// Shared helpers for the dialog tests. A test sets GlobalOptions first, because the dialog opens
// with those values, then acts through show, calls ApplyOptions to save, and compares what
// savedOptions reads back.
class OptionsTest : public EditorTest
{
protected:
    // findChild gives null for an unknown name or a wrong widget type, and the callers use the
    // result unchecked, so names and types must match those in the dialog. The dialog keeps
    // ownership.
    template <class W>
    W* child(TfOptions& dialog, const char* name)
    {
        return dialog.findChild<W*>(QString::fromLatin1(name));
    }

    // Runs ShowOptions; the step acts on the open dialog and closes it.
    bool show(TfOptions& dialog, std::function<void(TfOptions&)> step)
    {
        // The dialog is captured by reference and the step by value. The step has to close the
        // dialog, or ShowOptions below does not return; its result is true after OK and false
        // after Esc.
        m_driver.add([&dialog, step] {
            if (!modal<TfOptions>())
                return false;
            step(dialog);
            return true;
        });
        return dialog.ShowOptions();
    }

    // Loads into a fresh object, so a test sees what was really saved and not the values still
    // held in GlobalOptions.
    static TOptions savedOptions()
    {
        TOptions options;
        LoadOptions(options);
        return options;
    }

    // The texts in the order shown, so a test can compare the whole list or its size and notice a
    // box too many.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& shown : MessageScript::shown())
            texts << shown.text;
        return texts;
    }
};

TEST_F(OptionsTest, NoTimeLimitOpensWithTheTimeControlsOff)
{
    GlobalOptions.TimeLimit = 0;
    GlobalOptions.BonusSystem = 5;
    TfOptions dialog;
    const bool ok = show(dialog, [this](TfOptions& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "cbTimeLimit")->isChecked());
        // A limit of 0 means no limit, and what depends on the check box is off from the start,
        // not just after a click.
        EXPECT_FALSE(child<QSlider>(d, "tbTimeLimit")->isEnabled());
        EXPECT_FALSE(child<QLabel>(d, "lbTimeLimit")->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(d, "cbNoLimitForInput")->isEnabled());
        // The label still reads 5 seconds, though the limit is 0. The saved value further down is
        // 0 all the same, so a switched-off limit must not be saved from the slider.
        EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("5 сек."));
        EXPECT_EQ(child<QLabel>(d, "lbBonusSystem")->text(), QStringLiteral("5 баллов."));
        // Enter on a slider confirms the dialog, just as the OK button does.
        QTest::keyClick(child<QSlider>(d, "tbBonusSystem"), Qt::Key_Return);
    });
    ASSERT_TRUE(ok);
    dialog.ApplyOptions();
    EXPECT_EQ(savedOptions().TimeLimit, 0);
    EXPECT_EQ(savedOptions().BonusSystem, 5);
}

TEST_F(OptionsTest, RulesOfTheTimeControls)
{
    GlobalOptions.TimeLimit = 125;
    GlobalOptions.GlobalTimeSettings = true;
    TfOptions dialog;
    ASSERT_TRUE(show(dialog, [this](TfOptions& d) {
        auto* limit = child<QCheckBox>(d, "cbTimeLimit");
        auto* noLimit = child<QCheckBox>(d, "cbNoLimitForInput");
        EXPECT_TRUE(limit->isChecked());
        EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("2 мин.5 сек."));
        EXPECT_TRUE(noLimit->isEnabled());
        // rule A
        limit->click();
        EXPECT_FALSE(child<QSlider>(d, "tbTimeLimit")->isEnabled());
        EXPECT_FALSE(noLimit->isEnabled());
        // Checks the box again, so that the next rule starts from a checked box and can be seen to
        // clear it.
        limit->click();
        // rule B
        child<QRadioButton>(d, "rbIndividSettings")->click();
        // Individual settings do two things to the box: they clear it and switch it off. The
        // clearing is why the limit of 125 seconds is saved as 0 at the end.
        EXPECT_FALSE(limit->isChecked());
        EXPECT_FALSE(limit->isEnabled());
        EXPECT_FALSE(noLimit->isEnabled());
        // rule C: the box comes back, its dependants only when it is checked
        child<QRadioButton>(d, "rbGlobalSettings")->click();
        EXPECT_TRUE(limit->isEnabled());
        // The box came back cleared, so its dependant stays off. Enabling the whole group together
        // would break this.
        EXPECT_FALSE(noLimit->isEnabled());
        child<QRadioButton>(d, "rbIndividSettings")->click();
        child<QPushButton>(d, "btnOK")->click();
    }));
    dialog.ApplyOptions();
    EXPECT_FALSE(savedOptions().GlobalTimeSettings);
    EXPECT_EQ(savedOptions().TimeLimit, 0);
}

// 1000 points become 500, 20000 questions become 9999 and 700 seconds become 600. Nothing is
// edited in the dialog: opening it and pressing Enter is enough to save the held values in place
// of the old ones.
TEST_F(OptionsTest, OutOfRangeValuesAreHeldAtTheNearerEnd)
{
    GlobalOptions.BonusSystem = 1000;
    GlobalOptions.QuestsCount = 20000;
    GlobalOptions.TimeLimit = 700;
    TfOptions dialog;
    ASSERT_TRUE(show(dialog, [this](TfOptions& d) {
        EXPECT_EQ(child<QLabel>(d, "lbBonusSystem")->text(), QStringLiteral("500 баллов."));
        QTest::keyClick(child<QSpinBox>(d, "udQuestsCount"), Qt::Key_Enter);
    }));
    dialog.ApplyOptions();
    EXPECT_EQ(savedOptions().BonusSystem, 500);
    EXPECT_EQ(savedOptions().QuestsCount, 9999);
    EXPECT_EQ(savedOptions().TimeLimit, 600);
}

TEST_F(OptionsTest, EscAndTheCancelButtonChangeNothing)
{
    // Taken before the dialog exists. Comparing the whole file catches any write, not just a
    // change of the one option clicked below.
    const QByteArray before = ReadFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")));
    TfOptions dialog;
    EXPECT_FALSE(show(dialog, [this](TfOptions& d) {
        // Changes an option first, so that Esc has something to throw away.
        child<QCheckBox>(d, "cbxShowWriteAnswer")->click();
        QTest::keyClick(child<QCheckBox>(d, "cbxShowWriteAnswer"), Qt::Key_F1);
        QTest::keyClick(child<QCheckBox>(d, "cbxShowWriteAnswer"), Qt::Key_Escape);
    }));
    EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("70")});
    EXPECT_EQ(ReadFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini"))), before);
}

class PasswordChange : public OptionsTest
{
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        // Puts the password into the store and its stored form into GlobalOptions, so both agree
        // when a test begins. The tests then check that they still agree or that neither has
        // moved.
        GlobalOptions.Password = StoreAccessPassword(Cp("старый"));
    }

    // Types the three passwords, confirms with Enter and applies after OK. The result tells only
    // that the dialog was confirmed: it is true for a mismatch as well, so callers must look at
    // the messages and the store.
    bool change(const char* old, const char* fresh, const char* repeat)
    {
        TfOptions dialog;
        const bool ok = show(dialog, [=, this](TfOptions& d) {
            auto* eNew = child<QLineEdit>(d, "eNewPass");
            // The new password fields stay off until the right old password is in, which is why
            // the old one has to be typed first.
            EXPECT_FALSE(eNew->isEnabled());
            TypeText(child<QLineEdit>(d, "eOldPass"), QString::fromUtf8(old));
            TypeText(eNew, QString::fromUtf8(fresh));
            TypeText(child<QLineEdit>(d, "eNewPassR"), QString::fromUtf8(repeat));
            QTest::keyClick(child<QLineEdit>(d, "eNewPassR"), Qt::Key_Return);
        });
        if (ok)
            dialog.ApplyOptions();
        return ok;
    }
};

TEST_F(PasswordChange, TheSameNewPasswordTwiceIsStored)
{
    ASSERT_TRUE(change("старый", "новый", "новый"));
    EXPECT_TRUE(CheckAccessPassword(Cp("новый"), ReadAccessPassword()));
    // The copy in memory must follow the store, or the running program would go on with the old
    // password.
    EXPECT_EQ(GlobalOptions.Password, ReadAccessPassword());
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PasswordChange, TwoDifferentNewPasswordsKeepTheOld)
{
    const AnsiString before = ReadAccessPassword();
    // A mismatch does not hold the dialog open here: it is confirmed, a warning is shown and the
    // store keeps its value. The set-password mode below acts differently and stays open.
    ASSERT_TRUE(change("старый", "новый", "другой"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Новый пароль не подтвержден! Старый пароль все еще в силе.")});
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Warning);
    EXPECT_EQ(ReadAccessPassword(), before);
}

TEST_F(PasswordChange, EmptyNewPasswordAsksAndNoKeepsTheOld)
{
    const AnsiString before = ReadAccessPassword();
    // The answer is set before the dialog runs, because the scripted box takes it during the
    // change.
    MessageScript::answer(MsgNo);
    ASSERT_TRUE(change("старый", "", ""));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Вы установили пустой пароль!")));
    EXPECT_EQ(MessageScript::shown().at(0).buttons, MsgYes | MsgNo);
    EXPECT_EQ(ReadAccessPassword(), before);
    MessageScript::clearShown();
    MessageScript::answer(MsgYes);
    // The old password opens the new fields a second time because the No before left it in force.
    // With Yes the empty password is stored, which means open access.
    ASSERT_TRUE(change("старый", "", ""));
    EXPECT_TRUE(IsOpenAccess(ReadAccessPassword()));
}

// A teacher without the right to write the store: told which file, and the old password stays.
TEST_F(PasswordChange, AStoreThatCannotBeWrittenIsToldByItsFileAndKeepsTheOld)
{
    const AnsiString before = GlobalOptions.Password;
    // A file where the store's folder should be cannot be written even by root.
    const QString blocked = outside(QStringLiteral("blocked"));
    WriteFileBytes(blocked, "not a folder");
    // Points the store at a path that lies below a plain file, so the write has to fail.
    qputenv(Install::MachineSettingsEnv, blocked.toLocal8Bit());
    const bool ok = change("старый", "новый", "новый");
    // Set back before the first fatal check, so a failure cannot leave the variable pointing at
    // the blocked path for later tests. The last line also needs it, to read the real store again.
    qputenv(Install::MachineSettingsEnv, m_system.path().toLocal8Bit());
    ASSERT_TRUE(ok);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().at(0).contains(blocked + QStringLiteral("/SoftZaxo/Qorvent.conf")))
        << messages().at(0).toStdString();
    EXPECT_TRUE(messages().at(0).endsWith(QStringLiteral("Старый пароль все еще в силе.")));
    // The copy in memory must not change either when the write fails; otherwise it would differ
    // from the store.
    EXPECT_EQ(GlobalOptions.Password, before);
    EXPECT_TRUE(CheckAccessPassword(Cp("старый"), ReadAccessPassword()));
}

TEST_F(PasswordChange, AWrongOldPasswordLeavesTheNewFieldsOff)
{
    TfOptions dialog;
    ASSERT_TRUE(show(dialog, [this](TfOptions& d) {
        // Differs from the stored password only in its capital letter, so the comparison has to
        // respect case.
        TypeText(child<QLineEdit>(d, "eOldPass"), QStringLiteral("Старый"));
        EXPECT_FALSE(child<QLineEdit>(d, "eNewPass")->isEnabled());
        child<QPushButton>(d, "btnOK")->click();
    }));
    // Read between closing and applying, so the comparison covers ApplyOptions itself.
    const AnsiString before = ReadAccessPassword();
    dialog.ApplyOptions();
    EXPECT_EQ(ReadAccessPassword(), before);
}

TEST_F(OptionsTest, OpenAccessOffersTheNewFieldsAtOnceAndAsksNothing)
{
    // An empty password stands for open access. There is no old one to ask for, so its field is
    // off and the new fields are on at once. They are left untouched, so OK keeps the empty
    // password without the question about it.
    GlobalOptions.Password = StoreAccessPassword(QByteArray());
    const AnsiString before = ReadAccessPassword();
    TfOptions dialog;
    ASSERT_TRUE(show(dialog, [this](TfOptions& d) {
        EXPECT_FALSE(child<QLineEdit>(d, "eOldPass")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(d, "eNewPass")->isEnabled());
        child<QPushButton>(d, "btnOK")->click();
    }));
    dialog.ApplyOptions();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(ReadAccessPassword(), before);
}

// The mode in which a password has to be settled before the file type is registered.
// SetPasswordAndRegister shows a warning, runs the dialog and returns true once the password is
// stored, so the message lists here begin with that warning.
class SetPassMode : public OptionsTest
{
protected:
    // The registration writes its applications and mime folders below this path, which the tests
    // hand over as an argument.
    QString dataFolder() const { return outside(QStringLiteral("share")); }
};

TEST_F(SetPassMode, EscWithDifferentPasswordsStaysThenEmptyOpensAccess)
{
    TfOptions dialog;
    bool openAfterMismatch = false;
    m_driver.add([&] {
        if (!modal<TfOptions>())
            return false;
        // There is no way to cancel in this mode: the button is off, and Esc tries to confirm like
        // Enter does.
        EXPECT_FALSE(child<QPushButton>(dialog, "btnCancel")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(dialog, "eOldPass")->isEnabled());
        EXPECT_FALSE(child<QTabWidget>(dialog, "pcOptions")->isTabVisible(0));
        TypeText(child<QLineEdit>(dialog, "eNewPass"), QStringLiteral("a"));
        TypeText(child<QLineEdit>(dialog, "eNewPassR"), QStringLiteral("b"));
        // With "a" against "b" this Esc brings the mismatch message and the dialog stays. After
        // both fields are cleared, the same key closes it, since two empty texts are equal.
        QTest::keyClick(child<QLineEdit>(dialog, "eNewPass"), Qt::Key_Escape);
        openAfterMismatch = dialog.isVisible();
        child<QLineEdit>(dialog, "eNewPass")->clear();
        child<QLineEdit>(dialog, "eNewPassR")->clear();
        QTest::keyClick(child<QLineEdit>(dialog, "eNewPass"), Qt::Key_Escape);
        return true;
    });
    EXPECT_TRUE(dialog.SetPasswordAndRegister(QStringLiteral("/opt/velm/Editor"), dataFolder()));
    EXPECT_TRUE(openAfterMismatch);
    // Two messages: the warning before the dialog and the mismatch. The empty password is taken
    // without the question that an ordinary change would ask.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(messages().at(0),
              QStringLiteral("Из соображений безопасности необходимо установить пароль для доступа к программе "
                             "настройки теста!"));
    EXPECT_EQ(messages().at(1), QStringLiteral("Ошибка подтверждения пароля. Попробуйте еще!"));
    EXPECT_TRUE(IsOpenAccess(ReadAccessPassword()));
    EXPECT_EQ(GlobalOptions.Password, ReadAccessPassword());
}

// Without the right to write the store the dialog could never be left: it tells why and ends unregistered.
TEST_F(SetPassMode, AStoreThatCannotBeWrittenEndsWithoutRegistering)
{
    const QString blocked = outside(QStringLiteral("blocked"));
    WriteFileBytes(blocked, "not a folder");
    qputenv(Install::MachineSettingsEnv, blocked.toLocal8Bit());
    TfOptions dialog;
    m_driver.add([&] {
        if (!modal<TfOptions>())
            return false;
        // Both fields are empty and therefore equal, so Enter gets past the comparison and as far
        // as the write, which fails.
        QTest::keyClick(child<QLineEdit>(dialog, "eNewPass"), Qt::Key_Return);
        return true;
    });
    EXPECT_FALSE(dialog.SetPasswordAndRegister(QStringLiteral("/opt/velm/Editor"), dataFolder()));
    // Set back ahead of the fatal check below, for the same reason as in the password change test.
    qputenv(Install::MachineSettingsEnv, m_system.path().toLocal8Bit());
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().at(1).contains(blocked + QStringLiteral("/SoftZaxo/Qorvent.conf")));
    // Registering comes after storing, so a failed write must leave no desktop entry behind.
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/applications/velm-editor.desktop")));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SetPassMode, RegistersTheFileTypeForTheDesktop)
{
    // The registration is checked with the desktop's own tools; without them the test is skipped
    // instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "xdg-utils or shared-mime-info missing (scripts/install-deps installs them)";
    // The blank, the dollar sign and the Cyrillic letters make the path need quoting and escaping
    // in the desktop entry.
    const QString editorPath = QStringLiteral("/opt/ВЕЛМ $1/Editor");
    TfOptions dialog;
    m_driver.add([&] {
        if (!modal<TfOptions>())
            return false;
        TypeText(child<QLineEdit>(dialog, "eNewPass"), QStringLiteral("пароль"));
        TypeText(child<QLineEdit>(dialog, "eNewPassR"), QStringLiteral("пароль"));
        child<QPushButton>(dialog, "btnOK")->click();
        return true;
    });
    // Set for the whole process, so that tools started during the registration inherit the same
    // folder that is passed as an argument. It is removed again before the fatal check.
    qputenv("XDG_DATA_HOME", dataFolder().toLocal8Bit());
    const bool stored = dialog.SetPasswordAndRegister(editorPath, dataFolder());
    qunsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(CheckAccessPassword(Cp("пароль"), ReadAccessPassword()));

    // A real container: its bytes say ZIP, its name says test.
    const QString sample = outside(QStringLiteral("Физика.tst"));
    PackTest(sampleTest("Физика", ""), sample);
    QProcess query;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    // Keeps the query to the system's shared database and the test's own data folder, whatever the
    // session has set.
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    // xdg-mime asks gio there, which reads the shared-mime-info database; elsewhere it may ask file(1).
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    query.setProcessEnvironment(env);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), sample});
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(), QString::fromLatin1(editor::TestMimeType));
    // The process object is used again once the first query has finished, and it keeps the
    // environment set above.
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QString::fromLatin1(editor::TestMimeType)});
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(query.readAllStandardOutput()).trimmed(),
              QString::fromLatin1(editor::DesktopEntryName));

    const QString entry =
        QString::fromUtf8(ReadFileBytes(dataFolder() + QStringLiteral("/applications/velm-editor.desktop")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Name=Установить тест ВЕЛМ\n")));
    // The literal puts two backslashes before the dollar sign in the file. Reading the entry's
    // string value turns them into one, and undoing the quotes of Exec turns that one and the sign
    // into a plain dollar. The quotes hold the blank in the path together.
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/ВЕЛМ \\\\$1/Editor\" %f\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("[Desktop Action Edit]\nName=Установить и редактировать\n"
                                              "Exec=\"/opt/ВЕЛМ \\\\$1/Editor\" -e %f\n")));
    const QString mime = QString::fromUtf8(ReadFileBytes(dataFolder() + QStringLiteral("/mime/packages/velm-tst.xml")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<comment>Файл теста ВЕЛМ</comment>")));
    // The validator is optional: without it just this last check is left out, not the test.
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"),
                       {dataFolder() + QStringLiteral("/applications/velm-editor.desktop")});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}

// The real box, with the real Esc: it closes the box alone; the dialog stays in set-password mode.
TEST_F(SetPassMode, EscInTheRealMismatchBoxKeepsTheDialog)
{
    // Real boxes from here on, so four steps are queued in the order of the windows: the warning,
    // the dialog, the mismatch box and the dialog again. A step returns false until its own window
    // is the modal one.
    MessageScript::end();
    TfOptions dialog;
    bool openAfterBox = false;
    m_driver.add([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        QTest::keyClick(box, Qt::Key_Return); // the warning before the dialog
        return true;
    });
    m_driver.add([&] {
        if (!modal<TfOptions>())
            return false;
        // Just the first field is filled, so "a" stands against an empty repeat and Enter brings
        // the mismatch box.
        TypeText(child<QLineEdit>(dialog, "eNewPass"), QStringLiteral("a"));
        QTest::keyClick(child<QLineEdit>(dialog, "eNewPass"), Qt::Key_Return);
        return true;
    });
    m_driver.add([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        EXPECT_EQ(box->text(), QStringLiteral("Ошибка подтверждения пароля. Попробуйте еще!"));
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    m_driver.add([&] {
        if (!modal<TfOptions>())
            return false;
        openAfterBox = true;
        // Only the repeat is typed now. The passwords match just because the first field still
        // holds "a", so this also shows that the box left the fields as they were.
        TypeText(child<QLineEdit>(dialog, "eNewPassR"), QStringLiteral("a"));
        QTest::keyClick(child<QLineEdit>(dialog, "eNewPass"), Qt::Key_Return);
        return true;
    });
    EXPECT_TRUE(dialog.SetPasswordAndRegister(QStringLiteral("/opt/velm/Editor"), dataFolder()));
    EXPECT_TRUE(openAfterBox);
    EXPECT_TRUE(CheckAccessPassword("a", ReadAccessPassword()));
    // Scripting goes back on after checks that cannot stop the test early.
    MessageScript::begin();
}

} // namespace
