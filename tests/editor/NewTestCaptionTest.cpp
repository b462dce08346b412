// The new test dialog: its two checks, its keys and its three results.

#include "ExeptionFormUnit.h"
#include "HelpWindow.h"
#include "LocaleText.h"
#include "MessageBox.h"
#include "NewTestCaptionForm.h"
#include "TextUtils.h"

#include "EditorFixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

using editor::TfNewTestCaption;

namespace {

struct CheckRow
{
    const char* fileName;
    const char* caption;
    const char* message; // empty: accepted
};

// Has its own setup and driver instead of those of EditorTest. Boxes are scripted, so a rejected
// F2 is recorded and can be read back, and the program kind is set because the expected box
// caption is the program's title.
class NewTestCaptionChecks : public ::testing::TestWithParam<CheckRow>
{
protected:
    void SetUp() override
    {
        MessageScript::begin();
        SetProgramKind(TProgramKind::Editor);
    }
};

TEST_P(NewTestCaptionChecks, F2ChecksNameThenCaption)
{
    const CheckRow& row = GetParam();
    TfNewTestCaption dialog;
    dialog.eFileName->setText(QString::fromUtf8(row.fileName));
    dialog.eCaption->setText(QString::fromUtf8(row.caption));
    ModalDriver driver;
    bool stillOpen = false;
    // Added before Execute, which returns only once the dialog is closed. Returning false means
    // the dialog is not the modal window yet, so the step has not done its work.
    driver.add([&] {
        if (!modal<TfNewTestCaption>())
            return false;
        QTest::keyClick(dialog.eCaption, Qt::Key_F2);
        stillOpen = dialog.isVisible();
        // A rejected F2 leaves the dialog open. Esc then has to end it, or Execute would not
        // return; after an accepted F2 there is nothing left to close.
        if (stillOpen)
            QTest::keyClick(dialog.mmDescription, Qt::Key_Escape);
        return true;
    });
    const bool confirmed = dialog.Execute();
    const QString message = QString::fromUtf8(row.message);
    // Both expectations follow from the message. For the name "Физика" with a blank caption a
    // message is due, so confirmed must be false and stillOpen true; for " Ф " it is the other way
    // round.
    EXPECT_EQ(confirmed, message.isEmpty());
    EXPECT_EQ(stillOpen, !message.isEmpty());
    if (message.isEmpty()) {
        EXPECT_TRUE(MessageScript::shown().isEmpty());
        EXPECT_EQ(dialog.ResultFileName, QString::fromUtf8(row.fileName));
        EXPECT_EQ(dialog.ResultCaption, Cp(row.caption)) << "the caption is kept as typed";
    } else {
        // Fatal, because the lines below read entry 0 of the list.
        ASSERT_EQ(MessageScript::shown().size(), 1);
        EXPECT_EQ(MessageScript::shown().at(0).text, message);
        // Without a caption of its own, the box shows the program's title, not the executable's name.
        EXPECT_EQ(MessageScript::shown().at(0).caption.toStdString(), "Настройка тестов");
    }
}

// The first row breaks both rules but expects the message about the name, which fixes the order of
// the checks. Text made only of blanks counts as empty, yet the blanks around an accepted caption
// stay.
INSTANTIATE_TEST_SUITE_P(Rows, NewTestCaptionChecks,
                         ::testing::Values(CheckRow{"   ", "", "Введите имя файла!"},
                                           CheckRow{"   ", "Физика", "Введите имя файла!"},
                                           CheckRow{"Физика", "  ", "Введите название теста!"},
                                           CheckRow{"Физика", " Ф ", ""},
                                           // no check of the characters, no extension added
                                           CheckRow{"a:b*c", "x", ""}));

class NewTestCaptionTest : public EditorTest
{};

TEST_F(NewTestCaptionTest, DescriptionLinesAreJoinedWithSingleBlanks)
{
    // Line breaks at the start vanish and the others turn into one blank each: in "\n\nx\n\ny" the
    // two before x leave nothing and the two between x and y leave two blanks. An empty
    // description is accepted.
    for (const auto& [typed, joined] : {std::pair{"a\nb", "a b"}, std::pair{"", ""}, std::pair{"\n\nx\n\ny", "x  y"}}) {
        TfNewTestCaption dialog;
        dialog.eFileName->setText(QStringLiteral("f"));
        dialog.eCaption->setText(QStringLiteral("c"));
        dialog.mmDescription->setPlainText(QString::fromUtf8(typed));
        m_driver.add([&dialog] {
            if (!modal<TfNewTestCaption>())
                return false;
            // Confirms with the button, where the checks above use F2.
            dialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
            return true;
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.ResultDescription, Cp(joined)) << typed;
    }
}

TEST_F(NewTestCaptionTest, EscCancelsF1OpensTopicTenAndTheTitleIsSet)
{
    TfNewTestCaption dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Новый тест"));
    dialog.SetTitle(QStringLiteral("Название результирующего теста."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Название результирующего теста."));
    dialog.eFileName->setText(QStringLiteral("f"));
    dialog.eCaption->setText(QStringLiteral("c"));
    m_driver.add([&dialog] {
        if (!modal<TfNewTestCaption>())
            return false;
        // F1 must leave the dialog open, as the Esc after it goes to the same field and is what
        // ends Execute.
        QTest::keyClick(dialog.eFileName, Qt::Key_F1);
        QTest::keyClick(dialog.eFileName, Qt::Key_Escape);
        return true;
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("10")});
    // The field holds "f", but the result is not filled when the dialog is cancelled.
    EXPECT_TRUE(dialog.ResultFileName.isEmpty());
    EXPECT_GE(dialog.width(), 378);
    EXPECT_GE(dialog.height(), 249);
}

// A real box: its Esc closes the box, not the dialog.
TEST_F(NewTestCaptionTest, EscInTheRealBoxLeavesTheDialogOpen)
{
    // Scripting goes off so that F2 brings up a real QMessageBox. Three steps follow in the order
    // in which the windows take over: dialog, box, dialog. Each returns false while another window
    // is the modal one.
    MessageScript::end();
    TfNewTestCaption dialog;
    bool openAfterBox = false;
    m_driver.add([&dialog] {
        if (!modal<TfNewTestCaption>())
            return false;
        QTest::keyClick(dialog.eFileName, Qt::Key_F2);
        return true;
    });
    m_driver.add([] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        EXPECT_EQ(box->text(), QStringLiteral("Введите имя файла!"));
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    m_driver.add([&dialog, &openAfterBox] {
        if (!modal<TfNewTestCaption>())
            return false;
        // Read once the box is gone: had its Esc reached the dialog too, the dialog would be
        // closed and could not take the names typed next.
        openAfterBox = dialog.isVisible();
        TypeText(dialog.eFileName, QStringLiteral("Физика"));
        TypeText(dialog.eCaption, QStringLiteral("Механика"));
        QTest::keyClick(dialog.eCaption, Qt::Key_F2);
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(dialog.ResultFileName, QStringLiteral("Физика"));
    // Turns scripting back on. The checks above are EXPECT, not ASSERT, so a failed one still gets
    // here.
    MessageScript::begin();
}

} // namespace

// The preset file name (the date and time of the new test) is seen whole in its box at the opening size.
TEST_F(NewTestCaptionTest, ThePresetFileNameFitsItsBox)
{
    TfNewTestCaption dialog;
    dialog.show();
    // Lets the pending layout and show events run, so that the sizes measured below are those of
    // the shown window.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(378, 249));
    // Built by hand because QLineEdit keeps its own initStyleOption protected. The frame width and
    // the sunken state have to be set, as the style works out the room for the text from them.
    QStyleOptionFrame frame;
    frame.initFrom(dialog.eFileName);
    frame.lineWidth = dialog.eFileName->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, dialog.eFileName);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    const QMargins margins = dialog.eFileName->textMargins();
    // The line edit keeps two pixels of its own on either side of the text.
    const int room =
        dialog.eFileName->style()->subElementRect(QStyle::SE_LineEditContents, &frame, dialog.eFileName).width() -
        margins.left() - margins.right() - 4;
    // The current time covers the day of the run. The fixed one has two digits in month, day,
    // hour, minute and second, so a long name is measured whatever the day.
    for (const QDateTime& when : {QDateTime::currentDateTime(), QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58))}) {
        // The name takes the way through the 1251 bytes that SanitizeFileName works on, so the
        // measured text is the cleaned one.
        const QString preset = FromCp1251(SanitizeFileName(ToCp1251(QStringLiteral("Тест от ") + DateTimeText(when))));
        EXPECT_LE(dialog.eFileName->fontMetrics().horizontalAdvance(preset), room) << preset.toStdString();
    }
    dialog.hide();
}
