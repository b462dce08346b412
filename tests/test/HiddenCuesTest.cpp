#include "RunWindowsFixture.h"

#include "AnsMemo.h"
#include "AnswersFormUnit.h"
#include "AnswersFormUnitEx.h"
#include "AnswersFrameUnit.h"
#include "AnswersFrameUnitEx.h"

#include <QTimer>

using namespace kiosk;

namespace {

TAnsMemo* memoOf(QWidget* window, int number)
{
    return window->findChild<TAnsMemo*>(QStringLiteral("Memo") + QString::number(number));
}

} // namespace

class HiddenCuesTest : public RunWindowsTest
{
protected:
    void SetUp() override
    {
        RunWindowsTest::SetUp();
        m_views.Single->ClearRows();
        for (const qint32 value : {0, 2, 1, 2})
            m_views.Single->AddRow(Cp("Вариант ") + QByteArray::number(value), value);
        m_views.Multiple->ClearRows();
        for (const qint32 value : {1, 0, -1, 3})
            m_views.Multiple->AddRow(Cp("Вариант ") + QByteArray::number(value), value);
        m_views.Single->ShowView();
        m_views.Multiple->ShowView();
    }

    // Moves over the row with CTRL held; whether that started the cue, the cue stopped again after.
    static bool ctrlMoveStartsCue(TAnswerRowsFrame* frame, TAnsMemo* memo)
    {
        SendEnter(memo);
        SendMouseMove(memo->viewport(), Qt::ControlModifier);
        const bool started = frame->SelectTimer()->isActive();
        SendLeave(memo);
        EXPECT_FALSE(frame->SelectTimer()->isActive());
        return started;
    }
};

TEST_F(HiddenCuesTest, SingleChoiceCueOnlyOverARowWithTheHighestValue)
{
    TfrAnswers* frame = single()->Frame();
    EXPECT_EQ(frame->HighestValue(), 2);
    EXPECT_EQ(frame->SelectTimer()->interval(), 50);
    EXPECT_FALSE(frame->SelectTimer()->isActive());
    EXPECT_FALSE(ctrlMoveStartsCue(frame, memoOf(single(), 1)));
    EXPECT_TRUE(ctrlMoveStartsCue(frame, memoOf(single(), 2)));
    EXPECT_FALSE(ctrlMoveStartsCue(frame, memoOf(single(), 3)));
    EXPECT_TRUE(ctrlMoveStartsCue(frame, memoOf(single(), 4)));
}

TEST_F(HiddenCuesTest, MultipleChoiceCueOverEveryRowOfPositiveValue)
{
    TfrAnswersEx* frame = multiple()->Frame();
    EXPECT_TRUE(ctrlMoveStartsCue(frame, memoOf(multiple(), 1)));
    EXPECT_FALSE(ctrlMoveStartsCue(frame, memoOf(multiple(), 2)));
    EXPECT_FALSE(ctrlMoveStartsCue(frame, memoOf(multiple(), 3)));
    EXPECT_TRUE(ctrlMoveStartsCue(frame, memoOf(multiple(), 4)));
}

TEST_F(HiddenCuesTest, AMoveWithoutCtrlStartsNothing)
{
    TAnsMemo* memo = memoOf(single(), 2);
    SendEnter(memo);
    SendMouseMove(memo->viewport(), Qt::NoModifier);
    SendMouseMove(memo->viewport(), Qt::ShiftModifier);
    EXPECT_FALSE(single()->Frame()->SelectTimer()->isActive());
}

TEST_F(HiddenCuesTest, EachTickTogglesTheKeyAndLeavingReleasesIt)
{
    TfrAnswers* frame = single()->Frame();
    TAnsMemo* memo = memoOf(single(), 2);
    SendEnter(memo);
    SendMouseMove(memo->viewport(), Qt::ControlModifier);
    ASSERT_TRUE(frame->SelectTimer()->isActive());
    // Further moves keep the timer's rhythm.
    const int remaining = frame->SelectTimer()->remainingTime();
    SendMouseMove(memo->viewport(), Qt::ControlModifier);
    EXPECT_LE(frame->SelectTimer()->remainingTime(), remaining);
    EXPECT_FALSE(frame->ToggleFlag());
    frame->tmrSelectTimer();
    EXPECT_TRUE(frame->ToggleFlag());
    frame->tmrSelectTimer();
    EXPECT_FALSE(frame->ToggleFlag());
    frame->tmrSelectTimer();
    EXPECT_TRUE(frame->ToggleFlag());
    SendLeave(memo);
    EXPECT_FALSE(frame->SelectTimer()->isActive());
    EXPECT_FALSE(frame->ToggleFlag());
}

TEST_F(HiddenCuesTest, HidingTheWindowStopsTheCue)
{
    TfrAnswersEx* frame = multiple()->Frame();
    SendEnter(memoOf(multiple(), 4));
    SendMouseMove(memoOf(multiple(), 4)->viewport(), Qt::ControlModifier);
    frame->tmrSelectTimer();
    m_views.Multiple->HideView();
    EXPECT_FALSE(frame->SelectTimer()->isActive());
    EXPECT_FALSE(frame->ToggleFlag());
}

TEST_F(HiddenCuesTest, NothingWithTheHiddenCuesSwitchedOff)
{
    switchCuesOff();
    for (int number = 1; number <= 4; ++number) {
        EXPECT_FALSE(ctrlMoveStartsCue(single()->Frame(), memoOf(single(), number))) << number;
        EXPECT_FALSE(ctrlMoveStartsCue(multiple()->Frame(), memoOf(multiple(), number))) << number;
    }
}
