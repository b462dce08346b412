#include "ToolCommands.h"

#include "Container.h"
#include "Folders.h"
#include "ImportCommands.h"
#include "InstallSettings.h"
#include "SharedZip.h"
#include "Statistics.h"
#include "StatisticsCsv.h"
#include "TestFolder.h"
#include "TestJson.h"
#include "TextUtils.h"
#include "VelmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <vector>

namespace {

class Streams
{
public:
    Streams(QIODevice& out, QIODevice& err) : m_out(out), m_err(err) {}

    void print(const QByteArray& bytes) { m_out.write(bytes); }
    void print(QByteArrayView bytes) { m_out.write(bytes.data(), bytes.size()); }
    void print(const QString& text) { m_out.write(text.toUtf8()); }
    void error(const QString& text) { m_err.write(QStringLiteral("tsttool: %1\n").arg(text).toUtf8()); }
    void warning(const QString& text)
    {
        m_err.write(QStringLiteral("tsttool: предупреждение: %1\n").arg(text).toUtf8());
    }

private:
    QIODevice& m_out;
    QIODevice& m_err;
};

// A file that must exist and be a file; refused otherwise.
QString existingFile(const QString& path, const QString& what)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw TRefusedInput({QStringLiteral("%1 %2 не найден").arg(what, path)});
    if (!info.isFile())
        throw TRefusedInput({QStringLiteral("%1: это не файл").arg(path)});
    return info.absoluteFilePath();
}

// A container that the store can read, listed without unpacking: its header first, so the wrong kind of file is
// told apart from a container the store cannot open.
TTest readContainer(const QString& path, QString& file, QList<TZipEntryInfo>& entries)
{
    file = existingFile(path, QStringLiteral("Файл"));
    AnsiString caption;
    AnsiString description;
    if (!ReadContainerHeader(file, caption, description))
        throw TRefusedInput({QStringLiteral("%1 не контейнер теста: это не ZIP-архив").arg(path)});
    TTest test;
    QString problem;
    if (!ListContainer(file, test, entries, &problem))
        throw TRefusedInput({QStringLiteral("%1: тест не читается: %2").arg(path, problem)});
    return test;
}

// A text from a container made safe for a terminal: control and other unprintable characters (an escape
// sequence, a line break in a name) are written as \xNN or \uNNNN, and the backslash itself as "\\".
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c.isPrint())
            out += c;
        else
            out += (c.unicode() < 0x100 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(c.unicode() < 0x100 ? 2 : 4, u'0');
    }
    return out;
}

void infoOf(const QString& path, Streams& io)
{
    QString file;
    QList<TZipEntryInfo> listed;
    const TTest test = readContainer(path, file, listed);
    io.print(QStringLiteral("Заголовок: %1\n").arg(printable(FromCp1251(test.Caption))));
    io.print(QStringLiteral("Описание: %1\n").arg(printable(FromCp1251(test.Description))));
    io.print(QStringLiteral("Вопросов: %1\n").arg(test.Questions.size()));
    io.print(QStringLiteral("Записи:\n"));
    // The files an unpacking would leave, by name as a folder listing sorts them.
    struct Entry
    {
        QString name;
        QString shown; // the name made printable, once
        qint64 size;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(listed.size()));
    for (const TZipEntryInfo& e : listed) {
        const QString name = FromCp1251(e.Name);
        entries.push_back({name, printable(name), e.Size});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    qsizetype width = 0;
    for (const Entry& e : entries)
        width = std::max(width, e.shown.size());
    for (const Entry& e : entries)
        io.print(QStringLiteral("  %1  %2\n").arg(e.shown.leftJustified(width)).arg(e.size, 10));
}

// Several containers in one call (a whole catalogue folder): each under a line naming it, as head(1) does; a
// refused one is told and the others are still listed.
int info(const QStringList& args, Streams& io)
{
    const TToolStore store(TToolStore::WithoutWorkingFolder);
    if (args.size() == 1) {
        infoOf(args.at(0), io);
        return ToolOk;
    }
    bool refused = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        io.print(QStringLiteral("%1==> %2 <==\n").arg(i > 0 ? QStringLiteral("\n") : QString(), printable(args.at(i))));
        try {
            infoOf(args.at(i), io);
        } catch (const TRefusedInput& e) {
            for (const QString& problem : e.problems())
                io.error(problem);
            refused = true;
        }
    }
    return refused ? ToolRefused : ToolOk;
}

int pack(const QStringList& args, Streams& io)
{
    const TToolStore store;
    const TTest test = ReadTestFolder(args.at(0));
    for (const QString& w : TestWarnings(test))
        io.warning(QStringLiteral("%1: %2").arg(QString::fromLatin1(TestJsonName), w));
    const QString target = args.at(1);
    if (QFileInfo(target).isDir())
        throw TRefusedInput({QStringLiteral("%1: это папка, а не файл контейнера").arg(target)});
    PackTest(test, target);
    return ToolOk;
}

int unpack(const QStringList& args, Streams&)
{
    const TToolStore store(TToolStore::WithoutWorkingFolder);
    QString file;
    QList<TZipEntryInfo> entries;
    const TTest test = readContainer(args.at(0), file, entries);
    UnpackTestFolder(file, test, entries, args.at(1));
    return ToolOk;
}

// The first pass checks the whole file under the lock before anything is printed; the second streams the
// bytes checked out as CSV without the lock, so a kiosk appending its run never waits for a slow reader of
// the output (a pager left open). Both take the mask off as they go, so no plain copy is ever made.
int stats(const QStringList& arguments, Streams& io)
{
    TCsvStyle style;
    QStringList args;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--viewer"))
            style.Form = TCsvStyle::Viewer;
        else if (a == QLatin1String("--semicolon"))
            style.Separator = ';';
        else
            args.append(a);
    }
    if (args.size() > 1) {
        io.error(QStringLiteral("неверное число аргументов команды stats (tsttool --help)"));
        return ToolUsage;
    }
    // No archive work here: the archive component (and the password it reads) is not started.
    const QString given = args.isEmpty() ? ProgramFolder() + QStringLiteral("Statistic.dat") : args.at(0);
    const QString path = existingFile(given, QStringLiteral("Файл статистики"));
    const QFileInfo info(path);
    if (FromCp1251(ToCp1251(info.fileName())) != info.fileName())
        throw TRefusedInput({QStringLiteral("%1: имя файла статистики не записывается в кодировке 1251").arg(path)});

    try {
        TStatisticReader reader(path);
        const TStatisticsCheck check = CheckStatistics(reader);
        const TStatisticsShape& shape = check.Shape;
        if (!shape.problem.isEmpty())
            throw TRefusedInput({QStringLiteral("%1 не файл статистики: %2").arg(given, shape.problem)});
        if (shape.lastRecordShort)
            io.warning(QStringLiteral("%1: последняя запись неполна, недостающие поля пусты").arg(given));
        reader.Unlock();
        io.print(StatisticsCsvHeader(style));
        WriteStatisticsCsv(
            reader, check.Size, [&](QByteArrayView text) { io.print(text); }, style);
    } catch (const TRefusedInput&) {
        throw;
    } catch (const VelmError& e) {
        throw TRefusedInput({e.message()});
    }
    return ToolOk;
}

TToolIo toolIo(Streams& io)
{
    return {[&io](const QString& t) { io.print(t); }, [&io](const QString& t) { io.warning(t); },
            [&io](const QString& t) { io.error(t); }};
}

int importQuestions(const QStringList& args, Streams& io)
{
    return ImportCommand(args, toolIo(io));
}

int exportQuestions(const QStringList& args, Streams& io)
{
    return ExportCommand(args, toolIo(io));
}

struct Command
{
    const char* name;
    int minArgs;
    int maxArgs;
    int (*run)(const QStringList&, Streams&);
};

constexpr Command kCommands[] = {
    {"info", 1, 1 << 20, info},        {"pack", 2, 2, pack},
    {"unpack", 2, 2, unpack},          {"stats", 0, 3, stats},
    {"import", 2, 6, importQuestions}, {"export", 2, 2, exportQuestions},
};

} // namespace

QString TsttoolHelp()
{
    return QStringLiteral("Использование: tsttool КОМАНДА [АРГУМЕНТЫ]\n"
                          "\n"
                          "Контейнеры тестов ВЕЛМ (.tst) и файл статистики из командной строки.\n"
                          "\n"
                          "Команды:\n"
                          "  info ФАЙЛ.tst...       заголовок, описание, число вопросов и записи контейнера;\n"
                          "                         нескольких - каждого под строкой \"==> ФАЙЛ <==\"\n"
                          "  pack ПАПКА ФАЙЛ.tst    упаковать тест из ПАПКА/test.json и рисунков рядом с ним\n"
                          "  unpack ФАЙЛ.tst ПАПКА  распаковать тест в ПАПКА/test.json и файлы рисунков\n"
                          "  stats [ФАЙЛ]           записи статистики в CSV (UTF-8); без аргумента -\n"
                          "                         Statistic.dat из папки программы;\n"
                          "                         --viewer: столбцы окна статистики редактора, по-русски,\n"
                          "                         с меткой порядка байтов, --semicolon: разделитель \";\"\n"
                          "  import ФАЙЛ ФАЙЛ.tst   вопросы из GIFT, Aiken или Moodle XML в новый контейнер;\n"
                          "                         --format gift|aiken|moodlexml (иначе по содержимому),\n"
                          "                         --caption ЗАГОЛОВОК (иначе имя файла)\n"
                          "  export ФАЙЛ.tst ФАЙЛ   вопросы теста в Moodle XML (ФАЙЛ.xml) или GIFT (ФАЙЛ.gift)\n"
                          "  -h, --help             эта справка\n"
                          "\n"
                          "Пароль архива берётся из Install.ini в папке программы, как у Test и Editor.\n"
                          "\n"
                          "Коды завершения:\n"
                          "  0  успешно\n"
                          "  1  входные данные отвергнуты: нет файла, файл не того вида, ошибка в test.json\n"
                          "  2  неверная командная строка\n"
                          "  3  не удалось записать результат\n");
}

int RunTsttool(const QStringList& arguments, QIODevice& out, QIODevice& err)
{
    Streams io(out, err);
    if (arguments.isEmpty()) {
        err.write(TsttoolHelp().toUtf8());
        return ToolUsage;
    }
    const QString name = arguments.first();
    if (name == QStringLiteral("-h") || name == QStringLiteral("--help")) {
        io.print(TsttoolHelp());
        return ToolOk;
    }
    for (const Command& command : kCommands) {
        if (name != QLatin1String(command.name))
            continue;
        const QStringList args = arguments.mid(1);
        if (args.size() < command.minArgs || args.size() > command.maxArgs) {
            io.error(QStringLiteral("неверное число аргументов команды %1 (tsttool --help)").arg(name));
            return ToolUsage;
        }
        // Refused input is told apart from the store's write failures, which raise VelmError.
        try {
            return command.run(args, io);
        } catch (const TRefusedInput& e) {
            for (const QString& problem : e.problems())
                io.error(problem);
            return ToolRefused;
        } catch (const VelmError& e) {
            io.error(e.message());
            return ToolWriteFailed;
        }
    }
    io.error(QStringLiteral("неизвестная команда %1 (tsttool --help)").arg(name));
    return ToolUsage;
}
