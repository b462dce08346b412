#include "Container.h"
#include "Cp1251.h"
#include "QuestionImport.h"
#include "TextUtils.h"
#include "ToolCommands.h"
#include "ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

namespace {

class ImportCommandsTest : public ToolTest
{
protected:
    static QString data(const char* name) { return TestDataPath(QStringLiteral("formats/") + QLatin1String(name)); }

    // The test in a container, unpacked; its pictures as bare names with their bytes beside.
    TTest unpacked(const QString& container)
    {
        TTest test;
        EXPECT_TRUE(UnpackTest(container, test)) << container.toStdString();
        m_pictures = PicturesOf(test);
        return WithBarePictures(test);
    }

    // What the store's import makes of the file, pictures as bare names.
    TTest imported(const QString& path)
    {
        const QString folder = pathInProgramFolder(QStringLiteral("direct"));
        QDir().mkpath(folder);
        TTest test;
        TImportReport report;
        EXPECT_TRUE(ImportQuestions(path, TQuestionFormat::Auto, folder, test, report)) << report.Error.toStdString();
        return WithBarePictures(test);
    }

    QList<QPair<QString, QByteArray>> m_pictures;
};

} // namespace

TEST_F(ImportCommandsTest, ImportMakesAContainerOfTheBanksQuestionsAndPrintsTheReport)
{
    const QString out = pathInProgramFolder(QStringLiteral("Химия.tst"));
    const ToolRun r = run({QStringLiteral("import"), data("kinds.xml"), out});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    const QString printed = QString::fromUtf8(r.out);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Вопросов в файле: 7, импортировано: 5\n"))) << r.out.constData();
    EXPECT_TRUE(printed.contains(QStringLiteral("\n  вопрос 5 «Пары» пропущен: вопрос на соответствие\n")));
    EXPECT_TRUE(printed.contains(QStringLiteral("\n  вопрос 2 «Благородные газы»: второй рисунок b.png")));

    TTest expected = imported(data("kinds.xml"));
    expected.Caption = Cp("kinds");
    EXPECT_EQ(unpacked(out), expected);
    ASSERT_EQ(m_pictures.size(), 5);
    EXPECT_EQ(m_pictures.at(0).first, QStringLiteral("red.png"));
    EXPECT_EQ(m_pictures.at(0).second, ReadFileBytes(pathInProgramFolder(QStringLiteral("direct/red.png"))));
    EXPECT_FALSE(m_pictures.at(0).second.isEmpty());
}

TEST_F(ImportCommandsTest, CaptionAndFormatCanBeGiven)
{
    const QString out = pathInProgramFolder(QStringLiteral("a.tst"));
    const ToolRun r = run({QStringLiteral("import"), QStringLiteral("--caption"), QStringLiteral("Планеты"),
                           data("kinds.aiken"), out, QStringLiteral("--format"), QStringLiteral("aiken")});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    const TTest test = unpacked(out);
    EXPECT_EQ(test.Caption, Cp("Планеты"));
    EXPECT_EQ(test.Questions.size(), 2);

    // Forced to the wrong format, nothing comes in, and no container is written.
    const QString none = pathInProgramFolder(QStringLiteral("none.tst"));
    const ToolRun wrong =
        run({QStringLiteral("import"), data("kinds.aiken"), none, QStringLiteral("--format"), QStringLiteral("gift")});
    EXPECT_EQ(wrong.code, ToolRefused);
    EXPECT_TRUE(QString::fromUtf8(wrong.err).contains(QStringLiteral("ни один вопрос не импортирован")))
        << wrong.err.constData();
    EXPECT_FALSE(QFile::exists(none));
}

TEST_F(ImportCommandsTest, WrongCommandLinesAndRefusedInput)
{
    const QString out = pathInProgramFolder(QStringLiteral("out.tst"));
    const QString bomb = pathInProgramFolder(QStringLiteral("bomb.xml"));
    WriteFileBytes(bomb, "<?xml version=\"1.0\"?><!DOCTYPE quiz [<!ENTITY a \"aaaa\">]><quiz>&a;</quiz>");
    const QString test = pathInProgramFolder(QStringLiteral("t.tst"));
    ASSERT_EQ(run({QStringLiteral("import"), data("kinds.gift"), test}).code, ToolOk);
    const struct
    {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{QStringLiteral("import"), data("kinds.gift")}, ToolUsage, "неверное число аргументов команды import"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("--format"), QStringLiteral("csv")},
         ToolUsage,
         "неизвестный формат csv"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("--caption")},
         ToolUsage,
         "после --caption нужно значение"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("--quiet")},
         ToolUsage,
         "неизвестный параметр --quiet"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("x")}, ToolUsage, "нужны ФАЙЛ и ФАЙЛ.tst"},
        {{QStringLiteral("import"), pathInProgramFolder(QStringLiteral("missing.gift")), out},
         ToolRefused,
         "не найден"},
        {{QStringLiteral("import"), bomb, out}, ToolRefused, "файл содержит DTD"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("--caption"), QStringLiteral("a¤b")},
         ToolRefused,
         "разделяет заголовок и описание"},
        {{QStringLiteral("import"), data("kinds.gift"), out, QStringLiteral("--caption"), QStringLiteral("☺")},
         ToolRefused,
         "не записывается в кодировке 1251"},
        {{QStringLiteral("import"), data("kinds.gift"), programFolder()}, ToolRefused, "это папка"},
        {{QStringLiteral("export"), test, pathInProgramFolder(QStringLiteral("q.doc"))},
         ToolUsage,
         "формат выбирается по расширению"},
        {{QStringLiteral("export"), data("kinds.gift"), pathInProgramFolder(QStringLiteral("q.xml"))},
         ToolRefused,
         "не контейнер теста"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.err)))
            << c.args.join(u' ').toStdString() << "\n"
            << r.err.constData();
    }
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ImportCommandsTest, ExportToMoodleXmlAndBackGivesTheSameTest)
{
    const QString first = pathInProgramFolder(QStringLiteral("first.tst"));
    ASSERT_EQ(run({QStringLiteral("import"), data("kinds.xml"), first}).code, ToolOk);
    const TTest original = unpacked(first);
    const auto originalPictures = m_pictures;

    const QString xml = pathInProgramFolder(QStringLiteral("out.xml"));
    const ToolRun r = run({QStringLiteral("export"), first, xml});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Вопросов в тесте: 5, выведено: 5\n"));

    const QString second = pathInProgramFolder(QStringLiteral("second.tst"));
    ASSERT_EQ(run({QStringLiteral("import"), xml, second, QStringLiteral("--caption"), QStringLiteral("kinds")}).code,
              ToolOk);
    EXPECT_EQ(unpacked(second), original);
    EXPECT_EQ(m_pictures, originalPictures);

    const QString gift = pathInProgramFolder(QStringLiteral("out.gift"));
    const ToolRun g = run({QStringLiteral("export"), first, gift});
    EXPECT_EQ(g.code, ToolOk) << g.err.constData();
    EXPECT_TRUE(QString::fromUtf8(g.out).contains(QStringLiteral("рисунок red.png не переносится")))
        << g.out.constData();
    EXPECT_TRUE(QFile::exists(gift));
}

TEST_F(ImportCommandsTest, ATestWithNothingExportableWritesNoFile)
{
    TTest test;
    test.Caption = Cp("Ключи");
    TTestQuestion keyed;
    keyed.Question = Cp("Два ключа");
    keyed.Kind = qkKeyed;
    keyed.Answers = {{Cp("a"), 5}, {Cp("b"), 5}};
    test.Questions = {keyed};
    const QString container = pathInProgramFolder(QStringLiteral("keys.tst"));
    PackTest(test, container);
    const QString xml = pathInProgramFolder(QStringLiteral("keys.xml"));
    const ToolRun r = run({QStringLiteral("export"), container, xml});
    EXPECT_EQ(r.code, ToolRefused);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("вопрос 1 «Два ключа» пропущен: ключей 2")))
        << r.out.constData();
    EXPECT_FALSE(QFile::exists(xml));
}

TEST_F(ImportCommandsTest, ExportReportsEachGradeItChangedAndTheValuesComeBack)
{
    TTest test;
    test.Caption = Cp("Доли");
    TTestQuestion q;
    q.Question = Cp("Три и семь");
    q.Kind = qkSingleChoice;
    q.Answers = {{Cp("частично"), 3}, {Cp("верно"), 7}};
    test.Questions = {q};
    const QString container = pathInProgramFolder(QStringLiteral("shares.tst"));
    PackTest(test, container);
    const QString xml = pathInProgramFolder(QStringLiteral("shares.xml"));
    const ToolRun r = run({QStringLiteral("export"), container, xml});
    EXPECT_EQ(r.code, ToolOk) << r.err.constData();
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(
        QStringLiteral("вопрос 1 «Три и семь»: вариант 1: доля 42.85714% записана как 40%, ближайшей оценкой из "
                       "списка Moodle")))
        << r.out.constData();
    EXPECT_TRUE(ReadFileBytes(xml).contains("fraction=\"40\""));

    // Saved again as UTF-16 by an editor that kept the declaration, and named as Moodle XML.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString again = pathInProgramFolder(QStringLiteral("shares16.xml"));
    WriteFileBytes(again, utf16.encode(QString::fromUtf8(ReadFileBytes(xml))));
    const QString back = pathInProgramFolder(QStringLiteral("back.tst"));
    const ToolRun i = run({QStringLiteral("import"), again, back, QStringLiteral("--format"),
                           QStringLiteral("moodlexml"), QStringLiteral("--caption"), QStringLiteral("Доли")});
    EXPECT_EQ(i.code, ToolOk) << i.err.constData();
    EXPECT_EQ(unpacked(back), test);
}
