// "Импорт вопросов..." of the catalogue: the file, the report, the new test dialog, the test editor window.

#include "BackgroundWork.h"
#include "Container.h"
#include "FileDialog.h"
#include "ImportReportText.h"
#include "MessageBox.h"
#include "NewTestCaptionForm.h"
#include "TestDialogFormUnit.h"
#include "TextUtils.h"

#include "EditorPathsFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <stdexcept>

using namespace editor;

namespace {

// Two questions the model holds and an essay it cannot.
const char* const kGift = "// Банк для импорта\n"
                          "::Столица::Какой город — столица России? {=Москва ~Казань ~Тверь}\n\n"
                          "::Автор::Кто написал «Войну и мир»? {=Толстой =Лев Толстой}\n\n"
                          "::Эссе::Опишите лето. {}\n";

// Drives the import from the menu item to the catalogue. Choosing the item runs the whole import,
// its windows included, before trigger returns, so a test must first queue the file dialog's
// answer and the steps for each window it expects. What the windows held is checked afterwards,
// from values the steps saved.
class ImportMenuTest : public EditorPathsFixture
{
protected:
    // Finds the item by the captions a user sees, the menu's mnemonic ampersand included, so a
    // change of either caption must be made here too.
    QAction* importAction() const
    {
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->text() == QStringLiteral("Ф&айл"))
                for (QAction* item : menu->menu()->actions())
                    if (item->text() == QStringLiteral("Импорт вопросов..."))
                        return item;
        ADD_FAILURE() << "no import item in the file menu";
        return nullptr;
    }

    // Writes a question file with exactly the given bytes and returns its path. The base name
    // matters: the new test dialog proposes it as both the file name and the caption.
    QString bank(const char* name, const QByteArray& bytes) const
    {
        const QString path = outside(QString::fromUtf8(name));
        WriteFileBytes(path, bytes);
        return path;
    }

    // Used with workingFiles to show that an import that stops early leaves no file in the
    // catalogue or in the working folder.
    QStringList catalogueFiles() const { return QDir(testsFolder()).entryList(QDir::Files); }
    static QStringList workingFiles() { return QDir(WorkingFolderPath()).entryList(QDir::Files); }
};

} // namespace

// The bank has three entries, of which the essay cannot be held, so the report must say 3 read and
// 2 imported, and the editor must list 2.
TEST_F(ImportMenuTest, AGiftFileBecomesAnInstalledTestAfterTheReportAndTheTwoWindows)
{
    const QString file = bank("История.gift", kGift);
    open();
    FileDialogScript::answer(file);
    // Starts at a value no list can have, so an editor window that never came is told apart from
    // one that came empty.
    int editorQuestions = -1;
    on<TfNewTestCaption>([](TfNewTestCaption& d) {
        EXPECT_EQ(d.eFileName->text(), QStringLiteral("История"));
        EXPECT_EQ(d.eCaption->text(), QStringLiteral("История"));
        // Only the caption is changed. The proposed file name stays, which is why the test is
        // later looked up as История.tst while the catalogue lists it under the new caption.
        d.eCaption->setText(QStringLiteral("Импорт истории"));
        QTest::keyClick(d.eCaption, Qt::Key_F2);
    });
    on<TfTestDialog>([&editorQuestions](TfTestDialog& t) {
        editorQuestions = child<QListWidget>(t, "lbQuestions")->count();
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    importAction()->trigger();
    // Checks that both queued windows came. The test stops here otherwise, since the checks below
    // need an import that ran to its end.
    ASSERT_TRUE(stepsDone());
    EXPECT_EQ(editorQuestions, 2);

    const QList<MessageScript::Shown> shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).icon, MsgIcon::Information);
    // Only the start of the report is fixed here; the skipped essay must then be named somewhere
    // in the rest.
    EXPECT_TRUE(shown.at(0).text.startsWith(QStringLiteral("Вопросов в файле: 3, импортировано: 2.")))
        << shown.at(0).text.toStdString();
    EXPECT_TRUE(shown.at(0).text.contains(QStringLiteral("Эссе"))) << shown.at(0).text.toStdString();
    const QList<FileDialogScript::Asked> asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.at(0).filter.contains(QStringLiteral("*.gift")) && asked.at(0).filter.contains(u"*.xml"));

    TTest stored;
    ASSERT_TRUE(UnpackTest(testsFolder() + QStringLiteral("История.tst"), stored));
    EXPECT_EQ(stored.Caption, Cp("Импорт истории"));
    ASSERT_EQ(stored.Questions.size(), 2);
    EXPECT_EQ(stored.Questions.at(0).Question, Cp("Какой город — столица России?"));
    // The second question lists two right answers and no wrong one, and such a question is
    // imported as the keyed kind.
    EXPECT_EQ(stored.Questions.at(1).Kind, qkKeyed);
    EXPECT_EQ(captions(), QStringList{QStringLiteral("Импорт истории")});
}

// Takes an XML file with a picture through the same two windows, then reads the picture back out
// of the installed container.
TEST_F(ImportMenuTest, AMoodleXmlPictureIsPackedWithItsQuestion)
{
    open();
    FileDialogScript::answer(TestDataPath(QStringLiteral("formats/kinds.xml")));
    on<TfNewTestCaption>([](TfNewTestCaption& d) { QTest::keyClick(d.eCaption, Qt::Key_F2); });
    on<TfTestDialog>([](TfTestDialog& t) { QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2); });
    importAction()->trigger();
    ASSERT_TRUE(stepsDone());
    TTest stored;
    ASSERT_TRUE(UnpackTest(testsFolder() + QStringLiteral("kinds.tst"), stored));
    ASSERT_FALSE(stored.Questions.isEmpty());
    const QByteArray red = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
    // After unpacking, the question's Picture is a file path in code page 1251, so the path is
    // converted, the file read and its bytes compared with the expected ones.
    EXPECT_EQ(ReadFileBytes(FromCp1251(stored.Questions.at(0).Picture)), red);
}

// The XML breaks off inside a question, so reading it fails as a whole. No window steps are
// queued, because the import must end at the error message.
TEST_F(ImportMenuTest, ARefusedFileShowsItsReasonAndWritesNothing)
{
    const QString file = bank("пусто.xml", "<?xml version=\"1.0\"?><quiz><question type=\"multichoice\">");
    open();
    FileDialogScript::answer(file);
    importAction()->trigger();
    const QList<MessageScript::Shown> shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).icon, MsgIcon::Error);
    EXPECT_TRUE(shown.at(0).text.startsWith(QStringLiteral("Не удалось импортировать вопросы из файла пусто.xml:\r\n")))
        << shown.at(0).text.toStdString();
    // A reason has to follow the heading. Its wording is left open; the text must only be longer
    // than the heading alone.
    EXPECT_GT(shown.at(0).text.size(),
              QStringLiteral("Не удалось импортировать вопросы из файла пусто.xml:\r\n").size());
    EXPECT_TRUE(catalogueFiles().isEmpty());
    EXPECT_TRUE(workingFiles().isEmpty());
}

// The report comes before the new test dialog, so a cancel there still leaves one message shown,
// but no file in either folder.
TEST_F(ImportMenuTest, CancelAtTheNewTestDialogWritesNothing)
{
    const QString file = bank("История.gift", kGift);
    open();
    FileDialogScript::answer(file);
    on<TfNewTestCaption>([](TfNewTestCaption& d) { QTest::keyClick(d.eCaption, Qt::Key_Escape); });
    importAction()->trigger();
    ASSERT_TRUE(stepsDone());
    EXPECT_TRUE(catalogueFiles().isEmpty());
    EXPECT_TRUE(workingFiles().isEmpty());
    EXPECT_EQ(MessageScript::shown().size(), 1);
}

// The file dialog names the format: by content at first, or the one the teacher picks among its filters.
TEST_F(ImportMenuTest, TheFormatIsTheDialogsFilterByContentAtFirst)
{
    // The text opens with a tag, as an XML file could, so a guess by the first character alone
    // would choose the wrong format.
    const QString bold = bank("Жирный.gift", "<b>Жирный</b> вопрос {=a ~b}\n");
    const QString aiken = bank("Планеты.txt", "Ближайшая к Солнцу планета?\nA. Венера\nB. Меркурий\nANSWER: B\n");
    open();
    // Queues the two windows of an import that succeeds and confirms each with F2. It is called
    // anew before each such import, and not before the refused one, whose windows never open.
    const auto install = [this] {
        on<TfNewTestCaption>([](TfNewTestCaption& d) { QTest::keyClick(d.eCaption, Qt::Key_F2); });
        on<TfTestDialog>([](TfTestDialog& t) { QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2); });
    };

    // By content: GIFT that opens with a tag is GIFT.
    FileDialogScript::answer(bold);
    install();
    importAction()->trigger();
    ASSERT_TRUE(stepsDone());
    const QList<FileDialogScript::Asked> asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 1);
    // Two semicolons separate the filters in the single string a Qt file dialog takes.
    const QStringList filters = asked.at(0).filter.split(QStringLiteral(";;"));
    EXPECT_EQ(
        filters,
        (QStringList{QStringLiteral("Формат по содержимому: GIFT, Aiken, Moodle XML (*.gift *.txt *.xml)"),
                     QStringLiteral("GIFT (*.gift *.txt)"), QStringLiteral("Aiken (*.txt)"),
                     QStringLiteral("Moodle XML (*.xml)"), QStringLiteral("Все файлы, формат по содержимому (*)")}));
    EXPECT_TRUE(asked.at(0).selectedFilter.isEmpty()) << "the dialog starts on its first filter";
    TTest stored;
    ASSERT_TRUE(UnpackTest(testsFolder() + QStringLiteral("Жирный.tst"), stored));
    ASSERT_EQ(stored.Questions.size(), 1);
    // The tags stay in the question text as written.
    EXPECT_EQ(stored.Questions.at(0).Question, Cp("<b>Жирный</b> вопрос"));

    // Named: the Aiken file read as GIFT has no question; read as Aiken it has its one.
    MessageScript::clearShown();
    // The second argument is the filter the user picked. It overrules the content: the same file
    // is refused under this filter and imported under the Aiken one below.
    FileDialogScript::answer(aiken, QStringLiteral("GIFT (*.gift *.txt)"));
    importAction()->trigger();
    // The messages were cleared just before, so the one counted here is the refusal and not the
    // report of the first import.
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Error);
    EXPECT_FALSE(QFile::exists(testsFolder() + QStringLiteral("Планеты.tst")));

    FileDialogScript::answer(aiken, QStringLiteral("Aiken (*.txt)"));
    install();
    importAction()->trigger();
    ASSERT_TRUE(stepsDone());
    ASSERT_TRUE(UnpackTest(testsFolder() + QStringLiteral("Планеты.tst"), stored));
    ASSERT_EQ(stored.Questions.size(), 1);
    // The line ANSWER: B marks the second answer, at index 1, which gets the value 10.
    EXPECT_EQ(stored.Questions.at(0).Answers.at(1).Value, 10);
}

// Splits the dialog's own filter string and maps each part back to a format, so the two functions
// cannot drift apart. The first and last filters both leave the format to the content, and so does
// an empty filter, the case of a dialog that reports none.
TEST(ImportFileFilters, EachFilterNamesItsFormat)
{
    const QStringList filters = ImportFileFilters().split(QStringLiteral(";;"));
    QList<TQuestionFormat> formats;
    for (const QString& f : filters)
        formats.append(ImportFormatOfFilter(f));
    EXPECT_EQ(formats, (QList<TQuestionFormat>{TQuestionFormat::Auto, TQuestionFormat::Gift, TQuestionFormat::Aiken,
                                               TQuestionFormat::MoodleXml, TQuestionFormat::Auto}));
    EXPECT_EQ(ImportFormatOfFilter(QString()), TQuestionFormat::Auto);
}

// Twenty notes against a limit of 15: the first 15 are listed and the last line counts the other
// 20 - 15 = 5.
TEST(ImportReportText, ListsTheNotesAndElidesALongList)
{
    TImportReport report;
    report.Read = 30;
    report.Written = 10;
    for (int n = 1; n <= 20; ++n)
        report.Skipped.append({n, QStringLiteral("В%1").arg(n), QStringLiteral("эссе")});
    const QStringList lines = ImportReportText(report, 15).split(QStringLiteral("\r\n"));
    // Three lines come before the notes, then 15 notes and the line with the remainder, 19 in all.
    // The first note is therefore at index 3.
    ASSERT_EQ(lines.size(), 3 + 15 + 1);
    EXPECT_EQ(lines.at(0), QStringLiteral("Вопросов в файле: 30, импортировано: 10."));
    EXPECT_EQ(lines.at(3), QStringLiteral("вопрос 1 «В1» пропущен: эссе"));
    EXPECT_EQ(lines.last(), QStringLiteral("... и ещё замечаний: 5"));

    // With nothing skipped the report is the summary line alone, with no blank lines after it.
    TImportReport clean;
    clean.Read = clean.Written = 4;
    EXPECT_EQ(ImportReportText(clean), QStringLiteral("Вопросов в файле: 4, импортировано: 4."));

    // When no question could be imported, a separate text names the file and gives the notes after
    // a blank line, in the same form as in the report.
    TImportReport none;
    none.Read = 1;
    none.Skipped.append({1, QStringLiteral("Эссе"), QStringLiteral("эссе")});
    EXPECT_EQ(ImportRefusalText(QStringLiteral("a.gift"), none),
              QStringLiteral("В файле a.gift нет ни одного вопроса, который можно перенести в тест.\r\n\r\n"
                             "вопрос 1 «Эссе» пропущен: эссе"));
}

// The real boxes with real keys: Esc in the error box closes the box alone, Enter in the report goes on to the
// new test dialog; the catalogue's own Esc (the exit action) never fires.
TEST_F(ImportMenuTest, RealBoxesTakeTheirOwnKeys)
{
    open();
    // From here the message boxes really open instead of only being recorded, so each needs a
    // queued key, or the import would wait in it.
    MessageScript::showRealBoxes(true);
    // Queues a step that waits for a message box, saves its text and presses a key in it. The text
    // goes to the caller's variable, which must outlive the import.
    auto keyInBox = [this](Qt::Key key, QString* text) {
        m_driver.add([key, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Returning false means the box is not up yet and the step is to be tried again; true
            // ends it.
            if (!box || !box->isVisible())
                return false;
            *text = box->text();
            // The text has been read before this point, because the key closes the box.
            QTest::keyClick(box, key);
            return true;
        });
    };
    QString error;
    FileDialogScript::answer(bank("broken.xml", "<?xml version=\"1.0\"?><quiz><question"));
    keyInBox(Qt::Key_Escape, &error);
    importAction()->trigger();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось импортировать"))) << error.toStdString();
    EXPECT_TRUE(m_window->isVisible());
    // No modal window remains and the main window is still there, so Esc was used up by the box
    // and did not reach the exit action.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QString report;
    bool dialogCame = false;
    FileDialogScript::answer(bank("История.gift", kGift));
    keyInBox(Qt::Key_Return, &report);
    on<TfNewTestCaption>([&dialogCame](TfNewTestCaption& d) {
        dialogCame = true;
        QTest::keyClick(d.eCaption, Qt::Key_Escape);
    });
    importAction()->trigger();
    // Switched back before the first check that can leave the test, so that a failure does not
    // leave real boxes on for the tests after it.
    MessageScript::showRealBoxes(false);
    ASSERT_TRUE(stepsDone());
    EXPECT_TRUE(report.startsWith(QStringLiteral("Вопросов в файле: 3"))) << report.toStdString();
    EXPECT_TRUE(dialogCame);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(catalogueFiles().isEmpty());
    EXPECT_EQ(MessageScript::shown().size(), 2); // no close question
}

// The work runs on a thread of its own while the caller's events go on: here the work waits for a timer of the
// calling thread, which could never fire if the work held that thread.
TEST(RunAwayFromWindow, TheWorkRunsOnAnotherThreadWhileTheCallersTimersFire)
{
    // Passes the news from the timer on the calling thread to the work on the other one. The work
    // waits on it, so both must be running at once for the test to pass.
    QSemaphore timerFired;
    QThread* workThread = nullptr;
    bool sawTheTimer = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { timerFired.release(); });
    // A zero timeout fires at the next turn of the event loop, not here. The timer can thus fire
    // only if RunAwayFromWindow runs the caller's events while it waits.
    timer.start(0);
    // The work may use the caller's local variables by reference because the call returns only
    // after the work has ended.
    RunAwayFromWindow([&] {
        workThread = QThread::currentThread();
        sawTheTimer = timerFired.tryAcquire(1, 30000); // a bound against hanging, not a measure of time
    });
    EXPECT_TRUE(sawTheTimer);
    EXPECT_NE(workThread, QThread::currentThread());

    // An exception raised on the work's thread reaches the caller with its own type, so callers
    // can catch it as if the work had run in place.
    EXPECT_THROW(RunAwayFromWindow([] { throw std::runtime_error("failed"); }), std::runtime_error);
    int runs = 0;
    RunAwayFromWindow([&] { ++runs; }); // work that ends before the caller waits
    EXPECT_EQ(runs, 1);
}

// A large bank is read under the wait panel; the window stays alive (its timers fire) and refuses to close or
// to run another command until the import is over.
TEST_F(ImportMenuTest, ALargeBankIsReadUnderTheWaitPanel)
{
    // Entries are added until the text reaches 2 MB (2 * 1024 * 1024 bytes), so the size is set by
    // bytes and the number of questions follows from it. The marker %1 stands twice in the
    // pattern, and one arg call fills both places.
    QByteArray gift;
    for (int i = 0; gift.size() < 2 * 1024 * 1024; ++i)
        gift += QStringLiteral("::В%1::Вопрос номер %1? {=да ~нет ~не знаю}\n\n").arg(i).toUtf8();
    const QString file = bank("Большой.gift", gift);
    open();
    FileDialogScript::answer(file);
    // The new test dialog is cancelled, since this test is about the reading alone and needs
    // nothing installed.
    on<TfNewTestCaption>([](TfNewTestCaption& d) { QTest::keyClick(d.eCaption, Qt::Key_Escape); });

    auto* panel = m_window->findChild<QWidget*>(QStringLiteral("pnlWaitPlease"));
    ASSERT_NE(panel, nullptr);
    QStringList panelTexts;
    bool closed = false;
    bool commandRan = false;
    QTimer timer;
    // The timer repeats at every turn of the event loop, but the probe acts once: it waits for the
    // panel to show, and the text it then saves makes later calls return at once.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!panel->isVisible() || !panelTexts.isEmpty())
            return;
        panelTexts << panel->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
        // QWidget::close returns false when the window refuses to close, which is the expected
        // answer during an import.
        closed = m_window->close();
        // The status line's command would hide the line; held back, it does nothing.
        QAction* status = m_window->findChild<QAction*>(QStringLiteral("N_StatusOnOff"));
        // Both the status line and the check mark of its action are remembered, so a command that
        // changed just one of them would still be noticed.
        const bool shown = m_window->statusBar()->isVisible();
        const bool checked = status->isChecked();
        status->trigger();
        commandRan = m_window->statusBar()->isVisible() != shown || status->isChecked() != checked;
    });
    // Started before the import, because trigger does not return until the import is over and the
    // panel is hidden again.
    timer.start(0);
    importAction()->trigger();
    timer.stop();
    ASSERT_TRUE(stepsDone());

    // This also proves that the probe ran. Without it the two flags below would still hold their
    // initial false and pass for nothing.
    EXPECT_EQ(panelTexts, QStringList{QStringLiteral("Идет импорт вопросов. Подождите, пожалуйста...")});
    EXPECT_FALSE(closed);
    EXPECT_FALSE(commandRan);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    const QList<MessageScript::Shown> shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 1); // the report; no question whether to quit
    EXPECT_TRUE(shown.at(0).text.startsWith(QStringLiteral("Вопросов в файле: "))) << shown.at(0).text.toStdString();
}
