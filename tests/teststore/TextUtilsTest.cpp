#include "TextUtils.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

TEST(TextUtils, SanitizeFileNameReplacesTheForbiddenCharacters)
{
    EXPECT_EQ(SanitizeFileName(Cp("Тест от 25.12.2004 14:03:05")), Cp("Тест от 25_12_2004 14_03_05"));
    EXPECT_EQ(SanitizeFileName(":\\/.#&?*"), QByteArray("________"));
    EXPECT_EQ(SanitizeFileName("a<b>|\"c"), QByteArray("a<b>|\"c"));
}

TEST(TextUtils, JoinLines)
{
    struct Case
    {
        QList<AnsiString> lines;
        bool blanks;
        const char* expected;
    };
    const Case cases[] = {
        {{"a", "b"}, true, "a b"},     {{"a", "b"}, false, "ab"},      {{}, true, ""},
        {{"", "", "a"}, true, "a"},    {{"a", "", "b"}, true, "a  b"}, {{"a", "", "b"}, false, "ab"},
        {{"", "a", "b"}, false, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinLines(c.lines, c.blanks), QByteArray(c.expected)) << c.expected;
}

TEST(TextUtils, CollapseBlanks)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"   a  b  ", "a b "}, {"a ", "a"},     {"", ""},         {"    ", ""}, {"ab  ", "ab "},
        {"a\t\tb", "a\t\tb"},  {" a b", "a b"}, {"a   b", "a b"}, {" ", ""},    {"a  ", "a "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollapseBlanks(c.in), QByteArray(c.out)) << '[' << c.in << ']';
}

TEST(TextUtils, SynonymHelpers)
{
    const AnsiString key = Cp("Москва¤столица России");
    EXPECT_EQ(FirstSynonym(key), Cp("Москва"));
    EXPECT_EQ(FirstSynonym(Cp("¤a")), QByteArray(""));
    EXPECT_EQ(FirstSynonym("plain"), QByteArray("plain"));
    EXPECT_EQ(SynonymsForDisplay(key), Cp("Москва |или| столица России"));
    EXPECT_EQ(SynonymsForDisplay("plain"), QByteArray("plain"));
    EXPECT_EQ(SplitSynonyms(Cp("¤a¤¤")), (QList<AnsiString>{"", "a", "", ""}));
    EXPECT_EQ(SplitSynonyms("one"), QList<AnsiString>{"one"});
    EXPECT_EQ(FrameWithBlanks("x"), QByteArray(" x "));
}

TEST(TextUtils, LargerAndSmaller)
{
    EXPECT_EQ(LargerOf(-3, 2), 2);
    EXPECT_EQ(SmallerOf(-3, 2), -3);
    EXPECT_EQ(LargerOf(5, 5), 5);
}

TEST(TextUtils, BareFileNameCutsAtEverySeparator)
{
    EXPECT_EQ(BareFileName(AnsiString("C:\\Pics\\a.jpg")), QByteArray("a.jpg"));
    EXPECT_EQ(BareFileName(AnsiString("/tmp/x/b.png")), QByteArray("b.png"));
    EXPECT_EQ(BareFileName(AnsiString("D:c.gif")), QByteArray("c.gif"));
    EXPECT_EQ(BareFileName(AnsiString("plain.bmp")), QByteArray("plain.bmp"));
    EXPECT_EQ(BareFileName(AnsiString("dir/")), QByteArray(""));
    EXPECT_EQ(BareFileName(QStringLiteral("..\\..\\секрет.txt")), QStringLiteral("секрет.txt"));
}

TEST(TextUtils, WorkingFolderPathIsMadeOnceAndReused)
{
    const QString first = WorkingFolderPath();
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_EQ(WorkingFolderPath(), first);
    EXPECT_TRUE(first.endsWith(u'/'));
}
