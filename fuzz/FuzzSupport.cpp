#include "FuzzSupport.h"

#include "Folders.h"
#include "SharedZip.h"
#include "TestStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir& programFolder()
{
    static QTemporaryDir folder;
    return folder;
}

} // namespace

void StartFuzzStore()
{
    static const bool started = [] {
        if (!programFolder().isValid())
            std::abort();
        SetProgramFolder(programFolder().path());
        WriteFuzzFile(QStringLiteral("Tests.ini"), reinterpret_cast<const uint8_t*>("[Options]\r\n"), 11);
        TestStoreStartup();
        SharedZip()->SetWorkerCount(1); // one thread: libFuzzer's coverage is per input
        std::atexit([] { TestStoreShutdown(); });
        return true;
    }();
    (void)started;
}

QString FuzzProgramFolder()
{
    return WithTrailingSlash(programFolder().path());
}

QString WriteFuzzFile(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = FuzzProgramFolder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}
