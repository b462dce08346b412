/*
 * Tests appending, reading, clearing and setting aside the statistics file, on real files in a
 * program folder. A record is eight lines, a flag and seven texts, with each byte XORed by
 * Install::StatisticsMask; masked() turns plain text into such bytes and back. What
 * AppendStatistic writes is checked through the loose reader, the strict reader, the view or the
 * raw bytes. Locking is tried with flock calls made here and with a second process that starts
 * appending once a go file exists.
 */
#include "Statistics.h"
#include "InstallSettings.h"
#include "TextUtils.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <QThread>

#include <functional>
#include <memory>
#include <ostream>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// GoogleTest finds this by argument-dependent lookup when an assertion on records fails, so it
// stays outside the unnamed namespace below. The texts are converted from CP1251, as raw bytes
// would print Cyrillic unreadably.
void PrintTo(const TSingleRecord& r, std::ostream* os)
{
    *os << "{" << r.Interrupted;
    for (const AnsiString* text :
         {&r.FullName, &r.Group, &r.TestCaption, &r.StartedAt, &r.Elapsed, &r.QuestionCount, &r.Score})
        *os << ", \"" << FromCp1251(*text).toStdString() << "\"";
    *os << "}";
}

namespace {

const AnsiString kFileName = "Statistic.dat";

// XOR with one constant undoes itself, so the same call masks plain text and unmasks stored bytes.
// The parameter is a copy, which leaves the caller's array unchanged.
QByteArray masked(QByteArray bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(c ^ Install::StatisticsMask);
    return bytes;
}

// Only the name and the question count depend on i, e.g. i = 1 gives a name ending in 1 and the
// count "11". Tests that need to tell records apart rely on those two fields.
TSingleRecord sampleRecord(int i, bool interrupted = false)
{
    TSingleRecord r;
    r.Interrupted = interrupted;
    r.FullName = Cp("Иванов Иван Иванович ") + QByteArray::number(i);
    r.Group = Cp("ПИ-21");
    r.TestCaption = Cp("Основы информатики");
    r.StartedAt = "19.12.2004 15:30:00";
    r.Elapsed = Cp("3 мин. 7 сек.");
    r.QuestionCount = QByteArray::number(10 + i);
    r.Score = Cp("350 из 500");
    return r;
}

// The record as ReadStatistic gives it back.
TSingleRecord asRead(TSingleRecord r)
{
    // The suffix exists only in what is read; the file holds the bare count. An interrupted
    // sampleRecord(0) is stored with "10" and compared as "10 (тест был прерван)".
    if (r.Interrupted)
        r.QuestionCount += Cp(" (тест был прерван)");
    return r;
}

// Gives the message of a VelmError, or an empty string when the operation went through. Another
// kind of exception is not caught here and fails the test.
QString errorOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const VelmError& e) {
        return e.message();
    }
    return {};
}

// Whether the kernel lists the process as waiting for an flock.
bool waitsForFlock(qint64 pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    // The blanks on both sides keep process 123 from matching a line about 1234. The "->" looked
    // for below marks a lock request that is blocked, as opposed to a lock that is held.
    const QByteArray pidField = ' ' + QByteArray::number(pid) + ' ';
    for (const QByteArray& line : locks.readAll().split('\n'))
        if (line.contains("-> FLOCK") && line.contains(pidField))
            return true;
    return false;
}

// Fixture over ProgramFolderTest, which supplies the program folder; kFileName names the file for
// the functions under test, and path() gives the same file to direct file access.
class StatisticsTest : public ProgramFolderTest
{
protected:
    // Starts the helper that appends records the way a second kiosk does.
    std::unique_ptr<QProcess> startAppender(const char* tag, int count, const QString& goFile)
    {
        // The caller owns the process and has to keep it alive until it has finished, because
        // QProcess kills a running child when destroyed. The helper's error output is forwarded so
        // that its message shows up in the test log.
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VELM_STATISTICS_APPENDER),
                 {programFolder(), QString::fromLatin1(tag), QString::number(count), goFile});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    // Waits up to 60 seconds before looking at the exit status, which means nothing while the
    // process runs. Exit code 1 stands for a VelmError in the helper, 2 for a wrong number of
    // arguments, 3 for a go file that never came.
    static void expectFinishedWell(QProcess& p)
    {
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }

    QString path() const { return pathInProgramFolder(QStringLiteral("Statistic.dat")); }

    // Uses the loose reader, which accepts short and odd files; tests of damage detection call
    // ReadStatisticStrictly instead.
    TStatistic read() const
    {
        TStatistic records;
        ReadStatistic(kFileName, records);
        return records;
    }

    // Records with an odd index are interrupted, so they must be compared through asRead().
    // Numbering starts at 0 on each call, and two calls therefore write equal records.
    void appendSamples(int count)
    {
        for (int i = 0; i < count; ++i)
            AppendStatistic(kFileName, sampleRecord(i, i % 2 == 1));
    }
};

} // namespace

TEST_F(StatisticsTest, MissingFileReadsAsNoRecordsAndAppendCreatesIt)
{
    // The list starts with a record in it to show that reading replaces the contents instead of
    // adding to them. The read must not create the file either.
    TStatistic records{sampleRecord(0)};
    ReadStatistic(kFileName, records);
    EXPECT_TRUE(records.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path()));

    AppendStatistic(kFileName, sampleRecord(1));
    EXPECT_EQ(read(), TStatistic{sampleRecord(1)});
}

TEST_F(StatisticsTest, ClearedFileIsEmptyAndTakesTheNextRecord)
{
    ClearStatistic(kFileName); // a missing file is created empty
    EXPECT_TRUE(QFileInfo::exists(path()));
    appendSamples(3);
    ClearStatistic(kFileName);
    // Cleared means zero bytes, with no header left over, so the next append writes its record at
    // the very start.
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_TRUE(read().isEmpty());
    AppendStatistic(kFileName, sampleRecord(7));
    EXPECT_EQ(read(), TStatistic{sampleRecord(7)});
}

// The suffix depends on each record's own flag: the second record follows an interrupted one and
// still reads as a bare "11".
TEST_F(StatisticsTest, InterruptedRecordsReadWithTheSuffix)
{
    AppendStatistic(kFileName, sampleRecord(0, true));
    AppendStatistic(kFileName, sampleRecord(1, false));
    const TStatistic records = read();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].Interrupted);
    EXPECT_EQ(records[0].QuestionCount, Cp("10 (тест был прерван)"));
    EXPECT_FALSE(records[1].Interrupted);
    EXPECT_EQ(records[1].QuestionCount, "11");
}

TEST_F(StatisticsTest, AppendLeavesEarlierRecordsByteForByte)
{
    appendSamples(4);
    // The raw bytes are compared as well as the parsed records, since a rewrite of the whole file
    // could give equal records from different bytes.
    const QByteArray before = ReadFileBytes(path());
    AppendStatistic(kFileName, sampleRecord(99));
    const QByteArray after = ReadFileBytes(path());
    EXPECT_TRUE(after.startsWith(before));
    const TStatistic records = read();
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records.last(), sampleRecord(99));
    // The flag repeats the rule of appendSamples(): records 1 and 3 are interrupted and read back
    // with the suffix.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i], asRead(sampleRecord(i, i % 2 == 1)));
}

// Pins the file format with a literal text, so a change made to writer and reader alike is still
// noticed. The question count is stored as a plain "3" although the record is interrupted.
TEST_F(StatisticsTest, StoredBytesOfAKnownRecord)
{
    TSingleRecord r;
    r.Interrupted = true;
    r.FullName = Cp("Петров");
    r.Group = "7A";
    r.TestCaption = Cp("Тест");
    r.StartedAt = "01.02.2003 04:05:06";
    r.Elapsed = Cp("0 мин. 5 сек.");
    r.QuestionCount = "3";
    r.Score = Cp("12 из 500");
    AppendStatistic(kFileName, r);

    const QByteArray plain =
        Cp("1\r\nПетров\r\n7A\r\nТест\r\n01.02.2003 04:05:06\r\n0 мин. 5 сек.\r\n3\r\n12 из 500\r\n");
    const QByteArray stored = ReadFileBytes(path());
    // Stops the test on a length mismatch, because the loop below indexes both arrays by the same
    // position.
    ASSERT_EQ(stored.size(), plain.size());
    // The mask is part of the file format: "1\r\n" is stored as 96 AA AD.
    EXPECT_EQ(stored.left(3), QByteArray::fromHex("96aaad"));
    // Each byte is checked against the same mask, so the mask cannot depend on the position. The
    // cast matters: a signed char holding 96 hex is negative, and its XOR is widened to a negative
    // int that would not equal the mask as a byte value.
    for (qsizetype i = 0; i < plain.size(); ++i)
        EXPECT_EQ(static_cast<quint8>(stored[i] ^ plain[i]), Install::StatisticsMask) << "byte " << i;
}

// Fields are told apart only by their line, so a break inside a name would shift all the texts
// after it. CR and LF each become one blank, which is why CR LF leaves two; the second record
// shows that the alignment held.
TEST_F(StatisticsTest, LineBreaksInsideFieldsBecomeBlanks)
{
    TSingleRecord r = sampleRecord(0);
    r.FullName = Cp("Иванов\r\nИван");
    r.Group = "a\rb\nc";
    AppendStatistic(kFileName, r);
    AppendStatistic(kFileName, sampleRecord(1));

    const TStatistic records = read();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].FullName, Cp("Иванов  Иван"));
    EXPECT_EQ(records[0].Group, "a b c");
    EXPECT_EQ(records[0].Score, sampleRecord(0).Score);
    EXPECT_EQ(records[1], sampleRecord(1));
}

TEST_F(StatisticsTest, ShortAndOddFilesRead)
{
    // One file content and the records the loose reader must make of it. Texts are listed in file
    // order, the suffix already included in the seventh entry of an interrupted record.
    struct Case
    {
        const char* name;
        const char* plain;
        QList<QList<const char*>> records; // Interrupted as "1"/"0", then the seven texts as read
    };
    // Missing lines read as empty texts, and the suffix is added even to a missing count. In the
    // case of mixed line ends, the CR LF after b is one end, while the two LF after c are two ends
    // and give an empty fourth text.
    const QList<Case> cases = {
        {"last record lacking lines",
         "0\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n1\r\nName\r\nGroup",
         {{"0", "a", "b", "c", "d", "e", "f", "g"}, {"1", "Name", "Group", "", "", "", " (тест был прерван)", ""}}},
        {"last line without its line end",
         "0\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng",
         {{"0", "a", "b", "c", "d", "e", "f", "g"}}},
        {"only a flag", "1", {{"1", "", "", "", "", "", " (тест был прерван)", ""}}},
        {"a flag other than 1 is false", "2\r\nx\r\n", {{"0", "x", "", "", "", "", "", ""}}},
        {"lone LF and lone CR end lines too", "0\na\rb\r\nc\n\nd\re\nf\r", {{"0", "a", "b", "c", "", "d", "e", "f"}}},
        {"an empty line after a record starts another",
         "0\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n\r\n",
         {{"0", "a", "b", "c", "d", "e", "f", "g"}, {"0", "", "", "", "", "", "", ""}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(path(), masked(Cp(c.plain)));
        TStatistic expected;
        for (const auto& lines : c.records) {
            TSingleRecord r;
            // Compares by content; the expected flag is "0" for a stored "2" too, because only "1"
            // means interrupted.
            r.Interrupted = QByteArray(lines[0]) == "1";
            r.FullName = Cp(lines[1]);
            r.Group = Cp(lines[2]);
            r.TestCaption = Cp(lines[3]);
            r.StartedAt = Cp(lines[4]);
            r.Elapsed = Cp(lines[5]);
            r.QuestionCount = Cp(lines[6]);
            r.Score = Cp(lines[7]);
            expected.append(r);
        }
        EXPECT_EQ(read(), expected) << c.name;
    }
}

// Files are read in blocks; a line, or the CR LF that ends it, may be cut at any block boundary.
TEST_F(StatisticsTest, LinesCutByReadBlocksReadWhole)
{
    // Several likely block sizes are tried, so the test does not depend on the one the reader
    // uses. Shift -2 puts CR LF at the end of a block, -1 splits the pair, 0 starts the next block
    // with the CR, and 1 puts one letter of the name before it.
    for (const qsizetype block : {4096, 65536, 262144, 1048576}) {
        for (const qsizetype shift : {-2, -1, 0, 1}) {
            ClearStatistic(kFileName);
            // For block 4096 and shift -1 the name has 4092 letters. The flag line takes offsets 0
            // to 2, so the CR lands at 4095, the last byte of the block, and its LF opens the next
            // one.
            TSingleRecord big = sampleRecord(0);
            // "0\r\n" and then the name: its CR falls at block + shift.
            big.FullName = AnsiString(block + shift - 3, 'x');
            AppendStatistic(kFileName, big);
            AppendStatistic(kFileName, sampleRecord(1, true));
            // The extra parentheses keep the commas of the braced list from splitting it into
            // several macro arguments.
            EXPECT_EQ(read(), (TStatistic{big, asRead(sampleRecord(1, true))})) << block << " " << shift;
        }
    }
}

// A failed append has to take back the part it managed to write, or the next record would be
// joined to the remains. The final append shows that the file is still usable once there is room
// again.
TEST_F(StatisticsTest, FailedAppendOnAFullDiskKeepsEarlierRecords)
{
    appendSamples(3);
    const QByteArray before = ReadFileBytes(path());
    QString error;
    {
        // Of the 20 bytes, the flag line takes 3 and the name needs 22 without its line end, so
        // the room runs out inside the name. The guard ends with this block, before the file is
        // compared and appended to again.
        const DiskFullGuard guard(before.size() + 20); // room for a part of the record only
        error = errorOf([] { AppendStatistic(kFileName, sampleRecord(3)); });
    }
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_EQ(ReadFileBytes(path()), before);

    AppendStatistic(kFileName, sampleRecord(4));
    const TStatistic records = read();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records.last(), sampleRecord(4));
}

TEST_F(StatisticsTest, ReadOnlyFileIsNeitherAppendedToNorCleared)
{
    appendSamples(2);
    const QByteArray before = ReadFileBytes(path());
    // Without any write permission both operations must fail and name the file. Permission bits do
    // not bind root on Linux, so the test counts on an ordinary account.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    for (const auto& operation : QList<std::function<void()>>{[] { AppendStatistic(kFileName, sampleRecord(2)); },
                                                              [] { ClearStatistic(kFileName); }}) {
        const QString error = errorOf(operation);
        EXPECT_TRUE(error.contains(path())) << error.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(path()), before);
    EXPECT_EQ(read().size(), 2);
}

// A missing file counts as empty, but something at the path that cannot be read as a file must
// raise, for reading and appending alike.
TEST_F(StatisticsTest, UnreadableFileRaisesNamingIt)
{
    ASSERT_TRUE(QDir().mkdir(path())); // a folder where the file should be
    TStatistic records;
    const QString error = errorOf([&] { ReadStatistic(kFileName, records); });
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_TRUE(records.isEmpty());
    EXPECT_TRUE(errorOf([] { AppendStatistic(kFileName, sampleRecord(0)); }).contains(path()));
}

// Follows the working copy through both directions: unmasked into the working folder, edited there
// as plain text, and masked back over the statistics file.
TEST_F(StatisticsTest, WorkingCopyRoundTrip)
{
    const QString copy = WorkingFolderPath() + QStringLiteral("Unxored");
    // A copy left from earlier must not survive, or it would be taken for the contents of a file
    // that does not exist.
    WriteFileBytes(copy, "stale copy of another file");
    EXPECT_EQ(UnscrambleStatistics(path()), copy);
    EXPECT_FALSE(QFileInfo::exists(copy)) << "a missing file leaves no working copy";
    // With no working copy present, writing back must not bring an empty statistics file into
    // being.
    ScrambleStatistics(path());
    EXPECT_FALSE(QFileInfo::exists(path()));

    appendSamples(2);
    const QByteArray stored = ReadFileBytes(path());
    ASSERT_EQ(UnscrambleStatistics(path()), copy);
    EXPECT_EQ(ReadFileBytes(copy), masked(stored));
    // The copy holds names and scores in plain text, so group and others must not be able to read
    // it.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    QFile edit(copy);
    ASSERT_TRUE(edit.open(QIODevice::Append));
    // Appended unmasked, as an editor would do it. Masking works byte by byte, so after writing
    // back the earlier records have the same stored bytes as before.
    edit.write(Cp("0\r\nСидоров\r\nG\r\nT\r\nS\r\nE\r\n5\r\n1 из 5\r\n"));
    edit.close();
    ScrambleStatistics(path());
    const TStatistic records = read();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[2].FullName, Cp("Сидоров"));
    EXPECT_EQ(records[2].Score, Cp("1 из 5"));
    EXPECT_TRUE(ReadFileBytes(path()).startsWith(stored));
    QFile::remove(copy);
}

// Two kiosks of one installation append at the same time.
TEST_F(StatisticsTest, TwoProcessesAppendingAtOnceLoseNoRecord)
{
    constexpr int kEach = 500;
    // Both helpers are started before this file exists and poll for it, which makes their appends
    // overlap instead of running one after the other.
    const QString go = pathInProgramFolder(QStringLiteral("go"));
    auto a = startAppender("A", kEach, go);
    auto b = startAppender("B", kEach, go);
    WriteFileBytes(go, {}); // both start appending now
    expectFinishedWell(*a);
    expectFinishedWell(*b);

    const TStatistic records = read();
    EXPECT_EQ(records.size(), 2 * kEach);
    // Records of the two processes come interleaved in an unknown order, so each is identified by
    // its tag and the number in its score. The set finds duplicates on insertion and lost records
    // in the last loop.
    std::set<std::pair<AnsiString, int>> seen;
    for (const TSingleRecord& r : records) {
        const int i = r.Score.toInt();
        // Rebuilds what the helper wrote for this tag and number, so a record mixed from two
        // writers does not match. For i = 3 the count is "21" with the suffix, as every third
        // record is interrupted. These texts have to agree with those in StatisticsAppender.cpp.
        TSingleRecord expected;
        expected.Interrupted = i % 3 == 0;
        expected.FullName = r.Group == "A" ? Cp("Участник А") : Cp("Участник Б");
        expected.Group = r.Group;
        expected.TestCaption = Cp("Тест одновременной записи");
        expected.StartedAt = "01.09.2024 08:00:00";
        expected.Elapsed = Cp("1 мин. 2 сек.");
        expected.QuestionCount = QByteArray::number(i * 7) + (expected.Interrupted ? Cp(" (тест был прерван)") : "");
        expected.Score = QByteArray::number(i);
        EXPECT_EQ(r, expected);
        EXPECT_TRUE(seen.insert({r.Group, i}).second) << "twice: " << r.Group.constData() << " " << i;
    }
    for (const char* tag : {"A", "B"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(seen.count({AnsiString(tag), i})) << "lost: " << tag << " " << i;
}

// An append waits while another program holds the file; when the file was replaced meanwhile (a working copy
// written back), the record goes into the new file, not into the one that is gone.
TEST_F(StatisticsTest, AppendWaitsForTheLockAndFollowsAReplacedFile)
{
    appendSamples(1);
    const qint64 sizeBefore = QFileInfo(path()).size();
    const QByteArray native = QFile::encodeName(path());
    // An flock belongs to the open file description, which a child would share if it inherited the
    // descriptor. Closing it on exec means the close further down really releases the lock. A
    // descriptor opened for reading is enough for an exclusive flock.
    const int holder = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    const QString go = pathInProgramFolder(QStringLiteral("go"));
    // The go file is there before the helper starts, so the helper goes straight to its append and
    // meets the lock.
    WriteFileBytes(go, {});
    auto appender = startAppender("A", 1, go);
    // Waits until the kernel shows the helper as blocked, for about ten seconds at the least
    // before giving up. Replacing the file earlier would let the helper open the new one at once
    // and leave the case untested.
    for (int i = 0; i < 20000 && !waitsForFlock(appender->processId()); ++i)
        QThread::usleep(500);
    EXPECT_TRUE(waitsForFlock(appender->processId()));
    // (ReadStatistic here would wait for the lock this process holds itself.)
    EXPECT_EQ(QFileInfo(path()).size(), sizeBefore) << "appended past the lock";

    const QString replacement = pathInProgramFolder(QStringLiteral("new.dat"));
    // A whole record of eight lines: the flag, the name and six empty texts. The appended record
    // therefore starts on a line of its own.
    WriteFileBytes(replacement, masked(Cp("0\r\nНовый\r\n\r\n\r\n\r\n\r\n\r\n\r\n")));
    // rename() puts the new file over the existing name in one step, whereas QFile::rename refuses
    // when the target exists. The helper still waits on the old file, which no longer has a name,
    // and has to notice that once it gets the lock.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), native.constData()), 0);
    ::close(holder);
    expectFinishedWell(*appender);

    const TStatistic records = read();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].FullName, Cp("Новый"));
    EXPECT_EQ(records[1].Group, "A");
}

// The strict reader wants the first line of each record to be exactly "0" or "1". It raises at the
// first record that breaks this but leaves the ones before it in the list; a short last record is
// still accepted.
TEST_F(StatisticsTest, StrictReadingRefusesARecordThatStartsWrong)
{
    const QByteArray good = Cp("0\r\nИванов\r\nГ\r\nТ\r\nД\r\nВ\r\n5\r\n1 из 5\r\n");
    const struct
    {
        const char* name;
        QByteArray plain;
        // In the slipped case two records are kept, and the sound one after the extra line is not
        // reached. An empty line at the end, which the loose reader turns into a blank record, is
        // refused here.
        qsizetype before; // records kept; -1: the file is sound
    } cases[] = {
        {"sound", good + good, -1},
        {"sound, last record short", good + Cp("1\r\nПетров\r\n"), -1},
        {"a slipped line", good + good + Cp("лишняя\r\n") + good, 2},
        {"not a statistics file", "PK\x03\x04 zip", 0},
        {"a flag of two digits", good + "10\r\n", 1},
        {"an empty line after the last record", good + "\r\n", 1},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path(), masked(c.plain));
        TStatistic loose;
        ReadStatistic(kFileName, loose);
        TStatistic strict;
        const QString error = errorOf([&] { ReadStatisticStrictly(kFileName, strict); });
        if (c.before < 0) {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error.toStdString();
            EXPECT_EQ(strict, loose) << c.name;
        } else {
            EXPECT_TRUE(error.contains(path())) << c.name << ": " << error.toStdString();
            ASSERT_EQ(strict.size(), c.before) << c.name;
            // The loose reader goes on past the damage, so only its first records, as many as the
            // strict one kept, can be compared.
            EXPECT_EQ(strict, loose.mid(0, c.before)) << c.name;
        }
    }
}

// The name comes from the time passed in, here 1 September 2024, 08:05:09. A second call with the
// same time must not overwrite the first copy and adds "-2".
TEST_F(StatisticsTest, SetAsideKeepsTheOldBytesUnderADatedNameAndEmptiesTheFile)
{
    appendSamples(3);
    const QByteArray old = ReadFileBytes(path());
    const QDateTime when(QDate(2024, 9, 1), QTime(8, 5, 9));
    const QString copy = SetAsideStatistic(kFileName, when);
    EXPECT_EQ(copy, pathInProgramFolder(QStringLiteral("Statistic.damaged-2024-09-01_08-05-09.dat")));
    EXPECT_EQ(ReadFileBytes(copy), old);
    EXPECT_EQ(QFileInfo(path()).size(), 0);

    appendSamples(1);
    const QString second = SetAsideStatistic(kFileName, when);
    EXPECT_EQ(second, pathInProgramFolder(QStringLiteral("Statistic.damaged-2024-09-01_08-05-09-2.dat")))
        << "an earlier copy of the same second stays";
    EXPECT_EQ(ReadFileBytes(copy), old);

    // With nothing to set aside the returned path is empty, yet an empty statistics file is there
    // afterwards.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(SetAsideStatistic(kFileName, when).isEmpty()) << "no file, no copy";
    EXPECT_TRUE(QFileInfo::exists(path()));
}

TEST_F(StatisticsTest, SetAsideThatCannotCopyLeavesTheFile)
{
    appendSamples(400);
    const QByteArray old = ReadFileBytes(path());
    const QDateTime when(QDate(2024, 9, 1), QTime(8, 0));
    const QString copy = pathInProgramFolder(QStringLiteral("Statistic.damaged-2024-09-01_08-00-00.dat"));
    {
        // Room for half of the file makes the copying fail partway. The statistics file may be
        // emptied only after its copy is complete, and the partial copy must be gone.
        const DiskFullGuard full(old.size() / 2);
        EXPECT_FALSE(errorOf([&] { SetAsideStatistic(kFileName, when); }).isEmpty());
    }
    EXPECT_EQ(ReadFileBytes(path()), old);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// A kiosk appends while the viewer sets the file aside again and again: every record is in one file or another.
TEST_F(StatisticsTest, SetAsideWhileAnotherProcessAppendsLosesNoRecord)
{
    constexpr int kCount = 1500;
    const QString go = pathInProgramFolder(QStringLiteral("go"));
    auto appender = startAppender("A", kCount, go);
    WriteFileBytes(go, {});
    QStringList copies;
    const QDateTime start(QDate(2024, 9, 1), QTime(8, 0));
    // Each round uses a time one second later and so a name of its own. The upper limit keeps a
    // helper that hangs from looping the test forever.
    for (int i = 0; appender->state() != QProcess::NotRunning && i < 100000; ++i) {
        const QString copy = SetAsideStatistic(kFileName, start.addSecs(i));
        if (!copy.isEmpty())
            copies << QFileInfo(copy).fileName();
        QThread::usleep(300);
        // No event loop runs here, so this call with no waiting time is what lets QProcess notice
        // that the child has ended and update its state.
        appender->waitForFinished(0);
    }
    ASSERT_EQ(appender->state(), QProcess::NotRunning);
    EXPECT_EQ(appender->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(appender->exitCode(), 0);
    // Records appended after the last setting aside are still in the live file, so it is read
    // along with the copies.
    copies << QStringLiteral("Statistic.dat");
    // More than two names means at least two copies besides the live file; fewer would show that
    // the two processes hardly overlapped.
    EXPECT_GT(copies.size(), 2) << "the appender ran alone";

    std::set<int> seen;
    for (const QString& name : copies) {
        TStatistic records;
        // Strict reading raises if a copy was taken in the middle of an append and a record was
        // split between two files.
        ReadStatisticStrictly(ToCp1251(name), records);
        for (const TSingleRecord& r : records) {
            EXPECT_EQ(r.FullName, Cp("Участник А"));
            EXPECT_TRUE(seen.insert(r.Score.toInt()).second) << "twice: " << r.Score.constData();
        }
    }
    EXPECT_EQ(seen.size(), size_t(kCount));
}

// Read once under the lock, the file can be read again up to where it then ended while appends go on; a
// file cut meanwhile is a failure, not a shorter list.
TEST_F(StatisticsTest, ReaderReadsTheCheckedBytesAgainAfterLettingAppendsIn)
{
    appendSamples(3);
    TStatisticReader reader(path());
    int records = 0;
    const auto count = [&](const TRecordView&) {
        ++records;
        return true;
    };
    // Returns the offset up to which the file was read, here its full size. The lock is still held
    // afterwards, until Unlock().
    const qint64 checked = reader.Read(count);
    EXPECT_EQ(records, 3);
    EXPECT_EQ(checked, QFileInfo(path()).size());

    // A second open gives a separate lock owner, so the lock conflicts even inside this one
    // process. LOCK_NB makes the attempt fail at once, where a blocking call would wait on this
    // very thread forever.
    const int other = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0); // an append would wait
    reader.Unlock();
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // The file now holds four records, but the second read is limited to the offset checked before
    // and must deliver three. The lock taken through the other descriptor is released by then, or
    // this append would wait for it.
    appendSamples(1);
    QList<QByteArray> names;
    reader.Read(
        [&](const TRecordView& r) {
            names.append(r.Texts[0].toByteArray());
            return true;
        },
        checked);
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(names.last(), sampleRecord(2, false).FullName);

    // The file is now shorter than the checked offset, so the bytes promised by the first read are
    // gone and the reader has to raise.
    ClearStatistic(kFileName);
    EXPECT_THROW(reader.Read(count, checked), VelmError);
}

// A power cut in an append leaves the last record short; the next append must neither glue onto it nor change it.
TEST_F(StatisticsTest, AppendAfterATornRecordStartsAWholeRecordAndKeepsEveryByte)
{
    const QByteArray whole = Cp("0\r\nИванов\r\nПИ-21\r\nГеометрия\r\n19.12.2004 15:30:00\r\n3 мин. 7 сек.\r\n10\r\n"
                                "437 из 500\r\n");
    TSingleRecord next = sampleRecord(5);
    next.Score = Cp("333 из 500");
    const QByteArray plainNext = Cp("0\r\nИванов Иван Иванович 5\r\nПИ-21\r\nОсновы информатики\r\n"
                                    "19.12.2004 15:30:00\r\n3 мин. 7 сек.\r\n15\r\n333 из 500\r\n");
    // The flag line fills offsets 0 to 2 and the name 3 to 8, so the search from 5 finds the CR at
    // 9: keeping 10 bytes cuts between CR and LF, 11 just after the pair, and 12 leaves one letter
    // of the group.
    const struct
    {
        const char* name;
        qsizetype keep; // bytes of the third record left by the cut
    } cases[] = {
        {"cut inside a line", 12},
        {"cut between CR and LF", whole.indexOf("\r\n", 5) + 1},
        {"cut after a line end", whole.indexOf("\r\n", 5) + 2},
        {"only the flag", 1},
        {"only the last LF lost", whole.size() - 1},
        {"only the last CR LF lost", whole.size() - 2},
    };
    for (const auto& c : cases) {
        const QByteArray torn = masked(whole + whole + whole.left(c.keep));
        WriteFileBytes(path(), torn);
        // Read before the append, because the torn record has to read the same afterwards, with
        // the added line ends standing for its empty texts.
        const TStatistic before = read(); // the torn record as it reads alone: its missing fields empty
        ASSERT_EQ(before.size(), 3) << c.name;

        AppendStatistic(kFileName, next);
        const QByteArray after = ReadFileBytes(path());
        ASSERT_TRUE(after.startsWith(torn)) << c.name << ": a byte already written changed";
        const QByteArray added = masked(after.mid(torn.size()));
        ASSERT_TRUE(added.endsWith(plainNext)) << c.name;
        // With 12 bytes kept, two lines are ended and a third is begun, so six line ends are
        // needed to fill the eight before the new record. The check above guarantees that the part
        // chopped off is there.
        for (const char b : added.chopped(plainNext.size()))
            EXPECT_TRUE(b == '\r' || b == '\n') << c.name << ": only line ends go before the record";

        TStatistic records;
        ReadStatisticStrictly(kFileName, records);
        ASSERT_EQ(records.size(), 4) << c.name;
        EXPECT_EQ(records.mid(0, 3), before) << c.name;
        EXPECT_EQ(records[3], next) << c.name;
    }
}

namespace {

// Plain record texts for the view and clear tests, each 34 bytes long in CP1251. The bad group
// fills eight lines, so a sound record behind it starts on its flag again if lines are taken in
// groups of eight.
const QByteArray kGood = Cp("0\r\nИванов\r\nГ\r\nТ\r\nД\r\nВ\r\n5\r\n1 из 5\r\n");
const QByteArray kGoodTwo = Cp("1\r\nПетров\r\nГ\r\nТ\r\nД\r\nВ\r\n6\r\n2 из 5\r\n");
const QByteArray kBadGroup = Cp("лишняя\r\n0\r\nИванов\r\nГ\r\nТ\r\nД\r\nВ\r\n5\r\n"); // eight lines, the first wrong

} // namespace

// Unlike the strict reader, the view goes on after a damaged group and counts it. The extent still
// covers the whole file, damaged bytes included.
TEST_F(StatisticsTest, ViewLeavesOutDamagedRecordsAndShowsTheSoundOnesAfterThem)
{
    const struct
    {
        const char* name;
        QByteArray plain;
        QList<QByteArray> names; // FullName of each record shown
        qsizetype damaged;
    } cases[] = {
        {"sound", kGood + kGoodTwo, {Cp("Иванов"), Cp("Петров")}, 0},
        {"a damaged record between",
         kGood + kBadGroup + kGoodTwo + kGood,
         {Cp("Иванов"), Cp("Петров"), Cp("Иванов")},
         1},
        {"not a statistics file", "PK\x03\x04 zip", {}, 1},
        {"a torn record then one appended after it",
         kGood + Cp("0\r\nКузнецов\r\nГ") + Cp("\r\n\r\n\r\n\r\n\r\n\r\n") + kGoodTwo,
         {Cp("Иванов"), Cp("Кузнецов"), Cp("Петров")},
         0},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path(), masked(c.plain));
        TStatistic records;
        TStatisticView view;
        ReadStatisticView(kFileName, records, view);
        QList<QByteArray> names;
        for (const TSingleRecord& r : records)
            names << r.FullName;
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(view.Damaged, c.damaged) << c.name;
        EXPECT_FALSE(view.Bounded) << c.name;
        EXPECT_EQ(view.Extent.Bytes, c.plain.size()) << c.name;
    }
}

// With records of 34 bytes the file has 170. A bound of 73 bytes shows two records, 68 only one,
// and 170 all five because the file ends there. Records holds the count of the whole file only
// when the view was cut short, otherwise 0.
TEST_F(StatisticsTest, ViewStopsAtTheBoundAndCountsTheWholeFile)
{
    const struct
    {
        const char* name;
        TStatisticBound bound;
        qsizetype shown;
    } cases[] = {
        {"by records", {3, 1 << 20}, 3},
        {"by bytes, the record the bound cuts left for later", {100, 2 * kGood.size() + 5}, 2},
        {"by bytes, at a record's end", {100, 2 * kGood.size()}, 1}, // whether another line end follows is not known
        {"within both", {5, 5 * kGood.size()}, 5},
    };
    WriteFileBytes(path(), masked(kGood.repeated(5)));
    for (const auto& c : cases) {
        TStatistic records;
        TStatisticView view;
        ReadStatisticView(kFileName, records, view, c.bound);
        EXPECT_EQ(records.size(), c.shown) << c.name;
        EXPECT_EQ(view.Bounded, c.shown < 5) << c.name;
        EXPECT_EQ(view.Records, c.shown < 5 ? 5 : 0) << c.name;
        EXPECT_EQ(view.Extent.Bytes, c.shown * kGood.size()) << c.name;
    }
}

// Clearing what a viewer read takes that away and nothing else, the file staying sound for the reader.
TEST_F(StatisticsTest, ClearingAViewKeepsWhatItDidNotShow)
{
    // A first record whose last CR is the last byte of a read block: its LF comes in the next block.
    QByteArray blockEdge = kGood;
    // The name grows from 6 to 262117 letters, which brings the record to 262145 bytes. Its CR is
    // then at offset 262143, the last of a 262144-byte block, and its LF is the first byte of the
    // next.
    blockEdge.replace(Cp("Иванов"), QByteArray(262145 - kGood.size() + Cp("Иванов").size(), 'x'));
    ASSERT_EQ(blockEdge.size(), 262145);
    const struct
    {
        const char* name;
        QByteArray read;       // the file the viewer read
        TStatisticBound bound; // how much of it
        QByteArray appended;   // what came after, appended as is
        QByteArray left;       // the file after the clear
    } cases[] = {
        {"nothing came", kGood + kGoodTwo, {}, {}, {}},
        {"a record came", kGood + kGoodTwo, {}, kGood, kGood},
        {"the bound held two of three", kGood + kGoodTwo + kGood, {2, 1 << 20}, {}, kGood},
        {"a torn record was shown, then an append completed it",
         kGood + Cp("0\r\nКузнецов\r\nГ"),
         {},
         Cp("\r\n\r\n\r\n\r\n\r\n\r\n") + kGoodTwo,
         kGoodTwo},
        {"torn after a CR", kGood + Cp("0\r\nКузнецов\r"), {}, Cp("\n\r\n\r\n\r\n\r\n\r\n\r\n") + kGoodTwo, kGoodTwo},
        {"the shown record's LF in the next block", blockEdge + kGoodTwo, {1, 1 << 20}, {}, kGoodTwo},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path(), masked(c.read));
        TStatistic records;
        TStatisticView view;
        ReadStatisticView(kFileName, records, view, c.bound);
        if (!c.appended.isEmpty()) {
            // Written directly, not through AppendStatistic, so that exactly these bytes follow.
            // The file object closes at the end of this block and its buffer reaches the disk
            // before the clear.
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(masked(c.appended));
        }
        // The extent may end inside a torn record that an append has since completed. The line
        // ends added for it must go as well, or they would stay in front of the next record and be
        // read as its first lines.
        ClearStatisticView(kFileName, view.Extent);
        EXPECT_EQ(masked(ReadFileBytes(path())), c.left) << c.name;
        EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files).size(), 1) << c.name << ": a temporary file left";
    }

    // A file that was cleared and filled again is not the one that was read: nothing goes.
    WriteFileBytes(path(), masked(kGood + kGoodTwo));
    TStatistic records;
    TStatisticView view;
    ReadStatisticView(kFileName, records, view);
    // The new contents are longer than what was read, 102 bytes against 68, so the length alone
    // does not give the change away; the clear has to recognise that the bytes are different ones.
    WriteFileBytes(path(), masked(kGoodTwo + kGood + kGood));
    const QString error = errorOf([&] { ClearStatisticView(kFileName, view.Extent); });
    EXPECT_TRUE(error.contains(path())) << error.toStdString();
    EXPECT_EQ(masked(ReadFileBytes(path())), kGoodTwo + kGood + kGood);
    // A file that has disappeared is an error as well, and the clear must not create it.
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_FALSE(errorOf([&] { ClearStatisticView(kFileName, view.Extent); }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// The kiosks of other accounts append to the file: a clear that leaves records keeps its permissions.
TEST_F(StatisticsTest, ClearingAViewKeepsTheFilesPermissions)
{
    WriteFileBytes(path(), masked(kGood + kGoodTwo));
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(path(), shared));
    TStatistic records;
    TStatisticView view;
    ReadStatisticView(kFileName, records, view);
    // Gives the clear something to keep; with nothing left over, the case of a file that retains
    // records would not be tested.
    AppendStatistic(kFileName, sampleRecord(1));
    ClearStatisticView(kFileName, view.Extent);
    EXPECT_EQ(read(), TStatistic{sampleRecord(1)});
    // QFileInfo also reports bits for the current user, which would spoil a direct comparison. The
    // mask leaves the nine bits of owner, group and others.
    const auto owners = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(path()).permissions() & owners, shared);
}

// Every place a cut can fall in a file of mixed line ends (CR LF, lone CR, lone LF, some across the 16-byte
// steps of the line count): the next append reads back whole after the records as they were, and a viewer that
// read the cut file and clears afterwards leaves exactly that append.
TEST_F(StatisticsTest, AppendAndClearAgreeWithTheReaderWhereverTheFileWasCut)
{
    // The eighth line is "10", so the empty line after it is taken as the flag of the second
    // record. The strict reader would refuse that, which is why the comparisons use the loose one.
    const QByteArray plain = Cp("0\r\nИванов Иван Иванович\r\nПИ-21\rГеометрия\n19.12.2004 15:30:00\r\n"
                                "3 мин. 7 сек.\r\r10\n\n1\r\nПетрова\r\nПИ-22\r\nАлгебра, часть 2\r\n"
                                "20.12.2004 9:05:00\r\n0 мин. 45 сек.\r\n4\r\n0 из 500\r\n0\r\nСидоров");
    const TSingleRecord next = sampleRecord(7);
    // Both ends are included: a cut at 0 is an empty file, and the last cut leaves the text whole,
    // ending in a torn record without a line end.
    for (qsizetype cut = 0; cut <= plain.size(); ++cut) {
        WriteFileBytes(path(), masked(plain.left(cut)));
        const TStatistic before = read();
        TStatistic shown;
        TStatisticView view;
        // The view is taken between the cut and the append, so its extent ends exactly at the cut,
        // possibly between a CR and its LF.
        ReadStatisticView(kFileName, shown, view);
        AppendStatistic(kFileName, next);
        EXPECT_EQ(read(), before + TStatistic{next}) << "cut at " << cut;
        ClearStatisticView(kFileName, view.Extent);
        // A clear that removed too little would leave line ends that read as a blank record, and
        // one that removed too much would damage the new record.
        EXPECT_EQ(read(), TStatistic{next}) << "cut at " << cut;
    }
}
