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
    EXPECT_EQ(
        StatisticsCsv({done, broken, oddCount}),
        QByteArray("Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n"
                   "0,\"Иванов, Иван\",9А,\"Тест \"\"Химия\"\"\",19.12.2004 15:30:00,3 мин. 7 сек.,10,437 из 500\r\n"
                   "1,Петрова,9Б,Геометрия,20.12.2004,0 мин. 5 сек.,4,0 из 500\r\n"
                   "1,Петрова,9Б,Геометрия,20.12.2004,0 мин. 5 сек.,7,0 из 500\r\n"));
    EXPECT_EQ(StatisticsCsv({}), QByteArray("Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,"
                                            "Score\r\n"));
}

TEST(StatisticsCsvTest, TellsAStatisticsFileByTheFirstLineOfEachRecord)
{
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
    for (const auto& c : cases) {
        const TStatisticsShape shape = StatisticsShape(c.plain);
        EXPECT_EQ(shape.problem.isEmpty(), c.valid) << c.plain.constData();
        if (c.valid) {
            EXPECT_EQ(shape.lastRecordShort, c.shortLast) << c.plain.constData();
        }
    }
    EXPECT_EQ(StatisticsShape(record + "x\r\n").problem, QStringLiteral("строка 9: запись начинается не с 0 или 1"));
}

namespace {

class StatsCommandTest : public ToolTest
{
protected:
    QString statisticsPath() const { return pathInProgramFolder(QStringLiteral("Statistic.dat")); }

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
    stored.chop(12); // the score line: 437 из 500 and its CR LF
    WriteFileBytes(statisticsPath(), stored);
    const ToolRun r = run({QStringLiteral("stats")});
    EXPECT_EQ(r.code, ToolOk);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("последняя запись неполна"))) << r.err.constData();
    EXPECT_EQ(r.out.count("\r\n"), 2);
}

// tests/data/statistics/thousand-records.csv is what stats printed for the file before it streamed: a
// thousand records with lone LF and lone CR line ends among the CR LF, commas, quotes, Cyrillic, names long
// enough that records cross the reader's blocks, and a last record cut short.
TEST_F(StatsCommandTest, PrintsAThousandRecordsAsBeforeStreaming)
{
    const QByteArray expected = ReadFileBytes(TestDataPath(QStringLiteral("statistics/thousand-records.csv")));
    ASSERT_EQ(expected.count("\r\n"), 1002);
    WriteFileBytes(statisticsPath(), ReadFileBytes(TestDataPath(QStringLiteral("statistics/thousand-records.dat"))));

    const ToolRun r = run({QStringLiteral("stats")});
    EXPECT_EQ(r.code, ToolOk);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("tsttool: предупреждение: %1: последняя запись неполна, недостающие поля пусты\n")
                  .arg(statisticsPath()));

    // The records the store reads, written by the viewer's CSV export, are the same lines.
    TStatistic records;
    ReadStatistic("Statistic.dat", records);
    EXPECT_EQ(records.size(), 1001);
    EXPECT_EQ(StatisticsCsv(records), expected);
}

// The whole file is checked before a line is printed, also when the damage lies blocks away from its start.
TEST_F(StatsCommandTest, RefusesADamagedRecordFarIntoTheFileBeforePrintingAny)
{
    TSingleRecord r = record(false, "Сидоров");
    r.FullName += AnsiString(300, 'x');
    for (int i = 0; i < 1200; ++i)
        AppendStatistic("Statistic.dat", r);
    QByteArray damaged = "2\r\n";
    for (char& c : damaged)
        c = char(c ^ Install::StatisticsMask);
    WriteFileBytes(statisticsPath(), ReadFileBytes(statisticsPath()) + damaged);

    const ToolRun run1 = run({QStringLiteral("stats")});
    EXPECT_EQ(run1.code, ToolRefused);
    EXPECT_TRUE(QString::fromUtf8(run1.err).contains(QStringLiteral("строка 9601: запись начинается не с 0 или 1")))
        << run1.err.constData();
    EXPECT_TRUE(run1.out.isEmpty());
}

TEST_F(StatsCommandTest, RefusesMissingAndForeignFiles)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    TTest test;
    test.Caption = Cp("Т");
    PackTest(test, container);
    WriteFileBytes(pathInProgramFolder(QStringLiteral("text.txt")), "0\r\nplain text that was never masked\r\n");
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
    for (int b = 0; b < 256; ++b)
        all += char(b);
    TSingleRecord r;
    r.FullName = all;
    r.Group = Cp("ПИ-21");
    r.Score = all.mid(128);
    const QByteArray csv = StatisticsCsv({r});
    const QByteArray header = "Interrupted,FullName,Group,TestCaption,StartedAt,Elapsed,QuestionCount,Score\r\n";
    EXPECT_EQ(csv, header + "0," + CsvField(FromCp1251(all)) + ',' + CsvField(FromCp1251(r.Group)) + ",,,,," +
                       CsvField(FromCp1251(r.Score)) + "\r\n");
}

namespace {

// A statistics file in its plain form with what makes streaming hard: every kind of line end, commas and
// quotes, Cyrillic, the high bytes other than letters, fields longer than a vector step, empty fields, and
// now and then a first line other than 0 or 1 or a file cut anywhere.
QByteArray randomPlainStatistics(QRandomGenerator& random, bool allowBadFlags)
{
    static const QByteArray alphabet = QByteArray("abcXYZ 09.:-;") + Cp("АБВЯабвэюя") + ",\"" + "\xB9\xA8\xB8\x80\xBF\x7F";
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    QByteArray plain;
    const int records = random.bounded(40);
    for (int r = 0; r < records; ++r) {
        if (allowBadFlags && random.bounded(30) == 0)
            plain += random.bounded(2) ? "01" : "";
        else
            plain += random.bounded(2) ? '1' : '0';
        plain += ends[random.bounded(5)];
        for (int line = 1; line < 8; ++line) {
            const int length = random.bounded(6) == 0 ? random.bounded(90) : random.bounded(20);
            for (int i = 0; i < length; ++i)
                plain += alphabet.at(random.bounded(alphabet.size()));
            plain += ends[random.bounded(5)];
        }
    }
    if (random.bounded(3) == 0)
        plain.truncate(random.bounded(plain.size() + 1));
    return plain;
}

QByteArray masked(QByteArray bytes)
{
    for (char& c : bytes)
        c = char(c ^ Install::StatisticsMask);
    return bytes;
}

// The file fed in pieces of random size, as blocks of a read would cut it.
template <typename Feed>
void feedInPieces(const QByteArray& bytes, QRandomGenerator& random, Feed feed)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype size = std::min<qsizetype>(bytes.size() - at, 1 + random.bounded(random.bounded(2) ? 7 : 300));
        feed(bytes.constData() + at, size);
        at += size;
    }
}

} // namespace

// The streaming checker and writer against the store's record reader and the line writer, on random files
// cut into random blocks; the writer both with its vector steps and through the byte table alone.
TEST(StatisticsCsvTest, StreamingAgreesWithTheRecordReader)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Statistic.dat"));
    QRandomGenerator random(1251);
    for (int round = 0; round < 400; ++round) {
        const QByteArray plain = randomPlainStatistics(random, round % 2 == 1);
        const QByteArray stored = masked(plain);
        WriteFileBytes(path, stored);

        QByteArray expected;
        qint64 record = 0;
        qint64 badLine = -1;
        bool lastShort = false;
        TStatisticReader(path).Read([&](const TRecordView& r) {
            if (!r.Sound) {
                badLine = record * 8 + 1;
                return false;
            }
            lastShort = !r.Complete;
            AppendStatisticsCsvLine(expected, r);
            ++record;
            return true;
        });

        TStatisticsShapeScanner scanner(Install::StatisticsMask);
        feedInPieces(stored, random, [&](const char* data, qsizetype size) { scanner.Feed(data, size); });
        const TStatisticsShape shape = scanner.Finish();
        EXPECT_EQ(shape, StatisticsShape(plain)) << round;
        // The check in segments, small ones so that they cut lines, CR LF pairs and records anywhere.
        const qint64 segment = 1 + random.bounded(200);
        TStatisticsCheck check;
        {
            const TStatisticReader reader(path);
            check = CheckStatistics(reader, 2 + random.bounded(2), segment);
        }
        EXPECT_EQ(check.Shape, shape) << round << " in segments of " << segment;
        EXPECT_EQ(check.Size, stored.size()) << round;
        {
            const TStatisticReader reader(path);
            const TStatisticsCheck alone = CheckStatistics(reader, 1);
            EXPECT_EQ(alone.Shape, shape) << round << " on one thread";
            if (shape.problem.isEmpty()) {
                EXPECT_EQ(alone.Size, stored.size()) << round << " on one thread";
            }
        }
        if (badLine >= 0) {
            EXPECT_EQ(shape.problem, QStringLiteral("строка %1: запись начинается не с 0 или 1").arg(badLine))
                << round;
            continue;
        }
        EXPECT_TRUE(shape.problem.isEmpty()) << round << shape.problem.toStdString();
        EXPECT_EQ(shape.lastRecordShort, lastShort) << round;

        for (const TStatisticsCsvWriter::TWay way :
             {TStatisticsCsvWriter::Fastest, TStatisticsCsvWriter::Ssse3, TStatisticsCsvWriter::ByteTable}) {
            QByteArray csv;
            TStatisticsCsvWriter writer(
                Install::StatisticsMask,
                [&](QByteArrayView piece) {
                    // Pieces end where records end.
                    EXPECT_TRUE(piece.endsWith("\r\n")) << round;
                    csv += piece;
                },
                64, way);
            feedInPieces(stored, random, [&](const char* data, qsizetype size) { writer.Feed(data, size); });
            writer.Finish();
            EXPECT_EQ(csv, expected) << round << " the way " << int(way);
        }

        // Cut where records start, the pieces convert on threads and come out in order.
        for (const qint64 cut : check.Cuts) {
            const char flag = char(stored.at(cut) ^ Install::StatisticsMask);
            ASSERT_TRUE(flag == '0' || flag == '1') << round << " cut at " << cut;
        }
        for (const int workers : {1, 3}) {
            QByteArray csv;
            const TStatisticReader reader(path);
            WriteStatisticsCsv(
                reader, stored.size(), check.Cuts, [&](QByteArrayView piece) { csv += piece; }, workers);
            EXPECT_EQ(csv, expected) << round << " on " << workers << " threads";
        }
    }
}

// A file that shrinks between the check and the writing is an error, on one thread and on several.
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
    TStatisticsCheck check;
    {
        const TStatisticReader reader(path);
        check = CheckStatistics(reader, 3, 500);
    }
    ASSERT_GT(check.Cuts.size(), 3u);
    for (const int workers : {1, 3}) {
        const TStatisticReader reader(path);
        ASSERT_TRUE(QFile::resize(path, stored.size() / 2));
        try {
            WriteStatisticsCsv(reader, stored.size(), check.Cuts, [](QByteArrayView) {}, workers);
            ADD_FAILURE() << "no error on " << workers << " threads";
        } catch (const VelmError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("файл укоротился во время чтения"))) << e.message().toStdString();
        }
        WriteFileBytes(path, stored);
    }
}
