#include "PasswordStoreRights.h"

#include "InstallSettings.h"
#include "VelmError.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    throw VelmError(QStringLiteral("Не удалось передать права на файл пароля %1: %2").arg(path, reason));
}

// Changes owner and mode through a descriptor of the entry itself: a link or some other file that a teacher put in
// its place (the folder is theirs to write) is refused, never followed.
void setOwnerAndMode(const QString& path, bool folder, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    const int flags = (folder ? O_DIRECTORY : O_NONBLOCK) | O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        const int error = errno;
        refuse(path, error == ELOOP ? QStringLiteral("на его месте символическая ссылка")
                                    : QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info
    {};
    const bool fstated = ::fstat(fd, &info) == 0;
    // A second name of the file (a hard link) could be any file of the system.
    const bool plain = fstated && (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode) && info.st_nlink == 1);
    const bool changed = plain && ::fchown(fd, 0, group) == 0 && ::fchmod(fd, mode) == 0;
    const int error = errno;
    ::close(fd);
    if (!plain)
        refuse(path, folder ? QStringLiteral("это не папка") : QStringLiteral("это не обычный файл"));
    if (!changed)
        refuse(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString AccessPasswordStoreFile()
{
    // Where QSettings keeps the machine-wide file of the organisation and application, named without asking
    // QSettings, which would read the file (through a link too) on being made.
    QString folder = qEnvironmentVariable(Install::MachineSettingsEnv);
    if (folder.isEmpty())
        folder = QLibraryInfo::path(QLibraryInfo::SettingsPath);
    return QDir::cleanPath(folder) + QStringLiteral("/SoftZaxo/Qorvent.conf");
}

void GrantAccessPasswordStore(const QString& groupName)
{
    gid_t gid = 0;
    if (!groupName.isEmpty()) {
        const struct group* entry = getgrnam(groupName.toLocal8Bit().constData());
        if (!entry)
            throw VelmError(QStringLiteral("Группа учителей %1 не найдена в системе").arg(groupName));
        gid = entry->gr_gid;
    }
    const QString file = AccessPasswordStoreFile();
    const QString folder = QFileInfo(file).absolutePath();
    // The password is written through a new file beside the old one: the group needs the folder. With a group,
    // the digest is the teachers' alone (the kiosk never reads it): examinees get nothing to guess at offline.
    if (groupName.isEmpty()) {
        setOwnerAndMode(folder, true, gid, S_ISGID | 0755);
        setOwnerAndMode(file, false, gid, 0644);
    } else {
        setOwnerAndMode(folder, true, gid, S_ISGID | 0770);
        setOwnerAndMode(file, false, gid, 0660);
    }
}
