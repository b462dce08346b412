#include "StatisticText.h"

#include "StatisticsCsv.h"

#include <algorithm>
#include <array>
#include <vector>

namespace editor {

namespace {

// The record's field shown in each column after the number, in the table's order.
constexpr AnsiString TSingleRecord::*kColumnFields[StatisticColumnCount] = {
    nullptr,
    &TSingleRecord::FullName,
    &TSingleRecord::Group,
    &TSingleRecord::TestCaption,
    &TSingleRecord::Score,
    &TSingleRecord::StartedAt,
    &TSingleRecord::QuestionCount,
    &TSingleRecord::Elapsed,
};

const std::array<AnsiString, StatisticColumnCount>& lineLabels()
{
    static const std::array<AnsiString, StatisticColumnCount> labels = {
        ToCp1251(QStringLiteral("Номер записи - ")),   ToCp1251(QStringLiteral("ФИО тестируемого - ")),
        ToCp1251(QStringLiteral("Группа - ")),         ToCp1251(QStringLiteral("Название теста - ")),
        ToCp1251(QStringLiteral("Оценка - ")),         ToCp1251(QStringLiteral("Дата и время прохождения - ")),
        ToCp1251(QStringLiteral("Число вопросов - ")), ToCp1251(QStringLiteral("Затрачено времени - ")),
    };
    return labels;
}

} // namespace

QString StatisticColumnTitle(int column)
{
    // The store keeps them: the CSV of the viewer's form (tsttool's too) carries the same titles.
    return StatisticViewerTitles().value(column);
}

int StatisticRowCount(const TStatistic& records)
{
    return records.isEmpty() ? 1 : int(records.size());
}

AnsiString StatisticCell(const TStatistic& records, int row, int column)
{
    if (row < 1 || row > records.size() || column < 0 || column >= StatisticColumnCount)
        return {};
    if (column == 0)
        return AnsiString::number(row);
    return records.at(row - 1).*kColumnFields[column];
}

void WriteStatisticText(const TStatistic& records, LineSink& out)
{
    const auto& labels = lineLabels();
    const int rows = StatisticRowCount(records);
    AnsiString line;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 0; column < StatisticColumnCount; ++column) {
            line = labels[column];
            line += StatisticCell(records, row, column);
            out.WriteLine(line);
        }
        out.WriteLine({});
    }
}

void FitStatisticColumns(const TStatistic& records, QList<int>& widths,
                         const std::function<int(const QString&)>& textWidth,
                         const std::function<int(const QString&)>& titleWidth)
{
    widths.resize(StatisticColumnCount);
    widths[0] = 10;
    const auto widen = [&](int column, int width) { widths[column] = std::max(widths[column], width + 10); };
    const auto& measureTitle = titleWidth ? titleWidth : textWidth;
    for (int column = 0; column < StatisticColumnCount; ++column)
        widen(column, measureTitle(StatisticColumnTitle(column)));
    // The row past the end reads as empty: an empty text still counts its 10.
    for (int column = 0; column < StatisticColumnCount; ++column)
        widen(column, 0);
    if (!records.isEmpty())
        widen(0, textWidth(QString::number(records.size()))); // digits are of one width: the longest is widest

    // Measuring every text of a large file takes seconds. A text's width is the sum of its characters'
    // widths but for kerning, which moves it a pixel or two: the sum ranks the texts, and the widest by
    // the sum are measured exactly.
    std::array<int, 256> charWidth{};
    for (int byte = 0; byte < 256; ++byte)
        charWidth[size_t(byte)] = textWidth(FromCp1251(AnsiString(1, char(byte))));
    constexpr qsizetype kMeasured = 64;
    std::vector<std::pair<int, const AnsiString*>> ranked;
    ranked.reserve(size_t(records.size()));
    for (int column = 1; column < StatisticColumnCount; ++column) {
        const AnsiString TSingleRecord::*field = kColumnFields[column];
        ranked.clear();
        const char* previous = nullptr;
        for (const TSingleRecord& record : records) {
            const AnsiString& text = record.*field;
            // The store shares the copy of a text that repeats the record before: ranked already.
            if (text.constData() == previous)
                continue;
            previous = text.constData();
            int sum = 0;
            for (const char c : text)
                sum += charWidth[static_cast<unsigned char>(c)];
            ranked.emplace_back(sum, &text);
        }
        const auto measured = ranked.begin() + std::min<qsizetype>(kMeasured, qsizetype(ranked.size()));
        std::nth_element(ranked.begin(), measured, ranked.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto it = ranked.begin(); it != measured; ++it)
            widen(column, textWidth(FromCp1251(*it->second)));
        for (auto it = measured; it != ranked.end(); ++it)
            widen(column, it->first);
    }
}

} // namespace editor
