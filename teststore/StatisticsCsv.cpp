#include "StatisticsCsv.h"

#include "Cp1251.h"

namespace {

constexpr int kLinesPerRecord = 8;

const AnsiString& interruptedNote()
{
    static const AnsiString note = ToCp1251(QStringLiteral(" (тест был прерван)"));
    return note;
}

void appendLine(QByteArray& out, const QList<QString>& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += CsvField(fields.at(i));
    }
    out += "\r\n";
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
    QByteArray out;
    appendLine(out, {QStringLiteral("Interrupted"), QStringLiteral("FullName"), QStringLiteral("Group"),
                     QStringLiteral("TestCaption"), QStringLiteral("StartedAt"), QStringLiteral("Elapsed"),
                     QStringLiteral("QuestionCount"), QStringLiteral("Score")});
    for (const TSingleRecord& r : records) {
        AnsiString count = r.QuestionCount;
        if (r.Interrupted && count.endsWith(interruptedNote()))
            count.chop(interruptedNote().size());
        appendLine(out, {r.Interrupted ? QStringLiteral("1") : QStringLiteral("0"), FromCp1251(r.FullName),
                         FromCp1251(r.Group), FromCp1251(r.TestCaption), FromCp1251(r.StartedAt), FromCp1251(r.Elapsed),
                         FromCp1251(count), FromCp1251(r.Score)});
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
