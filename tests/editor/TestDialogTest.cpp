// The test editor window over the real widgets, offscreen: boxes, file dialogs and help answer from their
// scripts, the modal windows are driven by queued steps.

#include "AnswersFrameUnit.h"
#include "AuthoringResources.h"
#include "FileDialog.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "QuestionRules.h"
#include "TestDialogFormUnit.h"

#include "AuthoringFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

using namespace editor;

namespace {

// A typical test here loads a TTest into m_dialog, queues a step that acts in the window, and
// calls EditTest, which blocks until that step closes the window. Checks inside the step see live
// widgets; checks after EditTest returns see what was stored in EditedTest and which boxes were
// shown. The script logs are therefore read last. Steps have to be queued before the call that
// opens their window, and a step that leaves its window open keeps EditTest from returning.
class TestDialogTest : public AuthoringTest
{
protected:
    // Runs EditTest on the test; act works in the shown window and must close it.
    bool edit(const TTest& test, std::function<void(TfTestDialog&)> act)
    {
        // The window edits its own copy, so the caller's test stays unchanged and can be compared
        // with the result afterwards.
        m_dialog.EditedTest() = test;
        // Queued before EditTest, since nothing after that call runs until the window has closed.
        m_driver.on<TfTestDialog>([act = std::move(act)](TfTestDialog& window) {
            // Focus set by the step takes effect only in an active window, so activation comes
            // before act.
            window.activateWindow();
            // EXPECT rather than ASSERT: returning from the step here would skip act, and nobody
            // would close the window.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            act(window);
        });
        // True when the window was closed by saving, false when it was cancelled.
        return m_dialog.EditTest();
    }

    // One question of each kind, in an order the tests rely on by index: 0 is single choice with
    // priority 3 and a limit of 125 s, 1 is multiple choice with priority 2 and no limit, 2 is
    // keyed with priority 7 and a limit of 30 s.
    static TTest threeQuestions()
    {
        TTest t;
        t.Caption = Cp("Разное");
        t.Description = Cp("Три вопроса");
        // In the keyed answer below, the two escaped bytes are the UTF-8 form of ¤, which the
        // first-row field is later expected to show between the two words.
        t.Questions = {question("Формула воды?", qkSingleChoice, {{"H2O", 5}, {"CO2", 0}}, 3, 125),
                       question("Какие из них кислоты?", qkMultipleChoice, {{"HCl", 2}, {"NaOH", -1}}, 2),
                       question("Столица России?", qkKeyed, {{"Москва\xC2\xA4столица", 4}}, 7, 30)};
        return t;
    }

    // The text as displayed, with line breaks as \n; the stored question can differ, because
    // breaks are dropped there.
    QString memo(TfTestDialog& w) { return child<QPlainTextEdit>(w, "mmoCurQuestion")->toPlainText(); }
    QString info(TfTestDialog& w) { return child<QLabel>(w, "lblImgInfo")->text(); }
    // isEnabled is also false when a parent is disabled, so true here means the control can really
    // be used.
    bool enabled(TfTestDialog& w, const char* name) { return child<QWidget>(w, name)->isEnabled(); }
    // The key goes straight to target, whichever widget has the focus; what target leaves
    // unhandled moves on to its parents.
    static void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(target, k, m);
    }
    // Returns the memo so that the call can stand as the target of key(). Keys sent from here
    // start outside the question list, where the window's own navigation keys apply, even though a
    // text field has its own use for PageDown or Ctrl+End.
    QWidget* focusInMemo(TfTestDialog& w)
    {
        auto* m = child<QPlainTextEdit>(w, "mmoCurQuestion");
        m->setFocus();
        return m;
    }

    // A member, so it outlives EditTest and its data can be read after the window has closed.
    // GoogleTest builds a new fixture for each test, so remembered settings such as LastKind do
    // not carry over.
    TfTestDialog m_dialog;
};

} // namespace

// Checks the window as constructed: it is not shown and holds no loaded question, so the values
// below are the initial ones.
TEST_F(TestDialogTest, ControlsCarryTheirTextsHintsAndRanges)
{
    TfTestDialog& w = m_dialog;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Редактор теста"));
    EXPECT_EQ(w.size(), QSize(723, 525));
    EXPECT_EQ(w.minimumSize(), QSize(616, 476));
    // Object name of the control, then the hint expected both as its tooltip and in the status
    // panel.
    const QList<std::pair<const char*, const char*>> hints = {
        {"lbQuestions", "Список доступных вопросов"},
        {"mmoCurQuestion", "Текущий вопрос"},
        {"gbImage", "Рисунок,относящийся к вопросу"},
        {"imgQuest", "Рисунок,относящийся к вопросу"},
        {"btnOpenBmp", "Открыть рисунок *.bmp"},
        {"btnDelBmp", "Очистка рисунка"},
        {"rgrType", "Установка типа вопроса. Подробности см. в Справке"},
        {"gbPriority", "Приоритет вопроса"},
        {"trbPriority", "Приоритет вопроса"},
        {"fAnswers", "Варианты ответов"},
        {"udCount", "Число вариантов ответов (пустые строки будут игнорироваться)"},
        {"btnAdd", "Добавление нового вопроса в конец списка"},
        {"btnDelete", "Удаление текущего вопроса"},
        {"btnFirst", "Переход к первому вопросу"},
        {"btnBack", "Предыдущий вопрос"},
        {"btnForward", "Следующий вопрос"},
        {"btnLast", "Последний вопрос"},
        {"btnSave", "Закрыть окно с сохранением результата"},
        {"btnCancel", "Закрыть окно без сохранения"},
    };
    auto* panel = child<QLabel>(w, "StatusPanel");
    for (const auto& [name, hint] : hints) {
        // The checks in the loop share their lines, so the trace names the control that failed.
        SCOPED_TRACE(name);
        QWidget* control = child<QWidget>(w, name);
        EXPECT_EQ(control->toolTip(), QString::fromUtf8(hint));
        // There is no real mouse, so the hover events are made by hand. sendEvent delivers at
        // once, which lets the panel be read on the next line.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control, &enter);
        EXPECT_EQ(panel->text(), QString::fromUtf8(hint));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
        // Leaving a control puts the general text back, so no hint lingers when the next control
        // in the list is entered.
        EXPECT_EQ(panel->text(), QStringLiteral("Для справки жми F1"));
    }
    EXPECT_EQ(panel->width(), 400);

    // Labels and line edits are mixed here; both have a "text" property, so one loop can read them
    // all.
    const QList<std::pair<const char*, const char*>> texts = {
        {"Label5", "Вопросы теста"},
        {"Label4", "Текущий воппрос:"},
        {"lbTrack", "1"},
        {"lbVariant", "Вариант ответа"},
        {"lbPrior", "Приоритет ответа"},
        {"Label1", "Количество вариантов ответов"},
        {"lbTimeLimit", "0 мин 0 сек"},
        {"eCount", "2"},
        {"lblImgInfo", ""},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(child<QWidget>(w, name)->property("text").toString(), QString::fromUtf8(text)) << name;
    EXPECT_EQ(child<QPushButton>(w, "btnAdd")->text(), QStringLiteral("Добавить\nвопрос"));
    // The comparison is exact, down to the space before the line break.
    EXPECT_EQ(child<QPushButton>(w, "btnDelete")->text(), QStringLiteral("Удалить \nвопрос"));
    EXPECT_EQ(child<QPushButton>(w, "btnSave")->text(), QStringLiteral("Сохранить (F2)"));
    EXPECT_EQ(child<QPushButton>(w, "btnCancel")->text(), QStringLiteral("Отмена (Esc)"));
    EXPECT_EQ(child<QCheckBox>(w, "cbTimeLimit")->text(),
              QStringLiteral("Установить ограничение по времени на этот вопрос"));
    const QList<QRadioButton*> kinds = child<QWidget>(w, "rgrType")->findChildren<QRadioButton*>();
    // Other tests click these buttons by position: 0 is single choice, 1 multiple choice, 2 keyed.
    // The count is asserted first because at() must not run past the end.
    ASSERT_EQ(kinds.size(), 3);
    EXPECT_EQ(kinds.at(0)->text(), QStringLiteral("Вопрос с выбором одного варианта"));
    EXPECT_EQ(kinds.at(1)->text(), QStringLiteral("Вопрос с выбором нескольких вариантов "));
    EXPECT_EQ(kinds.at(2)->text(), QStringLiteral("Вопрос с \"ключами\""));
    auto* count = child<QSpinBox>(w, "udCount");
    EXPECT_EQ(count->minimum(), 0);
    EXPECT_EQ(count->maximum(), 100);
    // Without wrapping, a step down from 0 stays at 0 instead of jumping to 100.
    EXPECT_FALSE(count->wrapping());
    auto* time = child<QSlider>(w, "tbTimeLimit");
    EXPECT_EQ(time->minimum(), 5);
    EXPECT_EQ(time->maximum(), 600);
    // The bar, measured in seconds, already stands at its minimum of 5 while the label still shows
    // its initial zeros. Both are disabled until a limit is set.
    EXPECT_EQ(time->value(), 5);
    EXPECT_EQ(time->pageStep(), 20);
    EXPECT_FALSE(time->isEnabled());
    EXPECT_FALSE(enabled(w, "lbTimeLimit"));
    auto* priority = child<QSlider>(w, "trbPriority");
    EXPECT_EQ(priority->minimum(), 1);
    EXPECT_EQ(priority->maximum(), 10);
    auto* text = child<QPlainTextEdit>(w, "mmoCurQuestion");
    EXPECT_EQ(text->palette().color(QPalette::Base), QColor(255, 255, 170));
    // A size in pixels, so it does not depend on the screen's DPI.
    EXPECT_EQ(text->font().pixelSize(), 19);
    EXPECT_EQ(text->height(), 89);
}

// A round trip through the controls: a question is loaded into them, left and saved, and nothing
// in it may change on the way, neither the limit, the priority nor the ¤ in the keyed answer.
TEST_F(TestDialogTest, OpensOnTheFirstQuestionAndSavesUnchangedQuestionsAsTheyWere)
{
    const TTest given = threeQuestions();
    const bool saved = edit(given, [this](TfTestDialog& w) {
        EXPECT_EQ(w.CurrentIndex(), 0);
        EXPECT_EQ(memo(w), QStringLiteral("Формула воды?"));
        EXPECT_EQ(info(w), QStringLiteral("Вопрос без рисунка..."));
        EXPECT_EQ(w.Answers()->RowCount(), 2);
        EXPECT_EQ(child<QLineEdit>(w, "eCount")->text(), QStringLiteral("2"));
        // The label shows the priority, 3 for the first question.
        EXPECT_EQ(child<QLabel>(w, "lbTrack")->text(), QStringLiteral("3"));
        EXPECT_TRUE(child<QCheckBox>(w, "cbTimeLimit")->isChecked());
        // 125 s is 2 × 60 + 5, hence two minutes and five seconds.
        EXPECT_EQ(child<QLabel>(w, "lbTimeLimit")->text(), QStringLiteral("2 мин.5 сек."));
        EXPECT_TRUE(enabled(w, "tbTimeLimit"));
        // At index 0 there is nothing before the question, so the two backward buttons are off and
        // the two forward ones on.
        EXPECT_FALSE(enabled(w, "btnFirst"));
        EXPECT_FALSE(enabled(w, "btnBack"));
        EXPECT_TRUE(enabled(w, "btnForward"));
        EXPECT_TRUE(enabled(w, "btnLast"));
        EXPECT_TRUE(enabled(w, "btnDelete"));
        // Button1 belongs to keyed questions: hidden for this single-choice one, visible once the
        // third question is reached.
        EXPECT_FALSE(child<QWidget>(w, "Button1")->isVisible());
        // Walk through every question and back, then save.
        key(focusInMemo(w), Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(w.CurrentIndex(), 2);
        EXPECT_EQ(memo(w), QStringLiteral("Столица России?"));
        EXPECT_TRUE(child<QWidget>(w, "Button1")->isVisible());
        EXPECT_EQ(child<QLineEdit>(w, "Edit1")->text(), QStringLiteral("Москва¤столица"));
        EXPECT_FALSE(enabled(w, "btnForward"));
        key(focusInMemo(w), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(w.CurrentIndex(), 0);
        key(focusInMemo(w), Qt::Key_F2);
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(m_dialog.EditedTest(), given);
    // No box at all: the questions passed the check made on leaving them and on saving.
    EXPECT_TRUE(MessageScript::shown().isEmpty());
}

TEST_F(TestDialogTest, EmptyTestOpensWithoutAQuestionAndSavesEmpty)
{
    const bool saved = edit(TTest(), [this](TfTestDialog& w) {
        // -1 stands for "no question"; the controls that need a question are disabled or hidden in
        // this state.
        EXPECT_EQ(w.CurrentIndex(), -1);
        for (const char* name : {"btnFirst", "btnBack", "btnForward", "btnLast", "btnDelete", "mmoCurQuestion",
                                 "trbPriority", "rgrType", "btnOpenBmp", "btnDelBmp", "cbTimeLimit"})
            EXPECT_FALSE(enabled(w, name)) << name;
        // The answers and their count are hidden, not just disabled. isVisible tells something
        // here because the window itself is on screen.
        EXPECT_FALSE(child<QWidget>(w, "fAnswers")->isVisible());
        EXPECT_FALSE(child<QWidget>(w, "pnlCount")->isVisible());
        // Adding stays possible, since it is the way out of the empty state.
        EXPECT_TRUE(enabled(w, "btnAdd"));
        // The picture dialog does not open without a question.
        w.imgQuestClick();
        // The click handler was called directly, so it has to check for a question itself; a
        // disabled button does not cover this path.
        EXPECT_TRUE(FileDialogScript::asked().isEmpty());
        QTest::mouseClick(child<QPushButton>(w, "btnSave"), Qt::LeftButton);
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(m_dialog.EditedTest().Questions.isEmpty());
}

TEST_F(TestDialogTest, QuestionTypedOnTwoLinesIsStoredRunTogether)
{
    TTest test = threeQuestions();
    edit(test, [this](TfTestDialog& w) {
        QWidget* text = focusInMemo(w);
        child<QPlainTextEdit>(w, "mmoCurQuestion")->clear();
        TypeText(text, QStringLiteral("Первая строка"));
        // Return must reach the memo as a line break and not press a button of the window.
        key(text, Qt::Key_Return);
        TypeText(text, QStringLiteral("вторая"));
        EXPECT_EQ(memo(w), QStringLiteral("Первая строка\nвторая"));
        // Leaving the question is what stores the memo's text, and the list item is updated in the
        // same move.
        key(text, Qt::Key_PageDown);
        EXPECT_EQ(w.CurrentIndex(), 1);
        // The break is removed without a space in its place, so "строка" and "вторая" become one
        // word.
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->item(0)->text(), QStringLiteral("Первая строкавторая"));
        key(text, Qt::Key_F2);
    });
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Question, Cp("Первая строкавторая"));
}

TEST_F(TestDialogTest, TextFieldRefusesWhat1251CannotHold)
{
    edit(threeQuestions(), [this](TfTestDialog& w) {
        auto* text = child<QPlainTextEdit>(w, "mmoCurQuestion");
        text->clear();
        text->setFocus();
        TypeText(text, QStringLiteral("Цена 5€ или 漢字?"));
        // The euro sign exists in code page 1251 and stays. The two Chinese characters do not and
        // are dropped, not replaced: the question mark at the end is the typed one.
        EXPECT_EQ(memo(w), QStringLiteral("Цена 5€ или ?"));
        key(text, Qt::Key_F2);
    });
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Question, Cp("Цена 5€ или ?"));
}

TEST_F(TestDialogTest, LoweringTheCountFromFiveToTwoDropsTheLastRowsAtOnce)
{
    TTest test;
    test.Questions = {question("Выберите", qkMultipleChoice, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}})};
    edit(test, [this](TfTestDialog& w) {
        auto* count = child<QSpinBox>(w, "udCount");
        // The count is taken from the number of stored answers, here five.
        EXPECT_EQ(count->value(), 5);
        count->setFocus();
        // Three steps down: 5 to 4, to 3, to 2. Each has to take effect immediately.
        for (int i = 0; i < 3; ++i)
            key(count, Qt::Key_Down);
        EXPECT_EQ(child<QLineEdit>(w, "eCount")->text(), QStringLiteral("2"));
        EXPECT_EQ(w.Answers()->RowCount(), 2);
        // The third row's field must be gone from the window's children, not merely hidden:
        // findChild would still find a hidden widget.
        EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("Edit3")), nullptr);
        // Raising it again brings empty rows, not the old ones.
        key(count, Qt::Key_Up);
        EXPECT_EQ(w.Answers()->RowText(3), AnsiString());
        // Rows are numbered from 1. Row 3 held "c" with 3 before; after being dropped and added
        // again it has no text and the value 0.
        EXPECT_EQ(w.Answers()->RowValue(3), 0);
        key(count, Qt::Key_F2);
    });
    // The count stood at 3 on saving, but the empty third row is not stored, so two answers
    // remain.
    const TAnswers expected = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Answers, expected);
}

TEST_F(TestDialogTest, DeletingTheLastQuestionLeavesTheNoQuestionState)
{
    TTest test;
    test.Questions = {question("Единственный", qkKeyed, {{"ключ", 1}})};
    edit(test, [this](TfTestDialog& w) {
        // This answer serves the first box only. The second deletion has no scripted answer and
        // still goes through, so the script's own reply to that box is acceptance.
        MessageScript::answer(MsgCancel);
        key(focusInMemo(w), Qt::Key_Delete, Qt::ControlModifier);
        // The cancelled deletion leaves the question in place.
        EXPECT_EQ(w.EditedTest().Questions.size(), 1);
        key(focusInMemo(w), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_TRUE(w.EditedTest().Questions.isEmpty());
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->count(), 0);
        EXPECT_EQ(w.CurrentIndex(), -1);
        for (const char* name : {"btnFirst", "btnBack", "btnForward", "btnLast", "btnDelete", "mmoCurQuestion"})
            EXPECT_FALSE(enabled(w, name)) << name;
        EXPECT_FALSE(child<QWidget>(w, "fAnswers")->isVisible());
        // The memo is disabled by now and cannot take the focus, so the closing key is sent to the
        // list.
        key(child<QListWidget>(w, "lbQuestions"), Qt::Key_F2);
    });
    const QList<MessageScript::Shown> boxes = MessageScript::shown();
    // Both attempts asked, the refused one and the accepted one, with the same box.
    ASSERT_EQ(boxes.size(), 2);
    for (const MessageScript::Shown& box : boxes) {
        EXPECT_EQ(box.text, QStringLiteral("Удалить текущий вопрос?"));
        EXPECT_EQ(box.caption, QStringLiteral("Вы уверены?"));
        EXPECT_EQ(box.icon, MsgIcon::Question);
        EXPECT_EQ(box.buttons, MsgOk | MsgCancel);
    }
    EXPECT_TRUE(m_dialog.EditedTest().Questions.isEmpty());
}

TEST_F(TestDialogTest, DeletingAQuestionInTheMiddleShowsTheNextOne)
{
    edit(threeQuestions(), [this](TfTestDialog& w) {
        // Moves to index 1, so there is a question on either side of the one deleted.
        key(focusInMemo(w), Qt::Key_PageDown);
        w.btnDeleteClick();
        // The index stays at 1 while the question after it moves from 2 to 1; memo and list must
        // both show that one.
        EXPECT_EQ(w.CurrentIndex(), 1);
        EXPECT_EQ(memo(w), QStringLiteral("Столица России?"));
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->item(1)->text(), QStringLiteral("Столица России?"));
        key(focusInMemo(w), Qt::Key_F2);
    });
    ASSERT_EQ(m_dialog.EditedTest().Questions.size(), 2);
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(1).Question, Cp("Столица России?"));
}

TEST_F(TestDialogTest, PageKeysMoveOnlyOutsideTheListAndNotPastTheEnds)
{
    edit(threeQuestions(), [this](TfTestDialog& w) {
        QWidget* text = focusInMemo(w);
        key(text, Qt::Key_PageUp);
        // PageUp on the first question does nothing, and neither does PageDown on the last one
        // below.
        EXPECT_EQ(w.CurrentIndex(), 0);
        EXPECT_EQ(memo(w), QStringLiteral("Формула воды?"));
        key(text, Qt::Key_PageDown);
        EXPECT_EQ(w.CurrentIndex(), 1);
        key(text, Qt::Key_PageUp);
        EXPECT_EQ(w.CurrentIndex(), 0);
        key(text, Qt::Key_End, Qt::ControlModifier);
        key(text, Qt::Key_PageDown);
        EXPECT_EQ(w.CurrentIndex(), 2);
        // Inside the list the keys are the list's own: the window does not add a step of its own.
        auto* list = child<QListWidget>(w, "lbQuestions");
        list->setFocus();
        key(list, Qt::Key_Up);
        // From 2 the list's own step gives 1. If the window moved as well, the index would be 0.
        EXPECT_EQ(w.CurrentIndex(), 1);
        key(list, Qt::Key_F2);
    });
    // The three questions are valid, so leaving them by any of these keys raises no box.
    EXPECT_TRUE(MessageScript::shown().isEmpty());
}

TEST_F(TestDialogTest, AnInvalidQuestionCannotBeLeft)
{
    TTest test = threeQuestions();
    edit(test, [this](TfTestDialog& w) {
        child<QLineEdit>(w, "Edit2")->clear(); // one filled row left in a single-choice question
        // First of three ways to leave that are tried below: the page key, a choice in the list,
        // and saving. Each must show the box and stay on question 0.
        key(focusInMemo(w), Qt::Key_PageDown);
        EXPECT_EQ(w.CurrentIndex(), 0);
        // The list's current row is checked along with the index; if they parted, the list would
        // mark one question while the controls edit another.
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->currentRow(), 0);
        // Here the list has already moved when the window refuses, so the row must be put back to
        // 0.
        child<QListWidget>(w, "lbQuestions")->setCurrentRow(2);
        EXPECT_EQ(w.CurrentIndex(), 0);
        EXPECT_EQ(child<QListWidget>(w, "lbQuestions")->currentRow(), 0);
        key(focusInMemo(w), Qt::Key_F2);
        EXPECT_TRUE(w.isVisible());
        // The kind makes it acceptable.
        w.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(1)->click();
        // A single filled row is enough for multiple choice, so the same save now succeeds.
        key(focusInMemo(w), Qt::Key_F2);
    });
    const QList<MessageScript::Shown> boxes = MessageScript::shown();
    // One box for each refused attempt. Putting the list's row back must not run the check again,
    // or there would be a fourth.
    ASSERT_EQ(boxes.size(), 3);
    for (const MessageScript::Shown& box : boxes) {
        EXPECT_EQ(box.text, QStringLiteral("Одного варианта явно не достаточно. У тестируемого не будет выбора :-)"));
        EXPECT_EQ(box.caption, QStringLiteral("Заполнение некорректно..."));
        EXPECT_EQ(box.icon, MsgIcon::Error);
        EXPECT_EQ(box.buttons, MsgOk);
    }
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Kind, qkMultipleChoice);
    // The cleared second row is not stored.
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Answers.size(), 1);
}

TEST_F(TestDialogTest, TimeLimitLabelFollowsTheBarAndAnUntickedBoxStoresNoLimit)
{
    edit(threeQuestions(), [this](TfTestDialog& w) {
        auto* bar = child<QSlider>(w, "tbTimeLimit");
        auto* label = child<QLabel>(w, "lbTimeLimit");
        // A part that is zero is left out: 120 is 2 × 60 with no seconds, 45 has no minutes, 125
        // has both. Each value differs from the one before it, starting from the loaded 125,
        // because a slider signals only real changes.
        for (const auto& [seconds, text] : QList<std::pair<int, const char*>>{
                 {120, "2 мин."}, {45, "45 сек."}, {600, "10 мин."}, {125, "2 мин.5 сек."}}) {
            bar->setValue(seconds);
            EXPECT_EQ(label->text(), QString::fromUtf8(text));
        }
        // The first question has a limit, so this click unticks the box.
        child<QCheckBox>(w, "cbTimeLimit")->click();
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_FALSE(label->isEnabled());
        key(focusInMemo(w), Qt::Key_PageDown);
        // Question 2 has no limit; question 3 has 30 s.
        EXPECT_FALSE(child<QCheckBox>(w, "cbTimeLimit")->isChecked());
        EXPECT_FALSE(bar->isEnabled());
        key(focusInMemo(w), Qt::Key_PageDown);
        EXPECT_EQ(label->text(), QStringLiteral("30 сек."));
        EXPECT_EQ(bar->value(), 30);
        key(focusInMemo(w), Qt::Key_F2);
    });
    // -1 means no limit. It is stored although the bar still stood at 125: the box decides, not
    // the bar.
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).TimeLimit, -1);
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(2).TimeLimit, 30);
}

TEST_F(TestDialogTest, StoredPicturesLoadFitAndFailByTheirCase)
{
    const QString good = writePicture(QStringLiteral("good.bmp"), QSize(200, 100));
    const QString broken = writeBrokenPicture(QStringLiteral("broken.bmp"));
    const QString missing = pathInProgramFolder(QStringLiteral("missing.bmp"));
    TTest test = threeQuestions();
    // Paths are kept in code page 1251, so they are converted for storing and for the comparisons
    // below.
    test.Questions[0].Picture = ToCp1251(good);
    test.Questions[1].Picture = ToCp1251(missing);
    test.Questions[2].Picture = ToCp1251(broken);
    // Capturing the locals by reference works because edit returns only after the window has
    // closed, while they still exist.
    edit(test, [&](TfTestDialog& w) {
        auto* picture = child<QLabel>(w, "imgQuest");
        auto* frame = child<QWidget>(w, "gbImage");
        // An empty info text goes with a picture that loaded.
        EXPECT_EQ(info(w), QString());
        EXPECT_TRUE(picture->isVisible());
        EXPECT_TRUE(enabled(w, "btnDelBmp"));
        EXPECT_EQ(picture->geometry(), *FitPicture(QSize(200, 100), frame->size()));
        w.resize(900, 700);
        // Lets the layout settle, so that the frame has its new size before the picture's place is
        // compared with a new fit.
        QApplication::processEvents();
        EXPECT_EQ(picture->geometry(), *FitPicture(QSize(200, 100), frame->size()));

        key(focusInMemo(w), Qt::Key_PageDown);
        // The message gives the file's name without its folder.
        EXPECT_EQ(info(w), QStringLiteral("Ошибка загрузки рисунка \nmissing.bmp"));
        EXPECT_FALSE(picture->isVisible());
        EXPECT_FALSE(enabled(w, "btnDelBmp"));
        // A file that does not exist is dropped from the question, so there is nothing left to
        // clear either.
        EXPECT_EQ(w.CurrentPicture(), AnsiString());

        key(focusInMemo(w), Qt::Key_PageDown);
        EXPECT_EQ(info(w), QStringLiteral("Ошибка загрузки рисунка \nbroken.bmp"));
        EXPECT_FALSE(picture->isVisible());
        // The file is there: the question keeps it, and it can still be cleared by hand.
        EXPECT_EQ(w.CurrentPicture(), ToCp1251(broken));
        EXPECT_TRUE(enabled(w, "btnDelBmp"));
        key(focusInMemo(w), Qt::Key_Home, Qt::ControlModifier);
        key(focusInMemo(w), Qt::Key_F2);
    });
    const TTestQuestions& saved = m_dialog.EditedTest().Questions;
    EXPECT_EQ(saved.at(0).Picture, ToCp1251(good));
    // Passing through the question was enough to lose the missing path; the user changed nothing
    // in it.
    EXPECT_EQ(saved.at(1).Picture, AnsiString());
    EXPECT_EQ(saved.at(2).Picture, ToCp1251(broken));
}

TEST_F(TestDialogTest, ChosenPicturesLoadOrKeepThePreviousOne)
{
    const QString first = writePicture(QStringLiteral("first.bmp"), QSize(50, 100));
    const QString broken = writeBrokenPicture(QStringLiteral("broken.jpg"));
    edit(threeQuestions(), [&](TfTestDialog& w) {
        FileDialogScript::answer(first);
        QTest::mouseClick(child<QPushButton>(w, "btnOpenBmp"), Qt::LeftButton);
        EXPECT_EQ(w.CurrentPicture(), ToCp1251(first));
        EXPECT_EQ(info(w), QString());
        EXPECT_TRUE(child<QLabel>(w, "imgQuest")->isVisible());
        EXPECT_TRUE(enabled(w, "btnDelBmp"));

        FileDialogScript::answer(broken);
        // The picture opens the file dialog just as the button does; the group box around it is
        // the third way, used below.
        QTest::mouseClick(child<QLabel>(w, "imgQuest"), Qt::LeftButton);
        EXPECT_EQ(info(w), QStringLiteral("Не удалось загрузить файл"));
        EXPECT_FALSE(child<QLabel>(w, "imgQuest")->isVisible());
        EXPECT_FALSE(enabled(w, "btnDelBmp"));
        // The failed file does not replace the path: first.bmp is still the question's picture,
        // though it is not displayed and the clear button is off.
        EXPECT_EQ(w.CurrentPicture(), ToCp1251(first));

        FileDialogScript::cancel();
        QTest::mouseClick(child<QWidget>(w, "gbImage"), Qt::LeftButton, {}, QPoint(5, 5));
        // A cancelled dialog changes nothing, so the message of the failed attempt stays.
        EXPECT_EQ(info(w), QStringLiteral("Не удалось загрузить файл"));
        key(focusInMemo(w), Qt::Key_PageDown);
        key(focusInMemo(w), Qt::Key_PageUp);
        // Going away and back loads the kept path again: first.bmp appears and the message is
        // gone.
        EXPECT_EQ(info(w), QString());
        w.btnDelBmpClick();
        EXPECT_EQ(info(w), QStringLiteral("Вопрос без рисунка..."));
        EXPECT_FALSE(enabled(w, "btnDelBmp"));
        key(focusInMemo(w), Qt::Key_F2);
    });
    const QList<FileDialogScript::Asked> asked = FileDialogScript::asked();
    // One request for each way in: button, picture, group box.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.at(0).kind, FileDialogScript::Kind::Picture);
    EXPECT_EQ(asked.at(0).filter, QStringLiteral("All (*.gif *.jpg *.jpeg *.png *.bmp *.ico *.emf *.wmf)"));
    // The question had no picture when this dialog opened.
    EXPECT_EQ(asked.at(0).startFolder, QDir::homePath());
    EXPECT_EQ(m_dialog.EditedTest().Questions.at(0).Picture, AnsiString());
}

TEST_F(TestDialogTest, AddOffersTheSettingsOfThePreviousAddedQuestion)
{
    // Set up without edit() because the windows are nested: each Add blocks the editor's step
    // until the new question's window closes. The steps are used in the order they are queued,
    // which must be the order in which the windows open.
    m_dialog.EditedTest() = TTest();
    m_driver.on<TfTestDialog>([this](TfTestDialog& w) {
        w.activateWindow();
        // Sent to the list because the memo is disabled while there is no question.
        key(child<QListWidget>(w, "lbQuestions"), Qt::Key_Insert);
        EXPECT_EQ(w.CurrentIndex(), 0);
        EXPECT_EQ(memo(w), QStringLiteral("Столица Франции?"));
        EXPECT_TRUE(enabled(w, "btnDelete"));
        // Accepting the new question stores its kind, priority and limit as the offer for the next
        // Add.
        EXPECT_EQ(w.LastKind, qkKeyed);
        EXPECT_EQ(w.LastPriority, 4);
        EXPECT_EQ(w.LastTimeLimit, 60);
        QTest::mouseClick(child<QPushButton>(w, "btnAdd"), Qt::LeftButton);
        // The second window was cancelled with its priority moved to 9; the remembered 4 must
        // survive.
        EXPECT_EQ(w.LastPriority, 4);
        key(focusInMemo(w), Qt::Key_Insert);
        EXPECT_EQ(w.LastKind, qkKeyed);
        EXPECT_EQ(w.LastTimeLimit, 60);
        key(focusInMemo(w), Qt::Key_F2);
    });
    // First Add: five empty rows, single choice, priority 1, no limit, no picture. Accepted as keyed, 4, 60 s.
    m_driver.on<TfNewQuestDialog>([this](TfNewQuestDialog& d) {
        EXPECT_EQ(d.Answers()->RowCount(), 5);
        EXPECT_EQ(child<QLineEdit>(d, "eCount")->text(), QStringLiteral("5"));
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(d.Answers()->RowValue(n), 0);
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(0)->isChecked());
        EXPECT_EQ(child<QSlider>(d, "trbPriority")->value(), 1);
        EXPECT_FALSE(child<QCheckBox>(d, "cbTimeLimit")->isChecked());
        EXPECT_EQ(child<QLabel>(d, "lblImgInfo")->text(), QStringLiteral("Нет рисунка..."));
        auto* text = child<QPlainTextEdit>(d, "mmoCurQuestion");
        TypeText(text, QStringLiteral("Столица Франции?"));
        child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("Париж"));
        // TrackBar1 is the value of the first row, next to its text in Edit1; together they give
        // the stored answer with value 3.
        child<QSlider>(d, "TrackBar1")->setValue(3);
        d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(2)->click();
        child<QSlider>(d, "trbPriority")->setValue(4);
        child<QCheckBox>(d, "cbTimeLimit")->click();
        // Ticking the box for the first time offers 120 s, not the bar's minimum.
        EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("2 мин."));
        child<QSlider>(d, "tbTimeLimit")->setValue(60);
        QTest::keyClick(text, Qt::Key_F2);
    });
    // Second Add offers keyed, 4 and 60 s; cancelled.
    m_driver.on<TfNewQuestDialog>([this](TfNewQuestDialog& d) {
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(2)->isChecked());
        EXPECT_TRUE(child<QWidget>(d, "Button1")->isVisible());
        EXPECT_EQ(child<QSlider>(d, "trbPriority")->value(), 4);
        EXPECT_TRUE(child<QCheckBox>(d, "cbTimeLimit")->isChecked());
        EXPECT_EQ(child<QSlider>(d, "tbTimeLimit")->value(), 60);
        EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("1 мин."));
        child<QSlider>(d, "trbPriority")->setValue(9);
        // Scripted before Escape is pressed, because the key click does not return until the box
        // has been answered.
        MessageScript::answer(MsgOk);
        QTest::keyClick(child<QPlainTextEdit>(d, "mmoCurQuestion"), Qt::Key_Escape);
    });
    // Third Add still offers keyed, 4 and 60 s.
    m_driver.on<TfNewQuestDialog>([this](TfNewQuestDialog& d) {
        EXPECT_TRUE(d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(2)->isChecked());
        EXPECT_EQ(child<QSlider>(d, "trbPriority")->value(), 4);
        EXPECT_EQ(child<QSlider>(d, "tbTimeLimit")->value(), 60);
        d.reject(); // the title bar's close button: no question asked
    });
    EXPECT_TRUE(m_dialog.EditTest());
    // Three Adds, one accepted: the cancelled and the rejected windows leave no question behind.
    ASSERT_EQ(m_dialog.EditedTest().Questions.size(), 1);
    const TTestQuestion added = m_dialog.EditedTest().Questions.at(0);
    EXPECT_EQ(added.Question, Cp("Столица Франции?"));
    EXPECT_EQ(added.Kind, qkKeyed);
    EXPECT_EQ(added.Priority, 4);
    EXPECT_EQ(added.TimeLimit, 60);
    const TAnswers answers = {{Cp("Париж"), 3}};
    // Of the five rows offered, only the filled one is stored.
    EXPECT_EQ(added.Answers, answers);
    // Escape in the second window asked; reject in the third did not.
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Закрытие окна редактирования без изменений!"));
}

TEST_F(TestDialogTest, KeysOpenHelpAndCancelAsksFirst)
{
    const bool saved = edit(threeQuestions(), [this](TfTestDialog& w) {
        key(focusInMemo(w), Qt::Key_F1);
        EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("50")});
        // Keys of the help window, a child of this one, are the help window's own.
        QWidget* help = w.findChild<QWidget*>(QStringLiteral("HelpWindow"));
        ASSERT_NE(help, nullptr);
        // In the editor itself these keys save, add a question and ask about closing. Sent to its
        // child, they must do none of this: no box, still open, still three questions.
        for (const Qt::Key k : {Qt::Key_F2, Qt::Key_Insert, Qt::Key_Escape})
            key(help, k);
        EXPECT_TRUE(MessageScript::shown().isEmpty());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.EditedTest().Questions.size(), 3);
        MessageScript::answer(MsgCancel);
        // Refusing the box keeps the window open. The button below asks the same question and,
        // once accepted, closes without saving.
        key(focusInMemo(w), Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        MessageScript::answer(MsgOk);
        QTest::mouseClick(child<QPushButton>(w, "btnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(saved);
    const QList<MessageScript::Shown> boxes = MessageScript::shown();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0).text,
              QStringLiteral("Если Вы вносили изменения, они не будут сохранены. Все равно закрыть?"));
    EXPECT_EQ(boxes.at(0).caption, QStringLiteral("Закрытие окна редактирования без изменений!"));
    EXPECT_EQ(boxes.at(0).icon, MsgIcon::Question);
    EXPECT_EQ(boxes.at(0).buttons, MsgOk | MsgCancel);
}

TEST_F(TestDialogTest, QuestionListDrawsNumberedItemsWithTheIconInTheBrushColour)
{
    edit(threeQuestions(), [this](TfTestDialog& w) {
        auto* list = child<QListWidget>(w, "lbQuestions");
        // The icon is 32 pixels high, so each item has two more.
        EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 34);
        // The viewport is grabbed rather than the list, because item rectangles are in viewport
        // coordinates and can index the image directly.
        const QImage shot = list->viewport()->grab().toImage();
        const QRect first = list->visualItemRect(list->item(0));
        const QRect second = list->visualItemRect(list->item(1));
        // The icon's corner is pure red in the bitmap: it shows in the item's brush.
        EXPECT_EQ(QColor(shot.pixel(first.left() + 2, first.top())),
                  list->palette().color(QPalette::Active, QPalette::Highlight));
        // The second item is checked only if it lies inside the grabbed image, since pixels
        // outside cannot be read. Unselected, it shows the base colour.
        if (second.bottom() < shot.height()) {
            EXPECT_EQ(QColor(shot.pixel(second.left() + 2, second.top())), list->palette().color(QPalette::Base));
        }
        // Its drawing is there too, two pixels from the left.
        const QImage icon = QuestIcon();
        // Counts the icon's non-red pixels that appear unchanged in the first item, at the same
        // place shifted by two.
        int differing = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (icon.pixel(x, y) != qRgb(255, 0, 0))
                    differing += shot.pixel(first.left() + 2 + x, first.top() + y) == icon.pixel(x, y);
        // A lower bound, not an exact count out of the 1024 pixels: it is enough to tell a drawn
        // icon from a plain background.
        EXPECT_GT(differing, 100);
        key(list, Qt::Key_F2);
    });
    const QImage icon = QuestIcon();
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixel(0, 0), qRgb(255, 0, 0));
    const QImage tinted = TintedIcon(icon, QColor(1, 2, 3));
    EXPECT_EQ(tinted.pixel(0, 0), qRgb(1, 2, 3));
    // Pure red is replaced and other colours are kept, so the expected centre depends on what the
    // icon has there.
    EXPECT_EQ(tinted.pixel(16, 16), icon.pixel(16, 16) == qRgb(255, 0, 0) ? qRgb(1, 2, 3) : icon.pixel(16, 16));
}

TEST_F(TestDialogTest, FactoryMakesTheWindowBehindTheCataloguesInterface)
{
    const TestEditorFactory factory = MakeTestDialog();
    // Made without a parent, so the unique_ptr is its sole owner.
    std::unique_ptr<TestEditorView> view = factory(nullptr);
    ASSERT_NE(dynamic_cast<TfTestDialog*>(view.get()), nullptr);
    // The catalogue's additions go after the window's own title, which has to be readable through
    // the interface.
    view->SetTitle(view->Title() + QStringLiteral(" - Химия"));
    EXPECT_EQ(view->Title(), QStringLiteral("Редактор теста - Химия"));
    view->EditedTest() = threeQuestions();
    // Sent to the window itself with no child focused; F2 has to save from there too.
    m_driver.on<TfTestDialog>([](TfTestDialog& w) { QTest::keyClick(&w, Qt::Key_F2); });
    EXPECT_TRUE(view->EditTest());
    // threeQuestions builds a new equal value at each call, so this compares contents.
    EXPECT_EQ(view->EditedTest(), threeQuestions());
}
