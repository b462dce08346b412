#include "StatisticsCsv.h"

#include "Cp1251.h"

#include <array>

namespace {

constexpr int kLinesPerRecord = 8;

const AnsiString& interruptedNote()
{
    static const AnsiString note = ToCp1251(QStringLiteral(" (тест был прерван)"));
    return note;
}

// UTF-8 of each 1251 byte: a file of many records converts without a Unicode text in between.
const std::array<QByteArray, 256>& utf8OfByte()
{
    static const std::array<QByteArray, 256> table = [] {
        std::array<QByteArray, 256> t;
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = FromCp1251(AnsiString(1, char(b))).toUtf8();
        return t;
    }();
    return table;
}

// As CsvField(FromCp1251(text)).
void appendField(QByteArray& out, const AnsiString& text)
{
    const bool quoted = text.contains(',') || text.contains('"') || text.contains('\r') || text.contains('\n');
    const auto& utf8 = utf8OfByte();
    if (quoted)
        out += '"';
    for (const char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += utf8[static_cast<unsigned char>(c)];
    }
    if (quoted)
        out += '"';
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

QByteArray StatisticsCsv(const TStatistic& records)
{
    QByteArray out = "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
    out.reserve(out.size() + records.size() * 160);
    for (const TSingleRecord& r : records) {
        AnsiString count = r.QuestionCount;
        if (r.Interrupted && count.endsWith(interruptedNote()))
            count.chop(interruptedNote().size());
        out += r.Interrupted ? "1," : "0,";
        for (const AnsiString* field : {&r.FullName, &r.Group, &r.TestCaption, &r.StartedAt, &r.Elapsed}) {
            appendField(out, *field);
            out += ',';
        }
        appendField(out, count);
        out += ',';
        appendField(out, r.Score);
        out += "\r\n";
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
