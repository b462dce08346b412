#include "StatisticsCsv.h"

#include "Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kLinesPerRecord = 8;
constexpr qsizetype kPiece = 256 * 1024;

const AnsiString& interruptedNote()
{
    static const AnsiString note = ToCp1251(QStringLiteral(" (тест был прерван)"));
    return note;
}

// What each 1251 byte becomes in a field: its UTF-8 (a quote doubled), and whether it makes the field quoted
// whatever the separator. A file of many records converts without a Unicode text in between.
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
            f.Quotes = b == '"' || b == '\r' || b == '\n';
        }
        return t;
    }();
    return table;
}

// What a spreadsheet takes for the start of a formula.
bool startsLikeAFormula(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    const char c = text.front();
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A number as the kiosk writes counts and scores: "-35", "350 из 500", "-35 из 500". A spreadsheet reads it as
// text or a number, never as a formula, so it stays as it is.
bool isKioskNumber(QByteArrayView text)
{
    static const QByteArray of = ToCp1251(QStringLiteral(" из "));
    const auto number = [](QByteArrayView n) {
        if (n.startsWith('-'))
            n = n.sliced(1);
        return !n.isEmpty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const qsizetype at = text.indexOf(QByteArrayView(of));
    return at < 0 ? number(text) : number(text.first(at)) && number(text.sliced(at + of.size()));
}

// The most a field of the text takes: a 1251 byte is at most three bytes of UTF-8 (a doubled quote two), four
// are copied at a time, and the field may open with a quote and a ' and close with a quote.
qsizetype fieldBound(QByteArrayView text)
{
    return 3 * text.size() + 6;
}

// One field of 1251 text as UTF-8, written at d; returns its end. One that starts like a formula goes quoted
// behind a ': any text field, and a count or score that is not the kiosk's number (anyone may append to the file).
char* writeField(char* d, QByteArrayView text, char separator, bool textField)
{
    const auto& table = fieldBytes();
    const bool defused = startsLikeAFormula(text) && (textField || !isKioskNumber(text));
    bool quoted = defused;
    char* w = d + 2; // room for the opening quote and the '
    for (const char c : text) {
        const TFieldByte& f = table[static_cast<unsigned char>(c)];
        std::memcpy(w, f.Bytes, 4);
        w += f.Size;
        quoted |= f.Quotes | (c == separator);
    }
    const qsizetype size = w - d - 2;
    char* p = d;
    if (quoted)
        *p++ = '"';
    if (defused)
        *p++ = '\'';
    // The text moves back over the room it did not need.
    std::memmove(p, d + 2, size_t(size));
    p += size;
    if (quoted)
        *p++ = '"';
    return p;
}

// The seven texts in the file's order: FullName, Group, TestCaption, StartedAt, Elapsed, the bare QuestionCount,
// Score. The first five are texts a person typed or could have. Small appends to a QByteArray cost a call each:
// the line is written through a pointer into room made once.
void appendLine(QByteArray& out, bool interrupted, qint64 number, const std::array<QByteArrayView, 7>& texts,
                TCsvStyle style)
{
    const char sep = style.Separator;
    const AnsiString& note = interruptedNote();
    qsizetype bound = 24 + 8 + 2 + fieldBound(note);
    for (const QByteArrayView t : texts)
        bound += fieldBound(t);
    const qsizetype start = out.size();
    out.resize(start + bound);
    char* d = out.data() + start;
    if (style.Form == TCsvStyle::Tool) {
        *d++ = interrupted ? '1' : '0';
        for (size_t i = 0; i < texts.size(); ++i) {
            *d++ = sep;
            d = writeField(d, texts[i], sep, i < 5);
        }
    } else {
        const QByteArray n = QByteArray::number(number);
        std::memcpy(d, n.constData(), size_t(n.size()));
        d += n.size();
        // The viewer's order: name, group, caption, score, start, count, time taken.
        constexpr struct
        {
            size_t Text;
            bool TextField;
        } kColumns[] = {{0, true}, {1, true}, {2, true}, {6, false}, {3, true}, {5, false}, {4, true}};
        for (const auto& c : kColumns) {
            *d++ = sep;
            if (c.Text == 5 && interrupted)
                d = writeField(d, QByteArray(texts[5].toByteArray() + note), sep, false);
            else
                d = writeField(d, texts[c.Text], sep, c.TextField);
        }
    }
    *d++ = '\r';
    *d++ = '\n';
    out.resize(d - out.constData());
}

} // namespace

QByteArray CsvField(const QString& text, char separator)
{
    const AnsiString bytes = ToCp1251(text);
    QByteArray out(fieldBound(bytes), Qt::Uninitialized);
    out.resize(writeField(out.data(), bytes, separator, true) - out.constData());
    return out;
}

const QStringList& StatisticViewerTitles()
{
    static const QStringList titles{QStringLiteral("№"),
                                    QStringLiteral("ФИО"),
                                    QStringLiteral("Группа"),
                                    QStringLiteral("Тест"),
                                    QStringLiteral("Оценка"),
                                    QStringLiteral("Дата и время"),
                                    QStringLiteral("Количество вопросов"),
                                    QStringLiteral("Затраченное время")};
    return titles;
}

QByteArray StatisticsCsvHeader(TCsvStyle style)
{
    if (style.Form == TCsvStyle::Tool) {
        QByteArray header = "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
        return header.replace(',', style.Separator);
    }
    const QString sep(QChar::fromLatin1(style.Separator));
    return "\xEF\xBB\xBF" + StatisticViewerTitles().join(sep).toUtf8() + "\r\n";
}

void AppendStatisticsCsvLine(QByteArray& out, const TRecordView& record, qint64 number, TCsvStyle style)
{
    appendLine(out, record.Interrupted, number, record.Texts, style);
}

QByteArray StatisticsCsv(const TStatistic& records, TCsvStyle style)
{
    QByteArray out = StatisticsCsvHeader(style);
    out.reserve(out.size() + records.size() * 160);
    qint64 number = 0;
    for (const TSingleRecord& r : records) {
        AnsiString count = r.QuestionCount;
        if (r.Interrupted && count.endsWith(interruptedNote()))
            count.chop(interruptedNote().size());
        appendLine(out, r.Interrupted, ++number,
                   {r.FullName, r.Group, r.TestCaption, r.StartedAt, r.Elapsed, count, r.Score}, style);
    }
    return out;
}

TStatisticsCheck CheckStatistics(const TStatisticReader& reader)
{
    TStatisticsCheck check;
    qint64 records = 0;
    bool lastComplete = true;
    qint64 bad = -1;
    check.Size = reader.Read([&](const TRecordView& record) {
        if (!record.Sound) {
            bad = records;
            return false;
        }
        ++records;
        lastComplete = record.Complete;
        return true;
    });
    if (bad >= 0)
        check.Shape.problem =
            QStringLiteral("строка %1: запись начинается не с 0 или 1").arg(bad * kLinesPerRecord + 1);
    else
        check.Shape.lastRecordShort = !lastComplete;
    return check;
}

void WriteStatisticsCsv(const TStatisticReader& reader, qint64 size, const TCsvOut& out, TCsvStyle style)
{
    QByteArray piece;
    piece.reserve(kPiece + 4096);
    qint64 number = 0;
    reader.Read(
        [&](const TRecordView& record) {
            AppendStatisticsCsvLine(piece, record, ++number, style);
            if (piece.size() >= kPiece) {
                out(piece);
                piece.resize(0);
            }
            return true;
        },
        size);
    if (!piece.isEmpty())
        out(piece);
}
