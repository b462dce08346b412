#include "ImportCommands.h"

#include "Container.h"
#include "Cp1251.h"
#include "QuestionImport.h"
#include "TestFolder.h"
#include "TestJson.h"
#include "TextUtils.h"
#include "ToolStore.h"

#include <QFileInfo>

namespace {

void printReport(const TImportReport& report, const QString& summary, const TToolIo& io)
{
    io.print(summary + u'\n');
    for (const QString& line : report.Lines())
        io.print(QStringLiteral("  %1\n").arg(line));
}

QString existingFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw TRefusedInput({QStringLiteral("Файл %1 не найден").arg(path)});
    if (!info.isFile())
        throw TRefusedInput({QStringLiteral("%1: это не файл").arg(path)});
    return info.absoluteFilePath();
}

void refuseFolderTarget(const QString& target)
{
    if (QFileInfo(target).isDir())
        throw TRefusedInput({QStringLiteral("%1: это папка, а не файл").arg(target)});
}

} // namespace

AnsiString CheckedCaption(const QString& caption, const QString& from)
{
    if (!FitsCp1251(caption))
        throw TRefusedInput({QStringLiteral("%1: символ %2 не записывается в кодировке 1251 (задайте --caption)")
                                 .arg(from, FirstCharOutsideCp1251(caption))});
    if (caption.contains(u'¤'))
        throw TRefusedInput(
            {QStringLiteral("%1: символ «¤» разделяет заголовок и описание (задайте --caption)").arg(from)});
    for (const QChar c : caption)
        if (c.unicode() < 0x20)
            throw TRefusedInput({QStringLiteral("%1: управляющий символ в заголовке").arg(from)});
    return ToCp1251(caption);
}

int ImportCommand(const QStringList& args, const TToolIo& io)
{
    QStringList files;
    TQuestionFormat format = TQuestionFormat::Auto;
    std::optional<QString> caption;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--format") || a == QLatin1String("--caption")) {
            if (i + 1 >= args.size()) {
                io.error(QStringLiteral("после %1 нужно значение (tsttool --help)").arg(a));
                return ToolUsage;
            }
            const QString value = args.at(++i);
            if (a == QLatin1String("--caption")) {
                caption = value;
                continue;
            }
            const std::optional<TQuestionFormat> named = QuestionFormatByName(value);
            if (!named) {
                io.error(QStringLiteral("неизвестный формат %1: gift, aiken или moodlexml").arg(value));
                return ToolUsage;
            }
            format = *named;
        } else if (a.startsWith(QStringLiteral("--"))) {
            io.error(QStringLiteral("неизвестный параметр %1 (tsttool --help)").arg(a));
            return ToolUsage;
        } else {
            files.append(a);
        }
    }
    if (files.size() != 2) {
        io.error(QStringLiteral("команде import нужны ФАЙЛ и ФАЙЛ.tst (tsttool --help)"));
        return ToolUsage;
    }

    const TToolStore store;
    const QString source = existingFile(files.at(0));
    refuseFolderTarget(files.at(1));
    const AnsiString title = caption ? CheckedCaption(*caption, QStringLiteral("--caption"))
                                     : CheckedCaption(QFileInfo(source).completeBaseName(), source);
    // The pictures are staged in the working folder, cleared first as every unpacking clears it, so that they
    // keep their own names.
    ClearFolder(WorkingFolderPath());
    TTest test;
    TImportReport report;
    if (!ImportQuestions(source, format, WorkingFolderPath(), test, report))
        throw TRefusedInput({report.Error});
    printReport(report, QStringLiteral("Вопросов в файле: %1, импортировано: %2").arg(report.Read).arg(report.Written),
                io);
    if (test.Questions.isEmpty())
        throw TRefusedInput(
            {QStringLiteral("%1: ни один вопрос не импортирован, контейнер не записан").arg(files.at(0))});
    test.Caption = title;
    for (const QString& w : TestWarnings(test))
        io.warning(w);
    PackTest(test, files.at(1));
    return ToolOk;
}

int ExportCommand(const QStringList& args, const TToolIo& io)
{
    const QString target = args.at(1);
    const QString suffix = QFileInfo(target).suffix().toLower();
    TQuestionFormat format = TQuestionFormat::Auto;
    if (suffix == QLatin1String("xml"))
        format = TQuestionFormat::MoodleXml;
    else if (suffix == QLatin1String("gift") || suffix == QLatin1String("txt"))
        format = TQuestionFormat::Gift;
    else {
        io.error(QStringLiteral("%1: формат выбирается по расширению: .xml (Moodle XML) или .gift (GIFT)").arg(target));
        return ToolUsage;
    }

    const TToolStore store;
    const QString file = existingFile(args.at(0));
    refuseFolderTarget(target);
    AnsiString caption;
    AnsiString description;
    if (!ReadContainerHeader(file, caption, description))
        throw TRefusedInput({QStringLiteral("%1 не контейнер теста: это не ZIP-архив").arg(args.at(0))});
    TTest test;
    if (!UnpackTest(file, test))
        throw TRefusedInput({QStringLiteral("%1: тест не читается (нет файла вопросов %2, архив закрыт другим "
                                            "паролем или повреждён)")
                                 .arg(args.at(0), QString::fromLatin1(QuestionFileName))});
    TImportReport report;
    const int written = ExportQuestions(test, target, format, report);
    printReport(report, QStringLiteral("Вопросов в тесте: %1, выведено: %2").arg(report.Read).arg(written), io);
    if (written == 0)
        throw TRefusedInput({QStringLiteral("%1: ни один вопрос не переносится, файл не записан").arg(args.at(0))});
    return ToolOk;
}
