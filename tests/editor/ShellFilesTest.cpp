// The plain file work under the catalogue window: names, copies and the placement file.

#include "ContainerFiles.h"
#include "IniFile.h"
#include "Placement.h"
#include "VelmError.h"

#include "EditorFixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

class ShellFilesTest : public EditorTest
{};

TEST_F(ShellFilesTest, UniqueContainerNameTakesTheFirstFreeNumber)
{
    const QString folder = testsFolder();
    EXPECT_EQ(UniqueContainerName(folder + QStringLiteral("Физика.tst")), folder + QStringLiteral("Физика1.tst"));
    WriteFileBytes(folder + QStringLiteral("Физика1.tst"), "x");
    WriteFileBytes(folder + QStringLiteral("Физика3.tst"), "x");
    EXPECT_EQ(UniqueContainerName(folder + QStringLiteral("Физика.tst")), folder + QStringLiteral("Физика2.tst"));
}

TEST_F(ShellFilesTest, InstallTargetNames)
{
    const std::pair<const char*, const char*> rows[] = {
        {"a.zip", "a.zip.tst"}, {"A.TST", "A.TST"}, {"a.tst", "a.tst"}, {"tst", "tst.tst"}, {"a.Tst", "a.Tst"}};
    for (const auto& [given, target] : rows)
        EXPECT_EQ(InstallTargetName(QString::fromUtf8(given)), QString::fromUtf8(target)) << given;
}

TEST_F(ShellFilesTest, PlainFileNames)
{
    for (const char* good : {"Физика", "a.tst", "..a", "a b"})
        EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", ".", "..", "../a", "a/b", "/etc/passwd"})
        EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
}

TEST_F(ShellFilesTest, CopyRefusesATakenNameUnlessAskedToReplace)
{
    const QString from = outside(QStringLiteral("a.tst"));
    const QString to = testsFolder() + QStringLiteral("a.tst");
    WriteFileBytes(from, "новое");
    WriteFileBytes(to, "старое");
    EXPECT_FALSE(CopyContainerFile(from, to, false));
    EXPECT_EQ(ReadFileBytes(to), QByteArray("старое"));
    EXPECT_TRUE(CopyContainerFile(from, to, true));
    EXPECT_EQ(ReadFileBytes(to), QByteArray("новое"));
    EXPECT_THROW(CopyContainerFile(outside(QStringLiteral("нет.tst")), to, true), VelmError);
    EXPECT_EQ(ReadFileBytes(to), QByteArray("новое"));
}

TEST_F(ShellFilesTest, PlacementMaximisedKeepsThePreviousPosition)
{
    const QString file = m_config.path() + QStringLiteral("/new/SoftZaxo/Tests.ini");
    editor::TPlacement p;
    p.Left = 10;
    p.Top = 20;
    p.Width = 700;
    p.Height = 500;
    p.ShowToolBar = false;
    editor::WritePlacement(file, p);
    p.Maximized = true;
    p.Left = 99;
    p.Width = 1;
    editor::WritePlacement(file, p);
    const editor::TPlacement read = editor::ReadPlacement(file, {});
    EXPECT_TRUE(read.Maximized);
    EXPECT_EQ(read.Left, 10);
    EXPECT_EQ(read.Top, 20);
    EXPECT_EQ(read.Width, 700);
    EXPECT_EQ(read.Height, 500);
    EXPECT_FALSE(read.ShowToolBar);
    EXPECT_TRUE(read.ShowStatusBar);
    const QByteArray bytes = ReadFileBytes(file);
    EXPECT_TRUE(bytes.contains("Maximized=1\r\n"));
    EXPECT_TRUE(bytes.contains("ShowToolBar=0\r\n"));
}

TEST_F(ShellFilesTest, PlacementDefaultsAndNonZeroBooleans)
{
    const QString file = m_config.path() + QStringLiteral("/p.ini");
    editor::TPlacement defaults;
    defaults.Left = 193;
    defaults.Width = 638;
    EXPECT_EQ(editor::ReadPlacement(file, defaults).Left, 193);
    WriteFileBytes(file, "[editorform]\r\nmaximized=7\r\nWidth=800\r\n");
    const editor::TPlacement read = editor::ReadPlacement(file, defaults);
    EXPECT_TRUE(read.Maximized);
    EXPECT_EQ(read.Width, 800);
}

} // namespace
