#include "ToolFixture.h"

#include "Cp1251.h"
#include "InstallSettings.h"
#include "TestJson.h"
#include "TextUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <ostream>

void ToolTest::SetUp()
{
    ProgramFolderTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Install::Reload();
    m_store.emplace();
}

void ToolTest::TearDown()
{
    m_store.reset();
    Install::Reload();
    ProgramFolderTest::TearDown();
}

ToolRun ToolTest::run(const QStringList& arguments)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun result;
    result.code = RunTsttool(arguments, out, err);
    result.out = out.data();
    result.err = err.data();
    return result;
}

QString ToolTest::makeTestFolder(const QString& name, const QByteArray& json, const QMap<QString, QByteArray>& files)
{
    const QString folder = pathInProgramFolder(name);
    EXPECT_TRUE(QDir().mkpath(folder));
    WriteFileBytes(folder + QStringLiteral("/test.json"), json);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        WriteFileBytes(folder + u'/' + it.key(), it.value());
    return folder;
}

TTest KindsTest()
{
    TTest test;
    test.Caption = Cp("Химия");
    test.Description = Cp("Контрольная ¤ первое полугодие, «вариант 1»");
    TTestQuestion single;
    single.Question = Cp("Какой газ легче воздуха? \"Кавычки\" и \\ тоже");
    single.Picture = "hydrogen.png";
    single.Kind = qkSingleChoice;
    single.Priority = 10;
    single.TimeLimit = 600;
    single.Answers = {{Cp("Водород"), 10}, {Cp("Хлор"), -10}, {Cp("Азот ¤ не синоним"), 0}};
    TTestQuestion multiple;
    multiple.Question = Cp("Какие из веществ — металлы?");
    multiple.Kind = qkMultipleChoice;
    multiple.Priority = 1;
    multiple.TimeLimit = 5;
    multiple.Answers = {{Cp("Железо"), 5}, {Cp("Медь"), 5}, {Cp("Сера"), -3}};
    TTestQuestion keyed;
    keyed.Question = Cp("Столица России");
    keyed.Picture = "map.gif";
    keyed.Kind = qkKeyed;
    keyed.Priority = 3;
    keyed.TimeLimit = -1;
    keyed.Answers = {{Cp("Москва¤столица России"), 10}, {Cp("Питер"), -5}, {Cp("один¤¤три"), 1}};
    test.Questions = {single, multiple, keyed};
    return test;
}

QList<QPair<QString, QByteArray>> PicturesOf(const TTest& test)
{
    QList<QPair<QString, QByteArray>> pictures;
    for (const TTestQuestion& q : test.Questions)
        pictures.append({FromCp1251(BareFileName(q.Picture)),
                         q.Picture.isEmpty() ? QByteArray() : ReadFileBytes(FromCp1251(q.Picture))});
    return pictures;
}

TTest WithBarePictures(TTest test)
{
    for (TTestQuestion& q : test.Questions)
        q.Picture = q.Picture.isEmpty() ? AnsiString() : BareFileName(q.Picture);
    return test;
}

void PrintTo(const TTest& test, std::ostream* os)
{
    *os << TestToJson(test).toStdString();
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
