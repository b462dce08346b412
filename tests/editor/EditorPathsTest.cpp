// The editor's real windows working together, as the program plugs them into the catalogue: a new test written
// and edited again, a merge into a new test, the statistics viewer. Boxes and file dialogs are scripted.

#include "Container.h"
#include "EditorStartup.h"
#include "EditorWindows.h"
#include "ExportQuestsFormUnit.h"
#include "FileDialog.h"
#include "Judging.h"
#include "MainFormUnit.h"
#include "MergeFormUnit.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "NewTestCaptionForm.h"
#include "Options.h"
#include "SinonimsFormUnit.h"
#include "StatistFormUnit.h"
#include "StatisticTableModel.h"
#include "Statistics.h"
#include "TestDialogFormUnit.h"
#include "TextUtils.h"

#include "EditorPathsFixture.h"
#include "NewQuestionSteps.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>

using namespace editor;

namespace {

// Adds the two things the tests below need again and again: a queued step that fills a new
// question dialog, and a real picture file outside the program folder. Steps are queued in the
// order their windows come up, before the key press that opens the first of them.
class EditorPathsTest : public EditorPathsFixture
{
protected:
    // Queues one new question dialog: text, kind, rows as (text, value), then F2.
    void queueQuestion(const QString& text, int kind, QList<std::pair<QString, int>> rows,
                       std::function<void(TfNewQuestDialog&)> extra = {})
    {
        // Everything is captured by copy, because the step runs later, from inside a modal window,
        // when the arguments of this call are gone.
        on<TfNewQuestDialog>([=](TfNewQuestDialog& d) { FillNewQuestion(d, text, kind, rows, extra); });
    }

    // Draws a dark red frame 4 pixels inside a white image and saves it as BMP, whatever the
    // extension in the name. The returned path lies outside the program folder, so a test may
    // delete the file to make packing fail.
    QString writePicture(const QString& name, QSize size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::darkRed, 3));
        painter.drawRect(image.rect().adjusted(4, 4, -4, -4));
        painter.end();
        const QString path = outside(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
};

} // namespace

// Writes a test with one question of each kind, judges the unpacked result, then edits one answer
// and checks that nothing else moved. The whole first dialogue is queued up front; the single
// Ctrl+N below sets it off and returns when the last modal window has closed.
TEST_F(EditorPathsTest, ANewTestIsWrittenJudgedByTheKioskAndEditedAgainKeepingTheRest)
{
    const QString picture = writePicture(QStringLiteral("треугольник.bmp"), QSize(80, 60));
    // Joins the accepted spellings of a keyed question inside one answer text.
    const AnsiString sep(1, SynonymSeparator);
    TfMain& w = open();

    on<TfNewTestCaption>([](TfNewTestCaption& d) {
        d.eFileName->setText(QStringLiteral("Три вида"));
        d.eCaption->setText(QStringLiteral("Три вида вопросов"));
        d.mmDescription->setPlainText(QStringLiteral("выбор\nключи"));
        QTest::keyClick(d.eCaption, Qt::Key_F2);
    });
    on<TfTestDialog>([](TfTestDialog& t) {
        EXPECT_EQ(t.windowTitle(), QStringLiteral("Редактор теста"));
        EXPECT_EQ(t.EditedTest().Questions.size(), 0);
        // Each Insert opens a question dialog and returns once it has closed, so the three queued
        // questions are used up one per pass and the count below is already 3.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_Insert);
        EXPECT_EQ(child<QListWidget>(t, "lbQuestions")->count(), 3);
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    // Values are the points of the rows. The highest, 5, marks the right answer; "овал" earns 1
    // but still has to be judged wrong.
    queueQuestion(QStringLiteral("Какая фигура на рисунке?"), qkSingleChoice,
                  {{QStringLiteral("прямоугольник"), 5}, {QStringLiteral("круг"), 0}, {QStringLiteral("овал"), 1}},
                  [picture](TfNewQuestDialog& d) {
                      // The file must be scripted before the click, since the click opens the file
                      // dialog and waits for its answer.
                      FileDialogScript::answer(picture);
                      QTest::mouseClick(child<QPushButton>(d, "btnOpenBmp"), Qt::LeftButton);
                  });
    // The two right rows add up to 3 + 3 = 6, the maximum; the wrong row takes 2 away.
    queueQuestion(QStringLiteral("Какие числа чётные?"), qkMultipleChoice,
                  {{QStringLiteral("2"), 3}, {QStringLiteral("4"), 3}, {QStringLiteral("7"), -2}});
    // Button1 opens the synonyms window over the question dialog, which is why the step for
    // TfSinonims is queued right after this one.
    queueQuestion(QStringLiteral("Столица России?"), qkKeyed, {{QStringLiteral("Москва"), 4}},
                  [](TfNewQuestDialog& d) { QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton); });
    // Cell1 takes the second spelling. Both spellings end up in one answer worth 4 points, with
    // the separator between them.
    on<TfSinonims>([](TfSinonims& s) {
        auto* second = s.findChild<QLineEdit*>(QStringLiteral("Cell1"));
        TypeText(second, QStringLiteral("столица России"));
        QTest::keyClick(second, Qt::Key_Return);
    });
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(stepsDone());

    // In Tests/ and listed by its caption.
    const QString container = testsFolder() + QStringLiteral("Три вида.tst");
    ASSERT_TRUE(QFile::exists(container));
    EXPECT_EQ(w.TestFileNames, QStringList{QStringLiteral("Три вида.tst")});
    EXPECT_EQ(captions(), QStringList{QStringLiteral("Три вида вопросов")});

    // Unpacked the kiosk's way and judged as written.
    TTest run;
    ASSERT_TRUE(UnpackTestForRun(container, run));
    EXPECT_EQ(run.Caption, Cp("Три вида вопросов"));
    // The line break typed into the description comes back as a blank.
    EXPECT_EQ(run.Description, Cp("выбор ключи"));
    ASSERT_EQ(run.Questions.size(), 3);
    const TTestQuestion& single = run.Questions.at(0);
    EXPECT_EQ(single.Kind, qkSingleChoice);
    EXPECT_EQ(single.Question, Cp("Какая фигура на рисунке?"));
    // Picture holds a path in code page 1251, so it is converted before the file is read. The
    // contents are compared, not the paths.
    EXPECT_EQ(ReadFileBytes(FromCp1251(single.Picture)), ReadFileBytes(picture));
    const qint32 singleMax = Judging::Prepare(single).MaxPoints;
    EXPECT_EQ(Judging::JudgeSingleChoice(single.Answers.at(0).Value, singleMax),
              (Judging::TJudgement{5, Judging::TOutcome::Right}));
    // The third answer is worth 1 of 5 points; anything short of the maximum is not right in a
    // single choice, even though it is above zero.
    EXPECT_EQ(Judging::JudgeSingleChoice(single.Answers.at(2).Value, singleMax).Outcome, Judging::TOutcome::Wrong);
    const TTestQuestion& multiple = run.Questions.at(1);
    EXPECT_EQ(multiple.Kind, qkMultipleChoice);
    const qint32 multipleMax = Judging::Prepare(multiple).MaxPoints;
    // The kiosk's answer window gives the ticked rows, each after a blank.
    EXPECT_EQ(Judging::JudgeMultipleChoice(multiple, " 2 4", multipleMax),
              (Judging::TJudgement{6, Judging::TOutcome::Right}));
    // One right and one wrong row: 3 - 2 = 1 point.
    EXPECT_EQ(Judging::JudgeMultipleChoice(multiple, " 4 7", multipleMax).Points, 1);
    const TTestQuestion& keyed = run.Questions.at(2);
    EXPECT_EQ(keyed.Kind, qkKeyed);
    EXPECT_EQ(keyed.Answers, (TAnswers{{Cp("Москва") + sep + Cp("столица России"), 4}}));
    const qint32 keyedMax = Judging::Prepare(keyed).MaxPoints;
    // The answer differs in case and has an extra word in front, yet it matches the second
    // spelling.
    EXPECT_EQ(Judging::JudgeKeyedAnswer(keyed, Cp("это столица россии"), keyedMax).Outcome, Judging::TOutcome::Right);

    // As it lies in the container before the edit.
    TTest before;
    ASSERT_TRUE(UnpackTest(container, before));
    // Read now, before the editor and the second unpacking run, so the comparison at the end does
    // not depend on this unpacked file staying as it is.
    const QByteArray pictureBefore = ReadFileBytes(FromCp1251(before.Questions.at(0).Picture));

    // Edited again from the catalogue: only the synonym of the keyed question changes.
    select(0);
    // Row 2 is the keyed question, the one whose synonyms button must be visible. The click
    // returns after the synonyms step below has closed its window, and F2 then saves the changed
    // test.
    on<TfTestDialog>([](TfTestDialog& t) {
        EXPECT_EQ(t.windowTitle(), QStringLiteral("Редактор теста - Три вида вопросов"));
        child<QListWidget>(t, "lbQuestions")->setCurrentRow(2);
        EXPECT_EQ(t.CurrentIndex(), 2);
        EXPECT_TRUE(child<QPushButton>(t, "Button1")->isVisible());
        QTest::mouseClick(child<QPushButton>(t, "Button1"), Qt::LeftButton);
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    on<TfSinonims>([](TfSinonims& s) {
        auto* second = s.findChild<QLineEdit*>(QStringLiteral("Cell1"));
        // Cleared first, so that the new spelling replaces what the cell held instead of being
        // added to it.
        second->clear();
        TypeText(second, QStringLiteral("Первопрестольная"));
        QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    press(Qt::Key_F4);
    ASSERT_TRUE(stepsDone());

    TTest after;
    ASSERT_TRUE(UnpackTest(container, after));
    EXPECT_EQ(after.Caption, before.Caption);
    EXPECT_EQ(after.Description, before.Description);
    ASSERT_EQ(after.Questions.size(), 3);
    EXPECT_EQ(after.Questions.at(0), before.Questions.at(0));
    EXPECT_EQ(after.Questions.at(1), before.Questions.at(1));
    EXPECT_EQ(after.Questions.at(2).Answers, (TAnswers{{Cp("Москва") + sep + Cp("Первопрестольная"), 4}}));
    // The answers were compared above. Emptying them in both copies lets one equality check cover
    // the rest of the question.
    TTestQuestion keyedBefore = before.Questions.at(2);
    TTestQuestion keyedAfter = after.Questions.at(2);
    keyedBefore.Answers.clear();
    keyedAfter.Answers.clear();
    EXPECT_EQ(keyedAfter, keyedBefore);
    EXPECT_EQ(ReadFileBytes(FromCp1251(after.Questions.at(0).Picture)), pictureBefore);
    EXPECT_EQ(pictureBefore, ReadFileBytes(picture));
    // Neither writing nor editing the test may have shown a message box.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'\n').toStdString();
}

// Takes questions 1 and 2 of a three-question test and question 0 of a two-question test, and
// expects a third container with those three in that order. Both source tests are installed before
// the catalogue opens, so it lists them from the start.
TEST_F(EditorPathsTest, MergeWritesTheNewTestThroughTheRealDialogAndTheCatalogueListsIt)
{
    const QString a = writePicture(QStringLiteral("a.bmp"), QSize(40, 30));
    const QString b = writePicture(QStringLiteral("b.bmp"), QSize(30, 40));
    // The pictures sit on "Г 1" and "И 0", both among the questions picked later, so the merge has
    // to carry a picture from each source.
    install(sampleWith("Геометрия", {"Г 0", "Г 1", "Г 2"}, 1, a), QStringLiteral("geometry.tst"));
    install(sampleWith("Информатика", {"И 0", "И 1"}, 0, b), QStringLiteral("informatics.tst"));
    TfMain& w = open();
    ASSERT_EQ(w.TestFileNames.size(), 2);

    // Makes a step that selects one source test and presses the insert button. That opens the
    // question picker, so every choose() in the queue is followed by a pick().
    auto choose = [](int row) {
        return [row](TfMerge& m) {
            m.findChild<QListWidget*>(QStringLiteral("lvTests"))->item(row)->setSelected(true);
            QTest::mouseClick(child<QToolButton>(m, "btnInsert"), Qt::LeftButton);
        };
    };
    // Makes a step that selects exactly the given questions and deselects the others. Rows are
    // matched by the number stored in their user data, not by their position in the list.
    auto pick = [](QList<int> numbers) {
        return [numbers](TfExportQuests& e) {
            auto* rows = child<QListWidget>(e, "lvQuestions");
            for (int r = 0; r < rows->count(); ++r)
                rows->item(r)->setSelected(numbers.contains(rows->item(r)->data(Qt::UserRole).toInt()));
            QTest::mouseClick(child<QPushButton>(e, "btnOk"), Qt::LeftButton);
        };
    };
    // Only looks and leaves the window open, so the next TfMerge step acts on the same window.
    on<TfMerge>([](TfMerge& m) {
        ASSERT_EQ(m.findChild<QListWidget*>(QStringLiteral("lvTests"))->count(), 2);
        EXPECT_EQ(m.findChild<QListWidget*>(QStringLiteral("lvTests"))->item(1)->text(), QStringLiteral("Информатика"));
    });
    on<TfMerge>(choose(0));
    on<TfExportQuests>(pick({1, 2}));
    on<TfMerge>(choose(1));
    on<TfExportQuests>(pick({0}));
    // One top-level entry for each source test, however many questions were taken from it. The
    // next button leads to the caption dialog.
    on<TfMerge>([](TfMerge& m) {
        EXPECT_EQ(child<QTreeWidget>(m, "tvResultTest")->topLevelItemCount(), 2);
        QTest::mouseClick(child<QPushButton>(m, "btnNext"), Qt::LeftButton);
    });
    on<TfNewTestCaption>([](TfNewTestCaption& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Название результирующего теста."));
        EXPECT_EQ(d.eCaption->text(), QStringLiteral("Результирующий тест"));
        EXPECT_EQ(d.mmDescription->toPlainText(),
                  QStringLiteral("Тест образован после слияния/разбения других тестов"));
        // Only the beginning of the suggested file name is checked; a fixed name then replaces it,
        // so that the result can be found below.
        EXPECT_TRUE(d.eFileName->text().startsWith(QStringLiteral("Тест от ")));
        d.eFileName->setText(QStringLiteral("Итог"));
        QTest::keyClick(d.eFileName, Qt::Key_F2);
    });
    press(Qt::Key_F12);
    ASSERT_TRUE(stepsDone());

    const QString result = testsFolder() + QStringLiteral("Итог.tst");
    TTest merged;
    ASSERT_TRUE(UnpackTest(result, merged));
    EXPECT_EQ(merged.Caption, Cp("Результирующий тест"));
    EXPECT_EQ(merged.Description, Cp("Тест образован после слияния/разбения других тестов"));
    QStringList texts;
    for (const TTestQuestion& q : merged.Questions)
        texts << FromCp1251(q.Question);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Г 1"), QStringLiteral("Г 2"), QStringLiteral("И 0")}));
    ASSERT_EQ(merged.Questions.size(), 3);
    // "Г 1" is now question 0 and "И 0" question 2; each must still bring its own picture, not the
    // other's.
    EXPECT_EQ(ReadFileBytes(FromCp1251(merged.Questions.at(0).Picture)), ReadFileBytes(a));
    EXPECT_EQ(ReadFileBytes(FromCp1251(merged.Questions.at(2).Picture)), ReadFileBytes(b));
    // Listed once the window has closed.
    EXPECT_TRUE(w.TestFileNames.contains(QStringLiteral("Итог.tst")));
    EXPECT_EQ(w.TestFileNames.size(), 3);
    EXPECT_TRUE(captions().contains(QStringLiteral("Результирующий тест")));
}

// Appends two records to the statistics file, then opens the viewer with F3 and reads the table
// from inside the modal step.
TEST_F(EditorPathsTest, StatisticsOpensTheRealViewerOverTheRecords)
{
    const TSingleRecord first{false,           Cp("Иванов Иван"),         Cp("ПИ-21"),
                              Cp("Геометрия"), Cp("19.12.2004 15:30:00"), Cp("3 мин. 7 сек."),
                              Cp("10"),        Cp("437 из 500")};
    // Differs from the first record in the name and the interrupted flag only, so the name read
    // back tells the two apart.
    TSingleRecord second = first;
    second.FullName = Cp("Петрова Анна");
    second.Interrupted = true;
    AppendStatistic(GlobalOptions.StatisticsFile, first);
    AppendStatistic(GlobalOptions.StatisticsFile, second);
    open();
    // Starts at -1, so a viewer that never opened cannot be mistaken for an empty table.
    int rows = -1;
    QString secondName;
    on<TfStatistic>([&](TfStatistic& s) {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Статистика"));
        // Copied out while the viewer is open; the checks run after press() has returned.
        rows = static_cast<int>(s.Table().Records().size());
        secondName = s.Table().Cell(2, 1);
        QTest::keyClick(&s, Qt::Key_Return);
    });
    press(Qt::Key_F3);
    ASSERT_TRUE(stepsDone());
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(secondName, QStringLiteral("Петрова Анна"));
}

TEST_F(EditorPathsTest, TheInformationBoxFitsItsControlsAtTheDesignSize)
{
    TfMain& w = open();
    // The heights below mean something only at this size, so the test stops if the window opens
    // with another one.
    ASSERT_EQ(w.size(), QSize(638, 403));
    QWidget* box = w.findChild<QWidget*>(QStringLiteral("gbInfo"));
    ASSERT_NE(box, nullptr);
    // A box squeezed below what its controls need lays the note's last line under the next label.
    for (QWidget* control : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        // For a control that wraps its text, the height needed depends on its present width; the
        // others state a fixed minimum. A narrower box would therefore raise the first figure and
        // not the second.
        const int needed = control->hasHeightForWidth() ? control->heightForWidth(control->width())
                                                        : control->minimumSizeHint().height();
        EXPECT_GE(control->height(), needed)
            << control->objectName().toStdString() << " " << control->metaObject()->className();
    }
}

// A picture removed between choosing it and saving: the container cannot be written, and the test the teacher
// wrote comes back in the editor window instead of being lost.
TEST_F(EditorPathsTest, ATestThatCannotBePackedGoesBackToTheEditorWindow)
{
    const QString picture = writePicture(QStringLiteral("уйдёт.bmp"), QSize(40, 30));
    open();
    on<TfNewTestCaption>([](TfNewTestCaption& d) {
        d.eFileName->setText(QStringLiteral("Сохранится"));
        d.eCaption->setText(QStringLiteral("Сохранится"));
        QTest::keyClick(d.eCaption, Qt::Key_F2);
    });
    on<TfTestDialog>([picture](TfTestDialog& t) {
        // Insert returns after the question dialog below has chosen the picture and closed. Only
        // then is the file removed, so choosing it succeeds and the save started by F2 fails.
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_Insert);
        QFile::remove(picture);
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    queueQuestion(QStringLiteral("Что было на рисунке?"), qkMultipleChoice, {{QStringLiteral("круг"), 5}},
                  [picture](TfNewQuestDialog& d) {
                      FileDialogScript::answer(picture);
                      QTest::mouseClick(child<QPushButton>(d, "btnOpenBmp"), Qt::LeftButton);
                  });
    // Stays -1 if the editor window does not come back.
    int questionsAgain = -1;
    // The second editor window after the failed save. The question is still there; with its
    // picture taken off, the same test can be packed.
    on<TfTestDialog>([&questionsAgain](TfTestDialog& t) {
        questionsAgain = child<QListWidget>(t, "lbQuestions")->count();
        QTest::mouseClick(child<QPushButton>(t, "btnDelBmp"), Qt::LeftButton);
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(stepsDone());
    EXPECT_EQ(questionsAgain, 1);
    ASSERT_EQ(messages().size(), 1);
    // Only the beginning is compared, since the text goes on with the file's path.
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Тест не сохранен!\r\nНе найден файл рисунка ")))
        << messages().at(0).toStdString();
    TTest stored;
    ASSERT_TRUE(UnpackTest(testsFolder() + QStringLiteral("Сохранится.tst"), stored));
    ASSERT_EQ(stored.Questions.size(), 1);
    EXPECT_EQ(stored.Questions.at(0).Question, Cp("Что было на рисунке?"));
    EXPECT_TRUE(stored.Questions.at(0).Picture.isEmpty());
}

// Makes the save of an existing test fail, then gives up the edit and compares the container byte
// for byte with its state before. The editor has to open twice: once for the edit, and again
// because the failed save hands the test back.
TEST_F(EditorPathsTest, AnEditThatCannotBePackedLeavesTheContainerAsItWas)
{
    const QString picture = writePicture(QStringLiteral("p.bmp"), QSize(40, 30));
    install(sampleWith("Геометрия", {"Г 0", "Г 1"}, 1, picture), QStringLiteral("g.tst"));
    const QByteArray before = ReadFileBytes(testsFolder() + QStringLiteral("g.tst"));
    open();
    select(0);
    int runs = 0;
    on<TfTestDialog>([&runs](TfTestDialog& t) {
        ++runs;
        // The path comes from the test being edited, since that is the file packing will look for.
        // Question 1 is the one that was given a picture.
        QFile::remove(FromCp1251(t.EditedTest().Questions.at(1).Picture));
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_F2);
    });
    // Escape abandons the returned test. The answer is scripted first because the key press shows
    // the question box at once.
    on<TfTestDialog>([&runs](TfTestDialog& t) {
        ++runs;
        MessageScript::answer(MsgOk); // the question before closing without saving
        QTest::keyClick(child<QListWidget>(t, "lbQuestions"), Qt::Key_Escape);
    });
    press(Qt::Key_F4);
    ASSERT_TRUE(stepsDone());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ReadFileBytes(testsFolder() + QStringLiteral("g.tst")), before);
    // The failed save comes first, then the question about closing.
    ASSERT_EQ(messages().size(), 2);
    EXPECT_TRUE(messages().at(0).startsWith(QStringLiteral("Тест не сохранен!"))) << messages().at(0).toStdString();
}

// Checks one text of Qt's own file dialog while the translation is installed, and again after it
// is gone.
TEST(QtTexts, TheFileDialogSpeaksRussian)
{
    const char* const source = "File &name:";
    {
        // The translation lasts as long as this object, so the inner block sets its lifetime.
        const auto texts = editor::InstallQtTexts();
        ASSERT_NE(texts, nullptr) << "Qt's translations are not installed (qt6-translations-l10n)";
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", source), QStringLiteral("&Имя файла:"));
    }
    // With no translation installed, translate() gives the source text back, which shows that
    // leaving the block removed it.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", source), QString::fromLatin1(source));
}
