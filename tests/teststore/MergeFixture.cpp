#include "MergeFixture.h"

#include "Container.h"
#include "InstallSettings.h"
#include "SharedZip.h"
#include "TestStore.h"

#include <QDir>
#include <QFile>

void MergeFixture::SetUp()
{
    ContainerFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QDir().mkpath(catalogueFolder()));
}

QString MergeFixture::catalogueFolder() const
{
    return pathInProgramFolder(QStringLiteral("Tests/"));
}

QString MergeFixture::catalogued(const QString& fileName) const
{
    return catalogueFolder() + fileName;
}

QByteArray MergeFixture::pictureBytes(const QString& prefix, int n)
{
    // A PNG signature, then bytes that differ per test and question.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + (prefix + QString::number(n)).toUtf8().repeated(50 + n);
}

AnsiString MergeFixture::questionText(const QString& prefix, int n)
{
    return ToCp1251(prefix + u' ' + QString::number(n));
}

int MergeFixture::install(const QString& fileName, const QString& caption, const QString& prefix, int questions,
                          const QList<int>& withPictures, const QString& pictureName)
{
    const QString sources = pathInProgramFolder(QStringLiteral("pictures/") + prefix + u'/');
    QDir().mkpath(sources);
    TTest test;
    test.Caption = ToCp1251(caption);
    test.Description = ToCp1251(QStringLiteral("Описание ") + caption);
    for (int n = 0; n < questions; ++n) {
        TTestQuestion q;
        q.Question = questionText(prefix, n);
        q.Kind = qkSingleChoice;
        q.Answers = {{Cp("Верно"), 5}, {Cp("Неверно"), 0}};
        if (withPictures.contains(n)) {
            const QString name =
                pictureName.isEmpty() ? prefix + u'-' + QString::number(n) + QStringLiteral(".png") : pictureName;
            const QString file = sources + QString::number(n) + u'/' + name;
            QDir().mkpath(sources + QString::number(n));
            WriteFileBytes(file, pictureBytes(prefix, n));
            q.Picture = ToCp1251(file);
        }
        test.Questions.append(q);
    }
    PackTest(test, catalogued(fileName));
    m_rows.append({fileName, caption, FromCp1251(test.Description)});
    return int(m_rows.size()) - 1;
}

QStringList MergeFixture::questionsOf(const QString& fileName) const
{
    TTest test;
    if (!UnpackTest(catalogued(fileName), test))
        return {QStringLiteral("<unreadable>")};
    QStringList texts;
    for (const TTestQuestion& q : test.Questions)
        texts << FromCp1251(q.Question);
    return texts;
}

QMap<QString, QByteArray> MergeFixture::catalogueSnapshot() const
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(catalogueFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        files.insert(name, ReadFileBytes(catalogued(name)));
    return files;
}

TChosenQuestion MergeFixture::chosen(const QString& prefix, int n, int mode) const
{
    return {n, questionText(prefix, n), mode};
}

TMergeRequest MergeFixture::request(const QString& fileName) const
{
    TMergeRequest r;
    r.CatalogueFolder = catalogueFolder();
    for (const TCatalogueRow& row : m_rows)
        r.TestFileNames << row.FileName;
    r.FileName = fileName;
    r.Caption = Cp("Итоговый");
    r.Description = Cp("Собран из других");
    return r;
}
