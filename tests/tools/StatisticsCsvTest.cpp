/*
 * Checks how statistics records become CSV, first through the conversion functions on records in
 * memory, then through the stats command on files in the program folder, and last on random files.
 * A statistics file is text of eight lines per record, masked byte by byte with
 * Install::StatisticsMask, so files built here go through the mask before they are written. The
 * streaming path first checks a file and then writes lines up to the size the check found. Its
 * output is compared with what the same records give when ReadStatistic loads them whole.
 */
#include "StatisticsCsv.h"

#include "Container.h"
#include "Cp1251.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "Statistics.h"
#include "ToolFixture.h"
#include "VelmError.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

TEST(StatisticsCsvTest, QuotesFieldsByRfc4180)
{
    // A comma, a quote, a CR or an LF puts the field in quotes, and quotes inside are doubled, so
    // a lone quote becomes four. Outer spaces stay, and a semicolon needs no quoting while the
    // separator is the comma.
    const struct
    {
        QString field;
        QByteArray csv;
    } cases[] = {
        {QStringLiteral("Иванов Иван"), "Иванов Иван"},
        {QString(), ""},
        {QStringLiteral("350 из 500"), "350 из 500"},
        {QStringLiteral("Иванов, Иван"), "\"Иванов, Иван\""},
        {QStringLiteral("Тест \"Химия\""), "\"Тест \"\"Химия\"\"\""},
        {QStringLiteral("\""), "\"\"\"\""},
        {QStringLiteral("две\r\nстроки"), "\"две\r\nстроки\""},
        {QStringLiteral("a\rb"), "\"a\rb\""},
        {QStringLiteral("a\nb"), "\"a\nb\""},
        {QStringLiteral("  пробелы  ; точка с запятой"), "  пробелы  ; точка с запятой"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(c.field), c.csv) << c.field.toStdString();
}

TEST(StatisticsCsvTest, WritesAHeaderAndOneLinePerRecord)
{
    // The initialisers follow the order of the tool's columns: interrupted flag, name, group,
    // caption, start, elapsed time, question count, score.
    TSingleRecord done{
        false,    Cp("Иванов, Иван"), Cp("9А"), Cp("Тест \"Химия\""), Cp("19.12.2004 15:30:00"), Cp("3 мин. 7 сек."),
        Cp("10"), Cp("437 из 500")};
    TSingleRecord broken{true,
                         Cp("Петрова"),
                         Cp("9Б"),
                         Cp("Геометрия"),
                         Cp("20.12.2004"),
                         Cp("0 мин. 5 сек."),
                         Cp("4 (тест был прерван)"),
                         Cp("0 из 500")};
    TSingleRecord oddCount = broken; // a count that does not end in the note keeps what it has
    oddCount.QuestionCount = Cp("7");
    // The tool's form has a column for the interruption, so the note is cut from the count: "4
    // (тест был прерван)" comes out as 4.
    EXPECT_EQ(
        StatisticsCsv({done, broken, oddCount}),
        QByteArray("Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n"
                   "0,\"Иванов, Иван\",9А,\"Тест \"\"Химия\"\"\",19.12.2004 15:30:00,3 мин. 7 сек.,10,437 из 500\r\n"
                   "1,Петрова,9Б,Геометрия,20.12.2004,0 мин. 5 сек.,4,0 из 500\r\n"
                   "1,Петрова,9Б,Геометрия,20.12.2004,0 мин. 5 сек.,7,0 из 500\r\n"));
    // No records still give the header line.
    EXPECT_EQ(StatisticsCsv({}), QByteArray("Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,"
                                            "Score\r\n"));
}

// What a spreadsheet would run as a formula goes in as text behind a ': in the names, the group, the caption and
// the times a person could type; the count and the score keep the kiosk's numbers, negative ones too.
TEST(StatisticsCsvTest, TextThatStartsLikeAFormulaIsDefused)
{
    const struct
    {
        const char* name;
        TSingleRecord record;
        QByteArray line; // the tool's form
    } cases[] = {
        {"formula in the name",
         {false, Cp("=cmd|' /C calc'!A0"), Cp("9А"), Cp("Т"), Cp("1.1"), Cp("1 мин."), Cp("3"), Cp("-35 из 500")},
         "0,\"'=cmd|' /C calc'!A0\",9А,Т,1.1,1 мин.,3,-35 из 500\r\n"},
        {"hyperlink in the group, with a comma",
         {false, Cp("Иванов"), Cp("=HYPERLINK(\"http://x\",\"y\")"), Cp("Т"), Cp(""), Cp(""), Cp("3"), Cp("0 из 5")},
         "0,Иванов,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",Т,,,3,0 из 5\r\n"},
        {"plus, minus, at and tab in the caption and the times",
         {false, Cp("+7"), Cp("-"), Cp("@SUM(A1)"), Cp("\t1"), Cp("-1"), Cp("3"), Cp("5 из 5")},
         "0,\"'+7\",\"'-\",\"'@SUM(A1)\",\"'\t1\",\"'-1\",3,5 из 5\r\n"},
        {"a count and a score that are no numbers",
         {false, Cp("Петров"), Cp("9А"), Cp("Т"), Cp(""), Cp(""), Cp("-1+1"), Cp("=1+1")},
         "0,Петров,9А,Т,,,\"'-1+1\",\"'=1+1\"\r\n"},
        {"text that only holds the signs inside stays as it is",
         {false, Cp("Анна-Мария"), Cp("9=А"), Cp("Т"), Cp(""), Cp(""), Cp("-3"), Cp("-35 из -500")},
         "0,Анна-Мария,9=А,Т,,,-3,-35 из -500\r\n"},
    };
    const QByteArray header = StatisticsCsvHeader();
    for (const auto& c : cases) {
        const QByteArray csv = StatisticsCsv({c.record});
        // Cutting off the header leaves the line of the single record.
        EXPECT_EQ(csv.mid(header.size()), c.line) << c.name;
        // The viewer's form defuses the same fields.
        const QByteArray viewer = StatisticsCsv({c.record}, {TCsvStyle::Viewer, ';'});
        // A defused field is put in quotes, so each one opens with a quote followed by an
        // apostrophe. Counting that pair compares the two forms although their columns stand in
        // another order: the plus and minus case must have five in both.
        EXPECT_EQ(viewer.count("\"'"), csv.count("\"'")) << c.name;
    }
}

// The viewer's form is what a Russian teacher's spreadsheet opens with a double-click: a byte-order mark, the
// viewer's titles in its order, the count with its note; comma or semicolon.
TEST(StatisticsCsvTest, TheViewersFormHasItsTitlesOrderAndAByteOrderMark)
{
    const TSingleRecord done{false,          Cp("Иванов; Иван"),        Cp("9А"),
                             Cp("Химия, 1"), Cp("19.12.2004 15:30:00"), Cp("3 мин. 7 сек."),
                             Cp("10"),       Cp("437 из 500")};
    const TSingleRecord broken{true,
                               Cp("Петрова"),
                               Cp("9Б"),
                               Cp("Геометрия"),
                               Cp("20.12.2004"),
                               Cp("0 мин. 5 сек."),
                               Cp("4 (тест был прерван)"),
                               Cp("0 из 500")};
    // The separator decides what is quoted. With the semicolon "Иванов; Иван" is quoted and
    // "Химия, 1" stays bare; with the comma below it is the other way round. The first column
    // numbers the records from 1.
    EXPECT_EQ(StatisticsCsv({done, broken}, {TCsvStyle::Viewer, ';'}),
              QByteArray("\xEF\xBB\xBF№;ФИО;Группа;Тест;Оценка;Дата и время;Количество вопросов;Затраченное время\r\n"
                         "1;\"Иванов; Иван\";9А;Химия, 1;437 из 500;19.12.2004 15:30:00;10;3 мин. 7 сек.\r\n"
                         "2;Петрова;9Б;Геометрия;0 из 500;20.12.2004;4 (тест был прерван);0 мин. 5 сек.\r\n"));
    EXPECT_EQ(StatisticsCsv({done}, {TCsvStyle::Viewer, ','}),
              QByteArray("\xEF\xBB\xBF№,ФИО,Группа,Тест,Оценка,Дата и время,Количество вопросов,Затраченное время\r\n"
                         "1,Иванов; Иван,9А,\"Химия, 1\",437 из 500,19.12.2004 15:30:00,10,3 мин. 7 сек.\r\n"));
    // The separator and the form are independent: the tool's titles take a semicolon too, and get
    // no byte-order mark.
    EXPECT_EQ(StatisticsCsvHeader({TCsvStyle::Tool, ';'}),
              QByteArray("Interrupted;FullName;Group;TestCaption;StartedAt;Elapsed;QuestionCount;Score\r\n"));
}

namespace {

// XOR with a fixed byte undoes itself, so the same function would turn stored bytes back into
// plain ones. The length does not change.
QByteArray masked(QByteArray bytes)
{
    for (char& c : bytes)
        c = char(c ^ Install::StatisticsMask);
    return bytes;
}

// The check of a file holding the plain bytes, masked as the store keeps them.
TStatisticsCheck checkOf(const QByteArray& plain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Statistic.dat"));
    WriteFileBytes(path, masked(plain));
    // The reader is declared after the folder and so is destroyed before it, while the check is
    // returned by value and outlives both.
    const TStatisticReader reader(path);
    return CheckStatistics(reader);
}

} // namespace

TEST(StatisticsCsvTest, TellsAStatisticsFileByTheFirstLineOfEachRecord)
{
    // One whole record: the flag and seven more lines, eight line ends in all.
    const QByteArray record = "1\r\nИ\r\nГ\r\nТ\r\nД\r\nВ\r\n5\r\n9 из 10\r\n";
    const struct
    {
        QByteArray plain;
        bool valid;
        bool shortLast;
    } cases[] = {
        {"", true, false},
        {record, true, false},
        {record + record, true, false},
        {"0\nа\nб\nв\nг\nд\nе\nж\n0\rа\rб\rв\rг\rд\rе\rж\r", true, false}, // lone LF and lone CR end lines too
        {record + "0\r\nИ\r\n", true, true},
        {"0", true, true},
        {"2\r\nИ\r\n", false, false},
        {record + "01\r\n", false, false},
        {"PK\x03\x04 what a container looks like", false, false},
    };
    // The flag line must be exactly 0 or 1, which is why "01" is refused. A file that stops after
    // a good flag, even without a line end, is valid with a short last record, and an empty file
    // is valid with no record at all.
    for (const auto& c : cases) {
        const TStatisticsCheck check = checkOf(c.plain);
        EXPECT_EQ(check.Shape.problem.isEmpty(), c.valid) << c.plain.constData();
        if (c.valid) {
            EXPECT_EQ(check.Shape.lastRecordShort, c.shortLast) << c.plain.constData();
            // The mask works byte for byte, so the size of the stored file equals that of the
            // plain bytes.
            EXPECT_EQ(check.Size, c.plain.size()) << c.plain.constData();
        }
    }
    EXPECT_EQ(checkOf(record + "x\r\n").Shape.problem, QStringLiteral("строка 9: запись начинается не с 0 или 1"));
}

namespace {

class StatsCommandTest : public ToolTest
{
protected:
    QString statisticsPath() const { return pathInProgramFolder(QStringLiteral("Statistic.dat")); }

    // Only the flag and the name vary. The caption holds a comma, so it is quoted in the
    // comma-separated output and bare in the semicolon form.
    static TSingleRecord record(bool interrupted, const char* name)
    {
        return {interrupted,         Cp(name), Cp("9А"),        Cp("Химия, 1 вариант"), Cp("19.12.2004 15:30:00"),
                Cp("3 мин. 7 сек."), Cp("10"), Cp("437 из 500")};
    }
};

} // namespace

TEST_F(StatsCommandTest, PrintsTheRecordsTheStoreReads)
{
    const QString other = pathInProgramFolder(QStringLiteral("lab 2"));
    ASSERT_TRUE(QDir().mkpath(other));
    // AppendStatistic takes a bare file name and writes to the current program folder, so the
    // folder is switched for the two records and switched back. The command can then reach them
    // only through the path it is given.
    SetProgramFolder(other);
    AppendStatistic("Statistic.dat", record(false, "Иванов \"Ваня\""));
    AppendStatistic("Statistic.dat", record(true, "Петрова"));
    SetProgramFolder(programFolder());

    const ToolRun r = run({QStringLiteral("stats"), other + QStringLiteral("/Statistic.dat")});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    EXPECT_EQ(r.out,
              QByteArray("Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n"
                         "0,\"Иванов \"\"Ваня\"\"\",9А,\"Химия, 1 вариант\",19.12.2004 15:30:00,3 мин. 7 сек.,"
                         "10,437 из 500\r\n"
                         "1,Петрова,9А,\"Химия, 1 вариант\",19.12.2004 15:30:00,3 мин. 7 сек.,10,437 из 500\r\n"));
    // The store read the file by its name in its folder; the program folder is back afterwards.
    EXPECT_EQ(ProgramFolder(), programFolder());
}

TEST_F(StatsCommandTest, PrintsTheViewersFormWhenAsked)
{
    AppendStatistic("Statistic.dat", record(true, "=Петрова"));
    // The options are not taken for a file name: with no path among the arguments the program
    // folder's file is read.
    const ToolRun r = run({QStringLiteral("stats"), QStringLiteral("--viewer"), QStringLiteral("--semicolon")});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    // The record was given a bare 10 as its count; being interrupted, it is shown with the note in
    // this form, which has no column for the flag.
    EXPECT_EQ(r.out, QByteArray("\xEF\xBB\xBF№;ФИО;Группа;Тест;Оценка;Дата и время;Количество вопросов;"
                                "Затраченное время\r\n"
                                "1;\"'=Петрова\";9А;Химия, 1 вариант;437 из 500;19.12.2004 15:30:00;"
                                "10 (тест был прерван);3 мин. 7 сек.\r\n"));
    const ToolRun plain = run({QStringLiteral("stats"), statisticsPath()});
    EXPECT_TRUE(plain.out.startsWith("Interrupted,FullName,")) << plain.out.constData();
    // Two paths are a usage error, told by its own exit code and not by the one for refused files.
    EXPECT_EQ(run({QStringLiteral("stats"), QStringLiteral("a"), QStringLiteral("b")}).code, ToolUsage);
}

TEST_F(StatsCommandTest, WithoutAnArgumentReadsTheProgramFolder)
{
    AppendStatistic("Statistic.dat", record(false, "Сидоров"));
    const ToolRun r = run({QStringLiteral("stats")});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    EXPECT_TRUE(r.out.contains("Сидоров")) << r.out.constData();
}

TEST_F(StatsCommandTest, WarnsOfAShortLastRecord)
{
    AppendStatistic("Statistic.dat", record(false, "Сидоров"));
    QByteArray stored = ReadFileBytes(statisticsPath());
    // In 1251 each Cyrillic letter is one byte, so the score takes 10 bytes and its line end 2.
    // Cutting masked bytes is the same as cutting plain ones.
    stored.chop(12); // the score line: 437 из 500 and its CR LF
    WriteFileBytes(statisticsPath(), stored);
    const ToolRun r = run({QStringLiteral("stats")});
    EXPECT_EQ(r.code, ToolOk);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("последняя запись неполна"))) << r.err.constData();
    // The header and the one record: a short record is warned of but still printed.
    EXPECT_EQ(r.out.count("\r\n"), 2);
}

// tests/data/statistics/thousand-records.csv is what stats printed for the file before it streamed: a
// thousand records with lone LF and lone CR line ends among the CR LF, commas, quotes, Cyrillic, names long
// enough that records cross the reader's blocks, and a last record cut short.
TEST_F(StatsCommandTest, PrintsAThousandRecordsAsBeforeStreaming)
{
    const QByteArray expected = ReadFileBytes(TestDataPath(QStringLiteral("statistics/thousand-records.csv")));
    // The header and 1001 records, the last of them the one cut short. The output ends its lines
    // with CR LF whatever line ends the input had.
    ASSERT_EQ(expected.count("\r\n"), 1002);
    WriteFileBytes(statisticsPath(), ReadFileBytes(TestDataPath(QStringLiteral("statistics/thousand-records.dat"))));

    const ToolRun r = run({QStringLiteral("stats")});
    EXPECT_EQ(r.code, ToolOk);
    EXPECT_EQ(r.out, expected);
    // Compared whole, so a second warning or any other message would fail the test too.
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("tsttool: предупреждение: %1: последняя запись неполна, недостающие поля пусты\n")
                  .arg(statisticsPath()));

    // The records the store reads, written by the viewer's CSV export, are the same lines.
    TStatistic records;
    ReadStatistic("Statistic.dat", records);
    // The store also keeps the record that was cut short, and so both ways give the same number of
    // lines.
    EXPECT_EQ(records.size(), 1001);
    EXPECT_EQ(StatisticsCsv(records), expected);
}

// The whole file is checked before a line is printed, also when the damage lies blocks away from its start.
TEST_F(StatsCommandTest, RefusesADamagedRecordFarIntoTheFileBeforePrintingAny)
{
    TSingleRecord r = record(false, "Сидоров");
    // The long name makes each record more than 300 bytes, so 1200 of them put over 360 000 bytes
    // before the damage.
    r.FullName += AnsiString(300, 'x');
    for (int i = 0; i < 1200; ++i)
        AppendStatistic("Statistic.dat", r);
    // The damage is a flag line of 2. It is masked before it is appended, since the bytes it joins
    // are already in their stored form.
    QByteArray damaged = "2\r\n";
    for (char& c : damaged)
        c = char(c ^ Install::StatisticsMask);
    WriteFileBytes(statisticsPath(), ReadFileBytes(statisticsPath()) + damaged);

    const ToolRun run1 = run({QStringLiteral("stats")});
    EXPECT_EQ(run1.code, ToolRefused);
    EXPECT_TRUE(QString::fromUtf8(run1.err).contains(QStringLiteral("строка 9601: запись начинается не с 0 или 1")))
        << run1.err.constData();
    // Empty output shows that the 1200 good records before the damage were not printed either.
    EXPECT_TRUE(run1.out.isEmpty());
}

TEST_F(StatsCommandTest, RefusesMissingAndForeignFiles)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    TTest test;
    test.Caption = Cp("Т");
    PackTest(test, container);
    // As plain text the first line would pass for a flag. Read through the mask it is something
    // else, so the file is refused.
    WriteFileBytes(pathInProgramFolder(QStringLiteral("text.txt")), "0\r\nplain text that was never masked\r\n");
    // The first case names no file and nothing has been appended in this test, so the default
    // Statistic.dat is missing. The others name a missing file, a folder, a container and an
    // unmasked text.
    const struct
    {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("stats")}, "Statistic.dat не найден"},
        {{QStringLiteral("stats"), pathInProgramFolder(QStringLiteral("none.dat"))}, "none.dat не найден"},
        {{QStringLiteral("stats"), programFolder()}, "это не файл"},
        {{QStringLiteral("stats"), container}, "a.tst не файл статистики: строка 1"},
        {{QStringLiteral("stats"), pathInProgramFolder(QStringLiteral("text.txt"))}, "не файл статистики"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.code, ToolRefused) << c.says;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    }
}

// Records convert byte by byte: every 1251 byte comes out as the Unicode text's UTF-8 would.
TEST(StatisticsCsvTest, EveryByteAsItsUnicodeTextWouldBe)
{
    AnsiString all;
    // The counter is an int because a char cannot reach 256. The text includes the comma, the
    // quote, CR and LF, so the expected field is a quoted one.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    TSingleRecord r;
    r.FullName = all;
    r.Group = Cp("ПИ-21");
    // The upper half is sent through a second field, where it starts at another place in the
    // record.
    r.Score = all.mid(128);
    const QByteArray csv = StatisticsCsv({r});
    const QByteArray header = "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
    // The five commas enclose four empty fields: caption, start, elapsed time and question count.
    EXPECT_EQ(csv, header + "0," + CsvField(FromCp1251(all)) + ',' + CsvField(FromCp1251(r.Group)) + ",,,,," +
                       CsvField(FromCp1251(r.Score)) + "\r\n");
}

namespace {

// A statistics file in its plain form with what makes streaming hard: every kind of line end, commas and
// quotes, Cyrillic, the high bytes other than letters, fields longer than a vector step, empty fields, and
// now and then a first line other than 0 or 1 or a file cut anywhere.
QByteArray randomPlainStatistics(QRandomGenerator& random, bool allowBadFlags)
{
    // The alphabet has no CR or LF, so line ends come only from the table below. Its minus sign
    // can open a field, which brings in the formula rule.
    static const QByteArray alphabet =
        QByteArray("abcXYZ 09.:-;") + Cp("АБВЯабвэюя") + ",\"" + "\xB9\xA8\xB8\x80\xBF\x7F";
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    QByteArray plain;
    const int records = random.bounded(40);
    for (int r = 0; r < records; ++r) {
        // About one record in thirty gets a bad flag, either "01" or an empty line.
        if (allowBadFlags && random.bounded(30) == 0)
            plain += random.bounded(2) ? "01" : "";
        else
            plain += random.bounded(2) ? '1' : '0';
        // A lone CR followed by an empty line with a lone LF reads as one CR LF. The later lines
        // then move up by one, so a bad flag can turn up even when allowBadFlags is false.
        plain += ends[random.bounded(5)];
        for (int line = 1; line < 8; ++line) {
            // Mostly 0 to 19 characters, and in one line of six a length from 0 to 89.
            const int length = random.bounded(6) == 0 ? random.bounded(90) : random.bounded(20);
            for (int i = 0; i < length; ++i)
                plain += alphabet.at(random.bounded(alphabet.size()));
            plain += ends[random.bounded(5)];
        }
    }
    // One file in three is cut at a random byte. The bound is the size plus one, so the cut may
    // keep nothing or everything, and an empty file still gives a bound above zero.
    if (random.bounded(3) == 0)
        plain.truncate(random.bounded(plain.size() + 1));
    return plain;
}

} // namespace

// On random files the tool's check and CSV agree with what the viewer reads: the check stops where the record
// reader finds a record that is none, and the tool's lines, in both forms, are those the viewer's records give.
TEST(StatisticsCsvTest, TheToolAgreesWithTheViewersRecords)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // ReadStatistic below looks for its file by name in the program folder, so that folder has to
    // be the temporary one. It is reset at the end.
    SetProgramFolder(folder.path());
    const QString path = folder.filePath(QStringLiteral("Statistic.dat"));
    // A fixed seed gives the same 400 files on each run, so the round number printed with a
    // failure identifies the file.
    QRandomGenerator random(1251);
    for (int round = 0; round < 400; ++round) {
        const QByteArray plain = randomPlainStatistics(random, round % 2 == 1);
        const QByteArray stored = masked(plain);
        WriteFileBytes(path, stored);

        qint64 record = 0;
        qint64 badLine = -1;
        bool lastShort = false;
        // This pass works out the expected verdict from the record reader alone. Returning false
        // stops it at the first unsound record.
        TStatisticReader(path).Read([&](const TRecordView& r) {
            if (!r.Sound) {
                badLine = record * 8 + 1;
                return false;
            }
            // Overwritten by each record, so the value left is that of the last one; an empty file
            // leaves it false.
            lastShort = !r.Complete;
            ++record;
            return true;
        });
        TStatisticsCheck check;
        {
            const TStatisticReader reader(path);
            check = CheckStatistics(reader);
        }
        if (badLine >= 0) {
            EXPECT_EQ(check.Shape.problem, QStringLiteral("строка %1: запись начинается не с 0 или 1").arg(badLine))
                << round;
            // A refused file has no CSV to compare. Bad flags are handled in any round, not just
            // the odd ones that ask for them.
            continue;
        }
        EXPECT_TRUE(check.Shape.problem.isEmpty()) << round << check.Shape.problem.toStdString();
        EXPECT_EQ(check.Shape.lastRecordShort, lastShort) << round;
        EXPECT_EQ(check.Size, stored.size()) << round;

        TStatistic records;
        ReadStatistic("Statistic.dat", records);
        for (const TCsvStyle style : {TCsvStyle{}, TCsvStyle{TCsvStyle::Viewer, ';'}}) {
            // The writer delivers record lines only, so the header is put in front here.
            QByteArray csv = StatisticsCsvHeader(style);
            const TStatisticReader reader(path);
            WriteStatisticsCsv(
                reader, stored.size(),
                [&](QByteArrayView piece) {
                    // Each piece must end at the end of a line, so a consumer may pass pieces on
                    // without ever holding half a line.
                    EXPECT_TRUE(piece.endsWith("\r\n")) << round;
                    csv += piece;
                },
                style);
            EXPECT_EQ(csv, StatisticsCsv(records, style)) << round << " form " << int(style.Form);
        }
    }
    SetProgramFolder(QString());
}

// A file that shrinks between the check and the writing is an error.
TEST(StatisticsCsvTest, WritingAFileThatShrankFails)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Statistic.dat"));
    QByteArray plain;
    for (int i = 0; i < 200; ++i)
        plain += "0\r\nИванов\r\n9А\r\nХимия\r\n19.12.2004\r\n3 мин.\r\n10\r\n5 из 10\r\n";
    const QByteArray stored = masked(plain);
    WriteFileBytes(path, stored);
    // The reader is opened on the whole file and the file is cut in half afterwards. The size
    // passed to the writer is still the old one, as if a check had found it before the cut.
    const TStatisticReader reader(path);
    ASSERT_TRUE(QFile::resize(path, stored.size() / 2));
    try {
        WriteStatisticsCsv(reader, stored.size(), [](QByteArrayView) {});
        // Reached only if the writer returns normally. Stopping quietly at the shorter end would
        // count as a failure.
        ADD_FAILURE() << "no error";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("файл укоротился во время чтения")))
            << e.message().toStdString();
    }
}
