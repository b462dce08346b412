// A test written in the editor's windows as a teacher would, packed into a container, unpacked and judged
// as the kiosk judges; then edited again, one synonym changed, packed and read back.

#include "AnswersFrameUnit.h"
#include "Container.h"
#include "FileDialog.h"
#include "Judging.h"
#include "NewQuestDialogFormUnit.h"
#include "SinonimsFormUnit.h"
#include "TestDialogFormUnit.h"
#include "TestStore.h"
#include "TextUtils.h"

#include "AuthoringFixture.h"
#include "NewQuestionSteps.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace editor;

namespace {

// Adds a started test store and a Tests folder for the containers. The store is started after the
// base set-up and shut down before the base tear-down, so it runs only while the program folder is
// there.
class AuthoringPathTest : public AuthoringTest
{
protected:
    void SetUp() override
    {
        AuthoringTest::SetUp();
        TestStoreStartup();
        QDir().mkpath(pathInProgramFolder(QStringLiteral("Tests")));
    }

    void TearDown() override
    {
        TestStoreShutdown();
        AuthoringTest::TearDown();
    }

    // Queues one new question dialog: text, kind, rows as (text, value), then F2.
    void queueQuestion(const QString& text, int kind, QList<std::pair<QString, int>> rows,
                       std::function<void(TfNewQuestDialog&)> extra = {})
    {
        // Everything is captured by value because the step runs later, when the dialog is open and
        // this call has long returned.
        m_driver.on<TfNewQuestDialog>([=](TfNewQuestDialog& d) { FillNewQuestion(d, text, kind, rows, extra); });
    }
};

} // namespace

TEST_F(AuthoringPathTest, WrittenTestIsPackedUnpackedAndJudgedAsWritten)
{
    const QString picture = writePicture(QStringLiteral("круг.bmp"), QSize(64, 48));
    const AnsiString sep(1, SynonymSeparator);

    TfTestDialog dialog;
    dialog.EditedTest().Caption = Cp("Новый тест");
    dialog.EditedTest().Description = Cp("Три вида вопросов");
    // Steps are taken strictly in the order they are queued, so this one comes first, followed by
    // the three questions and the synonym editor.
    m_driver.on<TfTestDialog>([this](TfTestDialog& w) {
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(child<QListWidget>(w, "lbQuestions"), Qt::Key_Insert);
        // Each Insert returns only after its question dialog has closed, so all three questions
        // must be in the list by now.
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->count(), 3);
        QTest::keyClick(child<QListWidget>(w, "lbQuestions"), Qt::Key_F2);
    });
    // The extra step sets the file dialog's answer before the click on the picture asks for it.
    // The values 5, 0 and 2 give one full answer, one worthless and one partly right.
    queueQuestion(QStringLiteral("Какая фигура на рисунке?"), qkSingleChoice,
                  {{QStringLiteral("круг"), 5}, {QStringLiteral("квадрат"), 0}, {QStringLiteral("овал"), 2}},
                  [&](TfNewQuestDialog& d) {
                      FileDialogScript::answer(picture);
                      d.imgQuestClick();
                  });
    queueQuestion(QStringLiteral("Какие числа чётные?"), qkMultipleChoice,
                  {{QStringLiteral("2"), 3}, {QStringLiteral("4"), 3}, {QStringLiteral("7"), -2}});
    // The keyed question takes its synonyms through the synonym editor of its first row.
    queueQuestion(QStringLiteral("Столица России?"), qkKeyed, {{QStringLiteral("Москва"), 4}},
                  [this](TfNewQuestDialog& d) {
                      // Raising the count to 2 creates the second row; Edit2 and TrackBar2 do not
                      // exist before that.
                      child<QSpinBox>(d, "udCount")->setValue(2);
                      TypeText(child<QLineEdit>(d, "Edit2"), QStringLiteral("Петербург"));
                      child<QSlider>(d, "TrackBar2")->setValue(-1);
                      // Opens the synonym editor on top of the question dialog, and the click
                      // waits there. That is why the editor's step is queued right after this
                      // question.
                      QTest::mouseClick(child<QPushButton>(d, "Button1"), Qt::LeftButton);
                  });
    m_driver.on<TfSinonims>([](TfSinonims& s) {
        auto* second = s.findChild<QLineEdit*>(QStringLiteral("Cell1"));
        TypeText(second, QStringLiteral("столица России"));
        QTest::keyClick(second, Qt::Key_Return);
    });
    // Every step queued above runs inside this call, which returns when F2 closes the test dialog.
    ASSERT_TRUE(dialog.EditTest());
    const TTest written = dialog.EditedTest();
    ASSERT_EQ(written.Questions.size(), 3);
    EXPECT_EQ(written.Caption, Cp("Новый тест"));

    const QString container = pathInProgramFolder(QStringLiteral("Tests/new.tst"));
    PackTest(written, container);
    TTest read;
    ASSERT_TRUE(UnpackTest(container, read));
    EXPECT_EQ(read.Caption, Cp("Новый тест"));
    EXPECT_EQ(read.Description, Cp("Три вида вопросов"));
    ASSERT_EQ(read.Questions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        TTestQuestion expected = written.Questions.at(i);
        TTestQuestion got = read.Questions.at(i);
        // The picture is compared only by being there or not, and is then cleared, because
        // unpacking may give it another file name. The bytes of the file itself are compared
        // below.
        EXPECT_EQ(got.Picture.isEmpty(), expected.Picture.isEmpty());
        expected.Picture.clear();
        got.Picture.clear();
        EXPECT_EQ(got, expected) << i;
    }
    // Questions are looked up by kind, so the checks do not depend on their order. The references
    // point into read, which must stay unchanged while they are in use.
    const TTestQuestion& single = QuestionOfKind(read, qkSingleChoice);
    EXPECT_EQ(ReadFileBytes(FromCp1251(single.Picture)), ReadFileBytes(picture));
    const TTestQuestion& keyed = QuestionOfKind(read, qkKeyed);
    const TAnswers keys = {{Cp("Москва") + sep + Cp("столица России"), 4}, {Cp("Петербург"), -1}};
    EXPECT_EQ(keyed.Answers, keys);

    // Judged as the kiosk judges.
    const Judging::TPrepared singlePrepared = Judging::Prepare(single);
    // For a single choice the maximum is the best single value: 5 out of 5, 0 and 2.
    EXPECT_EQ(singlePrepared.MaxPoints, 5);
    EXPECT_EQ(Judging::JudgeSingleChoice(single.Answers.at(0).Value, 5),
              (Judging::TJudgement{5, Judging::TOutcome::Right}));
    // The third answer still earns its 2 points but falls short of 5, so the outcome is Wrong.
    EXPECT_EQ(Judging::JudgeSingleChoice(single.Answers.at(2).Value, 5),
              (Judging::TJudgement{2, Judging::TOutcome::Wrong}));
    const TTestQuestion& multiple = QuestionOfKind(read, qkMultipleChoice);
    const qint32 multipleMax = Judging::Prepare(multiple).MaxPoints;
    // Only the positive values add up to the maximum, 3 + 3 = 6; the -2 is not counted.
    EXPECT_EQ(multipleMax, 6);
    EXPECT_EQ(Judging::JudgeMultipleChoice(multiple, "2 4", multipleMax),
              (Judging::TJudgement{6, Judging::TOutcome::Right}));
    // A wrong choice takes points away: 3 - 2 = 1.
    EXPECT_EQ(Judging::JudgeMultipleChoice(multiple, "2 7", multipleMax).Points, 1);
    const qint32 keyedMax = Judging::Prepare(keyed).MaxPoints;
    // The keyed answer matches the second synonym, "столица России", despite the different case,
    // the doubled blank and the extra word in front, and earns the 4 points of its row.
    EXPECT_EQ(Judging::JudgeKeyedAnswer(keyed, Cp("это СТОЛИЦА  россии"), keyedMax),
              (Judging::TJudgement{4, Judging::TOutcome::Right}));
    // The matched row is worth -1, but the points do not fall below 0.
    EXPECT_EQ(Judging::JudgeKeyedAnswer(keyed, Cp("Петербург"), keyedMax).Points, 0);

    // Edited again: one synonym changed; everything else stays as it was.
    TfTestDialog again;
    again.EditedTest() = read;
    m_driver.on<TfTestDialog>([this, &keyed, &read](TfTestDialog& w) {
        // The distance from the start of the list is the question's index. This holds only because
        // keyed refers to an element of read.Questions itself, not to a copy.
        const int at = static_cast<int>(&keyed - read.Questions.constData());
        child<QListWidget>(w, "lbQuestions")->setCurrentRow(at);
        EXPECT_EQ(w.CurrentIndex(), at);
        // The button belongs to the first answer row of the question just selected. The click
        // waits in the synonym editor, whose step is queued next, and F2 follows only after that
        // has closed.
        QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
        QTest::keyClick(child<QListWidget>(w, "lbQuestions"), Qt::Key_F2);
    });
    m_driver.on<TfSinonims>([](TfSinonims& s) {
        auto* second = s.findChild<QLineEdit*>(QStringLiteral("Cell1"));
        // The old synonym is cleared first, so that the typed text replaces it.
        second->clear();
        TypeText(second, QStringLiteral("Москва-столица"));
        QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    ASSERT_TRUE(again.EditTest());
    TTest edited = again.EditedTest();
    // The edited test is written to the same container path, so the next read shows what replaced
    // the first packing.
    RepackTest(edited, container);
    TTest reread;
    ASSERT_TRUE(UnpackTest(container, reread));
    ASSERT_EQ(reread.Questions.size(), 3);
    EXPECT_EQ(QuestionOfKind(reread, qkKeyed).Answers.at(0).Text, Cp("Москва") + sep + Cp("Москва-столица"));
    // The questions that were not edited are compared whole this time, the picture name included,
    // as both sides come from unpacked containers.
    EXPECT_EQ(QuestionOfKind(reread, qkSingleChoice), QuestionOfKind(read, qkSingleChoice));
    EXPECT_EQ(QuestionOfKind(reread, qkMultipleChoice), QuestionOfKind(read, qkMultipleChoice));
    EXPECT_EQ(ReadFileBytes(FromCp1251(QuestionOfKind(reread, qkSingleChoice).Picture)), ReadFileBytes(picture));
}
