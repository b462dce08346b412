/*
 * Tests the container store from packing to unpacking, on good archives and on damaged or crafted
 * ones. A typical test builds a TTest with SampleTest, writes it with PackTest, reads it back with
 * UnpackTest or UnpackQuestionFile, and compares the questions, the picture bytes and the files
 * left in the working folder. Crafted archives come from WriteCraftedZip or from patched bytes.
 * Unpacking goes into one shared working folder, so each unpacking replaces what the last one
 * left. A new Install.ini is followed by restartStore before the next unpacking.
 */
#include "Container.h"
#include "Folders.h"
#include "InstallSettings.h"
#include "QuestionFile.h"
#include "SharedZip.h"
#include "TextUtils.h"
#include "VelmError.h"

#include "ContainerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QtEndian>

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <optional>

namespace {

// The test as UnpackTest gives it back: every picture in the working folder under its entry name.
TTest asUnpacked(TTest test, const QList<AnsiString>& entryNames)
{
    // The names run parallel to the questions: question i takes entryNames[i]. The slot of a
    // question without a picture is not read, so callers leave it empty, as in {"a.jpg", {}}.
    for (qsizetype i = 0; i < test.Questions.size(); ++i)
        if (!test.Questions[i].Picture.isEmpty())
            test.Questions[i].Picture = ToCp1251(WorkingFolderPath()) + entryNames[i];
    return test;
}

// Entry names as raw bytes, in the order of the central directory; the tests that compare the
// whole list therefore also fix the order, pictures first and Main.ust last.
QList<AnsiString> entryNames(const QString& container)
{
    QList<AnsiString> names;
    for (const CentralRecord& record : CentralDirectory(ReadFileBytes(container)))
        names.append(record.name);
    return names;
}

// Hidden and system files are listed too, so a leftover temporary file shows up in the comparison.
// Sorting ignores case, which puts a.jpg before Main.ust and test.tst before Tests.ini.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

// Text that deflates differently at different levels.
QByteArray wordyText(int size)
{
    static const char* const words[] = {"кислород ", "водород ", "азот ",  "углерод ", "сера ",    "фосфор ",
                                        "хлор ",     "натрий ",  "калий ", "магний ",  "кальций ", "железо "};
    // The fixed seed gives the same text in each run, so the compressed sizes measured on it do
    // not vary.
    QRandomGenerator random(7);
    QByteArray text;
    while (text.size() < size) {
        text += Cp(words[random.bounded(12)]);
        if (random.bounded(5) == 0)
            text += QByteArray::number(random.bounded(1000));
    }
    // The last word or number may run past the size, so the text is cut to it exactly.
    return text.left(size);
}

// The size zlib alone gives at a level, as a yardstick for the size of an archive entry.
qsizetype rawDeflateSize(const QByteArray& data, int level)
{
    z_stream stream{};
    // Negative window bits make zlib write bare deflate data without its own header and checksum,
    // which is the form a zip entry holds.
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    // Twice the input and a little more leaves room for data that does not shrink, so the single
    // deflate call with Z_FINISH can write everything. For 60000 bytes this is 121024.
    QByteArray out(data.size() * 2 + 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    const qsizetype size = qsizetype(stream.total_out);
    deflateEnd(&stream);
    return size;
}

// Sets the size an entry claims, in its directory record and in its local header.
} // namespace

TEST(ContainerComment, SplitsAtTheFirstSeparator)
{
    // The first separator ends the caption and later ones belong to the description:
    // "Химия¤Тема¤вторая" gives "Химия" and "Тема¤вторая". Without a separator the whole comment
    // is the caption, and an empty comment gives two empty strings.
    const struct
    {
        const char* comment;
        const char* caption;
        const char* description;
    } cases[] = {
        {"Химия¤", "Химия", ""},       {"Химия", "Химия", ""}, {"Химия¤Тема¤вторая", "Химия", "Тема¤вторая"},
        {"¤Описание", "", "Описание"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(CaptionFromComment(Cp(c.comment)), Cp(c.caption));
        EXPECT_EQ(DescriptionFromComment(Cp(c.comment)), Cp(c.description));
    }
}

using ContainerTest = ContainerFixture;

TEST_F(ContainerTest, UnpackGivesBackTheTestAndItsPicture)
{
    const QByteArray picture = MixedBytes(30000, 1);
    const TTest test = SampleTest(pictureAt(QStringLiteral("Рисунки/Рисунок 1.jpg"), picture));
    PackTest(test, containerPath());

    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    // The sample has two questions, the second without a picture, hence the empty second name. The
    // folder part "Рисунки/" is gone from the unpacked path.
    EXPECT_EQ(back, asUnpacked(test, {Cp("Рисунок 1.jpg"), {}}));
    // Extracted under the Unicode form of the 1251 entry name.
    EXPECT_EQ(ReadFileBytes(WorkingFolderPath() + QStringLiteral("Рисунок 1.jpg")), picture);
    EXPECT_EQ(workingFiles(), QStringList({QStringLiteral("Main.ust"), QStringLiteral("Рисунок 1.jpg")}));
}

TEST_F(ContainerTest, ArchiveHasTheContainerFormat)
{
    // Compressible text is needed here: the check of the compression level below works only when
    // levels 6 and 9 give different sizes.
    const QByteArray picture = wordyText(60000);
    TTest test = SampleTest(pictureAt(QStringLiteral("Рисунок.bmp"), picture));
    // With no description the comment is six bytes in 1251, five letters and the separator. That
    // is the 06 00 expected below in the length field, low byte first.
    test.Description.clear();
    PackTest(test, containerPath());
    const QByteArray archive = ReadFileBytes(containerPath());

    // Caption, separator, empty description: the raw 1251 bytes close the file.
    EXPECT_TRUE(archive.endsWith(QByteArray(QByteArray("\x06\x00", 2) + Cp("Химия¤"))));
    // Both start with a value, so the check shows that the call overwrites them, the empty
    // description included.
    AnsiString caption = "x";
    AnsiString description = "x";
    ASSERT_TRUE(ReadContainerHeader(containerPath(), caption, description));
    EXPECT_EQ(caption, Cp("Химия"));
    EXPECT_EQ(description, AnsiString());

    const QList<CentralRecord> records = CentralDirectory(archive);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].name, Cp("Рисунок.bmp")); // raw 1251, no folder part
    EXPECT_EQ(records[1].name, AnsiString("Main.ust"));
    for (const CentralRecord& record : records) {
        SCOPED_TRACE(record.name.toStdString());
        EXPECT_EQ(record.method, 8);         // deflate
        EXPECT_TRUE(record.flags & 0x0001);  // encrypted
        EXPECT_FALSE(record.flags & 0x0040); // not strong encryption: the traditional method
        EXPECT_FALSE(record.flags & 0x0800); // no UTF-8 flag
        EXPECT_EQ(record.flags & 0x0006, 0); // normal deflate option
    }
    // Level 6 rather than libzip's default of 9: the encrypted size is the level-6 size plus the 12-byte header.
    const qsizetype stored = qsizetype(records[0].compressedSize) - 12;
    // The nearer of the two sizes decides, so the entry need not match zlib's result to the byte.
    EXPECT_LT(qAbs(stored - rawDeflateSize(picture, 6)), qAbs(stored - rawDeflateSize(picture, 9)));

    // Only the archive password opens the entries.
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(containerPath()).constData(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
    EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
    // Opened without a password the entry must be refused; the next call opens the same entry with
    // the archive password.
    EXPECT_EQ(zip_fopen_index(za, 0, 0), nullptr);
    zip_file_t* file = zip_fopen_index_encrypted(za, 0, 0, Install::ArchivePassword().constData());
    ASSERT_NE(file, nullptr);
    // One byte more than the picture: an entry longer than the picture would return a larger count
    // and fail the comparison, where an exact buffer would hide the excess.
    QByteArray content(picture.size() + 1, '\0');
    EXPECT_EQ(zip_fread(file, content.data(), zip_uint64_t(content.size())), picture.size());
    content.truncate(picture.size());
    EXPECT_EQ(content, picture);
    zip_fclose(file);
    // The archive was opened for reading, so it is discarded rather than written back.
    zip_discard(za);
}

TEST_F(ContainerTest, TestWithoutPicturesGivesTheQuestionFileAlone)
{
    PackTest(SampleTest(), containerPath());
    EXPECT_EQ(entryNames(containerPath()), QList<AnsiString>({"Main.ust"}));
}

TEST_F(ContainerTest, PackingTwiceLeavesTheSecondContent)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), "first picture")), containerPath());
    TTest second = SampleTest();
    second.Caption = Cp("Физика");
    // The second test differs in caption and number of questions and has no picture, so anything
    // kept from the first packing, such as the a.jpg entry, would show.
    second.Questions.removeFirst();
    PackTest(second, containerPath());

    EXPECT_EQ(entryNames(containerPath()), QList<AnsiString>({"Main.ust"}));
    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    EXPECT_EQ(back, second);
    // The picture packed first is still in its place, and no temporary file is left beside the
    // container.
    EXPECT_EQ(filesIn(programFolder()),
              QStringList({QStringLiteral("a.jpg"), QStringLiteral("test.tst"), QStringLiteral("Tests.ini")}));
}

TEST_F(ContainerTest, UnpackLeavesOnlyTheEntriesOfTheLastContainer)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), "A")), containerPath(QStringLiteral("a.tst")));
    PackTest(SampleTest(pictureAt(QStringLiteral("b.jpg"), "B")), containerPath(QStringLiteral("b.tst")));
    TTest test;
    ASSERT_TRUE(UnpackTest(containerPath(QStringLiteral("a.tst")), test));
    ASSERT_TRUE(UnpackTest(containerPath(QStringLiteral("b.tst")), test));
    // Unpacking b.tst has removed a.jpg, which the first unpacking put there.
    EXPECT_EQ(workingFiles(), QStringList({QStringLiteral("b.jpg"), QStringLiteral("Main.ust")}));
}

TEST_F(ContainerTest, WhatIsNoReadableContainerGivesFalseAndAnEmptyFolder)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), MixedBytes(5000, 2))), containerPath());
    const QByteArray good = ReadFileBytes(containerPath());
    const QString path = containerPath(QStringLiteral("bad.tst"));
    // The cases are made from one good archive. Cutting three bytes shortens the comment at the
    // end of the file, so its length field claims more than is there. Zeroing the first 200 bytes
    // spoils the start of the entries but leaves the directory and the comment at the end, which
    // is why that header alone is still readable.
    const struct
    {
        const char* name;
        std::function<void()> make;
        bool headerReadable;
    } cases[] = {
        {"missing file", [] {}, false},
        {"folder named .tst", [&] { QDir().mkdir(path); }, false},
        {"empty file", [&] { WriteFileBytes(path, {}); }, false},
        {"random bytes", [&] { WriteFileBytes(path, MixedBytes(4096, 3)); }, false},
        {"truncated archive", [&] { WriteFileBytes(path, good.left(good.size() / 2)); }, false},
        {"end record cut off", [&] { WriteFileBytes(path, good.left(good.size() - 3)); }, false},
        {"entries zeroed", [&] { WriteFileBytes(path, QByteArray(200, '\0') + good.mid(200)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path must be free before the next case is made. One of the two calls fails,
        // depending on whether the last case left a file or a folder, and that does no harm.
        QFile::remove(path);
        QDir().rmdir(path);
        c.make();
        AnsiString caption;
        AnsiString description;
        EXPECT_EQ(ReadContainerHeader(path, caption, description), c.headerReadable);
        for (const bool questionFileOnly : {false, true}) {
            // A stale file is planted before each call, so an empty folder afterwards shows that a
            // failed unpacking also clears what was there before it.
            WriteFileBytes(WorkingFolderPath() + QStringLiteral("old.jpg"), "stale");
            // The test is filled beforehand to show that a failed call leaves the caller's
            // questions as they were.
            TTest test = SampleTest();
            EXPECT_FALSE(questionFileOnly ? UnpackQuestionFile(path, test) : UnpackTest(path, test));
            EXPECT_EQ(test.Questions, SampleTest().Questions);
            EXPECT_EQ(workingFiles(), QStringList());
        }
    }
}

TEST_F(ContainerTest, WrongArchivePasswordGivesFalseAndAnEmptyFolder)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), MixedBytes(5000, 4))), containerPath());
    // The container was packed under the former password. The new one is written and the store
    // restarted before unpacking, so the password no longer matches the entries.
    makeFile(QStringLiteral("Install.ini"), "[Install]\r\nArchivePassword=Another1\r\n");
    restartStore();
    TTest test;
    EXPECT_FALSE(UnpackTest(containerPath(), test));
    EXPECT_EQ(workingFiles(), QStringList());
    EXPECT_FALSE(UnpackQuestionFile(containerPath(), test));
    EXPECT_EQ(workingFiles(), QStringList());
    // The comment is not encrypted: the lists still show the test.
    AnsiString caption;
    AnsiString description;
    EXPECT_TRUE(ReadContainerHeader(containerPath(), caption, description));
    EXPECT_EQ(caption, Cp("Химия"));
}

TEST_F(ContainerTest, EntryThePasswordDoesNotOpenIsSkipped)
{
    const QByteArray password = Install::ArchivePassword();
    // The question file still names a.jpg, also in the case where that picture cannot be opened; a
    // missing picture does not make the unpacking fail.
    const QByteArray questions = QuestionFileBytes(SampleTest("a.jpg"));
    // What fails decides the result. Without a picture the test is still usable, so the other
    // entries are kept. Without the question file there is no test: the result is false, and
    // a.jpg, although its password is right, is not left behind.
    const struct
    {
        const char* name;
        QList<CraftedEntry> entries;
        bool unpacks;
        QStringList files;
    } cases[] = {
        {"picture",
         {{"a.jpg", "picture a", "other"}, {"b.jpg", "picture b", password}, {"Main.ust", questions, password}},
         true,
         {QStringLiteral("b.jpg"), QStringLiteral("Main.ust")}},
        {"question file", {{"a.jpg", "picture a", password}, {"Main.ust", questions, "other"}}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCraftedZip(containerPath(), c.entries);
        TTest test;
        EXPECT_EQ(UnpackTest(containerPath(), test), c.unpacks);
        EXPECT_EQ(workingFiles(), c.files);
    }
}

// About one wrong password in 256 passes the check byte of the encryption header and fails only while the data
// is inflated or its CRC compared. The search builds such a case for one entry.
TEST_F(ContainerTest, WrongPasswordNoticedLateAlsoSkipsTheEntry)
{
    const QByteArray right = Install::ArchivePassword();
    const QByteArray picture = MixedBytes(20000, 5);
    const QByteArray questions = QuestionFileBytes(SampleTest("a.jpg"));
    for (const bool lateEntryIsPicture : {true, false}) {
        SCOPED_TRACE(lateEntryIsPicture ? "picture" : "question file");
        const AnsiString lateName = lateEntryIsPicture ? "a.jpg" : "Main.ust";
        QByteArray wrong;
        // At about one hit in 256 a few hundred attempts usually do. The limit of 50000 only keeps
        // the loop from running forever.
        for (int attempt = 0; attempt < 50000 && wrong.isEmpty(); ++attempt) {
            const QByteArray candidate = "late" + QByteArray::number(attempt);
            // The late entry under the archive password, the other one under the candidate, as if it were ours.
            const QByteArray picturePassword = lateEntryIsPicture ? right : candidate;
            // The candidate later becomes the archive password. The entry under it then opens
            // properly, while the late entry, encrypted with the real password, is the one that
            // must fail.
            const QByteArray questionPassword = lateEntryIsPicture ? candidate : right;
            WriteCraftedZip(containerPath(),
                            {{"a.jpg", picture, picturePassword}, {"Main.ust", questions, questionPassword}});
            int code = 0;
            zip_t* za = zip_open(QFile::encodeName(containerPath()).constData(), ZIP_RDONLY, &code);
            ASSERT_NE(za, nullptr);
            // The index depends on the round: a.jpg is entry 0 and Main.ust is entry 1.
            const zip_int64_t index = zip_name_locate(za, lateName.constData(), ZIP_FL_ENC_RAW);
            // An opened file means the candidate has passed the check byte. Most candidates end
            // here with a null pointer and the search goes on.
            if (zip_file_t* file = zip_fopen_index_encrypted(za, zip_uint64_t(index), 0, candidate.constData())) {
                QByteArray buffer(100000, '\0');
                // A negative count is the late failure looked for. The buffer is larger than the
                // 20000-byte picture, so one read asks for the whole entry.
                if (zip_fread(file, buffer.data(), zip_uint64_t(buffer.size())) < 0)
                    wrong = candidate;
                zip_fclose(file);
            }
            zip_discard(za);
        }
        // Without a hit the rest would run with an empty password and test something else.
        ASSERT_FALSE(wrong.isEmpty());

        makeFile(QStringLiteral("Install.ini"), "[Install]\r\nArchivePassword=" + wrong + "\r\n");
        restartStore();
        TTest test;
        // As with a password refused at once, a lost picture is skipped, while a lost question
        // file makes the whole unpacking fail and leaves the folder empty.
        EXPECT_EQ(UnpackTest(containerPath(), test), lateEntryIsPicture);
        EXPECT_EQ(workingFiles(), lateEntryIsPicture ? QStringList({QStringLiteral("Main.ust")}) : QStringList());
        // The next round, and whatever follows, starts again without the candidate password.
        QFile::remove(pathInProgramFolder(QStringLiteral("Install.ini")));
        restartStore();
    }
}

TEST_F(ContainerTest, EntriesThatNameAnotherPlaceAreNotWritten)
{
    const QByteArray password = Install::ArchivePassword();
    // The temporary folder is shared with other programs, so a random number keeps the name apart
    // from files that already exist there.
    const QString absolute =
        QDir::tempPath() + QStringLiteral("/velm-absolute-%1.txt").arg(QRandomGenerator::global()->generate());
    // Each name but the last points outside the working folder, into a subfolder, or to a folder
    // itself. The password is right for all the files, so it is the name that keeps them from
    // being written.
    WriteCraftedZip(containerPath(), {
                                         {"../evil.txt", "up", password},
                                         {"../../evil.txt", "up twice", password},
                                         {"sub/inner.txt", "folder part", password},
                                         {QFile::encodeName(absolute), "absolute", password},
                                         {"C:drive.txt", "drive", password},
                                         {"..\\win.txt", "backslash", password},
                                         {"dir/", {}, {}, true},
                                         {"..", "dots", password},
                                         {"Main.ust", QuestionFileBytes(SampleTest()), password},
                                     });
    TTest test;
    // Such entries are passed over and are no error: the question file after them is still read.
    ASSERT_TRUE(UnpackTest(containerPath(), test));
    EXPECT_EQ(test.Questions, SampleTest().Questions);
    EXPECT_EQ(workingFiles(), QStringList({QStringLiteral("Main.ust")}));
    const QDir working(WorkingFolderPath());
    // Neither "sub/inner.txt" nor "dir/" may leave a folder behind, not even an empty one.
    EXPECT_EQ(working.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(QFileInfo::exists(working.absoluteFilePath(QStringLiteral("../evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(working.absoluteFilePath(QStringLiteral("../../evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // On Windows "C:drive.txt" means drive.txt in the current folder of drive C, so that folder is
    // looked at as well.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("drive.txt"))));
}

// Zeros deflate about a thousandfold, so entries of hundreds of MiB fit in small archives.
class ContainerSizeBoundsTest : public ContainerFixture
{
protected:
    // An archive of Main.ust and entries of zeros, each of the given size; the zeros are compressed once and
    // copied into every further entry as they are.
    void writeZeroEntries(const QString& path, const QList<AnsiString>& names, qint64 size)
    {
        const QString zeros = pathInProgramFolder(QStringLiteral("zeros.bin"));
        QFile sparse(zeros);
        // Resizing sets the length without writing the zeros, so even 257 MiB is quickly made.
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(size));
        sparse.close();
        const QString single = pathInProgramFolder(QStringLiteral("single.zip"));
        int code = 0;
        zip_t* one = zip_open(QFile::encodeName(single).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(one, nullptr);
        // Adding the file only records the source; libzip reads it in zip_close. That is why
        // zeros.bin is removed after the close and not here.
        ASSERT_GE(zip_file_add(one, "zeros", zip_source_file(one, QFile::encodeName(zeros).constData(), 0, -1), 0), 0);
        ASSERT_EQ(zip_set_file_compression(one, 0, ZIP_CM_DEFLATE, 1), 0);
        ASSERT_EQ(zip_close(one), 0);
        QFile::remove(zeros);

        // Main.ust is valid and opens with the archive password, so a refusal can only be due to
        // the entries of zeros.
        WriteCraftedZip(path, {{"Main.ust", QuestionFileBytes(SampleTest()), Install::ArchivePassword()}});
        zip_t* source = zip_open(QFile::encodeName(single).constData(), ZIP_RDONLY, &code);
        // Without flags zip_open opens the archive just written, and the zeros are added after
        // Main.ust.
        zip_t* target = zip_open(QFile::encodeName(path).constData(), 0, &code);
        ASSERT_TRUE(source && target);
        for (const AnsiString& name : names)
            ASSERT_GE(zip_file_add(target, name.constData(),
                                   zip_source_zip(target, source, 0, ZIP_FL_COMPRESSED, 0, -1), ZIP_FL_ENC_CP437),
                      0);
        // The compressed data is copied from the source archive during this close, so the source
        // has to stay open until it is done.
        ASSERT_EQ(zip_close(target), 0);
        zip_discard(source);
        QFile::remove(single);
    }

    // Expects a full unpacking to fail and leave nothing. When an entry is named, extracting it
    // alone must fail too; a null pointer leaves that part out, for archives where no single entry
    // is too large.
    void expectNothingExtracted(const char* entryToExtract)
    {
        TTest test;
        EXPECT_FALSE(UnpackTest(containerPath(), test));
        EXPECT_EQ(workingFiles(), QStringList());
        if (!entryToExtract)
            return;
        const QString dest = pathInProgramFolder(QStringLiteral("dest"));
        QDir().mkpath(dest);
        try {
            ExtractContainerFile(containerPath(), QString::fromLatin1(entryToExtract), dest);
            // Reached only when the extraction did not throw.
            ADD_FAILURE() << "no error";
        } catch (const VelmError& e) {
            EXPECT_TRUE(e.message().contains(containerPath())) << e.message().toStdString();
        }
        // An extraction broken off halfway must not leave the part already written.
        EXPECT_EQ(filesIn(dest), QStringList());
    }
};

constexpr qint64 MiB = 1024 * 1024;

TEST_F(ContainerSizeBoundsTest, EntryOfMoreThan256MiB)
{
    // One MiB above the limit for a single entry, while the sum stays far below the limit for all
    // entries together.
    writeZeroEntries(containerPath(), {"big.bin"}, 257 * MiB);
    expectNothingExtracted("big.bin");
}

TEST_F(ContainerSizeBoundsTest, EntriesOfMoreThan1GiBTogether)
{
    // Five times 250 MiB is 1250 MiB, more than the 1024 allowed together, while each entry stays
    // below 256 MiB. Four of them, at 1000 MiB, would still fit.
    writeZeroEntries(containerPath(), {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}, 250 * MiB);
    expectNothingExtracted(nullptr);
}

TEST_F(ContainerSizeBoundsTest, EntryThatInflatesBeyondItsClaim)
{
    // 4 MiB is far within both limits and the patched claim of 100 bytes even more so. The excess
    // shows only while the entry is inflated, so checking the claimed sizes beforehand is not
    // enough.
    writeZeroEntries(containerPath(), {"big.bin"}, 4 * MiB);
    QByteArray archive = ReadFileBytes(containerPath());
    patchClaimedSize(archive, "big.bin", 100);
    WriteFileBytes(containerPath(), archive);
    expectNothingExtracted("big.bin");
}

TEST_F(ContainerTest, EveryQuestionGetsItsOwnPictureBack)
{
    // The name has two awkward bytes: 0x98, which has no character in 1251, and the control
    // character 0x01. The file itself is created under the Unicode form of the same bytes, so that
    // the path in the question finds it.
    AnsiString oddName = ToCp1251(programFolder() + QStringLiteral("odd/")) + Cp("Схема") + "\x98\x01.gif";
    makeFile(QStringLiteral("odd/") + FromCp1251(Cp("Схема") + "\x98\x01.gif"), "odd bytes");
    // The order matters: question i gets pictures[i], and the loop after unpacking compares by the
    // same index. The rows bring equal names from different folders, names that differ in case
    // only, names equal to that of the question file, one file used twice, characters not allowed
    // in file names, and a long name.
    const struct
    {
        AnsiString picture;
        QByteArray content;
    } pictures[] = {
        {pictureAt(QStringLiteral("one/a.jpg"), "first a"), "first a"},
        {pictureAt(QStringLiteral("two/a.jpg"), "second a"), "second a"},
        {pictureAt(QStringLiteral("one/shared.png"), "shared"), "shared"},
        {ToCp1251(pathInProgramFolder(QStringLiteral("one/shared.png"))), "shared"},
        {pictureAt(QStringLiteral("three/Main.ust"), "a picture called Main.ust"), "a picture called Main.ust"},
        {pictureAt(QStringLiteral("three/MAIN.UST"), "a picture called MAIN.UST"), "a picture called MAIN.UST"},
        {pictureAt(QStringLiteral("four/A.JPG"), "capital A"), "capital A"},
        {pictureAt(QStringLiteral("one/a?b*<c>.gif"), "unsafe characters"), "unsafe characters"},
        {oddName, "odd bytes"},
        {pictureAt(QStringLiteral("one/") + QString(120, QChar(0x416)) + QStringLiteral(".jpg"), "long"), "long"},
    };
    TTest test = SampleTest();
    test.Questions.clear();
    for (const auto& p : pictures) {
        TTestQuestion question = SampleTest().Questions.first();
        question.Picture = p.picture;
        test.Questions.append(question);
    }
    PackTest(test, containerPath());

    // One entry per file, all names distinct without case and made of safe bytes.
    const QList<AnsiString> names = entryNames(containerPath());
    EXPECT_EQ(names.size(), 10); // nine picture files, one of them used twice, and the question file
    QSet<AnsiString> distinct;
    for (const AnsiString& name : names) {
        // Names are compared in upper case, so A.JPG and a.jpg would count as one, as they do on
        // file systems that ignore case.
        distinct.insert(UpperCase1251(name));
        // The name must survive the way to Unicode and back, because the file is extracted under
        // its Unicode form and the question refers to it in 1251.
        EXPECT_EQ(ToCp1251(FromCp1251(name)), name);
        // File systems commonly limit a name to 255 bytes. The long name above has 120 letters of
        // two bytes each in UTF-8 and ".jpg", 244 bytes together.
        EXPECT_LE(FromCp1251(name).toUtf8().size(), 255);
        for (const char c : AnsiString("?*<>:\"|\\/\x01\x98"))
            EXPECT_FALSE(name.contains(c)) << name.toStdString();
    }
    EXPECT_EQ(distinct.size(), names.size());

    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    ASSERT_EQ(back.Questions.size(), test.Questions.size());
    for (qsizetype i = 0; i < back.Questions.size(); ++i) {
        SCOPED_TRACE(i);
        // Entry names may differ from the file names packed, so each picture is recognised by its
        // content.
        EXPECT_EQ(ReadFileBytes(FromCp1251(back.Questions[i].Picture)), pictures[i].content);
    }
    // Questions 2 and 3 use the same file, which is stored once, so both get the same path back.
    EXPECT_EQ(back.Questions[2].Picture, back.Questions[3].Picture);
}

// Pictures of one name are numbered in turn, past numbers another picture's own name already took.
TEST_F(ContainerTest, PicturesOfOneNameAreNumberedInTurn)
{
    TTest test = SampleTest();
    test.Questions.clear();
    for (const QString& path : {QStringLiteral("x/a.jpg"), QStringLiteral("y/a.jpg"), QStringLiteral("z/a_3.jpg"),
                                QStringLiteral("w/A.jpg"), QStringLiteral("v/a.jpg")}) {
        TTestQuestion question = SampleTest().Questions.first();
        // The content is the path itself, which makes the five files differ.
        question.Picture = pictureAt(path, path.toUtf8());
        test.Questions.append(question);
    }
    PackTest(test, containerPath());
    // The second a.jpg becomes a_2.jpg, and a_3.jpg keeps its own name. A.jpg equals a.jpg without
    // case; number 3 is taken, so it becomes A_4.jpg, in its own capitals. The last a.jpg
    // continues with 5.
    EXPECT_EQ(entryNames(containerPath()),
              (QList<AnsiString>{"a.jpg", "a_2.jpg", "a_3.jpg", "A_4.jpg", "a_5.jpg", QuestionFileName}));
}

TEST_F(ContainerTest, FailedPackingKeepsTheOldContainer)
{
    const QString oldPicture = makeFile(QStringLiteral("old.jpg"), "old picture");
    PackTest(SampleTest(ToCp1251(oldPicture)), containerPath());
    const QByteArray old = ReadFileBytes(containerPath());
    // Four times the 100000 bytes the "full disk" case allows.
    const AnsiString big = pictureAt(QStringLiteral("big.jpg"), MixedBytes(400000, 7));
    // The last field is what the error message must name: the picture when that is missing,
    // otherwise the container being written. Tests.ini is a file, so no folder can exist below it
    // and the third destination cannot be written.
    const struct
    {
        const char* name;
        QString path;
        AnsiString picture;
        qint64 diskLimit;
        QString named;
    } cases[] = {
        {"missing picture", containerPath(), ToCp1251(pathInProgramFolder(QStringLiteral("gone.jpg"))), -1,
         pathInProgramFolder(QStringLiteral("gone.jpg"))},
        {"full disk", containerPath(), big, 100000, containerPath()},
        {"unwritable destination", pathInProgramFolder(QStringLiteral("Tests.ini/sub/test.tst")), big, -1,
         pathInProgramFolder(QStringLiteral("Tests.ini/sub/test.tst"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = filesIn(programFolder());
        try {
            // The guard lives inside the try block, so it is gone before the handler and the
            // checks below run. A limit of -1 creates none.
            std::optional<DiskFullGuard> guard;
            if (c.diskLimit > 0)
                guard.emplace(c.diskLimit);
            PackTest(SampleTest(c.picture), c.path);
            ADD_FAILURE() << "no error";
        } catch (const VelmError& e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
        // The old container must be the same to the byte, and the folder listing must show no
        // half-written file next to it.
        EXPECT_EQ(ReadFileBytes(containerPath()), old);
        EXPECT_EQ(filesIn(programFolder()), before);
    }
}

TEST_F(ContainerTest, QuestionFileAloneThenOnePicture)
{
    const TTest test = SampleTest(pictureAt(QStringLiteral("a.jpg"), "picture a"));
    PackTest(test, containerPath());
    TTest back;
    ASSERT_TRUE(UnpackQuestionFile(containerPath(), back));
    // The picture path already points into the working folder although the picture has not been
    // extracted there, as the next check shows.
    EXPECT_EQ(back, asUnpacked(test, {"a.jpg", {}}));
    EXPECT_EQ(workingFiles(), QStringList({QStringLiteral("Main.ust")}));

    // The file there is replaced, as every extraction replaces.
    const QString dest = pathInProgramFolder(QStringLiteral("merge"));
    QDir().mkpath(dest);
    WriteFileBytes(dest + QStringLiteral("/a.jpg"), "an older a");
    // The full path from the question is passed on as it is; the entry is found by its last part,
    // a.jpg.
    ExtractContainerFile(containerPath(), FromCp1251(back.Questions[0].Picture), dest);
    EXPECT_EQ(ReadFileBytes(dest + QStringLiteral("/a.jpg")), QByteArray("picture a"));
    EXPECT_EQ(filesIn(dest), QStringList({QStringLiteral("a.jpg")}));
}

TEST_F(ContainerTest, ExtractingWhatIsNotThereRaisesAnErrorNamingTheFile)
{
    PackTest(SampleTest(), containerPath());
    const QString dest = pathInProgramFolder(QStringLiteral("merge"));
    QDir().mkpath(dest);
    // A missing entry is reported by its bare file name, without the folder given, and a missing
    // container by its full path.
    const struct
    {
        QString container;
        QString file;
        QString named;
    } cases[] = {
        {containerPath(), QStringLiteral("/somewhere/none.jpg"), QStringLiteral("none.jpg")},
        {containerPath(QStringLiteral("none.tst")), QStringLiteral("a.jpg"), containerPath(QStringLiteral("none.tst"))},
    };
    for (const auto& c : cases) {
        try {
            ExtractContainerFile(c.container, c.file, dest);
            ADD_FAILURE() << "no error";
        } catch (const VelmError& e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(filesIn(dest), QStringList());
}

TEST_F(ContainerTest, RepackKeepsOnlyThePicturesStillUsed)
{
    TTest test = SampleTest(pictureAt(QStringLiteral("a.jpg"), "picture a"));
    test.Questions[1].Picture = pictureAt(QStringLiteral("b.jpg"), "picture b");
    PackTest(test, containerPath());
    // With the source files gone, the picture for the new container can only come from the old
    // container.
    QFile::remove(pathInProgramFolder(QStringLiteral("a.jpg")));
    QFile::remove(pathInProgramFolder(QStringLiteral("b.jpg")));

    // Only the question file is unpacked, so the working folder does not hold the pictures either
    // when RepackTest runs.
    TTest loaded;
    ASSERT_TRUE(UnpackQuestionFile(containerPath(), loaded));
    // The deleted question was the only one that used a.jpg, so that entry has to go from the
    // container.
    DeleteQuestion(loaded.Questions, 0);
    RepackTest(loaded, containerPath());

    EXPECT_EQ(entryNames(containerPath()), QList<AnsiString>({"b.jpg", "Main.ust"}));
    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    // Both paths are the working folder and b.jpg, so the repacked test equals the loaded one
    // without any adjustment.
    EXPECT_EQ(back, loaded);
    EXPECT_EQ(ReadFileBytes(FromCp1251(back.Questions[0].Picture)), QByteArray("picture b"));

    // A container that cannot be read raises an error here, unlike UnpackTest, which returns
    // false.
    WriteFileBytes(containerPath(QStringLiteral("damaged.tst")), MixedBytes(3000, 8));
    EXPECT_THROW(RepackTest(loaded, containerPath(QStringLiteral("damaged.tst"))), VelmError);
}

TEST_F(ContainerTest, ChangingTheHeaderRewritesTheCommentAlone)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), MixedBytes(5000, 9))), containerPath());
    const QByteArray before = ReadFileBytes(containerPath());
    const qsizetype end = EndRecordOffset(before);

    // The separator inside the description is harmless, since the caption ends at the first one in
    // the comment.
    ChangeContainerHeader(containerPath(), Cp("Неорганическая химия"), Cp("Вторая часть¤с разделителем"));
    const QByteArray after = ReadFileBytes(containerPath());
    // The fixed part of the end record is 22 bytes and its last two, at offset 20, hold the
    // comment length. Entries, directory and the record up to that field must stay the same; only
    // the length and the comment may change.
    EXPECT_EQ(after.left(end + 20), before.left(end + 20));
    AnsiString caption;
    AnsiString description;
    ASSERT_TRUE(ReadContainerHeader(containerPath(), caption, description));
    EXPECT_EQ(caption, Cp("Неорганическая химия"));
    EXPECT_EQ(description, Cp("Вторая часть¤с разделителем"));
    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    EXPECT_EQ(back.Caption, caption);
    EXPECT_EQ(back.Questions.size(), 2);

    // A file that is no archive gives an error that names it, and its content is left alone.
    const QString notAZip = makeFile(QStringLiteral("plain.tst"), "not an archive");
    try {
        ChangeContainerHeader(notAZip, "a", "b");
        ADD_FAILURE() << "no error";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(notAZip));
    }
    EXPECT_EQ(ReadFileBytes(notAZip), QByteArray("not an archive"));
}

TEST_F(ContainerTest, HeaderIsReadFromTheEndRecordAlone)
{
    PackTest(SampleTest(pictureAt(QStringLiteral("a.jpg"), MixedBytes(5000, 10))), containerPath());
    QByteArray archive = ReadFileBytes(containerPath());
    const QList<CentralRecord> records = CentralDirectory(archive);
    // Entries wiped: nothing but the directory and its end record is left to read.
    const qsizetype directory = qFromLittleEndian<quint32>(archive.constData() + EndRecordOffset(archive) + 16);
    // The replacement has the same length, so the directory stays where the end record says it is.
    archive.replace(0, directory, QByteArray(directory, '\0'));
    WriteFileBytes(containerPath(), archive);

    AnsiString caption;
    AnsiString description;
    EXPECT_TRUE(ReadContainerHeader(containerPath(), caption, description));
    EXPECT_EQ(caption, Cp("Химия"));
    EXPECT_EQ(description, Cp("Контрольная за первое полугодие"));
    TTest test;
    // The header is still good, but the wiped entries cannot be read, so a readable header does
    // not promise a readable test.
    EXPECT_FALSE(UnpackTest(containerPath(), test));
}

TEST_F(ContainerTest, ClearFolderDeletesFilesAndKeepsSubFolders)
{
    // The closing slash is needed because file names are appended to this string directly below.
    const QString folder = pathInProgramFolder(QStringLiteral("work/"));
    makeFile(QStringLiteral("work/a.jpg"), "a");
    makeFile(QStringLiteral("work/.hidden"), "h");
    const QString readOnly = makeFile(QStringLiteral("work/Main.ust"), "q");
    // Without write permission for its owner the file must be deleted all the same.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    makeFile(QStringLiteral("work/sub/inner.jpg"), "inner");
    const QString outside = makeFile(QStringLiteral("outside.jpg"), "outside");
    // The link itself has to go, but its target outside the folder must keep its content.
    QFile::link(outside, folder + QStringLiteral("link.jpg"));

    ClearFolder(folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("sub")}));
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("sub/inner.jpg")), QByteArray("inner"));
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("outside"));
}

TEST_F(ContainerTest, ProgressComesOnTheCallingThreadWhileBusy)
{
    // Twelve pictures of 300000 bytes give the operation enough work to report steps between 0 and
    // 100.
    TTest test = SampleTest();
    test.Questions.clear();
    for (int i = 0; i < 12; ++i) {
        TTestQuestion question = SampleTest().Questions.first();
        question.Picture = pictureAt(QStringLiteral("p%1.jpg").arg(i), MixedBytes(300000, quint32(20 + i)));
        test.Questions.append(question);
    }
    struct Step
    {
        int percent;
        bool onCallingThread;
        bool busy;
    };
    QList<Step> steps;
    // Packed before the handler is connected, so its progress does not get into the steps.
    PackTest(SampleTest(), containerPath(QStringLiteral("other.tst")));
    int nestedCalls = 0;
    int nestedUnpacked = 0;
    int nestedPackRefused = 0;
    QObject::connect(SharedZip(), &TSharedZip::TotalProgress, SharedZip(), [&](int percent) {
        // Thread and busy state are taken at the moment of the signal; after the operation they
        // could no longer be checked.
        steps.append({percent, QThread::currentThread() == SharedZip()->thread(), SharedZip()->IsBusy()});
        // The second step is taken once per operation, because the list is cleared between them.
        // So the nested calls run once while packing and once while unpacking.
        if (percent > 0 && percent < 100 && steps.size() == 2) {
            // A handler that comes back into the store while it works is refused, and does no harm.
            ++nestedCalls;
            TTest other;
            // A refused unpacking returns false and adds 0, while a refused packing throws and is
            // counted in the handler below.
            nestedUnpacked += UnpackTest(containerPath(QStringLiteral("other.tst")), other);
            try {
                PackTest(SampleTest(), containerPath(QStringLiteral("third.tst")));
            } catch (const VelmError&) {
                ++nestedPackRefused;
            }
        }
    });
    // Shared by both operations. A failed ASSERT leaves only this lambda, so the test itself goes
    // on.
    const auto check = [&](const char* operation) {
        SCOPED_TRACE(operation);
        // The start, the end and at least one step between them; without that one the nested calls
        // would not have run.
        ASSERT_GE(steps.size(), 3);
        EXPECT_EQ(steps.first().percent, 0);
        EXPECT_EQ(steps.last().percent, 100);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            EXPECT_TRUE(steps[i].onCallingThread);
            EXPECT_TRUE(steps[i].busy);
            if (i > 0) {
                // Strictly greater: the same percentage is not reported twice.
                EXPECT_GT(steps[i].percent, steps[i - 1].percent);
            }
        }
        EXPECT_FALSE(SharedZip()->IsBusy());
    };

    PackTest(test, containerPath());
    check("pack");
    // Clearing gives the unpacking its own list, which must again begin at 0, and lets the nested
    // calls run once more.
    steps.clear();
    TTest back;
    ASSERT_TRUE(UnpackTest(containerPath(), back));
    check("unpack");
    EXPECT_EQ(back.Questions.size(), 12);
    // Twelve pictures and Main.ust. The refused nested unpacking has therefore not cleared the
    // working folder or added files to it.
    EXPECT_EQ(workingFiles().size(), 13);
    // One nested attempt for each operation: no unpacking succeeded, and both packings were
    // refused without creating third.tst.
    EXPECT_EQ(nestedCalls, 2);
    EXPECT_EQ(nestedUnpacked, 0);
    EXPECT_EQ(nestedPackRefused, 2);
    EXPECT_FALSE(QFileInfo::exists(containerPath(QStringLiteral("third.tst"))));
}
