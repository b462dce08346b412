#include "RunWindowsFixture.h"

#include "InputAnswerFormUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace kiosk;

class InputAnswerTest : public RunWindowsTest
{
protected:
    void SetUp() override
    {
        RunWindowsTest::SetUp();
        m_views.Input->OnAnswerEntered = [this](const AnsiString& text) { m_sent.append(text); };
        m_views.Input->OnRevealRequested = [this] { ++m_reveals; };
        m_views.Input->ShowView();
        m_views.Input->FocusField();
        m_field = input()->findChild<QPlainTextEdit*>(QStringLiteral("mmAnswer"));
        ASSERT_NE(m_field, nullptr);
    }

    QPushButton* button() const { return input()->findChild<QPushButton*>(QStringLiteral("btnOK")); }

    QPlainTextEdit* m_field = nullptr;
    QList<AnsiString> m_sent;
    int m_reveals = 0;
};

TEST_F(InputAnswerTest, EnterStartsANewLineAndCtrlEnterSendsTheLinesJoined)
{
    TypeText(m_field, QStringLiteral("Москва"));
    QTest::keyClick(m_field, Qt::Key_Return);
    TypeText(m_field, QStringLiteral("столица России"));
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("Москва\nстолица России"));
    EXPECT_TRUE(m_sent.isEmpty());
    QTest::keyClick(m_field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_EQ(m_sent.first(), Cp("Москва столица России"));
    // The sending key adds nothing to the field.
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("Москва\nстолица России"));
    QTest::keyClick(m_field, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(m_sent.size(), 2);
}

TEST_F(InputAnswerTest, TheButtonSendsTooAndLeadingEmptyLinesAddNothing)
{
    EXPECT_EQ(button()->text(), QStringLiteral("OK "));
    EXPECT_EQ(input()->findChild<QLabel*>(QStringLiteral("lbComment"))->text(),
              QStringLiteral("Введите ответ на вопрос в поле ввода и нажмите ОК или CTRL+Enter"));
    QTest::keyClick(m_field, Qt::Key_Return);
    QTest::keyClick(m_field, Qt::Key_Return);
    TypeText(m_field, QStringLiteral("Волга"));
    QTest::mouseClick(button(), Qt::LeftButton);
    const QList<AnsiString> expected{Cp("Волга")};
    EXPECT_EQ(m_sent, expected);
}

TEST_F(InputAnswerTest, EscInTheFieldAsksToInterruptAndLeavesTheText)
{
    int cancels = 0;
    m_views.Input->OnCancelRequested = [&cancels] { ++cancels; };
    TypeText(m_field, QStringLiteral("ответ"));
    QTest::keyClick(m_field, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("ответ"));
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST_F(InputAnswerTest, ACharacterOutsideTheCodePageIsRefusedWhereItIsTyped)
{
    TypeText(m_field, QStringLiteral("a漢б😀€"));
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("aб€"));
    QApplication::clipboard()->setText(QStringLiteral(" Ωмега ∑"));
    m_field->paste();
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("aб€ мега "));
    QTest::keyClick(m_field, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_EQ(FromCp1251(m_sent.first()), QStringLiteral("aб€ мега "));
}

TEST_F(InputAnswerTest, EachShowingStartsWithAnEmptyField)
{
    TypeText(m_field, QStringLiteral("старый ответ"));
    m_views.Input->HideView();
    EXPECT_FALSE(input()->isVisible());
    // No answer is sent from a window that is not on the screen.
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_TRUE(m_sent.isEmpty());
    m_views.Input->ShowView();
    EXPECT_TRUE(m_field->toPlainText().isEmpty());
}

TEST_F(InputAnswerTest, RevealedKeysAreAddedAsLines)
{
    m_views.Input->AppendLine(Cp("Москва"));
    m_views.Input->AppendLine(Cp("Нева"));
    EXPECT_EQ(m_field->toPlainText(), QStringLiteral("Москва\nНева"));
    QTest::mouseClick(button(), Qt::LeftButton);
    const QList<AnsiString> expected{Cp("Москва Нева")};
    EXPECT_EQ(m_sent, expected);
}

TEST_F(InputAnswerTest, TheRevealGestureIsAnsweredOncePerShowing)
{
    SendMouseMove(m_field->viewport(), Qt::ControlModifier);
    SendMouseMove(m_field->viewport(), Qt::ShiftModifier);
    SendMouseMove(m_field->viewport(), Qt::NoModifier);
    EXPECT_EQ(m_reveals, 0);
    SendMouseMove(m_field->viewport(), Qt::ControlModifier | Qt::ShiftModifier);
    SendMouseMove(m_field->viewport(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_reveals, 1);
    EXPECT_TRUE(input()->Revealed());
    m_views.Input->HideView();
    m_views.Input->ShowView();
    EXPECT_FALSE(input()->Revealed());
    SendMouseMove(m_field->viewport(), Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(m_reveals, 2);
}

TEST_F(InputAnswerTest, NoRevealWithTheHiddenCuesSwitchedOff)
{
    switchCuesOff();
    SendMouseMove(m_field->viewport(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_reveals, 0);
    EXPECT_FALSE(input()->Revealed());
}
