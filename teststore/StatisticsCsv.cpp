#include "StatisticsCsv.h"

#include "Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kLinesPerRecord = 8;

const AnsiString& interruptedNote()
{
    static const AnsiString note = ToCp1251(QStringLiteral(" (тест был прерван)"));
    return note;
}

// What each 1251 byte becomes in a field: its UTF-8 (a quote doubled), and whether it makes the field quoted.
// A file of many records converts without a Unicode text in between.
struct TFieldByte
{
    char Bytes[4];
    quint8 Size;
    bool Quotes;
};

const std::array<TFieldByte, 256>& fieldBytes()
{
    static const std::array<TFieldByte, 256> table = [] {
        std::array<TFieldByte, 256> t{};
        for (int b = 0; b < 256; ++b) {
            QByteArray utf8 = FromCp1251(AnsiString(1, char(b))).toUtf8();
            if (b == '"')
                utf8 = "\"\"";
            TFieldByte& f = t[size_t(b)];
            f.Size = quint8(std::min<qsizetype>(utf8.size(), 4));
            std::memcpy(f.Bytes, utf8.constData(), f.Size);
            f.Quotes = b == ',' || b == '"' || b == '\r' || b == '\n';
        }
        return t;
    }();
    return table;
}

// As CsvField(FromCp1251(text)), written at d; returns the end. Room for fieldBound(text) bytes is there.
char* writeField(char* d, QByteArrayView text)
{
    const auto& table = fieldBytes();
    char* w = d;
    bool quoted = false;
    for (const char c : text) {
        const TFieldByte& f = table[static_cast<unsigned char>(c)];
        std::memcpy(w, f.Bytes, 4);
        w += f.Size;
        quoted |= f.Quotes;
    }
    if (!quoted)
        return w;
    // Rare: the field moves one byte on to make room for its opening quote.
    std::memmove(d + 1, d, size_t(w - d));
    *d = '"';
    ++w;
    *w++ = '"';
    return w;
}

// A 1251 byte is at most three bytes of UTF-8 (a doubled quote two), and four are copied at a time; two quotes
// and the separator after the field.
qsizetype fieldBound(QByteArrayView text)
{
    return 3 * text.size() + 1 + 3;
}

// Small appends to a QByteArray cost a call each: the line is written through a pointer into room made once.
void appendLine(QByteArray& out, bool interrupted, const std::array<QByteArrayView, 7>& texts)
{
    qsizetype bound = 2 + 2;
    for (const QByteArrayView t : texts)
        bound += fieldBound(t);
    const qsizetype start = out.size();
    out.resize(start + bound);
    char* d = out.data() + start;
    *d++ = interrupted ? '1' : '0';
    *d++ = ',';
    for (size_t i = 0; i < texts.size(); ++i) {
        d = writeField(d, texts[i]);
        *d++ = i + 1 < texts.size() ? ',' : '\r';
    }
    *d++ = '\n';
    out.resize(d - out.constData());
}

} // namespace

QByteArray CsvField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\r') && !utf8.contains('\n'))
        return utf8;
    QByteArray quoted = utf8;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

QByteArray StatisticsCsvHeader()
{
    return "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
}

void AppendStatisticsCsvLine(QByteArray& out, const TRecordView& record)
{
    appendLine(out, record.Interrupted, record.Texts);
}

QByteArray StatisticsCsv(const TStatistic& records)
{
    QByteArray out = StatisticsCsvHeader();
    out.reserve(out.size() + records.size() * 160);
    for (const TSingleRecord& r : records) {
        AnsiString count = r.QuestionCount;
        if (r.Interrupted && count.endsWith(interruptedNote()))
            count.chop(interruptedNote().size());
        appendLine(out, r.Interrupted, {r.FullName, r.Group, r.TestCaption, r.StartedAt, r.Elapsed, count, r.Score});
    }
    return out;
}

TStatisticsShape StatisticsShape(const QByteArray& plain)
{
    TStatisticsShape shape;
    qsizetype pos = 0;
    qint64 line = 0;
    while (pos < plain.size()) {
        qsizetype end = pos;
        while (end < plain.size() && plain.at(end) != '\r' && plain.at(end) != '\n')
            ++end;
        if (line % kLinesPerRecord == 0) {
            const QByteArrayView flag(plain.constData() + pos, end - pos);
            if (flag != "0" && flag != "1") {
                shape.problem = QStringLiteral("строка %1: запись начинается не с 0 или 1").arg(line + 1);
                return shape;
            }
        }
        pos = end;
        if (pos < plain.size()) {
            const bool cr = plain.at(pos) == '\r';
            ++pos;
            if (cr && pos < plain.size() && plain.at(pos) == '\n')
                ++pos;
        }
        ++line;
    }
    shape.lastRecordShort = line % kLinesPerRecord != 0;
    return shape;
}
