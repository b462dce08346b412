// The merge window over installed tests, offscreen, with scripted message boxes, the real question choice
// window and a stand-in new test dialog.

#include "MergeFormUnit.h"

#include "Container.h"
#include "ExportQuestsFormUnit.h"
#include "HelpWindow.h"
#include "LocaleText.h"
#include "MessageBox.h"
#include "TextUtils.h"

#include "MergeFixture.h"
#include "ModalDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace editor;

namespace {

// Drives the merge window through its controls and slots and checks the tree, the message boxes,
// the dialog presets and the files left in the catalogue. SetUp installs two tests, whose list
// rows are kept in m_a and m_b, and makeWindow builds a window over m_rows. The insert helper
// fills the tree through the modal choice window, treeLines turns the tree into comparable text,
// and asker plays the new test dialog from m_answer and m_later. Answers for boxes and dialogs
// have to be set before the call that opens them, because that call blocks until they are closed.
class MergeWindowTest : public MergeFixture
{
protected:
    void SetUp() override
    {
        MergeFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it has to be looked
        // for here before anything is installed.
        ASSERT_FALSE(HasFatalFailure());
        HelpScript::begin();
        // The questions are named by prefix and number from 0, so this test holds "A 0" to "A 5"
        // and the next one "B 0" to "B 2".
        m_a = install(QStringLiteral("a.tst"), QStringLiteral("Алгебра"), QStringLiteral("A"), 6, {1, 3});
        m_b = install(QStringLiteral("b.tst"), QStringLiteral("Биология"), QStringLiteral("B"), 3, {0});
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the help script was begun after the base fixture
        // was ready.
        HelpScript::end();
        MergeFixture::TearDown();
    }

    std::unique_ptr<TfMerge> makeWindow()
    {
        // The window gets m_rows as it is now, so a test that adds a row or a catalogue file for
        // the window to start with does it before this call.
        auto window = std::make_unique<TfMerge>(nullptr, m_rows, catalogueFolder(), asker());
        window->show();
        return window;
    }

    // The stand-in new test dialog: records what it was given, answers m_answer, then each of m_later in turn,
    // then cancels.
    TNewTestAsker asker()
    {
        // The function keeps a pointer to the fixture, so it sees answers set after the window was
        // made.
        return [this](QWidget* owner, const TNewTestPresets& presets) {
            m_asked.append(presets);
            m_askOwner = owner;
            std::optional<TNewTestAnswer> given = m_answer;
            // Each call uses up one answer. With m_answer = X and m_later = {Y} the calls give X,
            // Y, then nothing, which counts as cancel. This ends the loop in which the window asks
            // again after a refused name, and it means a test that presses "Далее" a second time
            // must set m_answer anew.
            m_answer = m_later.isEmpty() ? std::nullopt : m_later.takeFirst();
            return given;
        };
    }

    static QListWidget* tests(TfMerge& w) { return Control<QListWidget>(&w, "lvTests"); }
    static QTreeWidget* tree(TfMerge& w) { return Control<QTreeWidget>(&w, "tvResultTest"); }

    // Selects the row and inserts its questions of the given numbers with the mode, through the real choice
    // window; an empty list presses OK with nothing selected.
    void insert(TfMerge& w, int row, const QList<int>& numbers, int mode = emCopy, int* listed = nullptr)
    {
        tests(w)->item(row)->setSelected(true);
        // Queued before the click below, which blocks while the choice window is open. The listed
        // pointer is written during that time, so a local variable of the caller is good enough.
        OnModal<TfExportQuests>([numbers, mode, listed](TfExportQuests* choice) {
            auto* rows = Control<QListWidget>(choice, "lvQuestions");
            if (listed)
                *listed = rows->count();
            // Questions are matched by the number stored in the item, not by row: those already in
            // the tree are left out of the list, so the two can differ.
            for (int r = 0; r < rows->count(); ++r)
                rows->item(r)->setSelected(numbers.contains(rows->item(r)->data(Qt::UserRole).toInt()));
            // The copy mode is not set by hand. The tests count on the window opening with copy
            // chosen, even after an earlier insert that moved.
            if (mode == emMove)
                Control<QRadioButton>(choice, "rbMove")->setChecked(true);
            // OK is pressed even when nothing was selected, since a choice window left open would
            // block the caller.
            QTest::mouseClick(Control<QPushButton>(choice, "btnOk"), Qt::LeftButton);
        });
        // A real click does nothing on a disabled button, so each insert also depends on the row
        // selection having enabled it.
        QTest::mouseClick(Control<QToolButton>(&w, "btnInsert"), Qt::LeftButton);
    }

    // The tree as lines: "Caption" for a test node, "  text [picture]" for a question node.
    static QStringList treeLines(TfMerge& w)
    {
        QStringList lines;
        QTreeWidget* t = tree(w);
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* test = t->topLevelItem(i);
            // The number in brackets is the image index: 0 for a test node, 1 for a copied
            // question, 2 for a moved one.
            lines << test->text(0) + QStringLiteral(" [%1]").arg(TfMerge::tvResultTestGetImageIndex(test));
            for (int j = 0; j < test->childCount(); ++j)
                lines << QStringLiteral("  ") + test->child(j)->text(0) +
                             QStringLiteral(" [%1]").arg(TfMerge::tvResultTestGetImageIndex(test->child(j)));
        }
        return lines;
    }

    // Both indexes are places in the tree, not question numbers: after inserting questions 1 and 4
    // of the first test, node (0, 0) is "A 1" and node (0, 1) is "A 4".
    QTreeWidgetItem* questionNode(TfMerge& w, int test, int question)
    {
        return tree(w)->topLevelItem(test)->child(question);
    }

    // Rows of the two installed tests in the list, which insert takes; -1 until SetUp has
    // installed them.
    int m_a = -1;
    int m_b = -1;
    // One entry for each time the new test dialog was asked for, in order, so its size tells how
    // often the window went back to the dialog.
    QList<TNewTestPresets> m_asked;
    QWidget* m_askOwner = nullptr;
    // The answer to the next ask; an empty one means the dialog is cancelled.
    std::optional<TNewTestAnswer> m_answer;
    QList<std::optional<TNewTestAnswer>> m_later;
};

} // namespace

TEST_F(MergeWindowTest, ShowsTheCatalogueRowsAndItsTexts)
{
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Объединение тестов"));
    EXPECT_EQ(w->size(), QSize(434, 316));
    EXPECT_EQ(w->minimumSize(), QSize(434, 268));
    ASSERT_EQ(tests(*w)->count(), 2);
    EXPECT_EQ(tests(*w)->item(0)->text(), QStringLiteral("Алгебра"));
    EXPECT_EQ(tests(*w)->item(1)->text(), QStringLiteral("Биология"));
    EXPECT_EQ(tests(*w)->iconSize(), QSize(48, 48));
    EXPECT_EQ(tree(*w)->indentation(), 19);
    EXPECT_EQ(Control<QLabel>(w.get(), "sbHintPanel")->text(),
              QStringLiteral("Укажите тест и нажмите \"+\" для копирования части (или всех) вопросов"));
    EXPECT_EQ(Control<QLabel>(w.get(), "pnlWait")->text(), QStringLiteral("Подождите, идет перепаковка ..."));
    // The check means something only because makeWindow has shown the window: a child of a hidden
    // window reports itself invisible in any case.
    EXPECT_FALSE(Control<QLabel>(w.get(), "pnlWait")->isVisible());
    EXPECT_EQ(Control<QPushButton>(w.get(), "btnNext")->text(), QStringLiteral("Далее"));
    EXPECT_EQ(Control<QPushButton>(w.get(), "btnCancel")->text(), QStringLiteral("Отмена"));
    // Both buttons start disabled, as nothing is selected in the list or the tree; selecting a
    // test is enough to enable the insert button.
    EXPECT_FALSE(Control<QToolButton>(w.get(), "btnInsert")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(w.get(), "btnDelete")->isEnabled());
    tests(*w)->item(1)->setSelected(true);
    EXPECT_TRUE(Control<QToolButton>(w.get(), "btnInsert")->isEnabled());
}

TEST_F(MergeWindowTest, QuestionsStandInSourceOrderAndTestsInCatalogueOrder)
{
    auto w = makeWindow();
    // The inserts run against the expected order on purpose: the second test comes first, and
    // question 5 goes in before 2 and 3. A tree that merely appended would fail the comparison
    // below.
    insert(*w, m_b, {1}, emMove);
    insert(*w, m_a, {5});
    insert(*w, m_a, {2, 3}, emMove);
    EXPECT_EQ(treeLines(*w),
              (QStringList{QStringLiteral("Алгебра [0]"), QStringLiteral("  A 2 [2]"), QStringLiteral("  A 3 [2]"),
                           QStringLiteral("  A 5 [1]"), QStringLiteral("Биология [0]"), QStringLiteral("  B 1 [2]")}));
    EXPECT_TRUE(tree(*w)->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree(*w)->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(w->IsQuestionChosen(5)) << "the test inserted from last is the current one";
    // IsQuestionChosen takes a bare number and looks at the current test. "B 1" is in the tree,
    // yet the answer for 1 is no, because the current test is now "Алгебра" with 2, 3 and 5
    // chosen.
    EXPECT_FALSE(w->IsQuestionChosen(1));
}

TEST_F(MergeWindowTest, TheChoiceListsOnlyQuestionsNotChosenAndOkWithNoneAddsNothing)
{
    auto w = makeWindow();
    // Starts at -1 so that a choice window that never opened cannot be taken for one that listed
    // no rows.
    int listed = -1;
    insert(*w, m_b, {}, emCopy, &listed);
    EXPECT_EQ(listed, 3);
    EXPECT_TRUE(treeLines(*w).isEmpty()) << "OK with nothing selected adds nothing";
    insert(*w, m_b, {0, 1, 2}, emCopy, &listed);
    insert(*w, m_b, {}, emCopy, &listed);
    EXPECT_EQ(listed, 0) << "every question is in the tree already";
    // One test node and its three questions; the last OK on the empty list changed nothing.
    EXPECT_EQ(treeLines(*w).size(), 4);
}

TEST_F(MergeWindowTest, DeletingAsksAndTheLastQuestionTakesItsTest)
{
    auto w = makeWindow();
    insert(*w, m_a, {1, 4});
    // The button follows the selection in the tree, so a node is selected before the button is
    // checked and clicked.
    questionNode(*w, 0, 0)->setSelected(true);
    ASSERT_TRUE(Control<QToolButton>(w.get(), "btnDelete")->isEnabled());

    MessageScript::answer(MsgCancel);
    QTest::mouseClick(Control<QToolButton>(w.get(), "btnDelete"), Qt::LeftButton);
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).text, QStringLiteral("Удалить \"A 1\"?"));
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Question);
    EXPECT_EQ(MessageScript::shown().at(0).buttons, MsgOk | MsgCancel);
    // Still the test node and two questions: the cancelled box removed nothing.
    EXPECT_EQ(treeLines(*w).size(), 3);

    MessageScript::answer(MsgOk);
    w->btnDeleteClick();
    EXPECT_EQ(treeLines(*w), (QStringList{QStringLiteral("Алгебра [0]"), QStringLiteral("  A 4 [1]")}));
    // The selected node is gone and its neighbour does not take over the selection, so there is
    // nothing to delete.
    EXPECT_FALSE(Control<QToolButton>(w.get(), "btnDelete")->isEnabled());

    // "A 4" has moved up to place 0 after "A 1" was removed.
    questionNode(*w, 0, 0)->setSelected(true);
    MessageScript::answer(MsgOk);
    w->btnDeleteClick();
    EXPECT_TRUE(treeLines(*w).isEmpty()) << "the test node goes with its last question";
    // The plan behind the tree has to empty together with it, as the plan is what the merge is
    // made from.
    EXPECT_TRUE(w->Plan().IsEmpty());
}

TEST_F(MergeWindowTest, DeletingATestNodeTakesItsQuestions)
{
    auto w = makeWindow();
    insert(*w, m_a, {0, 1});
    insert(*w, m_b, {2});
    // Selecting the test node itself makes the question name the test's caption, and one OK
    // removes both of its questions along with it. The other test stays as it was and moves up to
    // the first place.
    tree(*w)->topLevelItem(0)->setSelected(true);
    MessageScript::answer(MsgOk);
    w->btnDeleteClick();
    EXPECT_EQ(MessageScript::shown().at(0).text, QStringLiteral("Удалить \"Алгебра\"?"));
    EXPECT_EQ(treeLines(*w), (QStringList{QStringLiteral("Биология [0]"), QStringLiteral("  B 2 [1]")}));
}

TEST_F(MergeWindowTest, KeysOfTheWindowAndItsControls)
{
    auto w = makeWindow();
    // Focus and key handling depend on the window being active, so the keys below are sent only
    // after that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Numeric-keypad "+" in the list of tests inserts; the "+" of the main keys does not.
    tests(*w)->setFocus();
    tests(*w)->item(m_b)->setSelected(true);
    // No action is queued for a choice window here. If this key did open one, nothing would close
    // it and the test would hang instead of failing.
    QTest::keyClick(tests(*w), Qt::Key_Plus);
    EXPECT_TRUE(treeLines(*w).isEmpty());
    OnModal<TfExportQuests>([](TfExportQuests* choice) {
        // Nothing is in the tree yet, so row 2 of the choice is question 2.
        Control<QListWidget>(choice, "lvQuestions")->item(2)->setSelected(true);
        QTest::keyClick(Control<QListWidget>(choice, "lvQuestions"), Qt::Key_Enter);
    });
    QTest::keyClick(tests(*w), Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(treeLines(*w).size(), 2);
    // Esc in the choice window cancels that window alone.
    OnModal<TfExportQuests>([](TfExportQuests* choice) {
        Control<QListWidget>(choice, "lvQuestions")->item(0)->setSelected(true);
        QTest::keyClick(Control<QListWidget>(choice, "lvQuestions"), Qt::Key_Escape);
    });
    w->lvTestsDblClick();
    // The selected question was not added: still "Биология" with its one question.
    EXPECT_EQ(treeLines(*w).size(), 2);
    EXPECT_TRUE(w->isVisible());

    // Delete in the tree asks; F1 shows topic 110 wherever the focus is.
    tree(*w)->setFocus();
    questionNode(*w, 0, 0)->setSelected(true);
    MessageScript::answer(MsgCancel);
    QTest::keyClick(tree(*w), Qt::Key_Delete);
    // The box was answered with Cancel, so the node stays, which the "Далее" step below needs:
    // with an empty tree the window would warn and not ask for a name.
    EXPECT_EQ(MessageScript::shown().size(), 1);
    QTest::keyClick(tree(*w), Qt::Key_F1);
    QTest::keyClick(tests(*w), Qt::Key_F1);
    EXPECT_EQ(HelpScript::topics(), (QStringList{QStringLiteral("110"), QStringLiteral("110")}));

    // Enter in the tree is "Далее": the stand-in dialog is asked.
    QTest::keyClick(tree(*w), Qt::Key_Return);
    // m_answer was never set in this test, so the dialog was asked once and counted as cancelled.
    EXPECT_EQ(m_asked.size(), 1);
    EXPECT_TRUE(w->isVisible()) << "the dialog was cancelled: the window stays";

    // Esc anywhere closes with Cancel; nothing written.
    QTest::keyClick(tests(*w), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    // Just the two installed tests are in the catalogue.
    EXPECT_EQ(catalogueSnapshot().size(), 2);
}

TEST_F(MergeWindowTest, NextWithAnEmptyTreeWarns)
{
    auto w = makeWindow();
    w->btnNextClick();
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).text,
              QStringLiteral("Не указано ни одного вопроса, который будет скопирован (или перемещен) в новый тест. "
                             "Среди доступных тестов укажите вопросы, из которых Вы бы хотели склеить новый тест!"));
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Warning);
    // The warning comes before the new test dialog, which is not opened for an empty plan.
    EXPECT_TRUE(m_asked.isEmpty());
}

TEST_F(MergeWindowTest, NextPresetsTheNewTestDialogAndWritesTheMergedTest)
{
    m_answer = TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Сборный"), QStringLiteral("Из двух тестов"), {}};
    bool waitShown = false;
    bool closedWhileWriting = false;
    TfMerge* window = nullptr;
    // Execute runs the window modally, so the whole session is queued here. The choice windows
    // opened inside it queue actions of their own, which works because this action's timer is
    // stopped before the action runs.
    OnModal<TfMerge>([&](TfMerge* w) {
        window = w;
        insert(*w, m_a, {1, 3}, emMove);
        insert(*w, m_b, {0});
        w->SetStepHook([&waitShown, &closedWhileWriting, w](TMergeStep, const QString&) {
            // Overwritten at each step, so it ends with what the last step saw, while
            // closedWhileWriting below stays true once any step has seen the window closed.
            waitShown = w->findChild<QLabel*>(QStringLiteral("pnlWait"))->isVisible() && !w->isEnabled();
            w->close(); // the close button while it writes does nothing
            closedWhileWriting = closedWhileWriting || !w->isVisible();
        });
        QTest::mouseClick(Control<QPushButton>(w, "btnNext"), Qt::LeftButton);
    });
    // The preset file name holds the current time, and the clock may tick while the window runs.
    // The name is worked out before and after, and either one is accepted below.
    const QString before =
        FromCp1251(SanitizeFileName(ToCp1251(QStringLiteral("Тест от ") + DateTimeText(QDateTime::currentDateTime()))));
    auto w = std::make_unique<TfMerge>(nullptr, m_rows, catalogueFolder(), asker());
    EXPECT_TRUE(w->Execute());
    const QString after =
        FromCp1251(SanitizeFileName(ToCp1251(QStringLiteral("Тест от ") + DateTimeText(QDateTime::currentDateTime()))));

    ASSERT_EQ(m_asked.size(), 1);
    // The dialog has to belong to the merge window, not to the window's own parent, which is null
    // here.
    EXPECT_EQ(m_askOwner, window);
    EXPECT_EQ(m_asked.at(0).Title, QStringLiteral("Название результирующего теста."));
    EXPECT_TRUE(m_asked.at(0).FileName == before || m_asked.at(0).FileName == after)
        << m_asked.at(0).FileName.toStdString();
    EXPECT_FALSE(m_asked.at(0).FileName.contains(u':'));
    EXPECT_EQ(m_asked.at(0).Caption, QStringLiteral("Результирующий тест"));
    EXPECT_EQ(m_asked.at(0).Description, QStringLiteral("Тест образован после слияния/разбения других тестов"));
    EXPECT_TRUE(waitShown) << "the wait panel is up and the window disabled while it writes";
    EXPECT_FALSE(closedWhileWriting);
    EXPECT_TRUE(MessageScript::shown().isEmpty());

    // The result takes the tests in catalogue order and the questions in source order.
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")),
              (QStringList{QStringLiteral("A 1"), QStringLiteral("A 3"), QStringLiteral("B 0")}));
    // Moved questions leave their source, so six less two remain, while the copied "B 0" leaves
    // b.tst with its three questions.
    EXPECT_EQ(questionsOf(QStringLiteral("a.tst")), (QStringList{QStringLiteral("A 0"), QStringLiteral("A 2"),
                                                                 QStringLiteral("A 4"), QStringLiteral("A 5")}));
    EXPECT_EQ(questionsOf(QStringLiteral("b.tst")).size(), 3);
    AnsiString caption;
    AnsiString description;
    ASSERT_TRUE(ReadContainerHeader(catalogued(QStringLiteral("Итог.tst")), caption, description));
    EXPECT_EQ(caption, Cp("Сборный"));
    EXPECT_EQ(description, Cp("Из двух тестов"));
}

TEST_F(MergeWindowTest, AnInstalledResultNameIsReplacedOnlyWhenTheTeacherAgrees)
{
    // Puts a file under the result's name before the merge, with one question "O 0" that tells the
    // old content from the new.
    install(QStringLiteral("Итог.tst"), QStringLiteral("Старый итог"), QStringLiteral("O"), 1);
    // The third field is the description in one line and the last one the text as typed. The line
    // break in the last lets the check below tell which of them goes back to the dialog.
    m_answer = TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Новый"), QStringLiteral("раз два"),
                              QStringLiteral("раз\nдва")};
    auto w = makeWindow();
    insert(*w, m_a, {0});

    // "Нет" goes back to the dialog with what was typed; the dialog is cancelled then.
    MessageScript::answer(MsgNo);
    w->btnNextClick();
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).text,
              QStringLiteral("Файл теста с именем \"Итог.tst\" уже установлен в системе. Заменить его новым тестом?"));
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Question);
    EXPECT_EQ(MessageScript::shown().at(0).defaultButton, MsgNo);
    // The refusal led to a second ask, which found no answer left and cancelled.
    ASSERT_EQ(m_asked.size(), 2);
    EXPECT_EQ(m_asked.at(1).Title, QStringLiteral("Название результирующего теста."));
    EXPECT_EQ(m_asked.at(1).FileName, QStringLiteral("Итог"));
    EXPECT_EQ(m_asked.at(1).Caption, QStringLiteral("Новый"));
    EXPECT_EQ(m_asked.at(1).Description, QStringLiteral("раз\nдва"));
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), QStringList{QStringLiteral("O 0")});
    EXPECT_TRUE(w->isVisible());

    // The first answer was used up by the earlier press, so it is given again for this one.
    m_answer = TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Новый"), {}, {}};
    MessageScript::answer(MsgYes);
    w->btnNextClick();
    EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), QStringList{QStringLiteral("A 0")});
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(MergeWindowTest, ARefusedNameGoesBackToTheDialogWithWhatWasTyped)
{
    const struct
    {
        // What is typed as the file name of the result.
        const char* name;
        // A piece of the message expected for that name.
        const char* told;
    } rows[] = {{"a", "\"a.tst\" - один из тестов"}, {"x/y", "не может содержать символ \"/\""}};
    // The first name becomes "a.tst", a source of this very merge, and is refused outright instead
    // of being offered for replacement; the second holds a character that file names may not have.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows share one fixture, so the records of the first would spoil the counts of the
        // second.
        MessageScript::clearShown();
        m_asked.clear();
        m_answer = TNewTestAnswer{QString::fromUtf8(row.name), QStringLiteral("Новый"), QStringLiteral("с"),
                                  QStringLiteral("с")};
        // Follows the refused name, so the second ask gets a usable one and the merge goes through
        // with no new press of "Далее".
        m_later = {TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Новый"), QStringLiteral("с"), {}}};
        auto w = makeWindow();
        insert(*w, m_a, {0});
        w->btnNextClick();
        ASSERT_EQ(MessageScript::shown().size(), 1);
        EXPECT_TRUE(MessageScript::shown().at(0).text.contains(QString::fromUtf8(row.told)))
            << MessageScript::shown().at(0).text.toStdString();
        EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Error);
        ASSERT_EQ(m_asked.size(), 2);
        EXPECT_EQ(m_asked.at(1).FileName, QString::fromUtf8(row.name));
        EXPECT_EQ(m_asked.at(1).Caption, QStringLiteral("Новый"));
        EXPECT_EQ(m_asked.at(1).Description, QStringLiteral("с"));
        // The name given the second time is written.
        EXPECT_EQ(questionsOf(QStringLiteral("Итог.tst")), QStringList{QStringLiteral("A 0")});
        EXPECT_EQ(w->result(), QDialog::Accepted);
        // Left in place, the file would bring up the replace question in the next row and add a
        // second message box.
        QFile::remove(catalogued(QStringLiteral("Итог.tst")));
    }
}

TEST_F(MergeWindowTest, FailuresAreToldAndTheWindowClosesOnlyOnceTheNewTestIsInPlace)
{
    const struct
    {
        TMergeStep step;
        // Whether the window closes after a failure at this step. Until the result is installed
        // the teacher can try again from the same tree; once only the sources are left, the new
        // test already exists.
        bool closes;
    } rows[] = {{TMergeStep::PackResult, false}, {TMergeStep::InstallResult, false}, {TMergeStep::InstallSource, true}};
    for (const auto& row : rows) {
        MessageScript::clearShown();
        // A name of its own for each step, so a result left by one row cannot bring up the replace
        // question in another.
        m_answer = TNewTestAnswer{QStringLiteral("Итог%1").arg(int(row.step)), QStringLiteral("Новый"), {}, {}};
        auto w = makeWindow();
        insert(*w, m_b, {0}, emMove);
        // Throwing from the hook makes the write fail exactly at the chosen step, without touching
        // the files.
        w->SetStepHook([step = row.step](TMergeStep s, const QString&) {
            if (s == step)
                throw VelmError(QStringLiteral("Сбой записи (проба)."));
        });
        w->btnNextClick();
        ASSERT_EQ(MessageScript::shown().size(), 1) << int(row.step);
        EXPECT_TRUE(MessageScript::shown().at(0).text.contains(QStringLiteral("Сбой записи (проба).")));
        EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Ошибка!"));
        EXPECT_EQ(w->isVisible(), !row.closes) << int(row.step);
        // The window is disabled while it writes, so a failure has to enable it again.
        EXPECT_TRUE(w->isEnabled());
        EXPECT_EQ(treeLines(*w).size(), 2) << "the tree is kept";
        // This holds for the last row too: when updating the source fails, the question is in both
        // tests, not lost from both.
        EXPECT_EQ(questionsOf(QStringLiteral("b.tst")).size(), 3) << "the moved question stays in its test";
    }
}

TEST_F(MergeWindowTest, ATestThatCannotBeLoadedIsToldOnInsertAndOnNext)
{
    // The row is added by hand with a file that is no archive, so the list shows it as the third
    // test although its content cannot be read.
    WriteFileBytes(catalogued(QStringLiteral("c.tst")), "not a zip");
    m_rows.append({QStringLiteral("c.tst"), QStringLiteral("Испорченный"), {}});
    auto w = makeWindow();
    tests(*w)->item(2)->setSelected(true);
    // No action is queued for a choice window, since loading fails before one is opened.
    w->btnInsertClick();
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).text, QStringLiteral("Не удается загрузить содержимое теста."));
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Error);
    EXPECT_TRUE(treeLines(*w).isEmpty());

    MessageScript::clearShown();
    insert(*w, m_b, {1}, emMove);
    // Removed after its question went into the tree: the content has to be read again when the
    // merge is written, and this is where it fails. The message must then name both the file and
    // the caption.
    QFile::remove(catalogued(QStringLiteral("b.tst")));
    m_answer = TNewTestAnswer{QStringLiteral("Итог"), QStringLiteral("Новый"), {}, {}};
    w->btnNextClick();
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_TRUE(MessageScript::shown().at(0).text.contains(QStringLiteral("b.tst")));
    EXPECT_TRUE(MessageScript::shown().at(0).text.contains(QStringLiteral("Биология")));
    EXPECT_FALSE(QFileInfo::exists(catalogued(QStringLiteral("Итог.tst"))));
    EXPECT_TRUE(w->isVisible());
}

// A real message box with real keys: Esc answers the box, not the window under it.
TEST_F(MergeWindowTest, EscOnTheRealDeleteQuestionKeepsTheNodeAndTheWindow)
{
    auto w = makeWindow();
    insert(*w, m_a, {2});
    questionNode(*w, 0, 0)->setSelected(true);
    // With the script off, a real QMessageBox comes up, and the queued action presses its keys.
    MessageScript::end();
    QString boxText;
    OnModal<QMessageBox>([&boxText](QMessageBox* box) {
        boxText = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    w->btnDeleteClick();
    MessageScript::begin();
    EXPECT_EQ(boxText, QStringLiteral("Удалить \"A 2\"?"));
    EXPECT_EQ(treeLines(*w).size(), 2);
    EXPECT_TRUE(w->isVisible());

    // The second round needs no new selection: the node stayed selected when the first box was
    // cancelled.
    MessageScript::end();
    OnModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    w->btnDeleteClick();
    MessageScript::begin();
    EXPECT_TRUE(treeLines(*w).isEmpty()) << "Enter on the box is OK";
    EXPECT_TRUE(w->isVisible());
}
