#include "ScrollLock.h"

#include <QGuiApplication>

#include "TestSupport.h"

TEST(ScrollLock, OffscreenPlatformHasNoKeyboardToReach)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(ScrollLockAvailable());
    // A press and a release, as the answer cue sends them, go nowhere.
    SendScrollLock(true);
    SendScrollLock(false);
    EXPECT_FALSE(ScrollLockAvailable());
}
