#include "AtomicFile.h"

#include "VelmError.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw VelmError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, reason));
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The mode a new file gets from the umask, read once (umask can only be read by setting it).
mode_t newFileMode()
{
    static mode_t mode = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = mode_t(0666 & ~mask);
    });
    return mode;
}

constexpr char kTemporaryPrefix[] = ".velm-save-";

// The file a save replaces, as it was.
struct Replaced
{
    mode_t Mode;
    uid_t Owner;
    gid_t Group;
    bool Exists;
};

// The temporary file beside the target; it goes unless it was renamed into place. It is locked from the moment
// it exists: the lock goes with the process, so a file whose lock is free was left by one that died.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray& target)
    {
        const qsizetype slash = target.lastIndexOf('/');
        m_path = target.left(slash + 1) + kTemporaryPrefix + "XXXXXX";
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
        if (m_created) {
            // A sweep may hold the lock for a moment to look at the empty file; waiting for it is short.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            // A second descriptor keeps the lock after the first is closed, until the rename is done.
            m_hold = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        }
    }
    ~TemporaryFile()
    {
        // Removed before the lock goes, so that no sweep sees it unlocked.
        if (!m_renamed && !m_path.isEmpty() && m_created)
            ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_hold >= 0)
            ::close(m_hold);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Flushes, gives the file the old one's group (and owner, as root) where it may, and its mode, and closes it;
    // then renames it over the target, which replaces whatever entry is there (a link that appeared meanwhile
    // too) without writing through it. A file others share through its group (the statistics of a lab's kiosk
    // accounts) stays theirs.
    int commit(const Replaced& old, const QByteArray& target)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (old.Exists) {
            const uid_t owner = ::geteuid() == 0 ? old.Owner : uid_t(-1);
            if (::fchown(fd, owner, old.Group) != 0 && owner != uid_t(-1))
                (void)::fchown(fd, uid_t(-1), old.Group);
            // Not being in the old group is no reason to lose the file: it then keeps ours.
        }
        if (::fsync(fd) != 0 || ::fchmod(fd, old.Mode) != 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (::close(fd) != 0)
            return errno;
        if (::rename(m_path.constData(), target.constData()) != 0)
            return errno;
        m_renamed = true;
        return 0;
    }

    // The lock of the renamed file, for the caller to hold on.
    TSaveLock takeLock() { return TSaveLock(std::exchange(m_hold, -1)); }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_hold = -1;
    bool m_created = false;
    bool m_renamed = false;
};

} // namespace

namespace {

// What the new file keeps of the old one: its mode (else the umask's), owner and group; raises VelmError when it may
// not be replaced.
Replaced replaceable(const QString& path, const QByteArray& native)
{
    struct stat info
    {};
    const bool exists = ::lstat(native.constData(), &info) == 0;
    // Someone else's link in a folder others can write would send our bytes wherever it points.
    if (exists && S_ISLNK(info.st_mode))
        fail(path, QStringLiteral("на месте файла символическая ссылка, запись через неё не делается"));
    if (exists && !S_ISREG(info.st_mode))
        fail(path, QStringLiteral("это не обычный файл"));
    // A file without any write permission is read-only, for root too, as the read-only mark of old.
    if (exists && ((info.st_mode & 0222) == 0 || ::access(native.constData(), W_OK) != 0))
        fail(path, QStringLiteral("файл доступен только для чтения"));
    if (!exists)
        return {newFileMode(), 0, 0, false};
    return {mode_t(info.st_mode & 07777), info.st_uid, info.st_gid, true};
}

} // namespace

void CheckReplaceable(const QString& path)
{
    replaceable(path, QFile::encodeName(path));
}

void SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, TSaveLock* keep)
{
    const QByteArray native = QFile::encodeName(path);
    const Replaced old = replaceable(path, native);

    TemporaryFile temporary(native);
    if (!temporary.isOpen())
        fail(path, systemMessage(errno));
    {
        QFile file;
        if (!file.open(temporary.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            fail(path, file.errorString());
        // A short write (a full disk) does not always set the device's error: the count tells.
        const bool complete = write(file);
        const bool flushed = file.flush();
        if (!complete || !flushed || file.error() != QFileDevice::NoError) {
            fail(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                            : QStringLiteral("недостаточно места на диске"));
        }
    }
    if (const int error = temporary.commit(old, native))
        fail(path, systemMessage(error));
    if (keep)
        *keep = temporary.takeLock();
}

void SaveFileAtomically(const QString& path, const QByteArray& content)
{
    SaveFileAtomically(path, [&content](QIODevice& device) { return device.write(content) == content.size(); });
}

TSaveLock& TSaveLock::operator=(TSaveLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void TSaveLock::Release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

bool IsSaveTemporaryName(const QByteArray& name)
{
    const qsizetype prefix = qsizetype(sizeof kTemporaryPrefix) - 1;
    if (name.size() != prefix + 6 || !name.startsWith(kTemporaryPrefix))
        return false;
    return std::all_of(name.begin() + prefix, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the entry when it is a regular file of ours that nobody writes; never opens anything else.
void removeIfAbandoned(int folderFd, const char* name)
{
    struct stat listed
    {};
    if (::fstatat(folderFd, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
        listed.st_uid != ::geteuid())
        return;
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {};
    // A shared lock is refused while a writer holds its exclusive one, and needs no write access.
    const bool unlocked = ::fstat(fd, &opened) == 0 && sameFile(opened, listed) && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    const bool perhapsJustMade = opened.st_size == 0 && ::time(nullptr) - opened.st_mtime < 60;
    struct stat current
    {};
    // The name still the file we locked: another sweep may have taken it and a new save the name since.
    if (unlocked && !perhapsJustMade && ::fstatat(folderFd, name, &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(current, opened))
        ::unlinkat(folderFd, name, 0);
    ::close(fd);
}

} // namespace

void RemoveAbandonedFiles(const QString& folder, const std::function<bool(const QByteArray& name)>& isLeftover)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    const int listFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(folderFd);
        return;
    }
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isLeftover(name))
            names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : std::as_const(names))
        removeIfAbandoned(folderFd, name.constData());
    ::close(folderFd);
}
