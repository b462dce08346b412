#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

struct WorkingFolderState
{
    QString path;
    std::unique_ptr<QLockFile> lock;
};

WorkingFolderState& workingState()
{
    static WorkingFolderState state;
    return state;
}

QString lockPathFor(const QString& subFolder)
{
    return subFolder + QStringLiteral(".lock");
}

// A sub-folder whose lock no living process holds belongs to a program that died: its files go.
void removeStaleFolders(const QString& root)
{
    const QDir dir(root);
    QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // A lock left without its folder belongs to a program that died before it made one.
    for (const QString& lock : dir.entryList({QStringLiteral("p*.lock")}, QDir::Files | QDir::Hidden)) {
        const QString sub = lock.chopped(5);
        if (!subFolders.contains(sub))
            subFolders.append(sub);
    }
    for (const QString& name : std::as_const(subFolders)) {
        if (!name.startsWith(QStringLiteral("p")))
            continue;
        const QString sub = root + name;
        QLockFile probe(lockPathFor(sub));
        probe.setStaleLockTime(0);
        if (!probe.tryLock(0))
            continue;
        QDir(sub).removeRecursively();
        probe.unlock();
    }
}

} // namespace

QString WithTrailingSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString ProgramFolder()
{
    const QString& override = programFolderOverride();
    if (!override.isEmpty())
        return override;
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder)
{
    programFolderOverride() = WithTrailingSlash(folder);
}

QString WindowsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/SoftZaxo");
}

QString WorkingFolderRoot()
{
    return WithTrailingSlash(QDir::tempPath()) + QStringLiteral("_$Zaxo/");
}

namespace {

bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {};
    // Only a folder of our own, closed to others, will do.
    return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           ::chmod(native.constData(), 0700) == 0;
}

bool makeSharedRoot(const QString& root)
{
    const QByteArray native = QFile::encodeName(root);
    if (::mkdir(native.constData(), 0777) == 0)
        ::chmod(native.constData(), 01777); // shared by every user, like the temporary folder itself
    return QFileInfo(root).isDir() && QFileInfo(root).isWritable();
}

} // namespace

QString ProcessWorkingFolder()
{
    WorkingFolderState& state = workingState();
    if (!state.path.isEmpty() && QFileInfo::exists(state.path))
        return state.path;

    QString root = WorkingFolderRoot();
    if (!makeSharedRoot(root)) {
        // Another user's root that we may not write into: fall back to one of our own.
        root = WithTrailingSlash(QDir::tempPath()) + QStringLiteral("_$Zaxo-%1/").arg(::geteuid());
        makePrivateFolder(root);
    }
    if (!state.lock)
        removeStaleFolders(root);

    const QString sub = root + QStringLiteral("p%1").arg(QCoreApplication::applicationPid());
    if (!state.lock) {
        auto lock = std::make_unique<QLockFile>(lockPathFor(sub));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            state.lock = std::move(lock);
    }
    makePrivateFolder(sub);
    state.path = sub + u'/';
    return state.path;
}

void ReleaseProcessWorkingFolder()
{
    WorkingFolderState& state = workingState();
    if (state.path.isEmpty())
        return;
    QDir().rmdir(state.path);
    if (!QFileInfo::exists(state.path)) {
        state.lock.reset();
        state.path.clear();
    }
}
