/*
 * Runs the pack, unpack and info commands on test folders and containers in a temporary program
 * folder and checks exit codes, messages and the files left behind. A folder holds test.json with
 * its pictures beside it; packing makes a container of them, and unpacking must give the same
 * folder back. Most tests start from the folder that makeKindsFolder writes. Where a container has
 * to be odd or damaged, the test builds it through SharedZip or changes its bytes. Refused input
 * and failed writes have different exit codes, and both are checked for what they leave on disk.
 */
#include "TestFolder.h"

#include "Container.h"
#include "Cp1251.h"
#include "MessageBox.h"
#include "QuestionFile.h"
#include "SharedZip.h"
#include "TestJson.h"
#include "TextUtils.h"
#include "ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Only the first 8 bytes are those of a PNG; the rest is filler, 3008 bytes in all. These tests
// compare pictures as bytes and do not need them to decode.
const QByteArray kHydrogen = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'h');
// The empty synonym of the keyed questions is worth a warning.
const QString kEmptySynonymWarnings =
    QStringLiteral("tsttool: предупреждение: test.json: questions[2].answers[2].synonyms[1]: пустой синоним\n"
                   "tsttool: предупреждение: test.json: questions[3].answers[2].synonyms[1]: пустой синоним\n");
// Again a real signature with filler, 6 + 1500 + 3 = 1509 bytes, so the two pictures differ in
// size and content.
const QByteArray kMap = QByteArray("GIF89a") + QByteArray(1500, '\x01') + QByteArray("map");

class TestFolderTest : public ToolTest
{
protected:
    // KindsTest and a fourth question that shares the map, as folder "src".
    QString makeKindsFolder(TTest* written = nullptr)
    {
        TTest test = KindsTest();
        // A copy of the third question brings its picture and its keys along. That is why the
        // empty synonym is warned of twice, for questions[2] and questions[3].
        TTestQuestion again = test.Questions[2];
        again.Question = Cp("Та же карта");
        test.Questions.append(again);
        // The caller gets the test with bare picture names, the form in which unpacked() returns
        // one.
        if (written)
            *written = test;
        return makeTestFolder(QStringLiteral("src"), TestToJson(test),
                              {{QStringLiteral("hydrogen.png"), kHydrogen}, {QStringLiteral("map.gif"), kMap}});
    }

    // The container's test with bare picture names, and the bytes of each question's picture.
    TTest unpacked(const QString& container, QList<QPair<QString, QByteArray>>* pictures = nullptr)
    {
        TTest test;
        // A fatal assertion cannot be used in a function that returns a value. A failed unpacking
        // is recorded here and the function goes on.
        EXPECT_TRUE(UnpackTest(container, test)) << container.toStdString();
        if (pictures)
            *pictures = PicturesOf(test);
        return WithBarePictures(test);
    }

    QStringList filesIn(const QString& folder) const
    {
        // Hidden files are listed too, so a temporary file left behind would show in the
        // comparison.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST_F(TestFolderTest, PackUnpackAndPackAgainGiveTheSameTest)
{
    TTest original;
    const QString src = makeKindsFolder(&original);
    const QString a = pathInProgramFolder(QStringLiteral("a.tst"));
    const QString out = pathInProgramFolder(QStringLiteral("out"));
    const QString b = pathInProgramFolder(QStringLiteral("b.tst"));
    // The order is part of the test: each command works on what the one before it wrote.
    for (const QStringList& args : {QStringList{QStringLiteral("pack"), src, a},
                                    {QStringLiteral("unpack"), a, out},
                                    {QStringLiteral("pack"), out, b}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, ToolOk) << args.join(u' ').toStdString() << ": " << r.err.constData();
        // Packing warns of the empty synonyms but succeeds, and unpacking must print nothing to
        // the error stream.
        EXPECT_EQ(QString::fromUtf8(r.err), args.first() == QStringLiteral("pack") ? kEmptySynonymWarnings : QString());
    }

    QList<QPair<QString, QByteArray>> firstPictures;
    QList<QPair<QString, QByteArray>> secondPictures;
    const TTest first = unpacked(a, &firstPictures);
    const TTest second = unpacked(b, &secondPictures);
    EXPECT_EQ(first, original);
    EXPECT_EQ(second, first);
    // One pair per question, with an empty pair for the second, which has no picture. The last two
    // questions share one file and each reports its bytes.
    const QList<QPair<QString, QByteArray>> expected{{QStringLiteral("hydrogen.png"), kHydrogen},
                                                     {QString(), {}},
                                                     {QStringLiteral("map.gif"), kMap},
                                                     {QStringLiteral("map.gif"), kMap}};
    EXPECT_EQ(firstPictures, expected);
    EXPECT_EQ(secondPictures, expected);

    // The unpacked folder is the source again: the same test.json, each picture once.
    EXPECT_EQ(filesIn(out),
              (QStringList{QStringLiteral("hydrogen.png"), QStringLiteral("map.gif"), QStringLiteral("test.json")}));
    // Compared byte for byte, so unpacking has to write JSON in exactly the form the source folder
    // was given.
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/test.json")), ReadFileBytes(src + QStringLiteral("/test.json")));
}

TEST_F(TestFolderTest, ReadsPicturesAsFullPathsBesideTestJson)
{
    const QString src = makeKindsFolder();
    const TTest test = ReadTestFolder(src);
    // The picture field is a 1251 string, so it is converted to Unicode before it is compared with
    // the path.
    EXPECT_EQ(FromCp1251(test.Questions[0].Picture),
              QFileInfo(src).absoluteFilePath() + QStringLiteral("/hydrogen.png"));
    EXPECT_TRUE(test.Questions[1].Picture.isEmpty());
    EXPECT_EQ(FromCp1251(test.Questions[2].Picture), QFileInfo(src).absoluteFilePath() + QStringLiteral("/map.gif"));
}

TEST_F(TestFolderTest, PacksFromAFolderWhosePathHasNo1251Form)
{
    TTest test = KindsTest();
    // The check mark has no code in 1251, so a picture path inside this folder cannot be held in
    // full by the question's 1251 string. Packing must still find both pictures.
    const QString src =
        makeTestFolder(QStringLiteral("тест ✓"), TestToJson(test),
                       {{QStringLiteral("hydrogen.png"), kHydrogen}, {QStringLiteral("map.gif"), kMap}});
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    const ToolRun r = run({QStringLiteral("pack"), src, container});
    ASSERT_EQ(r.code, ToolOk) << r.err.constData();
    QList<QPair<QString, QByteArray>> pictures;
    EXPECT_EQ(unpacked(container, &pictures), test);
    // value() gives an empty pair for an index out of range, so a wrong number of pictures fails
    // the comparison and does not stop the program.
    EXPECT_EQ(pictures.value(0).second, kHydrogen);
    EXPECT_EQ(pictures.value(2).second, kMap);
}

TEST_F(TestFolderTest, NamesEveryMissingPicture)
{
    TTest test = KindsTest();
    // With only map.gif in the folder, the first question's picture is missing as well as this
    // one. Both must be named in one run, and the one that is present must not be.
    test.Questions[1].Picture = "lost.bmp";
    const QString src = makeTestFolder(QStringLiteral("src"), TestToJson(test), {{QStringLiteral("map.gif"), kMap}});
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    const ToolRun r = run({QStringLiteral("pack"), src, container});
    EXPECT_EQ(r.code, ToolRefused);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("Рисунок hydrogen.png не найден"))) << r.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("Рисунок lost.bmp не найден"))) << r.err.constData();
    EXPECT_FALSE(err.contains(QStringLiteral("map.gif"))) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(container));
}

TEST_F(TestFolderTest, RefusesWhatIsNoTestFolder)
{
    makeTestFolder(QStringLiteral("badjson"), "{\"caption\": \"Т\",\n \"questions\": [}");
    makeTestFolder(QStringLiteral("badkind"), R"({"caption": "Т", "description": "", "questions": [
        {"question": "В", "picture": "", "kind": 7, "priority": 1, "timeLimit": -1, "answers": []}]})");
    // This folder serves two cases: as a source without test.json, and as a target that is a
    // folder where a container file should go.
    QDir().mkpath(pathInProgramFolder(QStringLiteral("empty")));
    WriteFileBytes(pathInProgramFolder(QStringLiteral("file")), "x");
    const QString good = makeKindsFolder();
    const struct
    {
        QStringList args;
        const char* says;
    } cases[] = {
        {{pathInProgramFolder(QStringLiteral("nowhere")), pathInProgramFolder(QStringLiteral("x.tst"))}, "не найдена"},
        {{pathInProgramFolder(QStringLiteral("file")), pathInProgramFolder(QStringLiteral("x.tst"))}, "это не папка"},
        {{pathInProgramFolder(QStringLiteral("empty")), pathInProgramFolder(QStringLiteral("x.tst"))},
         "нет файла test.json"},
        {{pathInProgramFolder(QStringLiteral("badjson")), pathInProgramFolder(QStringLiteral("x.tst"))},
         "test.json: строка 2, позиция"},
        {{pathInProgramFolder(QStringLiteral("badkind")), pathInProgramFolder(QStringLiteral("x.tst"))},
         "test.json: questions[0].kind: значение 7 вне диапазона"},
        {{good, pathInProgramFolder(QStringLiteral("empty"))}, "это папка, а не файл контейнера"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(QStringList{QStringLiteral("pack")} + c.args);
        EXPECT_EQ(r.code, ToolRefused) << c.says;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The refused cases that name x.tst must all leave it unwritten.
    EXPECT_FALSE(QFileInfo::exists(pathInProgramFolder(QStringLiteral("x.tst"))));
}

TEST_F(TestFolderTest, RefusesWhatIsNoContainer)
{
    WriteFileBytes(pathInProgramFolder(QStringLiteral("plain.tst")), "just some text, no archive");
    const QString foreign = pathInProgramFolder(QStringLiteral("foreign.tst"));
    // A genuine archive with neither the question file nor a caption made by the packer. It gets
    // past the ZIP check and is refused later than plain.tst is.
    SharedZip()->CreateArchive(foreign, {{"readme.txt", {}, "hello"}}, "x");
    const QString out = pathInProgramFolder(QStringLiteral("out"));
    const struct
    {
        QString file;
        const char* says;
    } cases[] = {
        {pathInProgramFolder(QStringLiteral("missing.tst")), "не найден"},
        {programFolder(), "это не файл"},
        {pathInProgramFolder(QStringLiteral("plain.tst")), "не контейнер теста: это не ZIP-архив"},
        {foreign, "тест не читается"},
    };
    // Both commands that read a container must refuse it with the same words. The folder is passed
    // to unpack alone, and is checked after the loop because a refusal must not create it.
    for (const auto& c : cases)
        for (const QStringList& args :
             {QStringList{QStringLiteral("info"), c.file}, {QStringLiteral("unpack"), c.file, out}}) {
            const ToolRun r = run(args);
            EXPECT_EQ(r.code, ToolRefused) << args.join(u' ').toStdString();
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.constData();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        }
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(TestFolderTest, UnpackRefusesAContainerThatLacksAPicture)
{
    TTest test = KindsTest();
    test.Questions[0].Picture = "gone.png";
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    // Built without the packer, which would refuse the missing picture. The archive comment holds
    // the caption, the separator and then the description, here left empty.
    SharedZip()->CreateArchive(container, {{QuestionFileName, {}, QuestionFileBytes(test)}},
                               test.Caption + SynonymSeparator);
    const QString out = pathInProgramFolder(QStringLiteral("out"));
    const ToolRun r = run({QStringLiteral("unpack"), container, out});
    EXPECT_EQ(r.code, ToolRefused);
    EXPECT_TRUE(
        QString::fromUtf8(r.err).contains(QStringLiteral("questions[0].picture: в контейнере нет рисунка gone.png")))
        << r.err.constData();
    // The missing picture has to be noticed before the target folder is made.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(TestFolderTest, WriteFailuresExitWithThree)
{
    const QString src = makeKindsFolder();
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), src, container}).code, ToolOk);
    // A plain file stands where a folder would be needed, so nothing can be created at
    // blocker/sub. The input is good in both runs, hence the write failure code and not the one
    // for refused input.
    WriteFileBytes(pathInProgramFolder(QStringLiteral("blocker")), "a file, not a folder");
    const QString underFile = pathInProgramFolder(QStringLiteral("blocker/sub"));

    const ToolRun unpackRun = run({QStringLiteral("unpack"), container, underFile});
    EXPECT_EQ(unpackRun.code, ToolWriteFailed);
    EXPECT_TRUE(QString::fromUtf8(unpackRun.err).contains(underFile)) << unpackRun.err.constData();

    const ToolRun packRun = run({QStringLiteral("pack"), src, underFile + QStringLiteral("/b.tst")});
    EXPECT_EQ(packRun.code, ToolWriteFailed);
    EXPECT_FALSE(packRun.err.isEmpty());
}

TEST_F(TestFolderTest, InfoTellsCaptionQuestionsAndEntries)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), makeKindsFolder(), container}).code, ToolOk);
    TTest test;
    ASSERT_TRUE(UnpackTest(container, test));
    // The size of the question file is not known beforehand, so it is taken from the copy that
    // UnpackTest left in the working folder.
    const qint64 mainSize = QFileInfo(WorkingFolderPath() + QStringLiteral("Main.ust")).size();

    const ToolRun r = run({QStringLiteral("info"), container});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    // Names are padded to the longest one, hydrogen.png with 12 characters, then come two spaces
    // and the size right-aligned in 10 columns. The map is listed once although two of the four
    // questions use it.
    const QString expected = QStringLiteral("Заголовок: Химия\n"
                                            "Описание: Контрольная ¤ первое полугодие, «вариант 1»\n"
                                            "Вопросов: 4\n"
                                            "Записи:\n") +
                             QStringLiteral("  Main.ust      %1\n").arg(mainSize, 10) +
                             QStringLiteral("  hydrogen.png  %1\n").arg(kHydrogen.size(), 10) +
                             QStringLiteral("  map.gif       %1\n").arg(kMap.size(), 10);
    EXPECT_EQ(QString::fromUtf8(r.out), expected);
}

// A whole catalogue in one call: each container under a line naming it; one that is refused is told, the rest
// are still listed, and the exit code tells of the refusal.
TEST_F(TestFolderTest, InfoListsSeveralContainersInOneCall)
{
    const QString a = pathInProgramFolder(QStringLiteral("a.tst"));
    const QString b = pathInProgramFolder(QStringLiteral("b.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), makeKindsFolder(), a}).code, ToolOk);
    ASSERT_TRUE(QFile::copy(a, b));
    const QString missing = pathInProgramFolder(QStringLiteral("none.tst"));
    // The listing of a single container has no line naming it. It serves below as the expected
    // block for both files, since b.tst is a copy of a.tst.
    const QString one = QString::fromUtf8(run({QStringLiteral("info"), a}).out);

    const ToolRun r = run({QStringLiteral("info"), a, missing, b});
    EXPECT_EQ(r.code, ToolRefused);
    // A blank line comes before each block but the first. The missing file keeps its naming line
    // in the output with nothing under it, and the reason goes to the error stream.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("==> %1 <==\n").arg(a) + one +
                                            QStringLiteral("\n==> %1 <==\n").arg(missing) +
                                            QStringLiteral("\n==> %1 <==\n").arg(b) + one);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("none.tst не найден"))) << r.err.constData();

    const ToolRun both = run({QStringLiteral("info"), a, b});
    EXPECT_EQ(both.code, ToolOk) << both.err.constData();
    EXPECT_TRUE(both.err.isEmpty());
}

TEST_F(TestFolderTest, PackWarnsOfQuestionsTheEditorWouldRefuse)
{
    const QString src = makeTestFolder(QStringLiteral("src"), R"({"caption": "Т", "description": "", "questions": [
        {"question": "В", "picture": "", "kind": 0, "priority": 1, "timeLimit": -1,
         "answers": [{"text": "Один", "value": 10}]}]})");
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    const ToolRun r = run({QStringLiteral("pack"), src, container});
    // A single-choice question with one variant is unusual but can be packed, so the command
    // warns, writes the container and reports success.
    EXPECT_EQ(r.code, ToolOk);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("tsttool: предупреждение: test.json: questions[0].answers: у вопроса с выбором одного "
                             "варианта всего один вариант\n"));
    EXPECT_TRUE(QFileInfo::exists(container));
}

TEST_F(TestFolderTest, CommandsStartAndEndTheStoreWithoutTestsIniOrBoxes)
{
    const QString src = makeKindsFolder();
    // The fixture's own store is ended first, because otherwise the commands would not have to
    // start one and the check after each run would mean nothing.
    m_store.reset();
    ASSERT_EQ(SharedZip(), nullptr);
    MessageScript::clearShown();
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    const QString statistics = pathInProgramFolder(QStringLiteral("Statistic.dat"));
    // A file of no bytes is valid statistics with no records, so both stats calls succeed: one by
    // path, one by the default name.
    WriteFileBytes(statistics, {});
    // Pack comes first since info and unpack read the container it writes.
    for (const QStringList& args : {QStringList{QStringLiteral("pack"), src, container},
                                    {QStringLiteral("info"), container},
                                    {QStringLiteral("unpack"), container, pathInProgramFolder(QStringLiteral("out"))},
                                    {QStringLiteral("stats"), statistics},
                                    {QStringLiteral("stats")}}) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.code, ToolOk) << args.join(u' ').toStdString() << ": " << r.err.constData();
        EXPECT_EQ(SharedZip(), nullptr) << "the store is left running after " << args.join(u' ').toStdString();
    }
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pathInProgramFolder(QStringLiteral("Tests.ini"))));
}

// Links already in the target, planted by whoever else may write there, are never written through.
TEST_F(TestFolderTest, UnpackAndPackNeverWriteThroughALinkInTheTarget)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), makeKindsFolder(), container}).code, ToolOk);
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + QStringLiteral("/victim");
    WriteFileBytes(victim, "precious");

    // The two names stand for the two sorts of file unpacking writes, a picture and test.json.
    // Each gets a folder of its own, so the first refusal cannot affect the second run.
    for (const QString& linkName : {QStringLiteral("hydrogen.png"), QStringLiteral("test.json")}) {
        SCOPED_TRACE(linkName.toStdString());
        const QString out = pathInProgramFolder(QStringLiteral("out-") + linkName);
        ASSERT_TRUE(QDir().mkpath(out));
        ASSERT_TRUE(QFile::link(victim, out + u'/' + linkName));
        const ToolRun r = run({QStringLiteral("unpack"), container, out});
        EXPECT_EQ(r.code, ToolWriteFailed) << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("символическая ссылка"))) << r.err.constData();
        EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
        // The link must also remain a link: putting a new file in its place would leave the victim
        // whole but still change the target folder.
        EXPECT_TRUE(QFileInfo(out + u'/' + linkName).isSymLink());
    }

    const QString linkedContainer = pathInProgramFolder(QStringLiteral("b.tst"));
    ASSERT_TRUE(QFile::link(victim, linkedContainer));
    // The source folder is the one makeKindsFolder wrote at the start of this test, so the
    // container's name is all that is wrong with this call.
    const ToolRun r = run({QStringLiteral("pack"), pathInProgramFolder(QStringLiteral("src")), linkedContainer});
    EXPECT_EQ(r.code, ToolWriteFailed) << r.err.constData();
    EXPECT_EQ(ReadFileBytes(victim), QByteArray("precious"));
}

// The pictures land by a rename, which would replace a read-only file: what stands at
// a picture's place is checked as for any save.
TEST_F(TestFolderTest, UnpackKeepsAReadOnlyPictureInTheTarget)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), makeKindsFolder(), container}).code, ToolOk);
    const QString out = pathInProgramFolder(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString kept = out + QStringLiteral("/map.gif");
    WriteFileBytes(kept, "mine");
    ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const ToolRun r = run({QStringLiteral("unpack"), container, out});
    EXPECT_EQ(r.code, ToolWriteFailed) << r.err.constData();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("только для чтения"))) << r.err.constData();
    EXPECT_EQ(ReadFileBytes(kept), QByteArray("mine"));
    // The unpacking has to give up before test.json is written, so no test is left that refers to
    // a picture of somebody else's.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/test.json")));
}

// Names, caption and description come from whoever made the container: a terminal never gets their control
// characters.
TEST_F(TestFolderTest, InfoPrintsControlCharactersEscaped)
{
    TTest test = KindsTest();
    // The archive below is put together by hand and holds none of these pictures, so the questions
    // must not name them.
    for (TTestQuestion& q : test.Questions)
        q.Picture.clear();
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    // The control characters sit in two entry names and in the archive comment, which holds the
    // caption, the separator and the description. These are the three texts that info prints from
    // a container.
    SharedZip()->CreateArchive(container,
                               {{QuestionFileName, {}, QuestionFileBytes(test)},
                                {"evil\x1b[2J\x1b]0;owned\x07.gif", {}, "x"},
                                {"cr\r\n.gif", {}, "y"}},
                               AnsiString("Cap\x1b[31mtion") + SynonymSeparator +
                                   AnsiString("back\\slash line\r\nnext\x98"));
    const ToolRun r = run({QStringLiteral("info"), container});
    ASSERT_EQ(r.code, ToolOk) << r.err.constData();
    // The cast matters where char is signed: the bytes of Cyrillic in UTF-8 would be negative and
    // fail the comparison.
    for (const char c : r.out)
        EXPECT_TRUE(quint8(c) >= 0x20 || c == '\n') << "control byte " << int(quint8(c)) << " in the output";
    // Caption, description, question count, the title of the list and three entries make seven
    // lines. A CR LF let through from a name or the description would add to them.
    EXPECT_EQ(r.out.count('\n'), 7) << r.out.constData();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.contains(QStringLiteral("Заголовок: Cap\\x1B[31mtion\n"))) << r.out.constData();
    // The backslash is doubled, so a typed one cannot be mistaken for an escape. Byte 0x98 has no
    // character in 1251 and must come out as an escape too; the byte check above would not notice
    // it, since it looks only below 0x20.
    EXPECT_TRUE(out.contains(QStringLiteral("Описание: back\\\\slash line\\x0D\\x0Anext\\x98\n"))) << r.out.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("  evil\\x1B[2J\\x1B]0;owned\\x07.gif"))) << r.out.constData();
    EXPECT_TRUE(out.contains(QStringLiteral("  cr\\x0D\\x0A.gif"))) << r.out.constData();
}

// A container that does not open says why: a bound, not "password or damage".
TEST_F(TestFolderTest, InfoSaysWhyAContainerDoesNotOpen)
{
    const QString container = pathInProgramFolder(QStringLiteral("a.tst"));
    ASSERT_EQ(run({QStringLiteral("pack"), makeKindsFolder(), container}).code, ToolOk);
    QByteArray archive = ReadFileBytes(container);
    // The map's claimed size, in its directory record, goes beyond the bound of one entry.
    const qsizetype name = archive.lastIndexOf("map.gif");
    // The directory stands after the entries in a ZIP file, so the last occurrence of the name is
    // the one in its directory record. 46 fixed bytes come before the name there.
    ASSERT_GT(name, 46);
    // The uncompressed size is a little-endian 32-bit number 24 bytes into the record. 300 << 20
    // is 314 572 800, above the bound of 256 MB, which is 268 435 456; the stored data itself
    // stays small.
    qToLittleEndian<quint32>(300u << 20, archive.data() + name - 46 + 24);
    WriteFileBytes(container, archive);
    const ToolRun r = run({QStringLiteral("info"), container});
    EXPECT_EQ(r.code, ToolRefused);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("map.gif больше 256 МБ"))) << r.err.constData();
    // The message must name the bound alone, without also blaming the password.
    EXPECT_FALSE(QString::fromUtf8(r.err).contains(QStringLiteral("паролем"))) << r.err.constData();
}
