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

// UTF-8 of each 1251 byte: a file of many records converts without a Unicode text in between.
struct TUtf8
{
    char Bytes[4];
    qsizetype Size;
};

const std::array<TUtf8, 256>& utf8OfByte()
{
    static const std::array<TUtf8, 256> table = [] {
        std::array<TUtf8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QByteArray utf8 = FromCp1251(AnsiString(1, char(b))).toUtf8();
            t[size_t(b)].Size = std::min<qsizetype>(utf8.size(), 4);
            std::memcpy(t[size_t(b)].Bytes, utf8.constData(), size_t(t[size_t(b)].Size));
        }
        return t;
    }();
    return table;
}

// As CsvField(FromCp1251(text)): runs of plain ASCII go in at once.
void appendField(QByteArray& out, QByteArrayView text)
{
    bool quoted = false;
    for (const char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quoted = true;
            break;
        }
    const auto& utf8 = utf8OfByte();
    if (quoted)
        out += '"';
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80 && c != '"')
            continue;
        out.append(run, p - run);
        if (c == '"')
            out += "\"\"";
        else
            out.append(utf8[c].Bytes, utf8[c].Size);
        run = p + 1;
    }
    out.append(run, end - run);
    if (quoted)
        out += '"';
}

void appendLine(QByteArray& out, bool interrupted, const std::array<QByteArrayView, 7>& texts)
{
    out += interrupted ? "1," : "0,";
    for (size_t i = 0; i < texts.size(); ++i) {
        appendField(out, texts[i]);
        out += i + 1 < texts.size() ? ',' : '\r';
    }
    out += '\n';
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
