#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"

TEST(Folders, ProgramFolderIsTheExecutablesUnlessATestMovesIt)
{
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    EXPECT_EQ(ProgramFolder(), dir.path() + u'/');
    SetProgramFolder(QString());
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
}

TEST(Folders, WorkingFolderIsPrivateAndReused)
{
    const QString first = ProcessWorkingFolder();
    const QString second = ProcessWorkingFolder();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first.startsWith(QDir::tempPath()));
    EXPECT_TRUE(first.contains(QStringLiteral("/_$Zaxo")));
    EXPECT_TRUE(first.endsWith(u'/'));
    const QFileInfo info(first);
    ASSERT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
}

TEST(Folders, WorkingFolderIsMadeAgainWhenSomethingRemovedIt)
{
    const QString folder = ProcessWorkingFolder();
    QDir(folder).removeRecursively();
    EXPECT_EQ(ProcessWorkingFolder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

namespace {

// A temporary folder of this test's own, so that other programs starting meanwhile do not tidy the same root.
class PrivateTempFolder
{
public:
    PrivateTempFolder()
        : m_old(qgetenv("TMPDIR"))
    {
        QDir(ProcessWorkingFolder()).removeRecursively();
        ReleaseProcessWorkingFolder();
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        EXPECT_TRUE(WorkingFolderRoot().startsWith(m_dir.path()));
    }
    ~PrivateTempFolder()
    {
        QDir(ProcessWorkingFolder()).removeRecursively();
        ReleaseProcessWorkingFolder();
        qputenv("TMPDIR", m_old);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST(Folders, FolderOfADeadProcessIsRemovedAtStartUp)
{
    PrivateTempFolder temp;
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(child.waitForStarted());
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());

    // The folder and lock a process with that id would have left behind.
    const QString root = WorkingFolderRoot();
    const QString stale = root + QStringLiteral("p%1").arg(deadPid);
    ASSERT_TRUE(QDir().mkpath(stale));
    WriteFileBytes(stale + QStringLiteral("/leftover"), "x");
    QByteArray lockContent;
    {
        QLockFile lock(stale + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.tryLock(0));
        lockContent = ReadFileBytes(stale + QStringLiteral(".lock"));
    }
    const qsizetype firstLineEnd = lockContent.indexOf('\n');
    WriteFileBytes(stale + QStringLiteral(".lock"), QByteArray::number(deadPid) + lockContent.mid(firstLineEnd));

    QDir(ProcessWorkingFolder()).removeRecursively();
    ReleaseProcessWorkingFolder();
    const QString fresh = ProcessWorkingFolder();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(stale + QStringLiteral(".lock")));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
}

TEST(Folders, LockOfADeadProcessWithoutItsFolderIsRemoved)
{
    PrivateTempFolder temp;
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(child.waitForStarted());
    const qint64 deadPid = child.processId();
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_TRUE(QDir().mkpath(WorkingFolderRoot()));
    const QString lockPath = WorkingFolderRoot() + QStringLiteral("p%1.lock").arg(deadPid);
    QByteArray lockContent;
    {
        QLockFile lock(lockPath);
        ASSERT_TRUE(lock.tryLock(0));
        lockContent = ReadFileBytes(lockPath);
    }
    WriteFileBytes(lockPath, QByteArray::number(deadPid) + lockContent.mid(lockContent.indexOf('\n')));

    QDir(ProcessWorkingFolder()).removeRecursively();
    ReleaseProcessWorkingFolder();
    ProcessWorkingFolder();
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

TEST(Folders, FolderOfALivingProcessIsKept)
{
    PrivateTempFolder temp;
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const QString other = WorkingFolderRoot() + QStringLiteral("p%1").arg(child.processId());
    ASSERT_TRUE(QDir().mkpath(other));
    QByteArray lockContent;
    {
        QLockFile lock(other + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.tryLock(0));
        lockContent = ReadFileBytes(other + QStringLiteral(".lock"));
    }
    // The lock as that process would have written it: its id and its program name.
    QList<QByteArray> lines = lockContent.split('\n');
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(child.processId());
    lines[1] = "sleep";
    WriteFileBytes(other + QStringLiteral(".lock"), lines.join('\n'));

    QDir(ProcessWorkingFolder()).removeRecursively();
    ReleaseProcessWorkingFolder();
    ProcessWorkingFolder();
    EXPECT_TRUE(QFileInfo(other).isDir());
    child.kill();
    child.waitForFinished();
    QDir(other).removeRecursively();
    QFile::remove(other + QStringLiteral(".lock"));
}
