#include "ImportReportText.h"

#include <QStringList>

namespace editor {

namespace {

QString notes(const TImportReport& report, int maxLines)
{
    const QStringList lines = report.Lines();
    QStringList shown = lines.mid(0, maxLines);
    if (lines.size() > maxLines)
        shown << QStringLiteral("... и ещё замечаний: %1").arg(lines.size() - maxLines);
    return shown.join(QStringLiteral("\r\n"));
}

struct FormatFilter
{
    const char16_t* filter;
    TQuestionFormat format;
};

constexpr FormatFilter kFilters[] = {
    {u"Формат по содержимому: GIFT, Aiken, Moodle XML (*.gift *.txt *.xml)", TQuestionFormat::Auto},
    {u"GIFT (*.gift *.txt)", TQuestionFormat::Gift},
    {u"Aiken (*.txt)", TQuestionFormat::Aiken},
    {u"Moodle XML (*.xml)", TQuestionFormat::MoodleXml},
    {u"Все файлы, формат по содержимому (*)", TQuestionFormat::Auto},
};

} // namespace

QString ImportFileFilters()
{
    QStringList filters;
    for (const FormatFilter& f : kFilters)
        filters.append(QString::fromUtf16(f.filter));
    return filters.join(QStringLiteral(";;"));
}

TQuestionFormat ImportFormatOfFilter(const QString& filter)
{
    for (const FormatFilter& f : kFilters)
        if (filter == QString::fromUtf16(f.filter))
            return f.format;
    return TQuestionFormat::Auto;
}

QString ImportReportText(const TImportReport& report, int maxLines)
{
    QString text = QStringLiteral("Вопросов в файле: %1, импортировано: %2.").arg(report.Read).arg(report.Written);
    if (!report.Skipped.isEmpty() || !report.Changed.isEmpty() || report.MoreNotes > 0)
        text += QStringLiteral("\r\n\r\nПропущено или изменено:\r\n") + notes(report, maxLines);
    return text;
}

QString ImportRefusalText(const QString& fileName, const TImportReport& report, int maxLines)
{
    if (!report.Error.isEmpty())
        return QStringLiteral("Не удалось импортировать вопросы из файла ") + fileName + QStringLiteral(":\r\n") +
               report.Error;
    QString text = QStringLiteral("В файле ") + fileName +
                   QStringLiteral(" нет ни одного вопроса, который можно перенести в тест.");
    if (!report.Skipped.isEmpty() || report.MoreNotes > 0)
        text += QStringLiteral("\r\n\r\n") + notes(report, maxLines);
    return text;
}

} // namespace editor
