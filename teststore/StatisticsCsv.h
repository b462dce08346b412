#pragma once

#include "Statistics.h"

#include <QByteArray>
#include <QString>

// The records as CSV by RFC 4180, in UTF-8: a header line of the field names, one line per record, CR LF.
// Interrupted is 1 or 0; QuestionCount is the bare count, without the note ReadStatistic adds to an
// interrupted run (the Interrupted column carries it).
QByteArray StatisticsCsv(const TStatistic& records);

// The header line, CR LF included.
QByteArray StatisticsCsvHeader();

// Adds the CSV line of one record as the file holds it, the same line StatisticsCsv writes for it.
void AppendStatisticsCsvLine(QByteArray& out, const TRecordView& record);

// One field: quoted when it holds a comma, a quote, CR or LF, its quotes doubled.
QByteArray CsvField(const QString& text);

// What the plain form of a statistics file says about itself.
struct TStatisticsShape
{
    QString problem;              // why it is no statistics file; empty when it is one
    bool lastRecordShort = false; // its last record lacks lines (they read as empty)
};

// Checks the plain form (the statistics file with the mask removed): the first line of every record is 0 or
// 1. Lines end as the store reads them: CR LF, a lone LF or a lone CR.
TStatisticsShape StatisticsShape(const QByteArray& plain);
