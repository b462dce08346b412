// A test split by moving questions out, as the kiosk then meets both parts: its selection window lists them,
// loads the chosen one and judges its questions.

#include "MergePlan.h"

#include "AvailTestsFormUnit.h"
#include "Judging.h"

#include "MergeFixture.h"
#include "ModalDriver.h"

#include <QListWidget>

using namespace editor;

TEST_F(MergeFixture, TheKioskListsLoadsAndJudgesBothPartsOfASplitTest)
{
    const int row = install(QStringLiteral("whole.tst"), QStringLiteral("Целый"), QStringLiteral("W"), 4, {1, 2});
    TMergePlan plan;
    plan.Insert(row, QStringLiteral("Целый"),
                {chosen(QStringLiteral("W"), 2, emMove), chosen(QStringLiteral("W"), 3, emMove)});
    BuildMergedTest(plan, request(QStringLiteral("part")));

    TfAvailTests selection;
    auto* list = Control<QListWidget>(&selection, "lbTests");
    ASSERT_EQ(selection.TestCount(), 2);
    int merged = -1;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text() == QStringLiteral("Итоговый"))
            merged = r;
    ASSERT_GE(merged, 0) << "the new test is listed by its caption";
    EXPECT_EQ(list->item(1 - merged)->text(), QStringLiteral("Целый"));

    for (const auto& [r, expected] : {std::pair{merged, QList<int>{2, 3}}, std::pair{1 - merged, QList<int>{0, 1}}}) {
        list->setCurrentRow(r);
        list->item(r)->setSelected(true);
        selection.btnCloseClick();
        const TTest& loaded = selection.LoadedTest();
        ASSERT_EQ(loaded.Questions.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const TTestQuestion& question = loaded.Questions.at(i);
            EXPECT_EQ(question.Question, questionText(QStringLiteral("W"), expected.at(i)));
            if (expected.at(i) == 1 || expected.at(i) == 2)
                EXPECT_EQ(ReadFileBytes(FromCp1251(question.Picture)),
                          pictureBytes(QStringLiteral("W"), expected.at(i)));
            else
                EXPECT_TRUE(question.Picture.isEmpty());
            const Judging::TPrepared prepared = Judging::Prepare(question);
            EXPECT_EQ(Judging::JudgeSingleChoice(question.Answers.at(0).Value, prepared.MaxPoints),
                      (Judging::TJudgement{5, Judging::TOutcome::Right}));
        }
    }
}
