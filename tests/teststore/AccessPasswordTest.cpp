#include "AccessPassword.h"
#include "InstallSettings.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QSettings>

namespace {

// A digest of "Пароль" (1251 bytes) as crypto_pwhash_str made it: the stored layout, checked without hashing.
const AnsiString kDigestOfParol =
    "$argon2id$v=19$m=65536,t=2,p=1$TLTg1Np1udmXhLza4776Fg$E/zgJxV4syrFyVdacAHJTT2gEZ3j+/kUyhzjALyamkw";

// The machine-wide store redirected into a folder of the test.
class AccessPasswordTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Install::Reload();
        ASSERT_TRUE(m_store.isValid());
        m_oldRedirect = qgetenv(Install::MachineSettingsEnv);
        redirectStore(m_store.path());
    }
    void TearDown() override
    {
        qputenv(Install::MachineSettingsEnv, m_oldRedirect);
        Install::Reload();
        ProgramFolderTest::TearDown();
    }

    static void redirectStore(const QString& folder) { qputenv(Install::MachineSettingsEnv, folder.toLocal8Bit()); }
    QString storeFile() const { return m_store.path() + QStringLiteral("/SoftZaxo/Qorvent.conf"); }

    void writeStoredValue(const QString& value)
    {
        QSettings settings(storeFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Pass"), value);
    }

    QTemporaryDir m_store;
    QByteArray m_oldRedirect;
};

} // namespace

TEST_F(AccessPasswordTest, SamePasswordTwiceGivesTwoDigestsThatBothCheck)
{
    const AnsiString password = Cp("Пароль");
    const AnsiString first = StoreAccessPassword(password);
    const AnsiString second = StoreAccessPassword(password);
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadAccessPassword().toStdString(), second.toStdString());
    EXPECT_TRUE(CheckAccessPassword(password, first));
    EXPECT_TRUE(CheckAccessPassword(password, second));
    EXPECT_FALSE(CheckAccessPassword(Cp("пароль"), second));
    EXPECT_FALSE(IsOpenAccess(second));

    const QByteArray file = ReadFileBytes(storeFile());
    EXPECT_TRUE(file.contains(second));
    EXPECT_FALSE(file.contains(password));
    EXPECT_FALSE(file.contains(QStringLiteral("Пароль").toUtf8()));
}

TEST_F(AccessPasswordTest, KnownDigestChecksByteForByte)
{
    EXPECT_TRUE(CheckAccessPassword(Cp("Пароль"), kDigestOfParol));
    EXPECT_FALSE(CheckAccessPassword(Cp("Пароль "), kDigestOfParol));
    EXPECT_FALSE(CheckAccessPassword(QStringLiteral("Пароль").toUtf8(), kDigestOfParol));
}

TEST_F(AccessPasswordTest, OpenAccessWordOpensTheEditor)
{
    EXPECT_EQ(OpenAccessWord(), Install::OpenAccessWord());
    const AnsiString open = StoreAccessPassword(OpenAccessWord());
    EXPECT_TRUE(IsOpenAccess(open));
    EXPECT_TRUE(IsOpenAccess(ReadAccessPassword()));
    // An empty password is never stored: the open-access word takes its place.
    const AnsiString fromEmpty = StoreAccessPassword(AnsiString());
    EXPECT_TRUE(IsOpenAccess(fromEmpty));
    EXPECT_FALSE(CheckAccessPassword(AnsiString(), fromEmpty));
}

TEST_F(AccessPasswordTest, MissingValueReadsEmpty)
{
    EXPECT_TRUE(ReadAccessPassword().isEmpty()); // no store file at all
    writeStoredValue(QString::fromLatin1(kDigestOfParol));
    EXPECT_EQ(ReadAccessPassword(), kDigestOfParol);
    {
        QSettings settings(storeFile(), QSettings::IniFormat);
        settings.remove(QStringLiteral("Pass"));
    }
    EXPECT_TRUE(ReadAccessPassword().isEmpty());
    EXPECT_FALSE(IsOpenAccess(ReadAccessPassword()));
}

TEST_F(AccessPasswordTest, ValuesThatAreNoDigestCheckFalse)
{
    AnsiString flipped = kDigestOfParol;
    flipped[flipped.size() - 2] = flipped.back() == 'A' ? 'B' : 'A';
    AnsiString withNul = kDigestOfParol;
    withNul.insert(20, '\0');
    const QList<AnsiString> values = {
        "",
        Cp("Пароль"),
        "garbage",
        kDigestOfParol.left(kDigestOfParol.size() - 10),
        flipped,
        withNul,
        "$argon2id$v=19$m=65536,t=2,p=1$$",
    };
    for (const AnsiString& value : values) {
        writeStoredValue(QString::fromLatin1(value));
        EXPECT_FALSE(CheckAccessPassword(Cp("Пароль"), ReadAccessPassword())) << value.toStdString();
        EXPECT_FALSE(IsOpenAccess(ReadAccessPassword())) << value.toStdString();
    }
}

TEST_F(AccessPasswordTest, UnwritableStoreRaisesAndKeepsNoValue)
{
    WriteFileBytes(m_store.path() + QStringLiteral("/file"), "x");
    redirectStore(m_store.path() + QStringLiteral("/file/sub"));
    try {
        StoreAccessPassword(Cp("Пароль"));
        ADD_FAILURE() << "no error";
    } catch (const VelmError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/file/sub/SoftZaxo/Qorvent.conf"))) << e.what();
    }
    EXPECT_TRUE(ReadAccessPassword().isEmpty());
}

TEST_F(AccessPasswordTest, FailedStoreOnAFullDiskKeepsTheOldValue)
{
    const AnsiString first = StoreAccessPassword(Cp("первый"));
    const QByteArray fileBefore = ReadFileBytes(storeFile());
    {
        const DiskFullGuard guard(8);
        EXPECT_THROW(StoreAccessPassword(Cp("второй")), VelmError);
    }
    // The unwritten value must not come back later either, when the disk has room again.
    const AnsiString stored = ReadAccessPassword();
    EXPECT_EQ(stored.toStdString(), first.toStdString());
    EXPECT_EQ(ReadFileBytes(storeFile()), fileBefore);
    EXPECT_TRUE(CheckAccessPassword(Cp("первый"), stored));
}
