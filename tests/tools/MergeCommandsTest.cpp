#include "Container.h"
#include "Cp1251.h"
#include "TextUtils.h"
#include "ToolFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class MergeCommandsTest : public ToolTest
{
protected:
    // A container of questions "<prefix> 1" ... "<prefix> <count>" (numbered as info shows them).
    QString makeContainer(const QString& name, const QString& prefix, int count)
    {
        TTest test;
        test.Caption = ToCp1251(QStringLiteral("Тест ") + prefix);
        test.Description = Cp("Исходный");
        for (int n = 1; n <= count; ++n) {
            TTestQuestion q;
            q.Question = ToCp1251(QStringLiteral("%1 %2").arg(prefix).arg(n));
            q.Answers = {{Cp("да"), 10}, {Cp("нет"), 0}};
            test.Questions.append(q);
        }
        const QString path = pathInProgramFolder(name);
        PackTest(test, path);
        return path;
    }

    static QStringList numbered(const QString& prefix, const QList<int>& numbers)
    {
        QStringList texts;
        for (const int n : numbers)
            texts << QStringLiteral("%1 %2").arg(prefix).arg(n);
        return texts;
    }

    // The question texts of a container, or {"<unreadable>"}.
    static QStringList questionsOf(const QString& path, TTest* read = nullptr)
    {
        TTest test;
        if (!UnpackQuestionFile(path, test))
            return {QStringLiteral("<unreadable>")};
        QStringList texts;
        for (const TTestQuestion& q : test.Questions)
            texts << FromCp1251(q.Question);
        if (read)
            *read = test;
        return texts;
    }

    // Every file of the program folder's top level with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        const QDir folder(pathInProgramFolder(QString()));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            files.insert(name, ReadFileBytes(folder.filePath(name)));
        return files;
    }
};

} // namespace

TEST_F(MergeCommandsTest, MergeCopiesAndMovesTheNumberedQuestions)
{
    const QString a = makeContainer(QStringLiteral("a.tst"), QStringLiteral("A"), 5);
    const QString b = makeContainer(QStringLiteral("b.tst"), QStringLiteral("B"), 3);
    const QByteArray bBefore = ReadFileBytes(b);
    // Without ".tst" the name gets it, as in the editor's merge window.
    const ToolRun r =
        run({QStringLiteral("merge"), pathInProgramFolder(QStringLiteral("Итог")), QStringLiteral("--caption"),
             QStringLiteral("Итоговый"), QStringLiteral("--description"), QStringLiteral("первая\nвторая"),
             a + QStringLiteral(":5,1-2:move"), b + QStringLiteral(":3")});
    ASSERT_EQ(r.code, ToolOk) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    TTest result;
    EXPECT_EQ(questionsOf(pathInProgramFolder(QStringLiteral("Итог.tst")), &result),
              numbered(QStringLiteral("A"), {1, 2, 5}) + numbered(QStringLiteral("B"), {3}));
    EXPECT_EQ(result.Caption, Cp("Итоговый"));
    EXPECT_EQ(result.Description, Cp("первая вторая")) << "lines joined as the window joins them";
    EXPECT_EQ(questionsOf(a), numbered(QStringLiteral("A"), {3, 4}));
    EXPECT_EQ(ReadFileBytes(b), bBefore) << "a copied question leaves its test as it was";
}

TEST_F(MergeCommandsTest, AWholeTestGoesWithoutNumbersAndReplaceTakesTheOldResult)
{
    const QString a = makeContainer(QStringLiteral("a.tst"), QStringLiteral("A"), 2);
    const QString b = makeContainer(QStringLiteral("b.tst"), QStringLiteral("B"), 2);
    const QString out = makeContainer(QStringLiteral("out.tst"), QStringLiteral("O"), 1);
    const ToolRun r = run({QStringLiteral("merge"), out, QStringLiteral("--replace"), QStringLiteral("--caption"),
                           QStringLiteral("Всё"), b + QStringLiteral(":move"), a});
    ASSERT_EQ(r.code, ToolOk) << r.err.constData();
    // Sources in the order given.
    EXPECT_EQ(questionsOf(out), numbered(QStringLiteral("B"), {1, 2}) + numbered(QStringLiteral("A"), {1, 2}));
    EXPECT_EQ(questionsOf(b), QStringList());
    EXPECT_EQ(questionsOf(a), numbered(QStringLiteral("A"), {1, 2}));
}

TEST_F(MergeCommandsTest, SplitMovesTheQuestionsIntoANewTest)
{
    const QString a = makeContainer(QStringLiteral("a.tst"), QStringLiteral("A"), 5);
    const QString part = pathInProgramFolder(QStringLiteral("part.tst"));
    const ToolRun r = run({QStringLiteral("split"), a, QStringLiteral("4,2"), part, QStringLiteral("--caption"),
                           QStringLiteral("Часть")});
    ASSERT_EQ(r.code, ToolOk) << r.err.constData();
    TTest result;
    EXPECT_EQ(questionsOf(part, &result), numbered(QStringLiteral("A"), {2, 4}));
    EXPECT_EQ(result.Caption, Cp("Часть"));
    EXPECT_EQ(questionsOf(a), numbered(QStringLiteral("A"), {1, 3, 5}));
}

// The refusals of the merge window, and the command line's own; none of them writes anything.
TEST_F(MergeCommandsTest, RefusalsChangeNothing)
{
    const QString a = makeContainer(QStringLiteral("a.tst"), QStringLiteral("A"), 3);
    const QString b = makeContainer(QStringLiteral("b.tst"), QStringLiteral("B"), 2);
    const QString empty = makeContainer(QStringLiteral("empty.tst"), QStringLiteral("E"), 0);
    const QString locked = makeContainer(QStringLiteral("locked.tst"), QStringLiteral("L"), 2);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    const QString link = pathInProgramFolder(QStringLiteral("link.tst"));
    ASSERT_TRUE(QFile::link(a, link));
    const QString out = pathInProgramFolder(QStringLiteral("out.tst"));
    const QString caption = QStringLiteral("--caption");
    const QString merge = QStringLiteral("merge");
    const QString split = QStringLiteral("split");
    const QString title = QStringLiteral("Новый");
    const struct
    {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{merge, a, caption, title, a + QStringLiteral(":1")}, ToolRefused, "один из тестов"},
        {{merge, pathInProgramFolder(QStringLiteral("a")), caption, title, a + QStringLiteral(":1")},
         ToolRefused,
         "один из тестов"},
        {{merge, link, caption, title, QStringLiteral("--replace"), a + QStringLiteral(":1")},
         ToolRefused,
         "один из тестов"},
        {{merge, b, caption, title, a + QStringLiteral(":1")}, ToolRefused, "--replace"},
        {{merge, out, caption, title, empty}, ToolRefused, "не выбрано ни одного вопроса"},
        {{merge, out, caption, title, a + QStringLiteral(":4")}, ToolRefused, "нет вопросов 4"},
        {{merge, out, caption, title, a + QStringLiteral(":0")}, ToolRefused, "нет вопросов 0"},
        {{merge, out, caption, title, a + QStringLiteral(":3-2")}, ToolRefused, "нет вопросов 3-2"},
        {{merge, out, caption, title, a + QStringLiteral(":1"), a + QStringLiteral(":2:move")},
         ToolRefused,
         "указан дважды"},
        {{merge, out, caption, title, pathInProgramFolder(QStringLiteral("none.tst:1"))}, ToolRefused, "не найден"},
        {{merge, out, caption, title, a + QStringLiteral(":x")}, ToolRefused, "не найден"},
        {{merge, out, caption, title, locked + QStringLiteral(":1:move")}, ToolRefused, "только для чтения"},
        {{merge, out, caption, QStringLiteral("  "), a}, ToolRefused, "заголовок нового теста пуст"},
        {{merge, out, caption, QStringLiteral("а¤б"), a}, ToolRefused, "«¤»"},
        {{merge, out, caption, title, QStringLiteral("--description"), QStringLiteral("\u263A"), a},
         ToolRefused,
         "1251"},
        {{merge, pathInProgramFolder(QStringLiteral("nowhere/out.tst")), caption, title, a}, ToolRefused, "nowhere"},
        {{merge, out, a}, ToolUsage, "--caption"},
        {{merge, out, caption, title}, ToolUsage, "ИСТОЧНИК"},
        {{merge, out, caption}, ToolUsage, "после --caption нужно значение"},
        {{merge, out, QStringLiteral("--force"), caption, title, a}, ToolUsage, "неизвестный параметр --force"},
        {{split, a, QStringLiteral("x"), out, caption, title}, ToolUsage, "1-3,7"},
        {{split, a, out, caption, title}, ToolUsage, "команде split нужны"},
        {{split, a, QStringLiteral("5"), out, caption, title}, ToolRefused, "нет вопросов 5"},
    };
    const QMap<QString, QByteArray> before = snapshot();
    for (const auto& c : cases) {
        const ToolRun r = run(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what << ": " << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.err))) << what << ": " << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << what;
        EXPECT_EQ(snapshot(), before) << what;
    }
}

TEST_F(MergeCommandsTest, AFailedWriteIsExitCodeThreeAndChangesNothing)
{
    const QString a = makeContainer(QStringLiteral("a.tst"), QStringLiteral("A"), 3);
    // Files as large as the question file may be written (the source is read through one), the new archive
    // of the same questions, with its headers, may not.
    TTest test;
    QList<TZipEntryInfo> entries;
    ASSERT_TRUE(ListContainer(a, test, entries));
    const qint64 questionFile = entries.last().Size;
    ASSERT_GT(QFileInfo(a).size(), questionFile + 64);
    const QMap<QString, QByteArray> before = snapshot();
    ToolRun r;
    {
        const DiskFullGuard full(questionFile + 1);
        r = run({QStringLiteral("merge"), pathInProgramFolder(QStringLiteral("out.tst")), QStringLiteral("--caption"),
                 QStringLiteral("Тест A"), QStringLiteral("--description"), QStringLiteral("Исходный"), a});
    }
    EXPECT_EQ(r.code, ToolWriteFailed) << r.err.constData();
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Новый тест не создан"))) << r.err.constData();
    EXPECT_EQ(snapshot(), before);
}
