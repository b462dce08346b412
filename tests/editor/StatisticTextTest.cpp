#include "StatisticText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace editor;

namespace {

// Every character 7 pixels wide.
int fixedWidth(const QString& text)
{
    return int(text.size()) * 7;
}

TSingleRecord run(const char* name, const char* group)
{
    TSingleRecord r;
    r.FullName = Cp(name);
    r.Group = Cp(group);
    r.TestCaption = Cp("Т");
    r.Score = Cp("1 из 5");
    return r;
}

} // namespace

TEST(FitStatisticColumns, WidensToTheWidestTextPlusTenAndNeverNarrows)
{
    const struct
    {
        const char* name;
        TStatistic records;
        QList<int> start;
        QList<int> expected;
    } cases[] = {
        // Titles alone: "№" 7 + 10, "ФИО" under the default 64, "Количество вопросов" 19 * 7 + 10.
        {"no records", {}, {0, 64, 64, 64, 64, 64, 64, 64}, {17, 64, 64, 64, 64, 94, 143, 129}},
        {"a long name and twelve rows",
         QList<TSingleRecord>(11, run("Ким", "А")) << run("Константинопольский Константин", "Б"),
         {0, 64, 64, 64, 64, 64, 64, 64},
         {24, 220, 64, 64, 64, 94, 143, 129}},
        {"wider columns stay",
         {run("Ким", "А")},
         {500, 300, 300, 300, 300, 300, 300, 300},
         {17, 300, 300, 300, 300, 300, 300, 300}},
    };
    for (const auto& c : cases) {
        QList<int> widths = c.start;
        FitStatisticColumns(c.records, widths, fixedWidth);
        EXPECT_EQ(widths, c.expected) << c.name;
    }
}

// Titles in a font of their own are measured in it; the cells keep the table's font.
TEST(FitStatisticColumns, TitlesAreMeasuredByTheirOwnWidth)
{
    const auto wideTitles = [](const QString& text) { return int(text.size()) * 10; };
    QList<int> widths(StatisticColumnCount, 10);
    FitStatisticColumns({run("Константинопольский Константин", "Б")}, widths, fixedWidth, wideTitles);
    // "№" 10 + 10 beside the row number; "ФИО" 30 + 10 under the name's 30 * 7 + 10; "Группа" 60 + 10.
    EXPECT_EQ(widths, (QList<int>{20, 220, 70, 50, 70, 130, 200, 180}));
}

TEST(StatisticCell, RowsOutsideTheRecordsAreEmpty)
{
    const TStatistic records{run("Ким", "А")};
    EXPECT_EQ(StatisticRowCount(records), 1);
    EXPECT_EQ(StatisticRowCount({}), 1);
    EXPECT_EQ(StatisticCell(records, 1, 0), "1");
    EXPECT_EQ(StatisticCell(records, 1, 4), Cp("1 из 5"));
    for (const int row : {0, 2, -1})
        for (int column = 0; column < StatisticColumnCount; ++column)
            EXPECT_TRUE(StatisticCell(records, row, column).isEmpty()) << row << " " << column;
    EXPECT_TRUE(StatisticCell(records, 1, StatisticColumnCount).isEmpty());
}

// The widest texts are measured as a whole: a font that kerns pairs makes them narrower than their letters.
TEST(FitStatisticColumns, TheWidestTextsAreMeasuredWhole)
{
    const auto kerning = [](const QString& text) {
        return int(text.size()) * 7 - 3 * int(text.count(QStringLiteral("АВ")));
    };
    TStatistic records(200, run("Ким", "А"));
    records[150].FullName = Cp("АВАВАВАВАВАВАВАВАВАВ"); // 20 letters: 140 by its letters, 110 whole
    QList<int> widths{0, 64, 64, 64, 64, 64, 64, 64};
    FitStatisticColumns(records, widths, kerning);
    EXPECT_EQ(widths[1], 120);
}
