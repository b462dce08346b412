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
    PrivateTempFolder() : m_old(qgetenv("TMPDIR"))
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

namespace {

// The id of a process that has just ended.
qint64 deadProcessId()
{
    QProcess child;
    child.start(QStringLiteral("/bin/true"));
    child.waitForStarted();
    const qint64 pid = child.processId();
    child.waitForFinished();
    return pid;
}

// Writes the lock a program of that name and id would hold over a working folder.
void forgeLock(const QString& lockPath, qint64 pid, const QByteArray& program)
{
    QByteArray content;
    {
        QLockFile lock(lockPath);
        ASSERT_TRUE(lock.tryLock(0));
        content = ReadFileBytes(lockPath);
    }
    QList<QByteArray> lines = content.split('\n');
    ASSERT_GE(lines.size(), 3);
    lines[0] = QByteArray::number(pid);
    if (!program.isEmpty())
        lines[1] = program;
    WriteFileBytes(lockPath, lines.join('\n'));
}

// Starts this process's working folder anew, as a program start does.
QString restartWorkingFolder()
{
    QDir(ProcessWorkingFolder()).removeRecursively();
    ReleaseProcessWorkingFolder();
    return ProcessWorkingFolder();
}

} // namespace

TEST(Folders, FolderOfADeadProcessIsRemovedAtStartUp)
{
    PrivateTempFolder temp;
    const qint64 deadPid = deadProcessId();
    const QString stale = WorkingFolderRoot() + QStringLiteral("p%1").arg(deadPid);
    ASSERT_TRUE(QDir().mkpath(stale));
    WriteFileBytes(stale + QStringLiteral("/leftover"), "x");
    forgeLock(stale + QStringLiteral(".lock"), deadPid, {});

    const QString fresh = restartWorkingFolder();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(stale + QStringLiteral(".lock")));
    EXPECT_TRUE(QFileInfo(fresh).isDir());
}

TEST(Folders, LockOfADeadProcessWithoutItsFolderIsRemoved)
{
    PrivateTempFolder temp;
    const qint64 deadPid = deadProcessId();
    ASSERT_TRUE(QDir().mkpath(WorkingFolderRoot()));
    const QString lockPath = WorkingFolderRoot() + QStringLiteral("p%1.lock").arg(deadPid);
    forgeLock(lockPath, deadPid, {});

    restartWorkingFolder();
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
    forgeLock(other + QStringLiteral(".lock"), child.processId(), "sleep");

    restartWorkingFolder();
    EXPECT_TRUE(QFileInfo(other).isDir());
    child.kill();
    child.waitForFinished();
    QDir(other).removeRecursively();
    QFile::remove(other + QStringLiteral(".lock"));
}
