#include "MessageBox.h"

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
