#include "TestStore.h"
#include "Catalogue.h"
#include "Container.h"
#include "Folders.h"
#include "MessageBox.h"
#include "Options.h"
#include "SharedZip.h"
#include "TextUtils.h"
#include "VelmError.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using TestStoreTest = ProgramFolderTest;

TEST_F(TestStoreTest, StartupCreatesTheComponentTheFolderAndLoadsTheOptions)
{
    WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\nQuestsCount=7\r\n");
    GlobalOptions = TOptions();
    EXPECT_TRUE(TestStoreStartup());
    EXPECT_NE(SharedZip(), nullptr);
    EXPECT_TRUE(QFileInfo(WorkingFolderPath()).isDir());
    EXPECT_EQ(GlobalOptions.QuestsCount, 7);
    EXPECT_EQ(GlobalOptions.StatisticsFile, AnsiString("Statistic.dat"));
    EXPECT_TRUE(MessageScript::shown().isEmpty());
    TestStoreShutdown();
}

TEST_F(TestStoreTest, ShutdownSavesTheOptionsFreesTheComponentAndRemovesTheFolder)
{
    WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\nQuestsCount=7\r\n");
    TestStoreStartup();
    GlobalOptions.TimeLimit = 45;
    const QString folder = WorkingFolderPath();
    WriteFileBytes(folder + QStringLiteral("Main.ust"), "q");
    WriteFileBytes(folder + QStringLiteral(".hidden"), "h");
    TestStoreShutdown();

    EXPECT_EQ(SharedZip(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder));
    TOptions saved;
    LoadOptions(saved);
    EXPECT_EQ(saved.TimeLimit, 45);
    EXPECT_EQ(saved.QuestsCount, 7);
}

TEST_F(TestStoreTest, ShutdownGoesOnWhenNothingCanBeSavedOrRemoved)
{
    const QString ini = pathInProgramFolder(QStringLiteral("Tests.ini"));
    WriteFileBytes(ini, "[Options]\r\n");
    TestStoreStartup();
    GlobalOptions.QuestsCount = 99;
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString folder = WorkingFolderPath();
    WriteFileBytes(folder + QStringLiteral("a.jpg"), "a");
    QDir().mkpath(folder + QStringLiteral("sub"));
    EXPECT_NO_THROW(TestStoreShutdown());

    EXPECT_EQ(ReadFileBytes(ini), QByteArray("[Options]\r\n"));
    EXPECT_EQ(SharedZip(), nullptr);
    // The sub-folder keeps the folder; its files are gone all the same.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("sub")}));
    QDir(folder).removeRecursively();
    ReleaseProcessWorkingFolder();
}

TEST_F(TestStoreTest, ContainerOperationsNeedTheStore)
{
    TTest test;
    EXPECT_FALSE(UnpackTest(pathInProgramFolder(QStringLiteral("a.tst")), test));
    EXPECT_THROW(PackTest(test, pathInProgramFolder(QStringLiteral("a.tst"))), VelmError);
    EXPECT_FALSE(QFileInfo::exists(pathInProgramFolder(QStringLiteral("a.tst"))));
}

// A program killed while it saved or merged a test left its temporary files in the catalogue folder, a merge's
// being a whole container of its own; the next start takes those and nothing else.
TEST_F(TestStoreTest, StartupRemovesWhatKilledSavesAndMergesLeftInTheCatalogue)
{
    const QString tests = pathInProgramFolder(QStringLiteral("Tests/"));
    ASSERT_TRUE(QDir().mkpath(tests));
    TestStoreStartup();
    TTest test;
    test.Caption = Cp("Итог");
    test.Questions.append(TTestQuestion{});
    test.Questions.back().Question = Cp("Вопрос");
    PackTest(test, tests + QStringLiteral("a.tst"));
    TestStoreShutdown();
    const QByteArray container = ReadFileBytes(tests + QStringLiteral("a.tst"));

    const QStringList leftovers{QStringLiteral(".velm-save-Q1w2E3"), QStringLiteral("a.tst.4242.merging"),
                                QStringLiteral("Итог.TST.17.merging")};
    for (const QString& name : leftovers)
        WriteFileBytes(tests + name, name.startsWith(u'.') ? QByteArray(40000, 'z') : container);
    const QStringList others{QStringLiteral("a.tst"),          QStringLiteral("notes.merging"),
                             QStringLiteral("a.tst.merging"),  QStringLiteral("a.tst.12x.merging"),
                             QStringLiteral("b.4242.merging"), QStringLiteral(".velm-save-Q1w2E")};
    for (const QString& name : others.mid(1))
        WriteFileBytes(tests + name, name.toUtf8());

    TestStoreStartup();
    const QStringList after =
        QDir(tests).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(ReadFileBytes(tests + QStringLiteral("a.tst")), container);
    const QList<TCatalogueEntry> listed = ListCatalogue(tests);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.front().FileName, QStringLiteral("a.tst"));
    TestStoreShutdown();
}
