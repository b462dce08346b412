#pragma once

#include "LineSink.h"
#include "Statistics.h"

#include <QList>
#include <QString>

#include <functional>

namespace editor {

// The statistics table as the viewer shows, saves and prints it: row 0 holds the titles, row i the record
// i - 1, column 0 the row's number.
constexpr int StatisticColumnCount = 8;

QString StatisticColumnTitle(int column);

// The rows below the titles: one per record, one empty row when there are none.
int StatisticRowCount(const TStatistic& records);

// A cell below the titles, in 1251: row 1 is the first record; a row without a record is empty. Columns 4 to
// 7 hold Score, StartedAt, QuestionCount and Elapsed.
AnsiString StatisticCell(const TStatistic& records, int row, int column);

// For every row below the titles, nine lines: "Номер записи - " and column 0, ... "Затрачено времени - " and
// column 7, then an empty line.
void WriteStatisticText(const TStatistic& records, LineSink& out);

// Widens the columns to their texts: column 0 starts at 10, the others keep at least their width; each
// becomes the widest text of its cells (titles included) plus 10. textWidth measures a text in the table's
// font, titleWidth a title in the titles' font (textWidth when not given).
void FitStatisticColumns(const TStatistic& records, QList<int>& widths,
                         const std::function<int(const QString&)>& textWidth,
                         const std::function<int(const QString&)>& titleWidth = {});

} // namespace editor
