#include "AtomicFile.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <sys/stat.h>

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
