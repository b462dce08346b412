/*
 * Picks names for container files, compares paths by their canonical form and copies whole files
 * through an atomic save; nothing is kept between calls.
 */
#include "ContainerFiles.h"

#include "AtomicFile.h"
#include "VelmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString UniqueContainerName(const QString& path)
{
    // Cuts four characters unchecked, so the path must already end in an extension of that length.
    const QString base = path.left(path.size() - 4);
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n) + QStringLiteral(".tst");
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString InstallTargetName(const QString& fileName)
{
    if (fileName.right(4).toLower() == QLatin1String(".tst"))
        return fileName;
    return fileName + QStringLiteral(".tst");
}

bool LiesInFolder(const QString& path, const QString& folder)
{
    // Resolves the parent folder, not the file, so a file not yet created counts too and a link
    // counts by where it stands.
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString catalogue = QFileInfo(folder).canonicalFilePath();
    return !dir.isEmpty() && dir == catalogue;
}

bool SameFile(const QString& a, const QString& b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    // Missing files have empty canonical paths; without the first test two of them would compare
    // equal.
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

bool IsPlainFileName(const QString& name)
{
    // "." and ".." hold no slash yet name folders, hence their own tests.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

bool CopyContainerFile(const QString& from, const QString& to, bool replace)
{
    if (!replace && QFileInfo::exists(to))
        return false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw VelmError(QStringLiteral("Не удалось прочитать файл %1: %2").arg(from, source.errorString()));
    SaveFileAtomically(to, [&source](QIODevice& out) {
        QByteArray chunk;
        // Holds at most 1 MiB at a time, whatever the file's size.
        while (!(chunk = source.read(1 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size())
                return false;
        // A read error ends the loop like the end of the file would.
        return source.error() == QFileDevice::NoError;
    });
    return true;
}
