// The catalogue window follows its folder while it runs: containers copied in, written over or taken away by
// other means show without a restart, and the selected container stays selected.

#include "Container.h"
#include "MainFormUnit.h"
#include "MessageBox.h"

#include "CatalogueFixture.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using editor::TfMain;

namespace {

// Starts with a.tst and c.tst in the catalogue and keeps b.tst ready outside it. Both its name and
// its caption fall between the other two, so a container that arrives has to be put in the middle
// of the list, not at its end.
class CatalogueRefreshTest : public CatalogueWindowTest
{
protected:
    void SetUp() override
    {
        CatalogueWindowTest::SetUp();
        install(sampleTest("Алгебра", "Уравнения"), QStringLiteral("a.tst"));
        install(sampleTest("Физика", "Механика"), QStringLiteral("c.tst"));
        PackTest(sampleTest("Биология", "Клетка"), outside(QStringLiteral("b.tst")));
    }

    // Looked up anew on each call and null if the window has no such timer, which changeSeen()
    // allows for.
    QTimer* refreshTimer() const { return m_window->findChild<QTimer*>(QStringLiteral("tmRefresh")); }

    QString selectedFile() const
    {
        const QList<QTreeWidgetItem*> selected = list()->selectedItems();
        // Column 1 holds the file name and column 0 the caption. An empty string means that
        // nothing is selected.
        return selected.isEmpty() ? QString() : selected.first()->text(1);
    }

    void select(const QString& fileName)
    {
        // When no row has that file name, value(0) gives null and the list is left without a
        // current row.
        list()->setCurrentItem(list()->findItems(fileName, Qt::MatchExactly, 1).value(0));
        QCoreApplication::processEvents();
    }

    // The folder's change reaches the window through the event loop; the wait it then starts is not waited.
    bool changeSeen() const
    {
        // Gives up after five seconds and returns false, so the callers check the result before
        // they go on.
        return QTest::qWaitFor([this] { return refreshTimer() && refreshTimer()->isActive(); }, 5000);
    }
};

TEST_F(CatalogueRefreshTest, AContainerCopiedInIsListedAndTheSelectionStays)
{
    open();
    select(QStringLiteral("c.tst"));
    ASSERT_EQ(box("eFileName")->text(), QStringLiteral("c.tst"));

    ASSERT_TRUE(QFile::copy(outside(QStringLiteral("b.tst")), testsFolder() + QStringLiteral("b.tst")));
    ASSERT_TRUE(changeSeen());
    // The handler is called directly, so the test need not wait for the timer to run out.
    m_window->tmRefreshTimer();

    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("Алгебра"), QStringLiteral("Биология"), QStringLiteral("Физика")}));
    // The file names must keep the same order as the rows, with b.tst second in both.
    EXPECT_EQ(m_window->TestFileNames,
              (QStringList{QStringLiteral("a.tst"), QStringLiteral("b.tst"), QStringLiteral("c.tst")}));
    EXPECT_EQ(selectedFile(), QStringLiteral("c.tst"));
    EXPECT_EQ(box("eFileName")->text(), QStringLiteral("c.tst"));
    EXPECT_EQ(box("eCaption")->text(), QStringLiteral("Физика"));
    EXPECT_EQ(countPanel(), QStringLiteral("Число доступных тестов - 3"));
}

TEST_F(CatalogueRefreshTest, AContainerStillBeingWrittenIsTriedAgainAndListedOnceWhole)
{
    open();
    select(QStringLiteral("a.tst"));
    const QByteArray whole = ReadFileBytes(outside(QStringLiteral("b.tst")));
    const QString path = testsFolder() + QStringLiteral("b.tst");
    // Half of the bytes make a container that cannot be read whole, as in the middle of a slow
    // copy.
    WriteFileBytes(path, whole.left(whole.size() / 2));
    ASSERT_TRUE(changeSeen());
    m_window->tmRefreshTimer();
    EXPECT_EQ(m_window->TestFileNames, (QStringList{QStringLiteral("a.tst"), QStringLiteral("c.tst")}));
    // Tried again a little later, though the folder may not change again.
    EXPECT_TRUE(refreshTimer()->isActive());
    // The unfinished file must be left where it is, or the copy still going on would be spoiled.
    EXPECT_TRUE(QFile::exists(path));

    WriteFileBytes(path, whole);
    m_window->tmRefreshTimer();
    EXPECT_EQ(m_window->TestFileNames,
              (QStringList{QStringLiteral("a.tst"), QStringLiteral("b.tst"), QStringLiteral("c.tst")}));
    EXPECT_EQ(selectedFile(), QStringLiteral("a.tst"));
    // With each container read whole, nothing is left to try again, so the timer stops.
    EXPECT_FALSE(refreshTimer()->isActive());
}

TEST_F(CatalogueRefreshTest, WhatTheTeacherTypedStaysThroughARefresh)
{
    open();
    select(QStringLiteral("c.tst"));
    // Typing into the caption is what enables the save button; a refresh that loaded the stored
    // header again would undo both.
    box("eCaption")->clear();
    TypeText(box("eCaption"), QStringLiteral("Оптика"));
    ASSERT_TRUE(saveButton()->isEnabled());

    ASSERT_TRUE(QFile::copy(outside(QStringLiteral("b.tst")), testsFolder() + QStringLiteral("b.tst")));
    m_window->tmRefreshTimer();
    EXPECT_EQ(selectedFile(), QStringLiteral("c.tst"));
    EXPECT_EQ(box("eCaption")->text(), QStringLiteral("Оптика"));
    EXPECT_TRUE(saveButton()->isEnabled());

    // Saving after the refresh must still go to c.tst with the typed caption. The header is read
    // back from the file to show that, and the list takes the new caption too.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    AnsiString caption;
    AnsiString description;
    ASSERT_TRUE(ReadContainerHeader(testsFolder() + QStringLiteral("c.tst"), caption, description));
    EXPECT_EQ(caption, Cp("Оптика"));
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("Алгебра"), QStringLiteral("Биология"), QStringLiteral("Оптика")}));
}

TEST_F(CatalogueRefreshTest, AContainerWrittenOverUnderItsNameShowsItsNewHeader)
{
    open();
    select(QStringLiteral("c.tst"));
    // Written in place: no entry of the folder changes, only the file.
    WriteFileBytes(testsFolder() + QStringLiteral("c.tst"), ReadFileBytes(outside(QStringLiteral("b.tst"))));
    ASSERT_TRUE(changeSeen());
    m_window->tmRefreshTimer();
    // c.tst now holds the contents of b.tst, so its row shows that caption. There are still two
    // rows, as no file was added.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("Алгебра"), QStringLiteral("Биология")}));
    EXPECT_EQ(selectedFile(), QStringLiteral("c.tst"));
    EXPECT_EQ(box("eCaption")->text(), QStringLiteral("Биология"));
    // The boxes show the new header as it is stored, with nothing typed over it, so there is
    // nothing to save.
    EXPECT_FALSE(saveButton()->isEnabled());
}

TEST_F(CatalogueRefreshTest, ASelectedContainerTakenAwayLeavesNothingSelected)
{
    open();
    select(QStringLiteral("c.tst"));
    ASSERT_TRUE(QFile::remove(testsFolder() + QStringLiteral("c.tst")));
    ASSERT_TRUE(changeSeen());
    m_window->tmRefreshTimer();
    EXPECT_EQ(m_window->TestFileNames, QStringList{QStringLiteral("a.tst")});
    EXPECT_TRUE(selectedFile().isEmpty());
    // The boxes must be emptied and disabled as well, or the details of a file that no longer
    // exists could still be edited.
    EXPECT_TRUE(box("eFileName")->text().isEmpty());
    EXPECT_FALSE(box("eFileName")->isEnabled());
    EXPECT_EQ(countPanel(), QStringLiteral("Число доступных тестов - 1"));
}

TEST_F(CatalogueRefreshTest, TheWindowsOwnRenameAndHeaderChangeLeaveTheListAsItIs)
{
    open();
    select(QStringLiteral("c.tst"));
    // The row objects are remembered so that their addresses can be compared after the refresh:
    // equal texts alone would not tell a kept row from a rebuilt one.
    const QTreeWidgetItem* first = list()->topLevelItem(0);
    const QTreeWidgetItem* renamed = list()->topLevelItem(1);
    // The name is given without an extension, and the file on disk still becomes b.tst.
    box("eFileName")->setText(QStringLiteral("b"));
    box("eCaption")->setText(QStringLiteral("Оптика"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(testsFolder() + QStringLiteral("b.tst")));
    // The window's own rename is reported by the folder like a change from outside, so a refresh
    // follows it too.
    ASSERT_TRUE(changeSeen());
    m_window->tmRefreshTimer();
    // The same rows, not rebuilt.
    EXPECT_EQ(list()->topLevelItem(0), first);
    EXPECT_EQ(list()->topLevelItem(1), renamed);
    EXPECT_EQ(selectedFile(), QStringLiteral("b.tst"));
    EXPECT_EQ(box("eCaption")->text(), QStringLiteral("Оптика"));
}

TEST_F(CatalogueRefreshTest, AContainerBeingWrittenOverIsNotTakenForDamaged)
{
    open();
    select(QStringLiteral("c.tst"));
    const QByteArray whole = ReadFileBytes(outside(QStringLiteral("b.tst")));
    const QString path = testsFolder() + QStringLiteral("c.tst");
    WriteFileBytes(path, whole.left(whole.size() / 2));
    ASSERT_TRUE(changeSeen());
    m_record->save = false;
    // The selected row was listed while its file was whole, so the half-written state comes to
    // light only on loading. The window must then say so once and stop before it creates an
    // editor.
    m_window->actEditTestExecute();
    EXPECT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().value(0).text,
              QStringLiteral("Файл теста c.tst еще записывается. Загрузите тест, когда запись закончится."));
    EXPECT_TRUE(QFile::exists(path));
    // A damaged container would be set aside under the .err name; one still being written must
    // keep its own.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".err")));
    EXPECT_EQ(m_record->created, 0);

    // Once whole it loads.
    WriteFileBytes(path, whole);
    m_window->tmRefreshTimer();
    select(QStringLiteral("c.tst"));
    m_window->actEditTestExecute();
    EXPECT_EQ(m_record->created, 1);
    EXPECT_EQ(m_record->given.Caption, Cp("Биология"));
    // The count is still 1, so the second attempt brought up no message.
    EXPECT_EQ(MessageScript::shown().size(), 1);
}

TEST_F(CatalogueRefreshTest, TheListWaitsWhileTheWindowWorksBehindItsWaitPanel)
{
    open();
    select(QStringLiteral("c.tst"));
    m_window->ShowWaitPanel(QStringLiteral("Идет сохранение теста. Подождите, пожалуйста..."));
    ASSERT_TRUE(QFile::copy(outside(QStringLiteral("b.tst")), testsFolder() + QStringLiteral("b.tst")));
    m_window->tmRefreshTimer();
    EXPECT_EQ(m_window->TestFileNames, (QStringList{QStringLiteral("a.tst"), QStringLiteral("c.tst")}));
    // The refresh is put off, not dropped: the timer stays active, so the new file is picked up
    // once the panel is gone.
    EXPECT_TRUE(refreshTimer()->isActive());

    m_window->HideWaitPanel();
    m_window->tmRefreshTimer();
    EXPECT_EQ(m_window->TestFileNames,
              (QStringList{QStringLiteral("a.tst"), QStringLiteral("b.tst"), QStringLiteral("c.tst")}));
    EXPECT_EQ(selectedFile(), QStringLiteral("c.tst"));
}

} // namespace
