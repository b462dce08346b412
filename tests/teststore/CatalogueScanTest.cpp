// The catalogue listed again as its folder changes: a container still being copied in is asked for again until
// it is whole, a file that stays unreadable is not.

#include "Catalogue.h"
#include "Container.h"
#include "TestStore.h"
#include "TextUtils.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

class CatalogueScanTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_tests = pathInProgramFolder(QStringLiteral("Tests/"));
        ASSERT_TRUE(QDir().mkpath(m_tests));
        TestStoreStartup();
        TTest test;
        test.Caption = Cp("Физика");
        test.Questions.append(TTestQuestion{});
        test.Questions.back().Question = Cp("Вопрос");
        const QString packed = pathInProgramFolder(QStringLiteral("whole.tst"));
        PackTest(test, packed);
        m_container = ReadFileBytes(packed);
    }

    void TearDown() override
    {
        TestStoreShutdown();
        ProgramFolderTest::TearDown();
    }

    static QStringList names(const QList<TCatalogueEntry>& entries)
    {
        QStringList result;
        for (const TCatalogueEntry& entry : entries)
            result << entry.FileName;
        return result;
    }

    QString m_tests;
    QByteArray m_container;
    TCatalogueScan m_scan;
};

TEST_F(CatalogueScanTest, AContainerBeingCopiedInIsAskedForUntilItIsWhole)
{
    const QString path = m_tests + QStringLiteral("Физика.tst");
    WriteFileBytes(m_tests + QStringLiteral("a.tst"), m_container);
    WriteFileBytes(path, m_container.left(m_container.size() / 3));

    EXPECT_EQ(names(m_scan.List(m_tests)), QStringList{QStringLiteral("a.tst")});
    EXPECT_EQ(m_scan.Unfinished(), QStringList{QStringLiteral("Физика.tst")});

    // Grown, still not whole: asked for again.
    WriteFileBytes(path, m_container.left(m_container.size() * 2 / 3));
    EXPECT_EQ(names(m_scan.List(m_tests)), QStringList{QStringLiteral("a.tst")});
    EXPECT_EQ(m_scan.Unfinished(), QStringList{QStringLiteral("Физика.tst")});

    WriteFileBytes(path, m_container);
    const QList<TCatalogueEntry> whole = m_scan.List(m_tests);
    EXPECT_EQ(names(whole), (QStringList{QStringLiteral("a.tst"), QStringLiteral("Физика.tst")}));
    EXPECT_EQ(whole.back().Caption(), Cp("Физика"));
    EXPECT_TRUE(m_scan.Unfinished().isEmpty());
}

TEST_F(CatalogueScanTest, AFileThatStaysUnreadableIsNotAskedForAgainUntilItChanges)
{
    const QString path = m_tests + QStringLiteral("b.tst");
    WriteFileBytes(path, "это не архив");
    m_scan.List(m_tests);
    EXPECT_EQ(m_scan.Unfinished(), QStringList{QStringLiteral("b.tst")});

    EXPECT_TRUE(m_scan.List(m_tests).isEmpty());
    EXPECT_TRUE(m_scan.Unfinished().isEmpty());

    // Written over with as many bytes: only its time tells.
    WriteFileBytes(path, "ЭТО НЕ АРХИВ");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(5),
                                 QFileDevice::FileModificationTime));
    file.close();
    m_scan.List(m_tests);
    EXPECT_EQ(m_scan.Unfinished(), QStringList{QStringLiteral("b.tst")});

    // Gone and back: new again.
    QFile::remove(path);
    m_scan.List(m_tests);
    EXPECT_TRUE(m_scan.Unfinished().isEmpty());
    WriteFileBytes(path, "это не архив");
    m_scan.List(m_tests);
    EXPECT_EQ(m_scan.Unfinished(), QStringList{QStringLiteral("b.tst")});
}

} // namespace
