#include "Options.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QFile>

class OptionsTest : public ProgramFolderTest
{
protected:
    QString iniPath() const { return pathInProgramFolder(QStringLiteral("Tests.ini")); }
};

TEST_F(OptionsTest, MissingFileIsReportedToTheCallerAndGivesTheDefaults)
{
    TOptions o;
    o.BonusSystem = 1;
    o.Password = "kept";
    EXPECT_FALSE(LoadOptions(o));
    EXPECT_TRUE(MessageScript::shown().isEmpty()); // the store shows no box: the program does

    TOptions expected;
    expected.StatisticsFile = "Statistic.dat";
    expected.Password = "kept";
    EXPECT_EQ(o, expected);
    EXPECT_EQ(o.BonusSystem, 500);
    EXPECT_EQ(o.TimeLimit, 0);
    EXPECT_EQ(o.QuestsCount, 10);
    EXPECT_TRUE(o.NoLimitForInput && o.GlobalTimeSettings && o.Randomize);
    EXPECT_FALSE(o.ShowAnswer);
}

TEST_F(OptionsTest, SavingWritesTheSevenKeysInOrder)
{
    TOptions o;
    o.BonusSystem = 100;
    o.TimeLimit = 30;
    o.QuestsCount = 5;
    o.NoLimitForInput = false;
    o.ShowAnswer = true;
    o.Password = "secret";
    SaveOptions(o);
    EXPECT_EQ(ReadFileBytes(iniPath()), QByteArray("[Options]\r\nBonusSystem=100\r\nTimeLimit=30\r\nQuestsCount=5\r\n"
                                                   "NoLimitForInput=0\r\nGlobalTimeSettings=1\r\nRandomize=1\r\n"
                                                   "ShowAnswer=1\r\n"));
    TOptions back;
    EXPECT_TRUE(LoadOptions(back));
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    o.Password.clear();
    o.StatisticsFile = "Statistic.dat";
    EXPECT_EQ(back, o);
}

TEST_F(OptionsTest, UnreadableValuesTakeTheirDefaultsSilently)
{
    WriteFileBytes(iniPath(), "[options]\r\ntimelimit=abc\r\nBonusSystem=12abc\r\nQuestsCount=7\r\nRandomize=5\r\n"
                              "ShowAnswer=yes\r\nGlobalTimeSettings=0\r\n");
    TOptions o;
    LoadOptions(o);
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    EXPECT_EQ(o.TimeLimit, 0);
    EXPECT_EQ(o.BonusSystem, 500);
    EXPECT_EQ(o.QuestsCount, 7);
    EXPECT_TRUE(o.Randomize);
    EXPECT_FALSE(o.ShowAnswer);
    EXPECT_FALSE(o.GlobalTimeSettings);

    SaveOptions(o);
    IniFile ini(iniPath());
    ini.load();
    EXPECT_EQ(ini.readString("Options", "Randomize", ""), QByteArray("1"));
}

TEST_F(OptionsTest, OtherSectionsAreKept)
{
    WriteFileBytes(iniPath(), "[EditorForm]\r\nLeft=10\r\nTop=20\r\n");
    SaveOptions(TOptions{});
    const QByteArray after = ReadFileBytes(iniPath());
    EXPECT_TRUE(after.startsWith("[EditorForm]\r\nLeft=10\r\nTop=20\r\n[Options]\r\n"));
}

TEST_F(OptionsTest, UnwritableFileRaisesAnErrorNamingIt)
{
    WriteFileBytes(iniPath(), "[Options]\r\nTimeLimit=5\r\n");
    QFile::setPermissions(iniPath(), QFileDevice::ReadOwner);
    try {
        SaveOptions(TOptions{});
        FAIL() << "no error";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(iniPath()));
    }
}

TEST_F(OptionsTest, SavingAtExitKeepsWhatAnotherProgramChanged)
{
    // This program loaded the defaults; meanwhile the editor set a time limit and the question count.
    TOptions loaded;
    LoadOptions(loaded);
    WriteFileBytes(iniPath(), "[Options]\r\nBonusSystem=500\r\nTimeLimit=60\r\nQuestsCount=20\r\n"
                              "NoLimitForInput=1\r\nGlobalTimeSettings=1\r\nRandomize=1\r\nShowAnswer=0\r\n");
    TOptions mine = loaded;
    mine.ShowAnswer = true; // the one value this program changed
    SaveOptionsAtExit(mine, loaded);
    TOptions after;
    LoadOptions(after);
    EXPECT_EQ(after.TimeLimit, 60);
    EXPECT_EQ(after.QuestsCount, 20);
    EXPECT_TRUE(after.ShowAnswer);
}

TEST_F(OptionsTest, FirstRunCreatesTheFileWithTheDefaultsAtExit)
{
    TOptions loaded;
    LoadOptions(loaded);
    SaveOptionsAtExit(loaded, loaded);
    TOptions again;
    MessageScript::clearShown();
    LoadOptions(again);
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    EXPECT_EQ(again, loaded);
    EXPECT_EQ(ReadFileBytes(iniPath()).count("\r\n"), 8);
}
