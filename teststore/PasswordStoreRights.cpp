#include "PasswordStoreRights.h"

#include "InstallSettings.h"
#include "VelmError.h"

#include <QFileInfo>
#include <QSettings>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setOwnerAndMode(const QString& path, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (chown(native.constData(), 0, group) != 0 || chmod(native.constData(), mode) != 0)
        throw VelmError(QStringLiteral("Не удалось передать права на файл пароля %1").arg(path));
}

} // namespace

QString AccessPasswordStoreFile()
{
    const QString folder = qEnvironmentVariable(Install::MachineSettingsEnv);
    if (!folder.isEmpty())
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder);
    const QSettings settings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("SoftZaxo"),
                             QStringLiteral("Qorvent"));
    return settings.fileName();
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
    // The password is written through a new file beside the old one: the group needs the folder.
    const mode_t groupWrite = groupName.isEmpty() ? 0 : S_IWGRP;
    setOwnerAndMode(folder, gid, S_ISGID | S_IRWXU | S_IRGRP | S_IXGRP | groupWrite | S_IROTH | S_IXOTH);
    setOwnerAndMode(file, gid, S_IRUSR | S_IWUSR | S_IRGRP | groupWrite | S_IROTH);
}
