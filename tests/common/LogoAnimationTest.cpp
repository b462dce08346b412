#include "LogoAnimation.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(LogoAnimation, PlaysItsTwentyFourFramesInALoop)
{
    TLogoAnimation logo;
    EXPECT_EQ(logo.size(), QSize(180, 68));
    logo.Start();
    EXPECT_TRUE(logo.IsPlaying());
    EXPECT_EQ(logo.Frame(), 1);
    QList<int> seen;
    for (int i = 0; i < TLogoAnimation::FrameCount; ++i) {
        logo.NextFrame();
        seen.append(logo.Frame());
    }
    EXPECT_EQ(seen.first(), 2);
    EXPECT_EQ(seen.at(TLogoAnimation::FrameCount - 2), TLogoAnimation::FrameCount);
    EXPECT_EQ(seen.last(), 1);
    // Two frames are two different pictures.
    const QImage first = logo.grab().toImage();
    logo.NextFrame();
    EXPECT_NE(logo.grab().toImage(), first);
    logo.Stop();
    EXPECT_FALSE(logo.IsPlaying());
}
