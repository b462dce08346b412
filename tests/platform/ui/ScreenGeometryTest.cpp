// Bringing a window's frame onto the area of its screen.

#include "ScreenGeometry.h"

#include <gtest/gtest.h>

namespace {

struct FitRow
{
    const char* what;
    QRect frame;
    QRect fitted;
};

class RectOnScreenTest : public ::testing::TestWithParam<FitRow>
{};

// Has to stay in FitRow's namespace, where GoogleTest finds it by argument-dependent lookup;
// failures then show the row's name instead of its raw bytes.
void PrintTo(const FitRow& row, std::ostream* out)
{
    *out << row.what;
}

} // namespace

TEST_P(RectOnScreenTest, TheWholeFrameLandsInTheArea)
{
    // A 1280 × 1024 screen with a 30-pixel panel at its top.
    const QRect area(0, 30, 1280, 994);
    const FitRow& row = GetParam();
    const QRect fitted = RectOnScreen(row.frame, area);
    EXPECT_EQ(fitted, row.fitted) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x" << fitted.height();
    // Also guards the table: a row whose expected frame reached outside the area would fail here.
    EXPECT_TRUE(area.contains(fitted));
}

// A frame that fits keeps its size and moves only as far as needed: the bottom edge is at 30 + 994
// = 1024, so a height of 430 puts y at 594, and 1280 - 642 gives x = 638. Only the oversized frame
// is shrunk, to the area itself.
INSTANTIATE_TEST_SUITE_P(
    Rows, RectOnScreenTest,
    ::testing::Values(FitRow{"inside stays", QRect(100, 200, 642, 430), QRect(100, 200, 642, 430)},
                      FitRow{"below the bottom", QRect(300, 900, 642, 430), QRect(300, 594, 642, 430)},
                      FitRow{"right of the screen", QRect(1500, 100, 642, 430), QRect(638, 100, 642, 430)},
                      FitRow{"left and above", QRect(-500, -40, 642, 430), QRect(0, 30, 642, 430)},
                      FitRow{"under the panel", QRect(10, 5, 642, 430), QRect(10, 30, 642, 430)},
                      FitRow{"larger than the area", QRect(50, 60, 1600, 1200), QRect(0, 30, 1280, 994)}));
