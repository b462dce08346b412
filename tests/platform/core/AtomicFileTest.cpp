#include "AtomicFile.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(AtomicFile, ReplacesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    WriteFileBytes(path, "old");
    SaveFileAtomically(path, QByteArray("new content"));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("new content"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    WriteFileBytes(path, "old");
    EXPECT_THROW(SaveFileAtomically(path,
                                    [](QIODevice& device) {
                                        device.write("partial");
                                        throw VelmError(QStringLiteral("disk full"));
                                        return true;
                                    }),
                 VelmError);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, FullDiskIsReportedWithTheFileNameAndLeavesTheOldFile)
{
    // A text larger than the device's buffer fails while written; a small one only when flushed.
    const struct
    {
        qint64 allowed;
        qsizetype size;
    } cases[] = {{1000, 1 << 16}, {100, 200}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.txt");
        WriteFileBytes(path, "old");
        try {
            DiskFullGuard full(c.allowed);
            SaveFileAtomically(path, QByteArray(c.size, 'x'));
            ADD_FAILURE() << "no error for " << c.size << " bytes";
        } catch (const VelmError& e) {
            EXPECT_TRUE(e.message().contains(path));
        }
        EXPECT_EQ(ReadFileBytes(path), QByteArray("old")) << c.size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")}) << c.size;
    }
}

TEST(AtomicFile, FileWithoutWritePermissionIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    WriteFileBytes(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_THROW(SaveFileAtomically(path, QByteArray("new")), VelmError);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
}

TEST(AtomicFile, MissingFolderIsAnError)
{
    QTemporaryDir dir;
    WriteFileBytes(dir.path() + QStringLiteral("/plain"), "x");
    EXPECT_THROW(SaveFileAtomically(dir.path() + QStringLiteral("/plain/a.txt"), QByteArray("new")), VelmError);
}

// A link already at the path (planted in a folder others can write) is never written through: its target and
// the link itself stay as they were.
TEST(AtomicFile, LinkAtThePathIsNotWrittenThrough)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/victim.txt");
    WriteFileBytes(victim, "precious");
    const QString path = dir.path() + QStringLiteral("/a.txt");
    ASSERT_TRUE(QFile::link(victim, path));
    try {
        SaveFileAtomically(path, QByteArray("bytes the archive chose"));
        ADD_FAILURE() << "written";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), victim);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{QStringLiteral("a.txt")});
}

TEST(AtomicFile, NewFileGetsTheUsualModeAndAReplacedFileKeepsItsOwn)
{
    QTemporaryDir dir;
    const QString fresh = dir.path() + QStringLiteral("/new.txt");
    SaveFileAtomically(fresh, QByteArray("x"));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);

    const QString kept = dir.path() + QStringLiteral("/kept.txt");
    WriteFileBytes(kept, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    SaveFileAtomically(kept, QByteArray("new"));
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640);
}

// A file that others share through its owner or group (the statistics the kiosk accounts append to) stays
// theirs when it is replaced: the new file takes the old one's owner and group where the saver may give them.
TEST(AtomicFile, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    QTemporaryDir dir;
    const QString shared = dir.path() + QStringLiteral("/Statistic.dat");
    WriteFileBytes(shared, "old");
    const QByteArray native = QFile::encodeName(shared);
    ASSERT_EQ(::chown(native.constData(), 65534, 100), 0);
    ASSERT_EQ(::chmod(native.constData(), 0664), 0);
    SaveFileAtomically(shared, QByteArray("new"));
    struct stat info
    {};
    ASSERT_EQ(::stat(native.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadFileBytes(shared), QByteArray("new"));
}

namespace {

QStringList saveTemporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".velm-save-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void sweep(const QString& folder)
{
    RemoveAbandonedFiles(folder, IsSaveTemporaryName);
}

// A probe that has written bytes into its temporary file and waits there.
void startStoppedSave(QProcess& probe, const QString& path, int bytes)
{
    probe.start(QStringLiteral(VELM_ATOMIC_SAVE_PROBE), {path, QString::number(bytes)});
    ASSERT_TRUE(probe.waitForStarted(30000));
    ASSERT_TRUE(probe.waitForReadyRead(30000));
    ASSERT_EQ(probe.readAllStandardOutput(), QByteArray("written\n"));
}

} // namespace

TEST(AbandonedSaves, AKilledSaveLeavesItsFileAndTheSweepTakesItOnlyOnceTheWriterIsGone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    WriteFileBytes(path, "old");
    QProcess probe;
    startStoppedSave(probe, path, 100000);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList left = saveTemporaries(dir.path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(QFileInfo(dir.path() + u'/' + left.front()).size(), 100000);

    sweep(dir.path());
    EXPECT_EQ(saveTemporaries(dir.path()), left) << "its writer still lives";

    probe.kill();
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(saveTemporaries(dir.path()), left) << "a kill leaves it behind";
    sweep(dir.path());
    EXPECT_TRUE(saveTemporaries(dir.path()).isEmpty());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old"));
}

TEST(AbandonedSaves, ASaveSweptWhileItWritesStillCompletes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    WriteFileBytes(path, "old");
    QProcess probe;
    startStoppedSave(probe, path, 5000);
    ASSERT_FALSE(HasFatalFailure());
    sweep(dir.path());
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(ReadFileBytes(path), QByteArray(5000, 'x'));
    EXPECT_TRUE(saveTemporaries(dir.path()).isEmpty());
}

// A save in this process holds its temporary file against a sweep as a writer elsewhere does.
TEST(AbandonedSaves, TheTemporaryFileIsHeldFromItsStart)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/a.txt");
    QStringList seen;
    SaveFileAtomically(path, [&](QIODevice& device) {
        sweep(dir.path()); // before the first byte: an empty file just made stays anyway
        device.write("part");
        qobject_cast<QFileDevice*>(&device)->flush();
        sweep(dir.path());
        seen = saveTemporaries(dir.path());
        return device.write(" and the rest") == 13;
    });
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("part and the rest"));
}

enum class Planted
{
    Unlocked,   // a file no one holds, bytes in it
    Held,       // the same with a writer's lock on it
    FreshEmpty, // made a moment ago, nothing written yet
    OldEmpty,   // empty, left an hour ago
    Link,       // a link to a file elsewhere
    Folder,
    Fifo
};

struct SweepCase
{
    const char* label;
    const char* name;
    Planted planted;
    bool removed;
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
    *os << c.label;
}

class AbandonedSaveSweep : public ::testing::TestWithParam<SweepCase>
{};

TEST_P(AbandonedSaveSweep, OnlyAFreeFileOfTheSaveNamingGoes)
{
    const SweepCase& c = GetParam();
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.path() + u'/' + QString::fromLatin1(c.name);
    const QByteArray native = QFile::encodeName(path);
    const QString target = elsewhere.path() + QStringLiteral("/target.txt");
    WriteFileBytes(target, "precious");
    const QString other = dir.path() + QStringLiteral("/a.tst");
    WriteFileBytes(other, "a test");
    int holder = -1;
    switch (c.planted) {
    case Planted::Unlocked:
        WriteFileBytes(path, "partly written");
        break;
    case Planted::Held:
        WriteFileBytes(path, "being written");
        holder = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        break;
    case Planted::FreshEmpty:
        WriteFileBytes(path, {});
        break;
    case Planted::OldEmpty: {
        WriteFileBytes(path, {});
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        break;
    }
    case Planted::Link:
        ASSERT_TRUE(QFile::link(target, path));
        break;
    case Planted::Folder:
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        break;
    case Planted::Fifo:
        ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
        break;
    }

    sweep(dir.path());
    if (holder >= 0)
        ::close(holder);

    struct stat info
    {};
    EXPECT_EQ(::lstat(native.constData(), &info) != 0, c.removed);
    EXPECT_EQ(ReadFileBytes(target), QByteArray("precious"));
    EXPECT_EQ(ReadFileBytes(other), QByteArray("a test"));
    if (c.planted == Planted::Link) {
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    }
    if (c.planted == Planted::Folder) {
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/inside")));
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, AbandonedSaveSweep,
                         ::testing::Values(SweepCase{"LeftOver", ".velm-save-Ab3xYz", Planted::Unlocked, true},
                                           SweepCase{"HeldByItsWriter", ".velm-save-Ab3xYz", Planted::Held, false},
                                           SweepCase{"EmptyJustMade", ".velm-save-Ab3xYz", Planted::FreshEmpty, false},
                                           SweepCase{"EmptyLeftLongAgo", ".velm-save-Ab3xYz", Planted::OldEmpty, true},
                                           SweepCase{"LinkToAFileElsewhere", ".velm-save-Ab3xYz", Planted::Link, false},
                                           SweepCase{"Folder", ".velm-save-Ab3xYz", Planted::Folder, false},
                                           SweepCase{"Fifo", ".velm-save-Ab3xYz", Planted::Fifo, false},
                                           SweepCase{"FiveLetters", ".velm-save-Ab3xY", Planted::Unlocked, false},
                                           SweepCase{"SevenLetters", ".velm-save-Ab3xYz7", Planted::Unlocked, false},
                                           SweepCase{"DashInside", ".velm-save-Ab-xYz", Planted::Unlocked, false},
                                           SweepCase{"NoLeadingDot", "velm-save-Ab3xYz", Planted::Unlocked, false},
                                           SweepCase{"OtherName", "notes.txt", Planted::Unlocked, false}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.label); });
