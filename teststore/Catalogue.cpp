#include "Catalogue.h"

#include "Container.h"
#include "Folders.h"
#include "SharedZip.h"

#include <QDir>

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
