// The question choice window over a test of five questions, offscreen.

#include "ExportQuestsFormUnit.h"

#include "ModalDriver.h"
#include "TestSupport.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace editor;

namespace {

// The number in a question's text equals its index in the test, counted from 0, so a row's caption
// tells which question it came from even after others are left out.
TTest fiveQuestions()
{
    TTest test;
    for (int n = 0; n < 5; ++n) {
        TTestQuestion q;
        q.Question = Cp("Вопрос ") + AnsiString::number(n);
        test.Questions.append(q);
    }
    return test;
}

// Reduces a choice to its source indexes in the order the window returns them, so that one
// comparison covers which questions were chosen, how many and in what order.
QList<int> indexes(const QList<TChosenQuestion>& chosen)
{
    QList<int> list;
    for (const TChosenQuestion& q : chosen)
        list << q.Index;
    return list;
}

class ExportQuestsTest : public ::testing::Test
{
protected:
    QListWidget* list(TfExportQuests& w) { return Control<QListWidget>(&w, "lvQuestions"); }
};

} // namespace

// The predicate passed to the window gets a question's index in the source test and returns true
// for one that is already taken. With 1 and 3 taken, rows 0, 1 and 2 must show questions 0, 2 and
// 4.
TEST_F(ExportQuestsTest, ListsTheQuestionsNotChosenYetInTheirOrder)
{
    TfExportQuests window(nullptr, [](int i) { return i == 1 || i == 3; });
    window.SetTest(fiveQuestions());
    QListWidget* rows = list(window);
    ASSERT_EQ(rows->count(), 3);
    const int expected[] = {0, 2, 4};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rows->item(r)->text(), QStringLiteral("Вопрос %1").arg(expected[r]));
        // Row number and question index part as soon as one question is left out: row 1 holds
        // question 2. The item therefore carries the source index in its user data.
        EXPECT_EQ(rows->item(r)->data(Qt::UserRole).toInt(), expected[r]);
        EXPECT_FALSE(rows->item(r)->icon().isNull());
    }
    EXPECT_EQ(rows->selectionMode(), QAbstractItemView::ExtendedSelection);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Экспорт вопросов в новый тест"));
    EXPECT_EQ(window.size(), QSize(541, 302));
    EXPECT_EQ(window.minimumWidth(), 541);
    EXPECT_EQ(Control<QLabel>(&window, "lbHint")->text(),
              QStringLiteral("Выделите вопросы, которые Вы хотели бы экспортировать в новый тест и нажмите ОК"));
    EXPECT_EQ(Control<QGroupBox>(&window, "rgExportParams")->title(), QStringLiteral("Параметры экспорта"));
    EXPECT_TRUE(Control<QRadioButton>(&window, "rbCopy")->isChecked());
    EXPECT_EQ(window.ExportMode(), emCopy);
}

// Here the predicate holds back all five questions. Selecting all over an empty list must be
// harmless and leave the choice empty.
TEST_F(ExportQuestsTest, AllChosenGivesAnEmptyListAndSelectAllDoesNothing)
{
    TfExportQuests window(nullptr, [](int) { return true; });
    window.SetTest(fiveQuestions());
    EXPECT_EQ(list(window)->count(), 0);
    window.N1Click();
    EXPECT_TRUE(window.ChosenQuestions().isEmpty());
}

TEST_F(ExportQuestsTest, OkWithNothingSelectedIsCancel)
{
    TfExportQuests window(nullptr, [](int) { return false; });
    window.SetTest(fiveQuestions());
    // Execute returns only once the window is closed, so the click is arranged before the call.
    OnModal<TfExportQuests>(
        [](TfExportQuests* w) { QTest::mouseClick(Control<QPushButton>(w, "btnOk"), Qt::LeftButton); });
    EXPECT_FALSE(window.Execute());
}

// Question 0 is taken, so selecting all covers four rows and the result must be 1 to 4 rather than
// 0 to 3.
TEST_F(ExportQuestsTest, SelectAllAndMoveMarksEveryListedQuestionMoved)
{
    TfExportQuests window(nullptr, [](int i) { return i == 0; });
    window.SetTest(fiveQuestions());
    QAction* selectAll = window.findChild<QAction*>(QStringLiteral("N1"));
    ASSERT_NE(selectAll, nullptr);
    EXPECT_EQ(selectAll->text(), QStringLiteral("Выделить все вопросы"));
    OnModal<TfExportQuests>([selectAll](TfExportQuests* w) {
        selectAll->trigger();
        // The mode is switched after the rows are selected, and still every chosen question
        // reports a move: the mode belongs to the whole choice, not to the moment a row was
        // selected.
        QTest::mouseClick(Control<QRadioButton>(w, "rbMove"), Qt::LeftButton);
        // Return pressed in the list confirms the window just as the OK button does.
        QTest::keyClick(Control<QListWidget>(w, "lvQuestions"), Qt::Key_Return);
    });
    ASSERT_TRUE(window.Execute());
    const QList<TChosenQuestion> chosen = window.ChosenQuestions();
    EXPECT_EQ(indexes(chosen), (QList<int>{1, 2, 3, 4}));
    for (const TChosenQuestion& q : chosen)
        EXPECT_EQ(q.Mode, emMove);
    EXPECT_EQ(chosen.at(0).Text, Cp("Вопрос 1"));
}

// Each row of the table sends one key or click to a different control and states whether Execute
// must then report a confirmation.
TEST_F(ExportQuestsTest, KeysAndDoubleClickWorkWhereverTheFocusIs)
{
    const struct
    {
        const char* name;
        std::function<void(TfExportQuests*)> act;
        bool confirmed;
    } rows[] = {
        {"Enter on the mode",
         [](TfExportQuests* w) { QTest::keyClick(Control<QRadioButton>(w, "rbCopy"), Qt::Key_Enter); }, true},
        {"Esc on the list",
         [](TfExportQuests* w) { QTest::keyClick(Control<QListWidget>(w, "lvQuestions"), Qt::Key_Escape); }, false},
        {"Esc on OK", [](TfExportQuests* w) { QTest::keyClick(Control<QPushButton>(w, "btnOk"), Qt::Key_Escape); },
         false},
        {"Cancel", [](TfExportQuests* w) { QTest::mouseClick(Control<QPushButton>(w, "btnCancel"), Qt::LeftButton); },
         false},
        {"double click", [](TfExportQuests* w) { w->lvQuestionsDblClick(); }, true},
    };
    for (const auto& row : rows) {
        // A new window for each row keeps the selection and the result of one case out of the
        // next.
        TfExportQuests window(nullptr, [](int) { return false; });
        window.SetTest(fiveQuestions());
        list(window)->item(3)->setSelected(true);
        OnModal<TfExportQuests>(row.act);
        EXPECT_EQ(window.Execute(), row.confirmed) << row.name;
        // The selection can be read after a cancel too: it is question 3 in all five cases. Only
        // the result of Execute tells a caller whether the choice was confirmed.
        EXPECT_EQ(indexes(window.ChosenQuestions()), QList<int>{3}) << row.name;
    }
}
