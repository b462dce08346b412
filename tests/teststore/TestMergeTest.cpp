// The merge without windows: the choice of questions, the order of the result and the writing of the tests.

#include "TestMerge.h"

#include "Catalogue.h"
#include "Container.h"
#include "Judging.h"
#include "TextUtils.h"

#include "MergeFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Flattens the chosen questions to their source indexes in stored order, so one comparison with a
// list checks both which questions are there and how they are sorted.
QList<int> indexesOf(const TChosenTest& test)
{
    QList<int> indexes;
    for (const TChosenQuestion& q : test.Questions)
        indexes << q.Index;
    return indexes;
}

// Makes a plan entry from an index alone: q(5) carries the text "q5" and is a copy unless told
// otherwise. It serves the plan tests, which open no container, so the text needs no match on
// disk.
TChosenQuestion q(int index, int mode = emCopy)
{
    return {index, AnsiString("q") + AnsiString::number(index), mode};
}

} // namespace

// Row 2 is inserted before row 0 and in two parts, questions 5 and 2 first, then 3. The plan has
// to fold both parts into one entry and sort entries by row and questions by index, whatever the
// order of insertion.
TEST(MergePlanTest, QuestionsFollowTheirTestAndTestsTheCatalogue)
{
    TMergePlan plan;
    plan.Insert(2, QStringLiteral("Третий"), {q(5), q(2)});
    plan.Insert(0, QStringLiteral("Первый"), {q(1)});
    plan.Insert(2, QStringLiteral("Третий"), {q(3, emMove)});

    // Two entries, not three, since both insertions for row 2 share one. This is an ASSERT because
    // the at() calls below need both entries to exist.
    ASSERT_EQ(plan.Tests().size(), 2);
    EXPECT_EQ(plan.Tests().at(0).Row, 0);
    EXPECT_EQ(plan.Tests().at(1).Row, 2);
    EXPECT_EQ(indexesOf(plan.Tests().at(1)), (QList<int>{2, 3, 5}));
    // Position 1 of {2, 3, 5} is question 3, the one inserted as a move. Sorting must carry the
    // mode along with its index.
    EXPECT_EQ(plan.Tests().at(1).Questions.at(1).Mode, emMove);
    EXPECT_TRUE(plan.IsQuestionChosen(2, 5));
    // Question 1 is chosen, but from row 0: a lookup goes by row and index together. The next
    // check asks about row 1, which has no entry at all.
    EXPECT_FALSE(plan.IsQuestionChosen(2, 1));
    EXPECT_FALSE(plan.IsQuestionChosen(1, 5));
}

// The second insertion offers question 1 again, now as a move. It is ignored and the first mode,
// copy, stands, while the new question 0 from the same call is still taken and sorted in front.
TEST(MergePlanTest, AQuestionIsChosenOnceWithItsFirstMode)
{
    TMergePlan plan;
    plan.Insert(0, QStringLiteral("Т"), {q(1, emCopy)});
    plan.Insert(0, QStringLiteral("Т"), {q(1, emMove), q(0, emMove)});
    ASSERT_EQ(plan.Tests().size(), 1);
    EXPECT_EQ(indexesOf(plan.Tests().at(0)), (QList<int>{0, 1}));
    EXPECT_EQ(plan.Tests().at(0).Questions.at(1).Mode, emCopy);
}

TEST(MergePlanTest, TheLastQuestionTakesItsTestAlong)
{
    TMergePlan plan;
    plan.Insert(0, QStringLiteral("А"), {q(1), q(4)});
    plan.Insert(1, QStringLiteral("Б"), {q(0)});
    plan.RemoveQuestion(0, 1);
    // Question 4 still holds the entry for row 0. Once that goes too, Test() returns null for the
    // row instead of an entry without questions.
    ASSERT_NE(plan.Test(0), nullptr);
    plan.RemoveQuestion(0, 4);
    EXPECT_EQ(plan.Test(0), nullptr);
    plan.RemoveTest(1);
    EXPECT_TRUE(plan.IsEmpty());
    plan.Insert(3, QStringLiteral("В"), {});
    EXPECT_TRUE(plan.IsEmpty()) << "an empty choice makes no test entry";
}

// The extension counts as present only when the name ends in exactly ".tst". Upper case or a
// trailing blank makes it a different ending, so "Итог.TST" becomes "Итог.TST.tst", and an empty
// name gives just ".tst".
TEST(MergePlanTest, ResultFileNameAppendsTheExtensionUnlessExact)
{
    const struct
    {
        const char* typed;
        const char* name;
    } rows[] = {
        {"Итог", "Итог.tst"}, {"Итог.TST", "Итог.TST.tst"}, {"Итог.tst", "Итог.tst"}, {"Итог.tst ", "Итог.tst .tst"},
        {"", ".tst"},
    };
    // The table holds narrow literals with Cyrillic text, hence the conversion from UTF-8 on both
    // sides. The typed name is printed on failure to tell which row went wrong.
    for (const auto& row : rows)
        EXPECT_EQ(ResultFileName(QString::fromUtf8(row.typed)), QString::fromUtf8(row.name)) << row.typed;
}

// Runs the merge on real containers that the fixture installs in a catalogue folder. Tests install
// sources, choose questions by row and number, call build() and then read the files back, mostly
// comparing them with a snapshot or with texts().
class MergeWriteTest : public MergeFixture
{
protected:
    // Joins the plan with the fixture's request for the typed name and hands back the path the
    // merge reports. The hook may be left out by tests that don't follow the steps.
    QString build(const TMergePlan& plan, const QString& fileName, const TMergeStepHook& hook = {})
    {
        return BuildMergedTest(plan, request(fileName), hook);
    }

    // Expected question texts by the numbers the questions had when installed. Prefix and number
    // identify a question even after the merge has shifted its position, so {0, 2, 4} tells
    // exactly which ones survived.
    static QStringList texts(const QString& prefix, const QList<int>& numbers)
    {
        QStringList list;
        for (int n : numbers)
            list << FromCp1251(questionText(prefix, n));
        return list;
    }
};

TEST_F(MergeWriteTest, ChosenOutOfOrderGiveTheSourceOrder)
{
    // The returned row is the key the plan uses for this test. Six questions give the numbers 0 to
    // 5.
    const int row = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 6);
    TMergePlan plan;
    // Question 5 goes in first and 2 and 3 follow in a second call; the written test must still
    // hold them as 2, 3, 5.
    plan.Insert(row, QStringLiteral("А"), {chosen(QStringLiteral("A"), 5, emCopy)});
    plan.Insert(row, QStringLiteral("А"),
                {chosen(QStringLiteral("A"), 2, emCopy), chosen(QStringLiteral("A"), 3, emCopy)});
    // The snapshot maps file names to contents, so comparing it later catches a changed byte as
    // well as an added or lost file.
    const QMap<QString, QByteArray> before = catalogueSnapshot();

    EXPECT_EQ(build(plan, QStringLiteral("Итог")), catalogued(QStringLiteral("Итог.tst")));

    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), texts(QStringLiteral("A"), {2, 3, 5}));
    EXPECT_EQ(ReadFileBytes(catalogued(QStringLiteral("a.tst"))), before.value(QStringLiteral("a.tst")))
        << "a test only copied from is not rewritten";
    AnsiString caption;
    AnsiString description;
    // The new test has a caption and a description of its own; it does not inherit the caption "А"
    // of its single source.
    ASSERT_TRUE(ReadContainerHeader(catalogued(QStringLiteral("Итог.tst")), caption, description));
    EXPECT_EQ(caption, Cp("Итоговый"));
    EXPECT_EQ(description, Cp("Собран из других"));
}

// Of the questions 0 to 4, numbers 1 and 2 have pictures. Moving 3 and 1 splits the pictures
// between both files, so this checks that the rewritten source drops one and keeps the other.
TEST_F(MergeWriteTest, MovingOneAndThreeOutOfFiveLeavesTheRest)
{
    const int row = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 5, {1, 2});
    TMergePlan plan;
    plan.Insert(row, QStringLiteral("А"),
                {chosen(QStringLiteral("A"), 3, emMove), chosen(QStringLiteral("A"), 1, emMove)});

    build(plan, QStringLiteral("Итог"));

    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")), texts(QStringLiteral("A"), {0, 2, 4}));
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), texts(QStringLiteral("A"), {1, 3}));
    // The picture of a question that stayed stays with it; the moved one's went with its question.
    TTest source;
    ASSERT_TRUE(UnpackTest(catalogued(QStringLiteral("a.tst")), source));
    // Position 1 of the rewritten source is the former question 2, as 0, 2 and 4 are left. Its
    // picture must therefore have the bytes made for number 2, not those of the moved question 1.
    EXPECT_EQ(ReadFileBytes(FromCp1251(source.Questions.at(1).Picture)), pictureBytes(QStringLiteral("A"), 2));
    EXPECT_EQ(QDir(WorkingFolderPath()).entryList(QDir::Files).size(), 2) << "Main.ust and one picture";
    EXPECT_FALSE(QFileInfo::exists(WorkingFolderPath() + QStringLiteral("1"))) << "the picture folder is gone";
}

// tsttool names its sources by path, wherever they lie; the new test goes into the folder all the same.
TEST_F(MergeWriteTest, ASourceGivenByItsPathIsRewrittenWhereItLies)
{
    const int row = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3, {1});
    const QString outside = pathInProgramFolder(QStringLiteral("elsewhere/a.tst"));
    // The folder has to exist first, because QFile::rename does not create missing folders.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(outside).absolutePath()));
    ASSERT_TRUE(QFile::rename(catalogued(QStringLiteral("a.tst")), outside));
    // The plan knows its source by row, so changing the file name in that row is what points the
    // merge to the new place.
    m_rows[row].FileName = outside;
    TMergePlan plan;
    plan.Insert(row, QStringLiteral("А"), {chosen(QStringLiteral("A"), 1, emMove)});

    EXPECT_EQ(build(plan, QStringLiteral("Итог")), catalogued(QStringLiteral("Итог.tst")));

    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), texts(QStringLiteral("A"), {1}));
    TTest result;
    ASSERT_TRUE(UnpackTest(catalogued(QStringLiteral("Итог.tst")), result));
    EXPECT_EQ(ReadFileBytes(FromCp1251(result.Questions.at(0).Picture)), pictureBytes(QStringLiteral("A"), 1));
    // The name is taken relative to the catalogue folder, so ".." leads to the neighbouring folder
    // where the source now lies.
    EXPECT_EQ(questionsOf(QStringLiteral("../elsewhere/a.tst")), texts(QStringLiteral("A"), {0, 2}));
    // The rewritten source must not reappear in the catalogue folder under its old name; the new
    // test is the one file there.
    EXPECT_EQ(catalogueSnapshot().keys(), QStringList{QStringLiteral("Итог.tst")});
    // The check compares places, not bare names. With the catalogue folder of the request set to
    // the source's own folder, the typed "a" becomes a.tst there and hits the source. The slash is
    // added because absolutePath() returns the folder without one.
    EXPECT_TRUE(ResultReplacesSource(plan, [&] {
        TMergeRequest r = request(QStringLiteral("a"));
        r.CatalogueFolder = QFileInfo(outside).absolutePath() + u'/';
        return r;
    }()));
}

// Test a gives a copy, a move and another copy over two insertions, and b is inserted ahead of it.
// Each source must still be packed and put in place once, in catalogue order.
TEST_F(MergeWriteTest, CopyAndMoveFromOneTestRewriteItOnce)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 4);
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 3);
    TMergePlan plan;
    plan.Insert(b, QStringLiteral("Б"), {chosen(QStringLiteral("B"), 0, emMove)});
    plan.Insert(a, QStringLiteral("А"),
                {chosen(QStringLiteral("A"), 0, emCopy), chosen(QStringLiteral("A"), 2, emMove)});
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 3, emCopy)});
    QStringList steps;
    // Notes each step as its number and the bare file name, so the whole sequence can be compared
    // in one go.
    const TMergeStepHook hook = [&steps](TMergeStep step, const QString& path) {
        steps << QString::number(int(step)) + u' ' + QFileInfo(path).fileName();
    };

    build(plan, QStringLiteral("Итог"), hook);

    // Everything is packed before anything is put in place, and the new test is in place before
    // the first source is replaced. That order keeps a moved question from vanishing: until its
    // source is rewritten it exists there, and by then it exists in the result.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("0 Итог.tst"), QStringLiteral("1 a.tst"), QStringLiteral("1 b.tst"),
                                  QStringLiteral("2 Итог.tst"), QStringLiteral("3 a.tst"), QStringLiteral("3 b.tst")}));
    // Just the moved question 2 is gone; 0 and 3 were copied and stay.
    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")), texts(QStringLiteral("A"), {0, 1, 3}));
    EXPECT_EQ(questionsOf(QStringLiteral("b.tst")), texts(QStringLiteral("B"), {1, 2}));
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")),
              texts(QStringLiteral("A"), {0, 2, 3}) + texts(QStringLiteral("B"), {0}));
    EXPECT_EQ(catalogueSnapshot().size(), 3) << "no temporary file left";
}

// A program that starts while the merge puts its tests in place sweeps the catalogue folder: the merge's waiting
// containers are still its own and stay, and the merge ends as intended.
TEST_F(MergeWriteTest, AProgramStartingDuringTheMergeLeavesItsFilesAlone)
{
    // A question is moved out of a, while b is only copied from and needs no rewriting. That is
    // why two containers wait during the merge and not three.
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 2);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 1, emMove)});
    plan.Insert(b, QStringLiteral("Б"), {chosen(QStringLiteral("B"), 0, emCopy)});
    QList<int> waiting;
    const TMergeStepHook hook = [&](TMergeStep step, const QString&) {
        // The sweep is tried at the installing steps, when packed containers wait under *.merging
        // names. The hook runs before the file is renamed, so the first call still sees the result
        // waiting next to a.tst.
        if (step != TMergeStep::InstallResult && step != TMergeStep::InstallSource)
            return;
        const QStringList before = QDir(catalogueFolder()).entryList({QStringLiteral("*.merging")}, QDir::Files);
        waiting << int(before.size());
        RemoveCatalogueLeftovers(catalogueFolder());
        // The same list before and after the sweep shows that it took none of the waiting
        // containers.
        EXPECT_EQ(QDir(catalogueFolder()).entryList({QStringLiteral("*.merging")}, QDir::Files), before);
    };

    build(plan, QStringLiteral("Итог"), hook);

    EXPECT_EQ(waiting, (QList<int>{2, 1})) << "the new test and a.tst wait, then a.tst alone";
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")),
              texts(QStringLiteral("A"), {1}) + texts(QStringLiteral("B"), {0}));
    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")), texts(QStringLiteral("A"), {0, 2}));
    EXPECT_EQ(questionsOf(QStringLiteral("b.tst")), texts(QStringLiteral("B"), {0, 1}));
    EXPECT_EQ(catalogueSnapshot().keys(),
              (QStringList{QStringLiteral("a.tst"), QStringLiteral("b.tst"), QStringLiteral("Итог.tst")}));
}

TEST_F(MergeWriteTest, PicturesTravelWithTheirQuestionsAlsoUnderOneName)
{
    // Both tests name their pictures map.png; a copied and a moved question of each carry one.
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3, {0, 1, 2},
                          QStringLiteral("map.png"));
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 2, {0, 1},
                          QStringLiteral("map.png"));
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 2, emCopy)});
    plan.Insert(b, QStringLiteral("Б"),
                {chosen(QStringLiteral("B"), 0, emMove), chosen(QStringLiteral("B"), 1, emCopy)});

    build(plan, QStringLiteral("Итог"));

    TTest result;
    ASSERT_TRUE(UnpackTest(catalogued(QStringLiteral("Итог.tst")), result));
    ASSERT_EQ(result.Questions.size(), 3);
    const struct
    {
        const char* prefix;
        int n;
    } expected[] = {{"A", 2}, {"B", 0}, {"B", 1}};
    // A set drops duplicates, so two pictures sharing a name would leave fewer than three entries.
    QSet<AnsiString> names;
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QString::fromLatin1(expected[i].prefix);
        EXPECT_EQ(result.Questions.at(i).Question, questionText(prefix, expected[i].n));
        // The bytes are compared, not the names: pictures from different sources were all called
        // map.png, and a mix-up would still leave a readable file behind each question.
        EXPECT_EQ(ReadFileBytes(FromCp1251(result.Questions.at(i).Picture)), pictureBytes(prefix, expected[i].n))
            << "question " << i;
        names.insert(BareFileName(result.Questions.at(i).Picture));
    }
    EXPECT_EQ(names.size(), 3) << "each picture under a name of its own";
    EXPECT_TRUE(names.contains("map.png")) << "the first keeps its name";

    TTest rest;
    ASSERT_TRUE(UnpackTest(catalogued(QStringLiteral("b.tst")), rest));
    ASSERT_EQ(rest.Questions.size(), 1);
    // Question 0 was moved away, so the copied question 1 is now at position 0 of b.tst and must
    // still have its own picture.
    EXPECT_EQ(ReadFileBytes(FromCp1251(rest.Questions.at(0).Picture)), pictureBytes(QStringLiteral("B"), 1));
}

// Every step of the writing fails once; afterwards each test is as it was or as intended, and every question
// is still somewhere.
class MergeFailureTest : public MergeWriteTest, public ::testing::WithParamInterface<std::tuple<TMergeStep, int>>
{};

// The parameter names a step and which occurrence of it fails, counted from 0. Both sources lose a
// question by moving, so both are packed and installed, and a failure can fall between them.
TEST_P(MergeFailureTest, AFailedStepLosesNoQuestion)
{
    const auto [failing, occurrence] = GetParam();
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3, {1});
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 3, {0});
    // An older test already has the result's name. A failure before the installing must leave it
    // as it was, and a successful installing replaces it.
    install(QStringLiteral("Итог.tst"), QStringLiteral("Старый"), QStringLiteral("O"), 1);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 1, emMove)});
    plan.Insert(b, QStringLiteral("Б"),
                {chosen(QStringLiteral("B"), 0, emMove), chosen(QStringLiteral("B"), 2, emCopy)});
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    int seen = 0;
    // The two names come from a structured binding, which a lambda could not capture directly
    // before C++20; the explicit captures make ordinary copies.
    const TMergeStepHook hook = [&, failing = failing, occurrence = occurrence](TMergeStep step, const QString&) {
        // The order of the two conditions matters: seen grows only when the step matches. For
        // PackSource with occurrence 1, the first source passes as seen goes from 0 to 1, and the
        // second one throws.
        if (step == failing && seen++ == occurrence)
            throw VelmError(QStringLiteral("Диск переполнен (проба)."));
    };

    bool resultWritten = false;
    try {
        build(plan, QStringLiteral("Итог"), hook);
        ADD_FAILURE() << "the failure was not reported";
    } catch (const TMergeError& error) {
        resultWritten = error.ResultWritten();
        EXPECT_FALSE(error.Refused()) << "a write that failed";
        // The text of the original error has to survive inside the TMergeError, since it tells the
        // user the cause.
        EXPECT_TRUE(error.message().contains(QStringLiteral("Диск переполнен (проба).")))
            << error.message().toStdString();
    }

    const QMap<QString, QByteArray> after = catalogueSnapshot();
    // The names must match even when the result was written, because Итог.tst existed beforehand
    // and is replaced, not added.
    EXPECT_EQ(after.keys(), before.keys()) << "no temporary file left behind";
    // Sources are installed after the result, so a failure at InstallSource is the one case here
    // in which the new test is already written.
    const bool installing = failing == TMergeStep::InstallSource;
    EXPECT_EQ(resultWritten, installing);
    if (!installing) {
        EXPECT_EQ(after, before) << "nothing changed before the new test is in place";
        return;
    }
    // The result is complete although a source could not be rewritten. A moved question may then
    // exist twice, but it is not lost.
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")),
              texts(QStringLiteral("A"), {1}) + texts(QStringLiteral("B"), {0, 2}));
    // a.tst is rewritten first; a failure on it leaves both sources whole, on b.tst only b.tst.
    const QStringList aIntended = texts(QStringLiteral("A"), {0, 2});
    // With occurrence 0 the merge fails before a.tst is replaced, so it still has 0, 1, 2 and
    // question 1 is in both files. With occurrence 1 a.tst is done and has lost question 1.
    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")),
              occurrence == 0 ? texts(QStringLiteral("A"), {0, 1, 2}) : aIntended);
    // Unchanged in both cases: either the merge stopped at a.tst before reaching it, or its own
    // installing failed.
    EXPECT_EQ(after.value(QStringLiteral("b.tst")), before.value(QStringLiteral("b.tst")));
}

// Steps on the result happen once, steps on a source twice, as two sources are rewritten. A pair
// that the merge never reaches would throw nothing and be reported by the ADD_FAILURE in the test.
INSTANTIATE_TEST_SUITE_P(EachStep, MergeFailureTest,
                         ::testing::Values(std::tuple{TMergeStep::PackResult, 0}, std::tuple{TMergeStep::PackSource, 0},
                                           std::tuple{TMergeStep::PackSource, 1},
                                           std::tuple{TMergeStep::InstallResult, 0},
                                           std::tuple{TMergeStep::InstallSource, 0},
                                           std::tuple{TMergeStep::InstallSource, 1}));

TEST_F(MergeWriteTest, AFullDiskWhilePackingChangesNothing)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emMove)});
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    {
        // The guard lives in a block of its own, so the limit is over before the catalogue is
        // compared.
        const DiskFullGuard full(100); // Main.ust is written, the archive is not
        EXPECT_THROW(build(plan, QStringLiteral("Итог")), TMergeError);
    }
    EXPECT_EQ(catalogueSnapshot(), before);
}

TEST_F(MergeWriteTest, AResultPlaceThatCannotBeTakenChangesNothing)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emMove)});
    // A folder stands where the new test would go: packing succeeds, the rename into place does not.
    ASSERT_TRUE(QDir().mkpath(catalogued(QStringLiteral("Итог.tst/inside"))));
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    try {
        build(plan, QStringLiteral("Итог"));
        ADD_FAILURE() << "no error";
    } catch (const TMergeError& error) {
        EXPECT_FALSE(error.ResultWritten());
        // Not a refusal: the request itself was acceptable and the failure came while writing.
        // Refused() separates this from the cases below, where the merge declines before it
        // writes.
        EXPECT_FALSE(error.Refused());
        EXPECT_TRUE(error.message().contains(QStringLiteral("Итог.tst"))) << error.message().toStdString();
    }
    EXPECT_EQ(catalogueSnapshot(), before);
    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")).size(), 3);
}

TEST_F(MergeWriteTest, ASourceGoneSinceTheChoiceIsNamedAndNothingIsWritten)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    const int b = install(QStringLiteral("пропал.tst"), QStringLiteral("Пропавший"), QStringLiteral("B"), 3);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emMove)});
    plan.Insert(b, QStringLiteral("Пропавший"), {chosen(QStringLiteral("B"), 0, emCopy)});
    // Removed after the choice but before the snapshot, so the comparison at the end expects the
    // file to be missing. The lost test was only to be copied from, and even so the whole merge is
    // refused, including the move out of a.tst.
    QFile::remove(catalogued(QStringLiteral("пропал.tst")));
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    try {
        build(plan, QStringLiteral("Итог"));
        ADD_FAILURE() << "no error";
    } catch (const TMergeError& error) {
        EXPECT_FALSE(error.ResultWritten());
        EXPECT_TRUE(error.Refused());
        // The message gives both the file name and the caption, so the user can recognise the test
        // either way.
        EXPECT_TRUE(error.message().contains(QStringLiteral("пропал.tst"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("Пропавший")));
    }
    EXPECT_EQ(catalogueSnapshot(), before);
}

TEST_F(MergeWriteTest, ASourceChangedSinceTheChoiceIsRefused)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 2, emMove)});
    // The new a.tst has questions 0 and 1, while the plan still asks for number 2. The merge has
    // to notice this instead of taking another question or running past the end.
    install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 2); // rewritten elsewhere meanwhile
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    EXPECT_THROW(build(plan, QStringLiteral("Итог")), TMergeError);
    EXPECT_EQ(catalogueSnapshot(), before);
}

TEST_F(MergeWriteTest, AResultInPlaceOfItsOwnSourceIsRefused)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 1);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emCopy)});
    const QMap<QString, QByteArray> before = catalogueSnapshot();

    // Three spellings of one place: the exact name, the name that still gets its extension, and
    // one with a folder part that leads back to the same folder. Each must be recognised as the
    // source a.tst.
    for (const char* name : {"a.tst", "a", "./a"}) {
        EXPECT_TRUE(ResultReplacesSource(plan, request(QString::fromLatin1(name)))) << name;
        EXPECT_THROW(build(plan, QString::fromLatin1(name)), TMergeError) << name;
    }
    EXPECT_EQ(catalogueSnapshot(), before);
    // b.tst exists but gives no question to this plan, so replacing it is allowed.
    EXPECT_FALSE(ResultReplacesSource(plan, request(QStringLiteral("b"))));
    // "A" becomes A.tst, which differs from a.tst in case and counts as another file.
    EXPECT_FALSE(ResultReplacesSource(plan, request(QStringLiteral("A"))));
}

TEST_F(MergeWriteTest, MovingOutOfAReadOnlyTestIsRefused)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 3);
    // Takes away the write permission and leaves the file readable, so questions can be copied
    // from it but not moved out.
    QFile::setPermissions(catalogued(QStringLiteral("b.tst")), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emMove)});
    // The writable a.tst comes first in the plan. The unchanged snapshot below shows that the
    // refusal over b.tst comes before a.tst is rewritten.
    plan.Insert(b, QStringLiteral("Б"), {chosen(QStringLiteral("B"), 0, emMove)});
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    try {
        build(plan, QStringLiteral("Итог"));
        ADD_FAILURE() << "no error";
    } catch (const TMergeError& error) {
        EXPECT_TRUE(error.Refused());
        EXPECT_TRUE(error.message().contains(QStringLiteral("b.tst"))) << error.message().toStdString();
    }
    EXPECT_EQ(catalogueSnapshot(), before);

    plan.RemoveTest(a);
    // The plan is turned into a pure copy: question 1 is added as a copy, then the move of
    // question 0 is taken out. The entry for b keeps one question throughout and is not dropped.
    plan.Insert(b, QStringLiteral("Б"), {chosen(QStringLiteral("B"), 1, emCopy)});
    plan.RemoveQuestion(b, 0);
    build(plan, QStringLiteral("Итог"));
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), texts(QStringLiteral("B"), {1})) << "copying from it is fine";
}

TEST_F(MergeWriteTest, ANameWithAFolderPartIsRefused)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 3);
    TMergePlan plan;
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emCopy)});
    const QMap<QString, QByteArray> before = catalogueSnapshot();
    EXPECT_THROW(build(plan, QStringLiteral("../вне")), TMergeError);
    // The name would lead out of the catalogue folder into the program folder, which the snapshot
    // does not cover, so that place is checked separately.
    EXPECT_FALSE(QFileInfo::exists(pathInProgramFolder(QStringLiteral("вне.tst"))));
    EXPECT_EQ(catalogueSnapshot(), before);
}

// Follows merged questions through unpacking and judging, to show that answers, points and
// pictures still work together and not just that the texts arrived.
TEST_F(MergeWriteTest, TheMergedTestIsJudgedAsTheKioskJudgesIt)
{
    const int a = install(QStringLiteral("a.tst"), QStringLiteral("А"), QStringLiteral("A"), 2);
    const int b = install(QStringLiteral("b.tst"), QStringLiteral("Б"), QStringLiteral("B"), 2, {1});
    TMergePlan plan;
    plan.Insert(b, QStringLiteral("Б"), {chosen(QStringLiteral("B"), 1, emMove)});
    plan.Insert(a, QStringLiteral("А"), {chosen(QStringLiteral("A"), 0, emCopy)});
    build(plan, QStringLiteral("Итог"));

    // As the kiosk loads a chosen test and judges a click on each row.
    TTest loaded;
    ASSERT_TRUE(UnpackTest(catalogued(QStringLiteral("Итог.tst")), loaded));
    ASSERT_EQ(loaded.Questions.size(), 2);
    // Although b was inserted first, a comes first in the catalogue. Position 0 is therefore A's
    // question without a picture, and position 1 is B's question 1 with one.
    EXPECT_TRUE(loaded.Questions.at(0).Picture.isEmpty());
    EXPECT_TRUE(QFileInfo(FromCp1251(loaded.Questions.at(1).Picture)).isFile());
    for (const TTestQuestion& question : loaded.Questions) {
        // The maximum and the text of the right answer are worked out from the question itself, so
        // wrong values here would mean that its answers were damaged on the way.
        const Judging::TPrepared prepared = Judging::Prepare(question);
        EXPECT_EQ(prepared.MaxPoints, 5);
        EXPECT_EQ(prepared.RightAnswerText, Cp("\"Верно\""));
        // The first answer is worth 5, equal to the maximum, and is judged right with 5 points;
        // the second gives 0 points and is judged wrong.
        EXPECT_EQ(Judging::JudgeSingleChoice(question.Answers.at(0).Value, prepared.MaxPoints),
                  (Judging::TJudgement{5, Judging::TOutcome::Right}));
        EXPECT_EQ(Judging::JudgeSingleChoice(question.Answers.at(1).Value, prepared.MaxPoints),
                  (Judging::TJudgement{0, Judging::TOutcome::Wrong}));
    }
}
