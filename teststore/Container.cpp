#include "Container.h"

#include "AtomicFile.h"
#include "QuestionFile.h"
#include "SharedZip.h"
#include "TextUtils.h"
#include "VelmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

// Cyrillic takes two bytes in a file name here, and names are limited to 255 bytes.
constexpr qsizetype kMaxNameUtf8 = 200;

TSharedZip& zip()
{
    if (!SharedZip())
        throw VelmError(QStringLiteral("Архивный компонент не создан: хранилище тестов не запущено."));
    return *SharedZip();
}

AnsiString commentOf(const AnsiString& caption, const AnsiString& description)
{
    return caption + SynonymSeparator + description;
}

// A printable byte that may stand in a file name on either system and means the same character after a trip
// through Unicode, so the extracted file and the name recorded in the question file agree.
const std::array<bool, 256>& safeNameBytes()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const AnsiString byte(1, char(b));
            const QString unicode = FromCp1251(byte);
            t[b] = !AnsiString("<>:\"/\\|?*").contains(char(b)) && unicode.size() == 1 && unicode.at(0).isPrint() &&
                   unicode.at(0) != QChar::ReplacementCharacter && ToCp1251(unicode) == byte;
        }
        return t;
    }();
    return table;
}

// Splits at the last full stop that is not the first byte: "a.b.jpg" gives "a.b" and ".jpg".
void splitExtension(const AnsiString& name, AnsiString& stem, AnsiString& extension)
{
    const qsizetype dot = name.lastIndexOf('.');
    const bool hasExtension = dot > 0 && name.size() - dot <= 16;
    stem = hasExtension ? name.left(dot) : name;
    extension = hasExtension ? name.mid(dot) : AnsiString();
}

AnsiString safeEntryName(const AnsiString& bareName)
{
    AnsiString name = bareName;
    for (char& c : name)
        if (!safeNameBytes()[quint8(c)])
            c = '_';
    // Windows drops trailing blanks and full stops; a leading blank is easy to lose.
    while (!name.isEmpty() && (name.back() == ' ' || name.back() == '.'))
        name.chop(1);
    while (!name.isEmpty() && name.front() == ' ')
        name.remove(0, 1);
    if (name.isEmpty())
        name = "picture";
    AnsiString stem;
    AnsiString extension;
    splitExtension(name, stem, extension);
    while (stem.size() > 1 && FromCp1251(stem + extension).toUtf8().size() > kMaxNameUtf8)
        stem.chop(1);
    return stem + extension;
}

// Names compare without case, as on the systems the containers travel to; the question file's name is taken.
// Names only ever become taken, so the numbering of a name goes on from the last number it got: many pictures of
// one name cost no more than as many names.
AnsiString uniqueName(const AnsiString& name, QSet<AnsiString>& taken, QHash<AnsiString, int>& nextNumber)
{
    AnsiString candidate = name;
    if (taken.contains(UpperCase1251(candidate))) {
        AnsiString stem;
        AnsiString extension;
        splitExtension(name, stem, extension);
        int& next = nextNumber[UpperCase1251(name)];
        for (int n = std::max(next, 2); taken.contains(UpperCase1251(candidate)); ++n) {
            candidate = stem + '_' + AnsiString::number(n) + extension;
            next = n;
        }
    }
    taken.insert(UpperCase1251(candidate));
    return candidate;
}

enum class UnpackMode
{
    Everything,       // the editor's: every entry in the working folder
    QuestionFileOnly, // the merge's: the question file alone in the working folder
    PicturesOnly,     // the kiosk's: the pictures on disk, the question file in memory alone
    ListOnly,         // the tool's listing: nothing written, the entries from the directory
};

void setProblem(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

// The question file is always read into memory first, bounded before it is inflated; the editor's paths then
// leave it in the working folder as well, the kiosk's never write it.
bool unpack(const QString& containerPath, TTest& test, UnpackMode mode, QString* problem,
            QList<TZipEntryInfo>* entries = nullptr)
{
    // A progress handler that comes back here must not clear files an extraction is still writing.
    if (!SharedZip() || SharedZip()->IsBusy()) {
        setProblem(problem, QStringLiteral("архивный компонент занят или не создан"));
        return false;
    }
    const AnsiString keyName(QuestionFileName);
    QString folder;
    try {
        // A listing needs no working folder: its pictures keep their bare names.
        if (mode != UnpackMode::ListOnly) {
            folder = WorkingFolderPath();
            ClearFolder(folder);
        }
        QByteArray key;
        AnsiString comment;
        const QList<AnsiString> except{keyName};
        // A listing comes from the same opening of the archive.
        const TSharedZip::TListing listing{entries, &except};
        switch (zip().ReadEntry(containerPath, keyName, MaxQuestionFileSize, key, &comment,
                                mode == UnpackMode::ListOnly ? &listing : nullptr)) {
        case TZipEntryRead::Found:
            break;
        case TZipEntryRead::Missing:
            throw VelmError(QStringLiteral("в контейнере нет файла вопросов %1").arg(FromCp1251(keyName)));
        case TZipEntryRead::NotOpened:
            throw VelmError(QStringLiteral("файл вопросов %1 не открывается паролем архива: контейнер записан с "
                                           "другим паролем или повреждён")
                                .arg(FromCp1251(keyName)));
        }
        test.Caption = CaptionFromComment(comment);
        test.Description = DescriptionFromComment(comment);
        if (mode == UnpackMode::ListOnly)
            entries->append({keyName, key.size()});
        if (mode == UnpackMode::Everything || mode == UnpackMode::PicturesOnly)
            zip().Extract(containerPath, folder, nullptr, &except);
        if (mode == UnpackMode::Everything || mode == UnpackMode::QuestionFileOnly)
            SaveFileAtomically(folder + FromCp1251(keyName), key);
        if (ParseQuestionFile(std::move(key), ToCp1251(folder), test))
            return true;
        setProblem(problem, QStringLiteral("файл вопросов %1 повреждён").arg(FromCp1251(keyName)));
    } catch (const VelmError& e) {
        setProblem(problem, e.message());
    } catch (const std::exception& e) {
        setProblem(problem, QString::fromLocal8Bit(e.what()));
    }
    if (!folder.isEmpty())
        ClearFolder(folder);
    return false;
}

} // namespace

void PackTest(const TTest& test, const QString& containerPath, const QString& /*stagingFolder*/, TSaveLock* keep)
{
    TSharedZip& archive = zip();
    TTest stored = test; // its pictures renamed to the entries they become
    QList<TZipInput> inputs;
    QHash<QString, AnsiString> entryOfFile; // one file used by several questions becomes one entry
    QSet<AnsiString> taken{UpperCase1251(QuestionFileName)};
    QHash<AnsiString, int> nextNumber;
    for (TTestQuestion& question : stored.Questions) {
        if (question.Picture.isEmpty())
            continue;
        const QString file = FromCp1251(question.Picture);
        const QFileInfo info(file);
        if (!info.isFile())
            throw VelmError(QStringLiteral("Не найден файл рисунка %1.").arg(file));
        auto entry = entryOfFile.find(info.canonicalFilePath());
        if (entry == entryOfFile.end()) {
            entry = entryOfFile.insert(info.canonicalFilePath(),
                                       uniqueName(safeEntryName(BareFileName(question.Picture)), taken, nextNumber));
            inputs.append({*entry, file, {}});
        }
        question.Picture = *entry;
    }
    inputs.append({QuestionFileName, {}, QuestionFileBytes(stored)});
    archive.CreateArchive(containerPath, inputs, commentOf(test.Caption, test.Description), keep);
}

bool UnpackTest(const QString& containerPath, TTest& test, QString* problem)
{
    return unpack(containerPath, test, UnpackMode::Everything, problem);
}

bool UnpackQuestionFile(const QString& containerPath, TTest& test, QString* problem)
{
    return unpack(containerPath, test, UnpackMode::QuestionFileOnly, problem);
}

bool UnpackTestForRun(const QString& containerPath, TTest& test, QString* problem)
{
    return unpack(containerPath, test, UnpackMode::PicturesOnly, problem);
}

bool ListContainer(const QString& containerPath, TTest& test, QList<TZipEntryInfo>& entries, QString* problem)
{
    entries.clear();
    return unpack(containerPath, test, UnpackMode::ListOnly, problem, &entries);
}

void ExtractContainerFile(const QString& containerPath, const QString& filePath, const QString& destFolder)
{
    const AnsiString name = ToCp1251(BareFileName(filePath));
    const QList<AnsiString> only{name};
    const TZipExtraction extraction = zip().Extract(containerPath, destFolder, &only);
    // An entry the password does not open is skipped without an error, as in every extraction.
    if (name.isEmpty() || (!extraction.Extracted.contains(name) && !extraction.Skipped.contains(name)))
        throw VelmError(QStringLiteral("В контейнере %1 нет файла %2.").arg(containerPath, FromCp1251(name)));
}

void RepackTest(const TTest& test, const QString& containerPath)
{
    TSharedZip& archive = zip();
    if (archive.IsBusy())
        throw VelmError(QStringLiteral("Архивный компонент занят другой операцией."));
    const QString folder = WorkingFolderPath();
    ClearFolder(folder);
    archive.Extract(containerPath, folder);
    PackTest(test, containerPath, folder);
}

void ClearFolder(const QString& folder)
{
    if (folder.isEmpty()) // QDir would take the current folder
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        const QString path = entry.absoluteFilePath();
        if (QFile::remove(path) || entry.isSymLink())
            continue;
        QFile::setPermissions(path, entry.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        QFile::remove(path);
    }
}

AnsiString CaptionFromComment(const AnsiString& comment)
{
    const qsizetype at = comment.indexOf(SynonymSeparator);
    return at < 0 ? comment : comment.left(at);
}

AnsiString DescriptionFromComment(const AnsiString& comment)
{
    const qsizetype at = comment.indexOf(SynonymSeparator);
    return at < 0 ? AnsiString() : comment.mid(at + 1);
}

bool ReadContainerHeader(const QString& path, AnsiString& caption, AnsiString& description)
{
    AnsiString comment;
    if (!TSharedZip::ReadComment(path, comment))
        return false;
    caption = CaptionFromComment(comment);
    description = DescriptionFromComment(comment);
    return true;
}

void ChangeContainerHeader(const QString& path, const AnsiString& caption, const AnsiString& description)
{
    zip().ChangeComment(path, commentOf(caption, description));
}
