#include "MessageBox.h"

#include "RealWindows.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

TEST(MessageScript, AnswersFromTheQueueAndRecordsEveryBox)
{
    MessageScript::begin();
    MessageScript::answer(MsgCancel);
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Тест будет прерван! Вы уверены?"), QStringLiteral("Внимание!"),
                             MsgIcon::Question, MsgOk | MsgCancel),
              MsgCancel);
    // An empty script takes the box's first button.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("a"), QStringLiteral("b"), MsgIcon::Error, MsgOk | MsgCancel),
              MsgOk);
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, QStringLiteral("Тест будет прерван! Вы уверены?"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(shown[0].answer, MsgCancel);
    EXPECT_EQ(shown[1].icon, MsgIcon::Error);
}

TEST(MessageScript, HookSeesTheBoxBeforeAnswering)
{
    MessageScript::begin();
    QString seen;
    MessageScript::answerWith([&seen](const MessageScript::Shown& box) {
        seen = box.caption;
        return MsgNo;
    });
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("t"), QStringLiteral("Вопрос"), MsgIcon::Question, MsgYes | MsgNo),
              MsgNo);
    EXPECT_EQ(seen, QStringLiteral("Вопрос"));
    EXPECT_EQ(MessageScript::pendingAnswers(), 0);
}

namespace {

// What a real box showed: its title and its width.
struct RealBox
{
    QString title;
    int width = 0;
    int height = 0;
};

RealBox showRealBox(const QString& text, const QString& caption)
{
    MessageScript::begin();
    MessageScript::showRealBoxes(true);
    RealBox seen;
    WindowSteps steps;
    steps.add(QStringLiteral("the box"), [&seen] {
        QMessageBox* box = ShownBox();
        if (!box)
            return false;
        seen = {box->windowTitle(), box->width(), box->height()};
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    });
    ShowMessageBox(nullptr, text, caption, MsgIcon::Error, MsgOk);
    EXPECT_TRUE(steps.finished());
    MessageScript::begin();
    return seen;
}

// The caption as a title bar draws it (bold, in the wider of Qt's title bar font and the box's font), and
// one line height for each of the window icon and two frame buttons at each side.
int captionRoom(const QString& caption)
{
    int text = 0;
    int height = 0;
    for (QFont font : {QApplication::font("QMdiSubWindowTitleBar"), QApplication::font("QMessageBox")}) {
        font.setBold(true);
        text = std::max(text, QFontMetrics(font).horizontalAdvance(caption));
        height = std::max(height, QFontMetrics(font).height());
    }
    return text + 6 * height;
}

class RealBoxCaption : public ::testing::TestWithParam<const char*>
{};

} // namespace

TEST(MessageScript, ABoxWithoutCaptionShowsTheProgramsTitle)
{
    SetMessageBoxTitle(QStringLiteral("Настройка тестов"));
    MessageScript::begin();
    ShowMessageBox(nullptr, QStringLiteral("Введите имя файла!"), QString(), MsgIcon::None, MsgOk);
    ShowMessageBox(nullptr, QStringLiteral("x"), QStringLiteral("Ошибка!"), MsgIcon::Error, MsgOk);
    ASSERT_EQ(MessageScript::shown().size(), 2);
    EXPECT_EQ(MessageScript::shown()[0].caption, QStringLiteral("Настройка тестов"));
    EXPECT_EQ(MessageScript::shown()[1].caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(showRealBox(QStringLiteral("Введите имя файла!"), QString()).title.toStdString(), "Настройка тестов");
    SetMessageBoxTitle(QString());
}

// A window manager elides a caption that does not fit between the window icon and the frame buttons.
TEST_P(RealBoxCaption, TheBoxIsWideEnoughForItsWholeCaption)
{
    const QString caption = QString::fromUtf8(GetParam());
    const RealBox box = showRealBox(QStringLiteral("Да."), caption);
    EXPECT_EQ(box.title.toStdString(), GetParam());
    EXPECT_GE(box.width, captionRoom(caption)) << GetParam();
    EXPECT_GT(box.height, 0);
}

INSTANTIATE_TEST_SUITE_P(Captions, RealBoxCaption,
                         ::testing::Values("Заполнение некорректно...", "Время вышло!", "Ошибка!",
                                           "Вы не полностью ответили на вопрос.", "Вах!", "Настройка тестов",
                                           "Система контроля знаний"));

TEST(MessageScript, AnEmptyScriptTakesTheDefaultButtonAndRecordsIt)
{
    MessageScript::begin();
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Заменить?"), QStringLiteral("Внимание!"), MsgIcon::Question,
                             MsgYes | MsgNo, MsgNo),
              MsgNo);
    // A default the box does not have falls back to its first button.
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("a"), QStringLiteral("b"), MsgIcon::None, MsgOk, MsgNo), MsgOk);
    const auto shown = MessageScript::shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].defaultButton, MsgNo);
    EXPECT_EQ(shown[1].defaultButton, MsgOk);
    MessageScript::end();
}
