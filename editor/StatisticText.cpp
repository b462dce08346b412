#include "StatisticText.h"

#include <array>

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
    static const char16_t* const titles[StatisticColumnCount] = {
        u"№", u"ФИО", u"Группа", u"Тест", u"Оценка", u"Дата и время", u"Количество вопросов", u"Затраченное время",
    };
    return column >= 0 && column < StatisticColumnCount ? QString::fromUtf16(titles[column]) : QString();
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
                         const std::function<int(const QString&)>& textWidth)
{
    widths.resize(StatisticColumnCount);
    widths[0] = 10;
    const auto widen = [&](int column, const QString& text) {
        widths[column] = std::max(widths[column], textWidth(text) + 10);
    };
    for (int column = 0; column < StatisticColumnCount; ++column)
        widen(column, StatisticColumnTitle(column));
    // The row past the end reads as empty and changes nothing; an empty text still counts its 10.
    for (int column = 0; column < StatisticColumnCount; ++column)
        widen(column, QString());
    if (!records.isEmpty())
        widen(0, QString::number(records.size())); // the widest number is the longest one
    for (int column = 1; column < StatisticColumnCount; ++column) {
        const AnsiString TSingleRecord::*field = kColumnFields[column];
        const char* previous = nullptr;
        for (const TSingleRecord& record : records) {
            const AnsiString& text = record.*field;
            // The store shares the copy of a text that repeats the record before: measured already.
            if (text.constData() == previous)
                continue;
            previous = text.constData();
            widen(column, FromCp1251(text));
        }
    }
}

} // namespace editor
