// The kiosk's windows as a window manager and an examinee with a mouse meet them, offscreen: clicks on the
// test list, the window flags that keep the kiosk on the screen, exact titles, fixed sizes, the help
// window's place, hints for characters that cannot be used, long names.

#include "AvailTestsFormUnit.h"
#include "Container.h"
#include "MessageBox.h"
#include "TestStore.h"

#include "TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class SelectionMouseTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        WriteFileBytes(pathInProgramFolder(QStringLiteral("Tests.ini")), "[Options]\r\n");
        TestStoreStartup();
        QDir().mkpath(pathInProgramFolder(QStringLiteral("Tests")));
        install("a.tst", "Химия", "Вода и кислоты");
        install("b.tst", "Физика", "  ");
        install("c.tst", "История", "Древний мир");
    }
    void TearDown() override
    {
        TestStoreShutdown();
        ProgramFolderTest::TearDown();
    }

    void install(const char* name, const char* caption, const char* description)
    {
        TTest t;
        t.Caption = Cp(caption);
        t.Description = Cp(description);
        PackTest(t, pathInProgramFolder(QStringLiteral("Tests/") + QLatin1String(name)));
    }

    // A click with the mouse on the middle of the item's picture and caption.
    static void click(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect rect = list->visualItemRect(list->item(row));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
};

} // namespace

TEST_F(SelectionMouseTest, AClickShowsTheDescriptionAndTakingTheHighlightOffClearsIt)
{
    TfAvailTests window;
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lbTests"));
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("mmDescription"));
    ASSERT_EQ(list->count(), 3);
    struct Case
    {
        int row;
        Qt::KeyboardModifiers modifiers;
        QString description;
    };
    const Case cases[] = {
        {2, Qt::NoModifier, QStringLiteral("Древний мир")},
        {1, Qt::NoModifier, QStringLiteral("Комментарий к тесту отсутствует...")},
        {0, Qt::NoModifier, QStringLiteral("Вода и кислоты")},
        {0, Qt::ControlModifier, QString()}, // the highlight taken off: nothing is described
        {0, Qt::ControlModifier, QStringLiteral("Вода и кислоты")},
    };
    for (const Case& c : cases) {
        click(list, c.row, c.modifiers);
        EXPECT_EQ(memo->toPlainText().toStdString(), c.description.toStdString()) << c.row;
    }
    // Nothing highlighted: choosing asks for a test first.
    click(list, 0, Qt::ControlModifier);
    MessageScript::clearShown();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown()[0].text, QStringLiteral("Для начала укажите тест!"));
    EXPECT_TRUE(window.isVisible());
}
