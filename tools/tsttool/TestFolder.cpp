#include "TestFolder.h"

#include "AtomicFile.h"
#include "Cp1251.h"
#include "TestJson.h"
#include "TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace {

QString jsonPath(const QString& folder)
{
    return WithTrailingSlash(folder) + QString::fromLatin1(TestJsonName);
}

bool hasCp1251Form(const QString& text)
{
    return FromCp1251(ToCp1251(text)) == text;
}

// The picture names of the questions, each once, in the order they first occur.
QStringList pictureNames(const TTest& test)
{
    QStringList names;
    QSet<QString> seen;
    for (const TTestQuestion& q : test.Questions) {
        const QString name = FromCp1251(BareFileName(q.Picture));
        if (!q.Picture.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

} // namespace

TRefusedInput::TRefusedInput(const QStringList& problems) : VelmError(problems.join(u'\n')), m_problems(problems) {}

TTest ReadTestFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        throw TRefusedInput({info.exists() ? QStringLiteral("%1: это не папка").arg(folder)
                                           : QStringLiteral("Папка %1 не найдена").arg(folder)});
    const QString json = jsonPath(info.absoluteFilePath());
    QFile file(json);
    if (!file.exists())
        throw TRefusedInput({QStringLiteral("В папке %1 нет файла %2").arg(folder, QString::fromLatin1(TestJsonName))});
    if (!file.open(QIODevice::ReadOnly))
        throw TRefusedInput({QStringLiteral("Не удалось прочитать %1: %2").arg(json, file.errorString())});

    TTest test;
    QStringList problems;
    if (!TestFromJson(file.readAll(), test, problems)) {
        for (QString& p : problems)
            p.prepend(json + QStringLiteral(": "));
        throw TRefusedInput(problems);
    }

    const QString base = WithTrailingSlash(info.absoluteFilePath());
    const QStringList names = pictureNames(test);
    for (const QString& name : names)
        if (!QFileInfo(base + name).isFile())
            problems.append(QStringLiteral("Рисунок %1 не найден в папке %2").arg(name, folder));
    if (!problems.isEmpty())
        throw TRefusedInput(problems);

    // The model holds paths as 1251 bytes: a folder they cannot name is left for a copy in the working folder.
    QString source = base;
    if (!hasCp1251Form(base) && !names.isEmpty()) {
        source = WorkingFolderPath();
        if (!hasCp1251Form(source))
            throw VelmError(QStringLiteral("Путь рабочей папки %1 не записывается в кодировке 1251").arg(source));
        for (const QString& name : names)
            SaveFileAtomically(source + name, ReadPictureFile(base + name));
    }
    for (TTestQuestion& q : test.Questions)
        if (!q.Picture.isEmpty())
            q.Picture = ToCp1251(source + FromCp1251(q.Picture));
    return test;
}

void UnpackTestFolder(const QString& containerPath, const TTest& test, const QList<TZipEntryInfo>& entries,
                      const QString& folder)
{
    // The container's raw names under their Unicode form, the name of the file each becomes.
    QHash<QString, QList<AnsiString>> entryNames;
    for (const TZipEntryInfo& e : entries)
        entryNames[FromCp1251(e.Name)].append(e.Name);
    const auto pictureName = [](const TTestQuestion& q) { return FromCp1251(BareFileName(q.Picture)); };
    QStringList problems;
    for (qsizetype i = 0; i < test.Questions.size(); ++i) {
        const TTestQuestion& q = test.Questions.at(i);
        if (q.Picture.isEmpty())
            continue;
        const QString name = pictureName(q);
        const QString where = QStringLiteral("questions[%1].picture").arg(i);
        if (name.compare(QString::fromLatin1(TestJsonName), Qt::CaseInsensitive) == 0)
            problems.append(QStringLiteral("%1: рисунок назван %2 и занял бы место описания теста")
                                .arg(where, QString::fromLatin1(TestJsonName)));
        else if (!entryNames.contains(name))
            problems.append(QStringLiteral("%1: в контейнере нет рисунка %2").arg(where, name));
    }
    if (!problems.isEmpty())
        throw TRefusedInput(problems);

    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw VelmError(QStringLiteral("Не удалось создать папку %1").arg(folder));
    const QString base = WithTrailingSlash(QFileInfo(folder).absoluteFilePath());
    QSet<QString> wanted;
    QList<AnsiString> only;
    for (const TTestQuestion& q : test.Questions) {
        if (q.Picture.isEmpty())
            continue;
        const QString name = pictureName(q);
        if (wanted.contains(name))
            continue;
        wanted.insert(name);
        // Each lands by a rename of its own complete file: what stands at its place is checked as for a save.
        CheckReplaceable(base + name);
        only.append(entryNames.value(name));
    }
    // Straight from the container into the folder, once.
    QSet<QString> written;
    if (!only.isEmpty()) {
        const TZipExtraction extraction = SharedZip()->Extract(containerPath, base, &only);
        for (const AnsiString& name : extraction.Extracted)
            written.insert(FromCp1251(name));
    }
    for (qsizetype i = 0; i < test.Questions.size(); ++i) {
        const TTestQuestion& q = test.Questions.at(i);
        if (!q.Picture.isEmpty() && !written.contains(pictureName(q)))
            problems.append(
                QStringLiteral("questions[%1].picture: в контейнере нет рисунка %2").arg(i).arg(pictureName(q)));
    }
    if (!problems.isEmpty())
        throw TRefusedInput(problems);
    // Last, so that a test.json in the folder always has its pictures beside it.
    SaveFileAtomically(jsonPath(base), TestToJson(test));
}
