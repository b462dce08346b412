// The editor's answer frame and the synonym editor, over the real widgets, offscreen.

#include "AnswersFrameUnit.h"
#include "HelpWindow.h"
#include "SinonimsFormUnit.h"
#include "TextUtils.h"

#include "ModalDriver.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>

using namespace editor;

namespace {

// The frame is created with the host widget as its parent, so Qt deletes it together with the host
// and the fixture keeps only a plain pointer. Each test starts with a shown, active host and a
// frame that has no rows.
class AnswersFrameTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_host.resize(400, 300);
        m_frame = new TfAnswers(&m_host);
        // The width is fixed because the places of the controls are worked out from it: the layout
        // test repeats the same 370.
        m_frame->setFixedWidth(370);
        m_frame->setFixedHeight(280);
        m_host.show();
        m_host.activateWindow();
        // Tab keys and QApplication::focusWidget() work only in an active window, so the tests
        // must not start before the host is one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_host));
    }

    template <class T>
    T* row(const char* prefix, int n) const
    {
        // Controls are named by prefix and row number counted from 1, so row<QSlider>("TrackBar",
        // 2) looks for "TrackBar2". The result is null when the row does not exist, and one test
        // relies on that.
        return m_frame->findChild<T*>(QLatin1String(prefix) + QString::number(n));
    }

    QWidget m_host;
    TfAnswers* m_frame = nullptr;
};

} // namespace

TEST_F(AnswersFrameTest, RowsStandAtTheirPlacesWithTagsAndTabOrder)
{
    m_frame->AddRow(Cp("первый"), 3);
    m_frame->AddRow(Cp("второй"), -2);
    m_frame->AddRow({}, 0);
    ASSERT_EQ(m_frame->RowCount(), 3);
    const int w = 370;
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto* edit = row<QLineEdit>("Edit", n);
        auto* button = row<QPushButton>("Button", n);
        auto* bar = row<QSlider>("TrackBar", n);
        auto* label = row<QLabel>("Label", n);
        auto* value = row<QLabel>("trLabel", n);
        ASSERT_TRUE(edit && button && bar && label && value);
        // Rows stand 30 pixels apart from a top of 10, giving 10, 40 and 70; controls 20 high
        // leave a gap of 10 between rows.
        const int top = 10 + (n - 1) * 30;
        // With a width of 370 the field starts at 40 and is 161 wide, so it ends at 201, where the
        // button begins. The button ends at 221, where the track bar begins, and that ends at 330,
        // just before the value label at 331.
        EXPECT_EQ(edit->geometry(), QRect(40, top, w - 209, 20));
        EXPECT_EQ(button->geometry(), QRect(w - 169, top, 20, 20));
        EXPECT_EQ(bar->geometry(), QRect(w - 149, top, 109, 20));
        EXPECT_EQ(label->x(), 20);
        EXPECT_EQ(value->x(), w - 39);
        EXPECT_EQ(label->text(), QString::number(n));
        for (QWidget* tagged : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button), static_cast<QWidget*>(bar)})
            EXPECT_EQ(tagged->property("Tag").toInt(), n);
        EXPECT_EQ(bar->minimum(), -10);
        EXPECT_EQ(bar->maximum(), 10);
    }
    // Text, track bar, then on to the next row (the hidden "..." buttons are passed over).
    EXPECT_EQ(row<QLineEdit>("Edit", 1)->nextInFocusChain(), row<QSlider>("TrackBar", 1));
    // Once visible, the button takes part in the tab order after the track bar of its row: Edit1,
    // TrackBar1, Button1, then Edit2.
    m_frame->SetSynonymButtons(true);
    QWidget* w1 = row<QLineEdit>("Edit", 1);
    w1->setFocus();
    QTest::keyClick(w1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row<QSlider>("TrackBar", 1));
    // Each key goes to whatever holds the focus now, so the chain is followed step by step from
    // where the last Tab landed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row<QPushButton>("Button", 1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row<QLineEdit>("Edit", 2));
}

TEST_F(AnswersFrameTest, ValuesAreClampedAndTheLabelFollowsTheTrackBar)
{
    // Both values lie outside the range of -10 to 10 and are pulled to its nearer end, 15 to 10
    // and -15 to -10.
    m_frame->AddRow("a", 15);
    m_frame->AddRow("b", -15);
    EXPECT_EQ(m_frame->RowValue(1), 10);
    EXPECT_EQ(row<QLabel>("trLabel", 1)->text(), QStringLiteral("10"));
    EXPECT_EQ(m_frame->RowValue(2), -10);
    EXPECT_EQ(row<QLabel>("trLabel", 2)->text(), QStringLiteral("-10"));
    row<QSlider>("TrackBar", 2)->setFocus();
    // One arrow key moves the slider by a single step, from -10 to -9. The label must follow a
    // change made by the user, not just the value given to AddRow.
    QTest::keyClick(row<QSlider>("TrackBar", 2), Qt::Key_Right);
    EXPECT_EQ(m_frame->RowValue(2), -9);
    EXPECT_EQ(row<QLabel>("trLabel", 2)->text(), QStringLiteral("-9"));
}

TEST_F(AnswersFrameTest, RowsOutsideTheListReadEmpty)
{
    m_frame->AddRow("a", 4);
    // With one row, 0 and 2 are the numbers just outside the list on either side. Reading them
    // must give an empty text and a zero, not fail.
    EXPECT_EQ(m_frame->RowText(0), AnsiString());
    EXPECT_EQ(m_frame->RowValue(0), 0);
    EXPECT_EQ(m_frame->RowText(2), AnsiString());
    EXPECT_EQ(m_frame->RowValue(2), 0);
    EXPECT_EQ(m_frame->RowText(1), AnsiString("a"));
    m_frame->DeleteLastRow();
    // The second call finds no rows left and must do nothing, so the count stays at 0.
    m_frame->DeleteLastRow();
    EXPECT_EQ(m_frame->RowCount(), 0);
    // The field must be gone from the frame's children as soon as the row is deleted; the test
    // runs no event loop in between.
    EXPECT_EQ(row<QLineEdit>("Edit", 1), nullptr);
}

TEST_F(AnswersFrameTest, ReadAnswersKeepsFilledRowsInOrder)
{
    struct Case
    {
        const char* name;
        QList<std::pair<const char*, int>> rows;
        TAnswers expected;
    };
    // In the first case four rows give two answers: "  слово" loses its leading blanks, while ""
    // and "   " are dropped whatever their value, even the 5. In the second, the two blanks inside
    // "b  c" shrink to one, and a zero value does not make a row count as empty.
    const QList<Case> cases = {
        {"blanks, empty rows and a negative value",
         {{"  слово", 3}, {"", 5}, {"   ", 0}, {"второе", -1}},
         {{Cp("слово"), 3}, {Cp("второе"), -1}}},
        {"zero values go in as they are", {{"a", 0}, {"b  c", 2}}, {{"a", 0}, {"b c", 2}}},
        {"no rows", {}, {}},
        {"a value out of range comes back clamped", {{"x", 99}}, {{"x", 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnswers given;
        for (const auto& [text, value] : c.rows)
            given.append({Cp(text), static_cast<qint16>(value)});
        // The same frame serves all the cases, so loading must replace the earlier rows and not
        // add to them. The "no rows" case, coming after one with two rows, shows this.
        m_frame->LoadAnswers(given);
        // Blank rows still count as rows here; they fall out only when ReadAnswers collects the
        // answers.
        EXPECT_EQ(m_frame->RowCount(), c.rows.size());
        EXPECT_EQ(m_frame->ReadAnswers(), c.expected);
    }
}

TEST_F(AnswersFrameTest, SynonymButtonsFollowTheFlagWithoutTouchingTexts)
{
    m_frame->AddRow("a", 1);
    // isVisible() is true only when every parent is shown as well, so these checks depend on the
    // host having been shown in SetUp.
    EXPECT_FALSE(row<QPushButton>("Button", 1)->isVisible());
    m_frame->SetSynonymButtons(true);
    // This row is added while the flag is on, the first one before it was set; the flag must reach
    // both.
    m_frame->AddRow("b", 1);
    EXPECT_TRUE(row<QPushButton>("Button", 1)->isVisible());
    EXPECT_TRUE(row<QPushButton>("Button", 2)->isVisible());
    m_frame->SetSynonymButtons(false);
    EXPECT_FALSE(row<QPushButton>("Button", 2)->isVisible());
    EXPECT_EQ(m_frame->RowText(1), AnsiString("a"));
    EXPECT_EQ(m_frame->RowText(2), AnsiString("b"));
}

TEST_F(AnswersFrameTest, TextFieldsRefuseWhat1251CannotHoldButTakeTheSeparator)
{
    m_frame->AddRow({}, 1);
    auto* edit = row<QLineEdit>("Edit", 1);
    edit->setFocus();
    // The last character has no place in code page 1251 and is refused as it is typed, while the
    // euro sign has one, 0x88. The sign typed between the words comes out of RowText as the
    // separator.
    TypeText(edit, QStringLiteral("Москва¤Moscow€漢"));
    EXPECT_EQ(edit->text(), QStringLiteral("Москва¤Moscow€"));
    EXPECT_EQ(m_frame->RowText(1), Cp("Москва") + SynonymSeparator + "Moscow" + '\x88');
}

namespace {

// Cells are counted from 0, unlike the rows of the frame, which are counted from 1.
QLineEdit* cell(TfSinonims& editor, int row)
{
    return editor.findChild<QLineEdit*>(QStringLiteral("Cell") + QString::number(row));
}

} // namespace

TEST_F(AnswersFrameTest, SynonymButtonEditsTheRowThroughTheSynonymEditor)
{
    const AnsiString sep(1, SynonymSeparator);
    m_frame->SetSynonymButtons(true);
    // Two separators in a row enclose an empty synonym, which shows as an empty cell 1 between the
    // two words.
    m_frame->AddRow(Cp("Москва") + sep + sep + Cp("столица"), 2);
    m_frame->AddRow("other", 1);

    ModalDriver driver;
    // Confirmed while a cell is being edited: what was typed counts.
    driver.on<TfSinonims>([](TfSinonims& editor) {
        EXPECT_EQ(cell(editor, 0)->text(), QStringLiteral("Москва"));
        EXPECT_EQ(cell(editor, 1)->text(), QString());
        EXPECT_EQ(cell(editor, 2)->text(), QStringLiteral("столица"));
        cell(editor, 3)->setFocus();
        TypeText(cell(editor, 3), QStringLiteral("город"));
        QTest::keyClick(cell(editor, 3), Qt::Key_Return);
    });
    // The click does not return until the synonym editor closes, so its step has to be queued
    // before it.
    QTest::mouseClick(row<QPushButton>("Button", 1), Qt::LeftButton);
    // An empty queue shows that the editor did open; otherwise the checks inside the step could be
    // skipped unnoticed.
    EXPECT_TRUE(driver.finished());
    // The empty cell 1 is left out when the cells are joined and the word typed into cell 3 comes
    // last: three synonyms, two separators.
    EXPECT_EQ(m_frame->RowText(1), Cp("Москва") + sep + Cp("столица") + sep + Cp("город"));
    EXPECT_EQ(m_frame->RowText(2), AnsiString("other"));

    // Cancelled with Esc: the text stays.
    driver.on<TfSinonims>([](TfSinonims& editor) {
        cell(editor, 0)->clear();
        QTest::keyClick(cell(editor, 0), Qt::Key_Escape);
    });
    m_frame->ButtonClick(1);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(m_frame->RowText(1), Cp("Москва") + sep + Cp("столица") + sep + Cp("город"));

    // Confirmed with every cell empty: the text empties.
    driver.on<TfSinonims>([](TfSinonims& editor) {
        // The row now holds three synonyms, in cells 0 to 2, so clearing cells 0 to 3 leaves
        // nothing to join.
        for (int r = 0; r < 4; ++r)
            cell(editor, r)->clear();
        QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    m_frame->ButtonClick(1);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(m_frame->RowText(1), AnsiString());
}

TEST_F(AnswersFrameTest, SynonymEditorHas150RowsAndItsOwnKeys)
{
    TfSinonims editor;
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Ответы - синонимы"));
    auto* grid = editor.findChild<QTableWidget*>(QStringLiteral("sgSinonims"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 150);
    EXPECT_EQ(grid->columnCount(), 1);
    EXPECT_EQ(editor.size(), QSize(339, 159));
    EXPECT_EQ(editor.findChild<QPushButton*>(QStringLiteral("btnOK"))->text(), QStringLiteral("OK (Enter)"));
    EXPECT_EQ(editor.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(), QStringLiteral("Отмена (Esc)"));

    AnsiString many;
    // The text has 151 synonyms, one more than the grid has rows. The separator goes before each
    // word but the first.
    for (int i = 1; i <= 151; ++i)
        many += (i > 1 ? AnsiString(1, SynonymSeparator) : AnsiString()) + "w" + AnsiString::number(i);
    editor.LoadSynonyms(many);
    EXPECT_EQ(cell(editor, 149)->text(), QStringLiteral("w150"));

    HelpScript::begin();
    ModalDriver driver;
    driver.on<TfSinonims>([](TfSinonims& e) {
        e.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        QTest::keyClick(cell(e, 5), Qt::Key_F1);
        cell(e, 0)->setFocus();
        QTest::keyClick(cell(e, 0), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), cell(e, 1));
        // The keypad Enter confirms just as Return does in the test above.
        QTest::keyClick(cell(e, 1), Qt::Key_Enter);
    });
    EXPECT_TRUE(editor.EditSynonyms());
    EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("100")});
    HelpScript::end();
    const AnsiString joined = editor.JoinSynonyms();
    EXPECT_TRUE(joined.endsWith("w150"));
    // The 150 words that fitted are joined by 149 separators; w151 found no row and is gone.
    EXPECT_EQ(joined.count(SynonymSeparator), 149);
}
