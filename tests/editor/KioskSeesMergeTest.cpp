// A test split by moving questions out, as the kiosk then meets both parts: the catalogue lists them by their
// captions, each unpacks and its questions judge as written.

#include "TestMerge.h"

#include "Container.h"
#include "Judging.h"

#include "MergeFixture.h"
#include "ModalDriver.h"

#include <QDir>

// Splits a test of four questions by moving the last two out through a merge plan, then reads both
// containers back from the catalogue folder. The headers give a map from caption to file, and each
// file is unpacked through that map. Since the questions were moved, the new part must hold
// questions 2 and 3 and the source must keep 0 and 1.
TEST_F(MergeFixture, TheKioskListsLoadsAndJudgesBothPartsOfASplitTest)
{
    const int row = install(QStringLiteral("whole.tst"), QStringLiteral("Целый"), QStringLiteral("W"), 4, {1, 2});
    TMergePlan plan;
    plan.Insert(row, QStringLiteral("Целый"),
                {chosen(QStringLiteral("W"), 2, emMove), chosen(QStringLiteral("W"), 3, emMove)});
    BuildMergedTest(plan, request(QStringLiteral("part")));

    QMap<QString, QString> byCaption;
    for (const QString& name : QDir(catalogueFolder()).entryList({QStringLiteral("*.tst")}, QDir::Files)) {
        AnsiString caption, description;
        ASSERT_TRUE(ReadContainerHeader(catalogued(name), caption, description)) << name.toStdString();
        byCaption.insert(FromCp1251(caption), catalogued(name));
    }
    // QMap keeps its keys sorted, so the comparison does not depend on the order in which the
    // folder lists its files.
    ASSERT_EQ(byCaption.keys(), (QStringList{QStringLiteral("Итоговый"), QStringLiteral("Целый")}));

    for (const auto& [caption, expected] : {std::pair{QStringLiteral("Итоговый"), QList<int>{2, 3}},
                                            std::pair{QStringLiteral("Целый"), QList<int>{0, 1}}}) {
        TTest loaded;
        ASSERT_TRUE(UnpackTest(byCaption.value(caption), loaded));
        ASSERT_EQ(loaded.Questions.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const TTestQuestion& question = loaded.Questions.at(i);
            EXPECT_EQ(question.Question, questionText(QStringLiteral("W"), expected.at(i)));
            // Questions 1 and 2 were installed with pictures. The split puts one in each part, so
            // both the kept and the moved picture are compared.
            if (expected.at(i) == 1 || expected.at(i) == 2)
                EXPECT_EQ(ReadFileBytes(FromCp1251(question.Picture)),
                          pictureBytes(QStringLiteral("W"), expected.at(i)));
            else
                EXPECT_TRUE(question.Picture.isEmpty());
            const Judging::TPrepared prepared = Judging::Prepare(question);
            // Choosing the first answer must earn 5 and count as right in both parts.
            EXPECT_EQ(Judging::JudgeSingleChoice(question.Answers.at(0).Value, prepared.MaxPoints),
                      (Judging::TJudgement{5, Judging::TOutcome::Right}));
        }
    }
}
