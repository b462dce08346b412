#pragma once

#include "Statistics.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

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

    bool operator==(const TStatisticsShape&) const = default;
};

// Checks the plain form (the statistics file with the mask removed): the first line of every record is 0 or
// 1. Lines end as the store reads them: CR LF, a lone LF or a lone CR.
TStatisticsShape StatisticsShape(const QByteArray& plain);

// StatisticsShape of bytes that stream by in blocks of any size, each byte XORed with mask first (the
// stored form with Install::StatisticsMask, the plain one with 0). Holds two bytes, whatever the file.
class TStatisticsShapeScanner
{
public:
    explicit TStatisticsShapeScanner(quint8 mask) : m_mask(mask) {}

    // False once a record was found that starts with neither 0 nor 1: what follows changes nothing.
    bool Feed(const char* data, qsizetype size);
    // The shape of all that was fed.
    TStatisticsShape Finish() const;

private:
    quint8 m_mask;
    qint64 m_base = 0;     // where the next block starts in the file
    qint64 m_lastEnd = -1; // the last line's CR or LF
    qint64 m_lines = 0;
    qint64 m_badLine = -1;
    bool m_crBefore = false;  // the last byte fed is a CR: an LF right after it belongs to that line end
    quint64 m_flagCarry = 0;  // the last byte fed is 0 or 1
    quint64 m_breakCarry = 2; // bit 1: the last byte fed is CR or LF, bit 0: the one before; at the start, as
                              // if a line had ended just before the file
    char m_tail[2] = {};      // the last two plain bytes fed
};

// The CSV of the records in bytes that stream by in blocks of any size, each byte XORed with mask first;
// the same lines AppendStatisticsCsvLine writes for them, the header not included. Hands the text on in
// pieces of about chunk bytes, each ending at the end of a record. Meant for bytes TStatisticsShapeScanner
// found sound: a record's first line is written as it is. Holds the pieces and a record, whatever the file.
class TStatisticsCsvWriter
{
public:
    using TOut = std::function<void(QByteArrayView)>;

    // Where the writer is in the records.
    struct TState
    {
        int Line = 0;          // lines of the current record ended so far
        bool CrBefore = false; // the last byte was a CR: an LF right after it belongs to that line end
        bool LineOpen = false; // bytes of the current line were fed
    };
    // Converts what it can of the bytes at p (masked with mask) into d, writing no further than 64 bytes
    // past roomEnd; returns where it stopped.
    using TConvert = const char* (*)(const char* p, const char* end, char*& d, const char* roomEnd, char mask,
                                     TState& state);

    // The ways to convert a field, the fastest the processor has by default: with AVX2, with SSSE3, or every
    // byte through the byte table (as without SSSE3). A way the processor lacks gives the next.
    enum TWay
    {
        Fastest,
        Ssse3,
        ByteTable,
    };

    TStatisticsCsvWriter(quint8 mask, TOut out, qsizetype chunk = 256 * 1024, TWay way = Fastest);

    void Feed(const char* data, qsizetype size);
    // Ends a last record that lacks lines (its missing fields empty) and hands on the rest. The writer then
    // starts afresh, as at the start of a file.
    void Finish();

private:
    char* room(qsizetype bytes);
    void byte(char c);
    void quoteField();
    void endLine();
    void handOnRecords();

    quint8 m_mask;
    TOut m_out;
    qsizetype m_chunk;
    std::vector<char> m_text; // CSV not yet handed on; m_size bytes of it are written
    qsizetype m_size = 0;
    TState m_state;
    bool m_quoted = false; // the open field holds a comma or a quote: it went quoted
    TConvert m_convert;
};

// What a check of the whole statistics file found: its shape, where records start about a segment apart (the
// first record, at 0, not among them), and how many bytes were checked.
struct TStatisticsCheck
{
    TStatisticsShape Shape;
    std::vector<qint64> Cuts;
    qint64 Size = 0;
};

// StatisticsShape of the file the reader holds, segment by segment on up to workers threads at once (on one, as
// a stream, with no cuts). Raises VelmError naming the file when it cannot be read.
TStatisticsCheck CheckStatistics(const TStatisticReader& reader, int workers, qint64 segmentSize = 256 * 1024);

// The CSV of the first size bytes of the statistics file CheckStatistics checked, the header not included,
// handed on in file order. The pieces between its cuts convert on up to workers threads at once, a few
// pieces ahead of the one handed on. Raises VelmError naming the file when it cannot be read.
void WriteStatisticsCsv(const TStatisticReader& reader, qint64 size, const std::vector<qint64>& cuts,
                        const TStatisticsCsvWriter::TOut& out, int workers);
