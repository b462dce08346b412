#include "AtomicFile.h"

#include "VelmError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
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

// The temporary file beside the target; it goes unless it was renamed into place.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QByteArray& target)
    {
        const qsizetype slash = target.lastIndexOf('/');
        m_path = target.left(slash + 1) + ".velm-save-XXXXXX";
        m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed && !m_path.isEmpty() && m_created)
            ::unlink(m_path.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Flushes, gives the file its mode and closes it; then renames it over the target, which replaces whatever
    // entry is there (a link that appeared meanwhile too) without writing through it.
    int commit(mode_t mode, const QByteArray& target)
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::fsync(fd) != 0 || ::fchmod(fd, mode) != 0) {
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

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_created = false;
    bool m_renamed = false;
};

} // namespace

namespace {

// The mode the new file keeps: the old file's, else the umask's; raises VelmError when it may not be replaced.
mode_t replaceableMode(const QString& path, const QByteArray& native)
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
    return exists ? mode_t(info.st_mode & 07777) : newFileMode();
}

} // namespace

void CheckReplaceable(const QString& path)
{
    replaceableMode(path, QFile::encodeName(path));
}

void SaveFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    const QByteArray native = QFile::encodeName(path);
    const mode_t mode = replaceableMode(path, native);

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
    if (const int error = temporary.commit(mode, native))
        fail(path, systemMessage(error));
}

void SaveFileAtomically(const QString& path, const QByteArray& content)
{
    SaveFileAtomically(path, [&content](QIODevice& device) { return device.write(content) == content.size(); });
}
