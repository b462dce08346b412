#include "AtomicFile.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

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
