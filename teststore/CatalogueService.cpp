#include "CatalogueService.h"

#include "Container.h"
#include "ContainerFiles.h"
#include "Folders.h"
#include "SharedZip.h"
#include "VelmError.h"

#include <QFile>
#include <QFileInfo>

bool TContainerHeaders::ReadComment(const QString& path, AnsiString& comment)
{
    return TSharedZip::ReadComment(path, comment);
}

void TContainerHeaders::WriteHeader(const QString& path, const AnsiString& caption, const AnsiString& description)
{
    ChangeContainerHeader(path, caption, description);
}

namespace {

TContainerHeaders& containerHeaders()
{
    static TContainerHeaders headers;
    return headers;
}

} // namespace

TCatalogueService::TCatalogueService(const QString& folder, TContainerHeaders* headers)
    : m_folder(WithTrailingSlash(folder)), m_headers(headers ? headers : &containerHeaders())
{}

TInstallDecision TCatalogueService::DecideInstall(const QString& path) const
{
    if (path.isEmpty())
        return {};
    if (LiesInFolder(path, m_folder))
        return {TInstallDecision::InCatalogue, path, {}};
    const QFileInfo source(path);
    if (!source.isFile())
        return {};
    AnsiString comment;
    if (!m_headers->ReadComment(path, comment) || comment.isEmpty())
        return {TInstallDecision::NotATest, {}, {}};
    const QString target = m_folder + InstallTargetName(source.fileName());
    if (!QFileInfo::exists(target))
        return {TInstallDecision::Free, target, {}};
    if (SameFile(path, target))
        return {TInstallDecision::Installed, target, {}};
    return {TInstallDecision::Taken, target, UniqueContainerName(target)};
}

QString TCatalogueService::Install(const QString& path, const TInstallDecision& decision, TInstallAnswer answer) const
{
    QString target;
    if (decision.What == TInstallDecision::Free)
        target = decision.Target;
    else if (decision.What == TInstallDecision::Taken && answer == TInstallAnswer::Replace)
        target = decision.Target;
    else if (decision.What == TInstallDecision::Taken && answer == TInstallAnswer::Beside)
        target = decision.Beside;
    else
        return {};
    CopyContainerFile(path, target, true);
    return target;
}

TRenameResult TCatalogueService::Rename(const QString& name, const QString& typed) const
{
    TRenameResult result;
    result.Name = typed.endsWith(QLatin1String(".tst")) ? typed : typed + QStringLiteral(".tst");
    // A name with a folder part would move the container out of the catalogue; an existing file is never
    // replaced.
    result.Renamed = IsPlainFileName(result.Name) && !QFileInfo::exists(PathOf(result.Name)) &&
                     QFile::rename(PathOf(name), PathOf(result.Name));
    return result;
}

void TCatalogueService::ChangeHeader(const QString& name, const std::optional<AnsiString>& caption,
                                     const std::optional<AnsiString>& description) const
{
    if (!caption && !description)
        return;
    const QString path = PathOf(name);
    AnsiString comment;
    if (!m_headers->ReadComment(path, comment))
        throw VelmError(QStringLiteral("Не удалось прочитать заголовок файла теста %1.").arg(path));
    m_headers->WriteHeader(path, caption.value_or(CaptionFromComment(comment)),
                           description.value_or(DescriptionFromComment(comment)));
}

QString TCatalogueService::DamagedName(const QString& name)
{
    return name + QStringLiteral(".err");
}

void TCatalogueService::MarkDamaged(const QString& name) const
{
    QFile file(PathOf(name));
    if (!file.rename(PathOf(DamagedName(name))))
        throw VelmError(QStringLiteral("Не удалось переименовать файл теста %1 в %2: %3")
                            .arg(name, DamagedName(name), file.errorString()));
}

void TCatalogueService::Delete(const QString& name) const
{
    QFile file(PathOf(name));
    // Gone already (another editor deleted it) is as good as deleted.
    if (!file.remove() && QFileInfo(file).exists())
        throw VelmError(QStringLiteral("Не удалось удалить файл теста %1: %2").arg(name, file.errorString()));
}
