// The question windows with real message boxes and real keys sent to them: what a scripted box cannot show,
// such as an Esc pressed in the box reaching the window behind it as well.

#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "TestDialogFormUnit.h"

#include "AuthoringFixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

using namespace editor;

namespace {

class RealBoxesTest : public AuthoringTest
{
protected:
    void SetUp() override
    {
        AuthoringTest::SetUp();
        MessageScript::end();
    }

    // Queues a key for the next real box, after checking its text.
    void pressInBox(const QString& text, Qt::Key key)
    {
        m_driver.on<QMessageBox>([this, text, key](QMessageBox& box) {
            m_seen.append(box.text());
            EXPECT_EQ(box.text(), text);
            QTest::keyClick(&box, key);
        });
    }

    QStringList m_seen;
};

const QString kCancelQuestion = QStringLiteral("Если Вы вносили изменения, они не будут сохранены. Все равно закрыть?");

} // namespace

TEST_F(RealBoxesTest, EscInTheCancelQuestionKeepsTheTestEditorOpen)
{
    TfTestDialog dialog;
    TTest test;
    test.Questions = {question("Вопрос?", qkSingleChoice, {{"да", 2}, {"нет", 0}})};
    dialog.EditedTest() = test;
    m_driver.on<TfTestDialog>([this](TfTestDialog& w) {
        QWidget* text = child<QPlainTextEdit>(w, "mmoCurQuestion");
        QTest::keyClick(text, Qt::Key_Escape); // the box's Esc: Cancel
        EXPECT_TRUE(w.isVisible());
        child<QLineEdit>(w, "Edit2")->clear();
        QTest::keyClick(text, Qt::Key_F2); // the validation box, closed with Esc
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(text, Qt::Key_Delete, Qt::ControlModifier); // the delete question, Esc
        EXPECT_EQ(w.EditedTest().Questions.size(), 1);
        QTest::keyClick(text, Qt::Key_Escape); // the box's Enter: OK
    });
    pressInBox(kCancelQuestion, Qt::Key_Escape);
    pressInBox(QStringLiteral("Одного варианта явно не достаточно. У тестируемого не будет выбора :-)"),
               Qt::Key_Escape);
    pressInBox(QStringLiteral("Удалить текущий вопрос?"), Qt::Key_Escape);
    pressInBox(kCancelQuestion, Qt::Key_Return);
    EXPECT_FALSE(dialog.EditTest());
    EXPECT_EQ(m_seen.size(), 4);
}

TEST_F(RealBoxesTest, EscInTheCancelQuestionKeepsTheNewQuestionDialogOpen)
{
    TfNewQuestDialog dialog;
    dialog.NewQuestion.Priority = 3;
    m_driver.on<TfNewQuestDialog>([this](TfNewQuestDialog& d) {
        QWidget* text = child<QPlainTextEdit>(d, "mmoCurQuestion");
        QTest::keyClick(text, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(text, Qt::Key_F2);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(text, Qt::Key_Escape);
    });
    pressInBox(kCancelQuestion, Qt::Key_Escape);
    pressInBox(QStringLiteral("Вопрос не введен!"), Qt::Key_Return);
    pressInBox(kCancelQuestion, Qt::Key_Return);
    EXPECT_FALSE(dialog.EditNewQuestion());
    EXPECT_EQ(m_seen.size(), 3);
    EXPECT_EQ(dialog.NewQuestion.Priority, 3);
}
