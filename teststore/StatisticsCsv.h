#pragma once

#include "Statistics.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// The records as CSV by RFC 4180, in UTF-8, one line per record ended by CR LF, in one of two forms:
// - Tool: for scripts (tsttool stats): a header of English field names in the file's order; Interrupted is 1 or 0
//   and QuestionCount the bare count, without the note ReadStatistic adds to an interrupted run.
// - Viewer: for a teacher's spreadsheet: a byte-order mark, the statistics viewer's Russian titles in its order
//   ("№" first), the count with the note, as the viewer shows it.
// Either form takes the comma or the semicolon (the list separator of Russian-locale spreadsheets). Text fields
// (name, group, caption, date and time taken) that a spreadsheet would take for a formula (a leading =, +, -, @,
// tab or CR) are quoted with a ' put before them; the flag stays as it is, and so do the count and the score
// when they are numbers as the kiosk writes them ("-35 из 500").
struct TCsvStyle
{
    enum TForm
    {
        Tool,
        Viewer,
    };
    TForm Form = Tool;
    char Separator = ',';
};

QByteArray StatisticsCsv(const TStatistic& records, TCsvStyle style = {});

// The statistics viewer's column titles, in its order: "№", "ФИО", … "Затраченное время".
const QStringList& StatisticViewerTitles();

// The header line, CR LF included, after the byte-order mark of the viewer's form.
QByteArray StatisticsCsvHeader(TCsvStyle style = {});

// Adds the CSV line of one record as the file holds it, the same line StatisticsCsv writes for it; number is
// the record's row in the viewer (1 for the first record).
void AppendStatisticsCsvLine(QByteArray& out, const TRecordView& record, qint64 number, TCsvStyle style = {});

// One text field: quoted when it holds the separator, a quote, CR or LF, its quotes doubled, and defused as a
// formula when it starts like one.
QByteArray CsvField(const QString& text, char separator = ',');

// What a statistics file says about itself.
struct TStatisticsShape
{
    QString problem;              // why it is no statistics file; empty when it is one
    bool lastRecordShort = false; // its last record lacks lines (they read as empty)

    bool operator==(const TStatisticsShape&) const = default;
};

// What a check of the whole statistics file found: its shape and how many bytes were checked.
struct TStatisticsCheck
{
    TStatisticsShape Shape;
    qint64 Size = 0;
};

// Checks the file the reader holds: the first line of every record is 0 or 1. Stops at the first record that
// is not. Raises VelmError naming the file when it cannot be read.
TStatisticsCheck CheckStatistics(const TStatisticReader& reader);

using TCsvOut = std::function<void(QByteArrayView)>;

// The CSV of the first size bytes of the statistics file the reader holds, the header not included, handed on
// in pieces of whole lines. Memory is that of a piece and one record, whatever the file. Raises VelmError naming
// the file when it cannot be read.
void WriteStatisticsCsv(const TStatisticReader& reader, qint64 size, const TCsvOut& out, TCsvStyle style = {});
