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

} // namespace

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
