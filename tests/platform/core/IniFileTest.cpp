#include "IniFile.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name = QStringLiteral("t.ini")) const { return m_dir.path() + u'/' + name; }
    QTemporaryDir m_dir;
};

TEST_F(IniFileTest, FindsSectionsAndKeysWhateverTheirCase)
{
    WriteFileBytes(path(), "[OPTIONS]\r\nbonussystem = 250\r\n[Other]\r\nBonusSystem=7\r\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readInteger("Options", "BonusSystem", 500), 250);
    EXPECT_EQ(ini.readInteger("other", "BONUSSYSTEM", 500), 7);
    EXPECT_EQ(ini.readInteger("Missing", "BonusSystem", 500), 500);
}

TEST_F(IniFileTest, ReadsIntegersByTheProfileRules)
{
    struct Case
    {
        const char* value;
        qint32 expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"  15  ", 15},
        {"12abc", -1},
        {"abc", -1},
        {"", -1},
        {"0x10", -1},
        {"2147483647", 2147483647},
        {"2147483648", -1},
        {"-2147483648", -2147483647 - 1},
        {"\"5\"", 5},
    };
    for (const Case& c : cases) {
        WriteFileBytes(path(), QByteArray("[S]\r\nK=") + c.value + "\r\n");
        IniFile ini(path());
        ini.load();
        EXPECT_EQ(ini.readInteger("S", "K", -1), c.expected) << c.value;
    }
}

TEST_F(IniFileTest, AnyNonZeroIntegerIsTrue)
{
    WriteFileBytes(path(), "[S]\r\nA=5\r\nB=0\r\nC=yes\r\n");
    IniFile ini(path());
    ini.load();
    EXPECT_TRUE(ini.readBool("S", "A", false));
    EXPECT_FALSE(ini.readBool("S", "B", true));
    EXPECT_TRUE(ini.readBool("S", "C", true));
    EXPECT_FALSE(ini.readBool("S", "C", false));
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsTheRest)
{
    const QByteArray before = "; comment\r\n[EditorForm]\r\nLeft=10\r\n\r\n[Options]\r\nTimeLimit=5\r\nOdd line\r\n"
                              "ShowAnswer=1\r\n\r\n[Tail]\r\nX=1\r\n";
    WriteFileBytes(path(), before);
    IniFile ini(path());
    ini.load();
    ini.writeInteger("options", "timelimit", 30);
    ini.writeInteger("Options", "QuestsCount", 12);
    ini.writeInteger("New", "Key", 1);
    ini.save();
    EXPECT_EQ(ReadFileBytes(path()),
              QByteArray("; comment\r\n[EditorForm]\r\nLeft=10\r\n\r\n[Options]\r\ntimelimit=30\r\nOdd line\r\n"
                         "ShowAnswer=1\r\nQuestsCount=12\r\n\r\n[Tail]\r\nX=1\r\n[New]\r\nKey=1\r\n"));
}

TEST_F(IniFileTest, MissingFileIsCreatedWithCrLf)
{
    IniFile ini(path(QStringLiteral("new.ini")));
    EXPECT_FALSE(ini.load());
    ini.writeString("Options", "A", "1");
    ini.writeString("Options", "B", "2");
    ini.save();
    EXPECT_EQ(ReadFileBytes(path(QStringLiteral("new.ini"))), QByteArray("[Options]\r\nA=1\r\nB=2\r\n"));
}

TEST_F(IniFileTest, LfOnlyFileIsReadAndRewrittenWithCrLf)
{
    WriteFileBytes(path(), "[S]\nK=1\n");
    IniFile ini(path());
    ini.load();
    EXPECT_EQ(ini.readInteger("S", "K", 0), 1);
    ini.writeInteger("S", "K", 2);
    ini.save();
    EXPECT_EQ(ReadFileBytes(path()), QByteArray("[S]\r\nK=2\r\n"));
}

TEST_F(IniFileTest, ReadOnlyFileRaisesAnErrorNamingItAndStaysAsItWas)
{
    WriteFileBytes(path(), "[S]\r\nK=1\r\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    IniFile ini(path());
    ini.load();
    ini.writeInteger("S", "K", 2);
    try {
        ini.save();
        FAIL() << "no error";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(path()));
    }
    EXPECT_EQ(ReadFileBytes(path()), QByteArray("[S]\r\nK=1\r\n"));
}

TEST_F(IniFileTest, UnwritableFolderRaisesAnError)
{
    WriteFileBytes(path(QStringLiteral("plain")), "x");
    IniFile ini(path(QStringLiteral("plain/t.ini")));
    ini.writeInteger("S", "K", 2);
    EXPECT_THROW(ini.save(), VelmError);
}
