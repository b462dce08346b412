#include "Catalogue.h"

#include "AtomicFile.h"
#include "Container.h"
#include "Folders.h"
#include "SharedZip.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

AnsiString TCatalogueEntry::Caption() const
{
    return CaptionFromComment(Comment);
}

AnsiString TCatalogueEntry::Description() const
{
    return DescriptionFromComment(Comment);
}

QString CatalogueFolderPath()
{
    return ProgramFolder() + QStringLiteral("Tests/");
}

QList<TCatalogueEntry> ListCatalogue(const QString& folder)
{
    const QString base = WithTrailingSlash(folder);
    const QStringList names =
        QDir(base).entryList({QStringLiteral("*.tst")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QList<TCatalogueEntry> entries;
    entries.reserve(names.size());
    for (const QString& name : names) {
        TCatalogueEntry entry{name, {}};
        if (TSharedZip::ReadComment(base + name, entry.Comment))
            entries.append(std::move(entry));
    }
    return entries;
}

QString MergeTemporaryPath(const QString& containerPath)
{
    return containerPath + QStringLiteral(".%1.merging").arg(QCoreApplication::applicationPid());
}

namespace {

// "<name>.tst.<digits>.merging", as MergeTemporaryPath makes it of a container's name.
bool isMergeTemporaryName(const QByteArray& name)
{
    static const QByteArray suffix = ".merging";
    if (!name.endsWith(suffix))
        return false;
    const QByteArray rest = name.chopped(suffix.size());
    const qsizetype dot = rest.lastIndexOf('.');
    if (dot < 0 || dot + 1 == rest.size())
        return false;
    const bool digits = std::all_of(rest.begin() + dot + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits && rest.left(dot).toLower().endsWith(".tst"); // the listing takes ".TST" too
}

} // namespace

void RemoveCatalogueLeftovers(const QString& folder)
{
    RemoveAbandonedFiles(
        folder, [](const QByteArray& name) { return IsSaveTemporaryName(name) || isMergeTemporaryName(name); });
}
