// A child program that tries to change (or remove) the access password under the account it is started as.
// Arguments: the machine-wide folder, then "store" and a password, or "remove". Exit code 0 when it could.

#include "AccessPassword.h"
#include "InstallSettings.h"
#include "PasswordStoreRights.h"
#include "VelmError.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 64;
    qputenv(Install::MachineSettingsEnv, args.at(1).toLocal8Bit());
    if (args.at(2) == QLatin1String("remove"))
        return QFile::remove(AccessPasswordStoreFile()) ? 0 : 1;
    try {
        StoreAccessPassword(args.value(3).toUtf8());
        return 0;
    } catch (const VelmError& error) {
        std::fputs(error.message().toUtf8().constData(), stderr);
        return 1;
    }
}
