// The new question dialog over the real widgets, offscreen.

#include "AnswersFrameUnit.h"
#include "FileDialog.h"
#include "HelpWindow.h"
#include "MessageBox.h"
#include "NewQuestDialogFormUnit.h"
#include "QuestionRules.h"

#include "AuthoringFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace editor;

namespace {

// Opens the new question dialog with a prepared question, plays a user in it and checks the
// controls, the message boxes and the question that comes back. The add helper carries this: it
// puts the question into NewQuestion, queues the user's actions on the driver, runs
// EditNewQuestion and hands back both the outcome and NewQuestion. Message boxes and file dialogs
// are answered from scripts, which are set just before the action that opens them. The folder last
// used for pictures outlives a dialog, and one test follows it from the first dialog to the next.
class NewQuestDialogTest : public AuthoringTest
{
protected:
    // Runs EditNewQuestion on a fresh dialog with the question handed in; act must close the dialog.
    bool add(TTestQuestion given, std::function<void(TfNewQuestDialog&)> act, TTestQuestion* result = nullptr)
    {
        TfNewQuestDialog dialog;
        dialog.NewQuestion = std::move(given);
        // Queued first, as EditNewQuestion blocks until the dialog closes.
        m_driver.on<TfNewQuestDialog>(std::move(act));
        const bool saved = dialog.EditNewQuestion();
        // Handed back after a cancel as well, so a test can check that the question was left as it
        // was given.
        if (result)
            *result = dialog.NewQuestion;
        return saved;
    }

    // The question of a first add: zeros for priority, kind and time limit, and no answers. The
    // dialog turns them into its own starting values: priority 1, the first kind, no limit and
    // five empty rows.
    static TTestQuestion firstAdd()
    {
        TTestQuestion q;
        q.Priority = 0;
        q.Kind = 0;
        q.TimeLimit = 0;
        return q;
    }

    // Picks the radio button by its place in the group, from 0; the index must exist.
    static QRadioButton* kind(TfNewQuestDialog& d, int index)
    {
        return d.findChild<QWidget*>(QStringLiteral("rgrType"))->findChildren<QRadioButton*>().at(index);
    }
};

} // namespace

TEST_F(NewQuestDialogTest, ControlsCarryTheirTextsHintsAndRanges)
{
    TfNewQuestDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Добавление нового вопроса"));
    EXPECT_EQ(d.size(), QSize(668, 449));
    EXPECT_EQ(d.minimumSize(), QSize(585, 341));
    // Control names with the hints expected on them. They are compared letter for letter, odd
    // spellings included, so a hint changed in the dialog has to be changed here as well.
    const QList<std::pair<const char*, const char*>> hints = {
        {"mmoCurQuestion", "В это окно воодится вопрос"},
        {"gbImage", "Рисунок к вопросу"},
        {"imgQuest", "Рисунок к вопросу"},
        {"btnOpenBmp", "Добавление нового рисунка"},
        {"btnDelBmp", "Очистка рисунка"},
        {"fAnswers", "Варианты ответов на вопрос"},
        {"udCount", "Укажите количество ответов (пустые строки будут игнорироваться)"},
        {"rgrType", "Подрбнее о типах вопросов смотри в справке"},
        {"GroupBox5", "Приоритет вопроса увеличивает удельное значение баллов :-)"},
        {"trbPriority", "Приоритет вопроса увеличивает удельное значение баллов :-)"},
        {"btnSave", "Закрытие окна и сохранение нового вопроса"},
        {"btnCancel", "Закрытие окна без каких-либо изменений"},
    };
    for (const auto& [name, hint] : hints)
        EXPECT_EQ(child<QWidget>(d, name)->toolTip(), QString::fromUtf8(hint)) << name;
    EXPECT_EQ(child<QLabel>(d, "Label2")->text(), QStringLiteral("Введите вопрос* :"));
    EXPECT_EQ(child<QWidget>(d, "GroupBox1")->width(), 334);
    EXPECT_EQ(child<QPlainTextEdit>(d, "mmoCurQuestion")->height(), 108);
    EXPECT_EQ(child<QSpinBox>(d, "udCount")->minimum(), 2);
    EXPECT_EQ(child<QSpinBox>(d, "udCount")->maximum(), 100);
    // The bar rests at 120 while the label says zero, as no time limit is ticked yet.
    EXPECT_EQ(child<QSlider>(d, "tbTimeLimit")->value(), 120);
    EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("0 мин 0 сек"));
}

TEST_F(NewQuestDialogTest, FirstAddStartsWithFiveEmptyRowsAndTheCountStaysAtTwoOrMore)
{
    TTestQuestion result;
    const bool saved = add(
        firstAdd(),
        [this](TfNewQuestDialog& d) {
            EXPECT_EQ(d.Answers()->RowCount(), 5);
            EXPECT_EQ(child<QLineEdit>(d, "eCount")->text(), QStringLiteral("5"));
            EXPECT_TRUE(kind(d, 0)->isChecked());
            // The priority given was 0, and the dialog shows 1, which is also what gets saved.
            EXPECT_EQ(child<QSlider>(d, "trbPriority")->value(), 1);
            EXPECT_EQ(child<QLabel>(d, "lbTrack")->text(), QStringLiteral("1"));
            EXPECT_FALSE(child<QCheckBox>(d, "cbTimeLimit")->isChecked());
            EXPECT_FALSE(child<QSlider>(d, "tbTimeLimit")->isEnabled());
            EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("0 мин 0 сек"));
            EXPECT_EQ(child<QLabel>(d, "lblImgInfo")->text(), QStringLiteral("Нет рисунка..."));
            EXPECT_FALSE(child<QWidget>(d, "btnDelBmp")->isEnabled());
            auto* count = child<QSpinBox>(d, "udCount");
            // Five steps down from 5 would reach 0; the count stops at 2, and the answer rows
            // follow it.
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(count, Qt::Key_Down);
            EXPECT_EQ(d.Answers()->RowCount(), 2);
            EXPECT_EQ(count->value(), 2);
            QTest::keyClick(count, Qt::Key_Up);
            EXPECT_EQ(d.Answers()->RowCount(), 3);
            // The first tick shows the bar's start, 120 s.
            child<QCheckBox>(d, "cbTimeLimit")->click();
            EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("2 мин."));
            TypeText(child<QPlainTextEdit>(d, "mmoCurQuestion"), QStringLiteral("Два плюс два?"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("четыре"));
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("пять"));
            // Values 0 and 0: refused by the positive-value check, the dialog stays.
            QTest::keyClick(count, Qt::Key_F2);
            EXPECT_TRUE(d.isVisible());
            // Gives the first answer the value 3, which is enough for the positive-value check to
            // let the save through.
            child<QSlider>(d, "TrackBar1")->setValue(3);
            QTest::mouseClick(child<QPushButton>(d, "btnSave"), Qt::LeftButton);
        },
        &result);
    EXPECT_TRUE(saved);
    // The one message comes from F2; the click on the save button raised none.
    ASSERT_EQ(MessageScript::shown().size(), 1);
    EXPECT_EQ(MessageScript::shown().at(0).text,
              QStringLiteral("В вариантах ответов нет ни одного положительного приоритета! Установите хотя бы один "
                             "приоритет больше 0."));
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Заполнение некорректно..."));
    EXPECT_EQ(result.Question, Cp("Два плюс два?"));
    EXPECT_EQ(result.Priority, 1);
    EXPECT_EQ(result.Kind, qkSingleChoice);
    // The limit was ticked and the bar left alone, so its starting 120 seconds are saved.
    EXPECT_EQ(result.TimeLimit, 120);
    // Three rows were open at the end, and the third, left empty, is not saved.
    const TAnswers answers = {{Cp("четыре"), 3}, {Cp("пять"), 0}};
    EXPECT_EQ(result.Answers, answers);
}

TEST_F(NewQuestDialogTest, HandedInQuestionFillsTheControlsAndCancelKeepsIt)
{
    TTestQuestion given;
    given.Question = Cp("Готовый вопрос");
    given.Kind = qkKeyed;
    // Beyond the end of the priority bar, which shows 10 for it below. The cancelled question must
    // still come back with 12.
    given.Priority = 12;
    given.TimeLimit = 45;
    // No such file is made, so the dialog has to report the failed load by its path.
    given.Picture = ToCp1251(pathInProgramFolder(QStringLiteral("nowhere.bmp")));
    given.Answers = {{Cp("ключ"), 2}};
    TTestQuestion result;
    const bool saved = add(
        given,
        [this](TfNewQuestDialog& d) {
            EXPECT_EQ(child<QPlainTextEdit>(d, "mmoCurQuestion")->toPlainText(), QStringLiteral("Готовый вопрос"));
            // One row for the one answer handed in; the five empty rows belong to a question
            // without answers.
            EXPECT_EQ(d.Answers()->RowCount(), 1);
            EXPECT_TRUE(child<QWidget>(d, "Button1")->isVisible());
            EXPECT_EQ(child<QSlider>(d, "trbPriority")->value(), 10);
            EXPECT_EQ(child<QLabel>(d, "lbTimeLimit")->text(), QStringLiteral("45 сек."));
            EXPECT_EQ(child<QLabel>(d, "lblImgInfo")->text(), QStringLiteral("Не удалось загрузить рисунок\n") +
                                                                  pathInProgramFolder(QStringLiteral("nowhere.bmp")));
            EXPECT_FALSE(child<QWidget>(d, "btnDelBmp")->isEnabled());
            // An actual change, so that the comparison after the cancel has something to catch.
            child<QSlider>(d, "trbPriority")->setValue(2);
            QTest::keyClick(child<QPlainTextEdit>(d, "mmoCurQuestion"), Qt::Key_F1);
            // Esc asks first, and Cancel keeps the dialog open. The cancel button asks the same
            // question, and OK then closes the dialog, which makes two boxes in all.
            MessageScript::answer(MsgCancel);
            QTest::keyClick(child<QPlainTextEdit>(d, "mmoCurQuestion"), Qt::Key_Escape);
            EXPECT_TRUE(d.isVisible());
            MessageScript::answer(MsgOk);
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
        },
        &result);
    EXPECT_FALSE(saved);
    // Equal in full: the priority moved to 2, the bar's limit of 10 and the picture that would not
    // load have left no trace.
    EXPECT_EQ(result, given);
    EXPECT_EQ(HelpScript::topics(), QStringList{QStringLiteral("10")});
    ASSERT_EQ(MessageScript::shown().size(), 2);
    EXPECT_EQ(MessageScript::shown().at(0).text,
              QStringLiteral("Если Вы вносили изменения, они не будут сохранены. Все равно закрыть?"));
    EXPECT_EQ(MessageScript::shown().at(0).caption, QStringLiteral("Закрытие окна редактирования без изменений!"));
    EXPECT_EQ(MessageScript::shown().at(0).icon, MsgIcon::Question);
}

TEST_F(NewQuestDialogTest, PicturesLoadFailAndClearAndTheNextDialogStartsInTheLastFolder)
{
    const QString good = writePicture(QStringLiteral("good.bmp"), QSize(120, 60));
    // The broken picture gets a folder of its own, so the folder remembered after it differs from
    // that of the good one.
    QDir().mkpath(pathInProgramFolder(QStringLiteral("other")));
    const QString broken = writeBrokenPicture(QStringLiteral("other/broken.emf"));
    TTestQuestion result;
    add(
        firstAdd(),
        [&](TfNewQuestDialog& d) {
            auto* info = child<QLabel>(d, "lblImgInfo");
            auto* picture = child<QLabel>(d, "imgQuest");
            FileDialogScript::answer(good);
            QTest::mouseClick(child<QPushButton>(d, "btnOpenBmp"), Qt::LeftButton);
            EXPECT_EQ(info->text(), QString());
            EXPECT_TRUE(picture->isVisible());
            // The label takes the size and place FitPicture works out for a 120 by 60 picture in
            // the frame, not the size of the whole frame.
            EXPECT_EQ(picture->geometry(), *FitPicture(QSize(120, 60), child<QWidget>(d, "gbImage")->size()));
            // The path goes into NewQuestion as soon as the file is chosen, not on saving.
            EXPECT_EQ(d.NewQuestion.Picture, ToCp1251(good));
            // Cleared: the frame stays blank, without a message.
            QTest::mouseClick(child<QPushButton>(d, "btnDelBmp"), Qt::LeftButton);
            EXPECT_EQ(info->text(), QString());
            EXPECT_FALSE(picture->isVisible());
            EXPECT_EQ(d.NewQuestion.Picture, AnsiString());
            FileDialogScript::answer(broken);
            // A click on the frame opens the same file dialog as the button.
            QTest::mouseClick(child<QWidget>(d, "gbImage"), Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_EQ(info->text(), QStringLiteral("НЕ удалось загрузить\n") + broken);
            EXPECT_FALSE(picture->isVisible());
            EXPECT_FALSE(child<QWidget>(d, "btnDelBmp")->isEnabled());
            // A file that fails to load leaves no path behind, so the question is saved without a
            // picture.
            EXPECT_EQ(d.NewQuestion.Picture, AnsiString());
            TypeText(child<QPlainTextEdit>(d, "mmoCurQuestion"), QStringLiteral("Вопрос"));
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("да"));
            child<QSlider>(d, "TrackBar1")->setValue(1);
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("нет"));
            QTest::keyClick(child<QWidget>(d, "Edit2"), Qt::Key_F2);
        },
        &result);
    EXPECT_EQ(result.Picture, AnsiString());
    // The folder is remembered when a file is chosen, whether or not it loads: the broken file
    // moved it to "other".
    EXPECT_EQ(TfNewQuestDialog::LastPictureFolder(), pathInProgramFolder(QStringLiteral("other")));

    // Another dialog of the same run starts where the last file was chosen.
    add(firstAdd(), [](TfNewQuestDialog& d) {
        // Cancelling the file dialog is enough here, as the folder it started in is recorded all
        // the same.
        FileDialogScript::cancel();
        d.imgQuestClick();
        d.reject();
    });
    const QList<FileDialogScript::Asked> asked = FileDialogScript::asked();
    ASSERT_EQ(asked.size(), 3);
    // Holds only while no folder has been remembered yet: the home folder is the start for the
    // first choice.
    EXPECT_EQ(asked.at(0).startFolder, QDir::homePath());
    // The folder of good.bmp; programFolder ends with a separator, which is cut off for the
    // comparison.
    EXPECT_EQ(asked.at(1).startFolder, programFolder().chopped(1));
    EXPECT_EQ(asked.at(2).startFolder, pathInProgramFolder(QStringLiteral("other")));
}
