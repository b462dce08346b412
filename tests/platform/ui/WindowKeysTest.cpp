// The window's own key handling against the other windows it owns, with real boxes and real key delivery.

#include "WindowKeys.h"
#include "MessageBox.h"

#include "RealWindows.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class WindowKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageScript::begin();
        m_field = new QLineEdit(&m_window);
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(m_field);
        HandleWindowKeys(&m_window, [this](const QKeyEvent& key) {
            m_seen.append(key.key());
            return key.key() == Qt::Key_Escape || key.key() == Qt::Key_Return;
        });
        m_window.show();
        m_field->setFocus();
    }

    void TearDown() override { MessageScript::begin(); }

    QDialog m_window;
    QLineEdit* m_field = nullptr;
    QList<int> m_seen;
};

} // namespace

TEST_F(WindowKeysTest, TheWindowSeesTheKeysOfItsControlsFirst)
{
    PressKey(&m_window, Qt::Key_Escape);
    TypeInWindow(&m_window, QStringLiteral("Я"));
    auto* later = new QLineEdit(&m_window);
    m_window.layout()->addWidget(later);
    later->setFocus();
    PressKey(&m_window, Qt::Key_Return);
    EXPECT_EQ(m_seen, (QList<int>{Qt::Key_Escape, Qt::Key_unknown, Qt::Key_Return}));
    EXPECT_EQ(m_field->text(), QStringLiteral("Я"));
}

TEST_F(WindowKeysTest, KeysInARealBoxOfTheWindowAreTheBoxs)
{
    MessageScript::showRealBoxes(true);
    struct Case
    {
        Qt::Key key;
        MsgButton pressed;
    };
    const Case cases[] = {{Qt::Key_Escape, MsgCancel}, {Qt::Key_Return, MsgOk}};
    for (const Case& c : cases) {
        WindowSteps steps;
        steps.add(QStringLiteral("the box"), [&c] {
            QMessageBox* box = ShownBox();
            if (box)
                PressKey(box, c.key);
            return box != nullptr;
        });
        EXPECT_EQ(ShowMessageBox(&m_window, QStringLiteral("Тест будет прерван! Вы уверены?"),
                                 QStringLiteral("Внимание!"), MsgIcon::Question, MsgOk | MsgCancel),
                  c.pressed);
        EXPECT_TRUE(steps.finished());
    }
    EXPECT_TRUE(m_seen.isEmpty());
    ASSERT_EQ(MessageScript::shown().size(), 2);
    EXPECT_EQ(MessageScript::shown()[0].answer, MsgCancel);
}

TEST_F(WindowKeysTest, KeysInAnotherWindowItOwnsAreThatWindows)
{
    auto* owned = new QWidget(&m_window, Qt::Window);
    auto* field = new QLineEdit(owned);
    owned->show();
    field->setFocus();
    PressKey(owned, Qt::Key_Escape);
    TypeInWindow(owned, QStringLiteral("ab"));
    EXPECT_TRUE(m_seen.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
}
