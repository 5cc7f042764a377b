/*
 * Tests Mouse against real SDL events sent to an open window. State changes only on Update(true)
 * passes. Position is scaled from window to back-buffer pixels and clamped inclusively to the
 * back-buffer size. New presses, consumption until release, wheel notches of 120 and the strict
 * rectangle test are checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/InputEvents.h"
#include "core/Math.h"
#include "core/Mouse.h"

using namespace input_test;

namespace {

using MouseTest = SdlFixture;

TEST_F(MouseTest, UpdatesOnTickPassesOnly)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    MoveTo(100, 50);
    Button(SDL_BUTTON_LEFT, true);
    mouse.Update(false);
    EXPECT_FALSE(mouse.IsDown(0));
    // An Update(false) pass leaves both buttons and position unread.
    EXPECT_NE(mouse.GetX(), 100);
    mouse.Update(true);
    EXPECT_TRUE(mouse.IsDown(0));
    EXPECT_EQ(mouse.GetX(), 100);
    EXPECT_EQ(mouse.GetY(), 50);
    MoveTo(130, 40);
    mouse.Update(true);
    // Deltas are against the previous tick: 130 - 100 = 30 and 40 - 50 = -10.
    EXPECT_EQ(mouse.GetDeltaX(), 30);
    EXPECT_EQ(mouse.GetDeltaY(), -10);
}

TEST_F(MouseTest, PositionIsClampedToTheBackBuffer)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    const struct {
        int x, y, expectedX, expectedY;
    } cases[] = {{-20, 700, 0, 600}, {900, -5, 800, 0}, {400, 300, 400, 300}, {800, 600, 800, 600}};
    for (const auto& c : cases) {
        MoveTo(c.x, c.y);
        mouse.Update(true);
        EXPECT_EQ(mouse.GetX(), c.expectedX) << c.x;
        EXPECT_EQ(mouse.GetY(), c.expectedY) << c.y;
    }
    // After a reset to another back-buffer size, that size bounds the cursor.
    mouse.SetClampSize(640, 480);
    MoveTo(900, 900);
    mouse.Update(true);
    EXPECT_EQ(mouse.GetX(), 640);
    EXPECT_EQ(mouse.GetY(), 480);
}

TEST_F(MouseTest, PositionIsInBackBufferPixelsOfAStretchedWindow)
{
    // A 400x300 window over an 800x600 back buffer scales by 2, so 200, 150 reads as 400, 300.
    OpenWindow(400, 300);
    Mouse mouse(800, 600);
    MoveTo(200, 150);
    mouse.Update(true);
    EXPECT_EQ(mouse.GetX(), 400);
    EXPECT_EQ(mouse.GetY(), 300);
}

TEST_F(MouseTest, NewPressIsSeenOnceAndConsumptionLastsUntilRelease)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    Button(SDL_BUTTON_RIGHT, true);
    mouse.Update(true);
    EXPECT_TRUE(mouse.IsNewPress(1));
    EXPECT_FALSE(mouse.IsNewPress(0));
    mouse.Update(true);
    EXPECT_FALSE(mouse.IsNewPress(1));
    EXPECT_TRUE(mouse.IsDown(1));
    // After Consume the button reads up until a release is seen; the next press is new again.
    mouse.Consume(1);
    mouse.Update(true);
    EXPECT_FALSE(mouse.IsDown(1));
    Button(SDL_BUTTON_RIGHT, false);
    mouse.Update(true);
    Button(SDL_BUTTON_RIGHT, true);
    mouse.Update(true);
    EXPECT_TRUE(mouse.IsNewPress(1));

    // A click shorter than one tick (a slow frame, a touchpad tap) is a new
    // press for one tick, then up; a pass that is no tick keeps it waiting.
    Button(SDL_BUTTON_MIDDLE, true);
    Button(SDL_BUTTON_MIDDLE, false);
    mouse.Update(false);
    mouse.Update(true);
    EXPECT_TRUE(mouse.IsNewPress(2));
    mouse.Update(true);
    EXPECT_FALSE(mouse.IsDown(2));
    // Button indices outside 0 to 2 read as up.
    EXPECT_FALSE(mouse.IsDown(4));
    EXPECT_FALSE(mouse.IsDown(-1));
}

TEST_F(MouseTest, WheelCountsNotchesOfOneTwenty)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    Wheel(2);
    // Two notches up and one down net one notch, or 120, which the next tick clears.
    Wheel(-1);
    mouse.Update(true);
    EXPECT_EQ(mouse.GetWheel(), 120);
    mouse.Update(true);
    EXPECT_EQ(mouse.GetWheel(), 0);
}

TEST_F(MouseTest, InRectIsStrict)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    MoveTo(100, 100);
    mouse.Update(true);
    // A cursor at 100 lying on the first bound or on the last bound counts as outside.
    EXPECT_TRUE(mouse.IsInRect({50, 50, 150, 150}));
    EXPECT_FALSE(mouse.IsInRect({100, 50, 150, 150}));
    EXPECT_FALSE(mouse.IsInRect({50, 50, 150, 100}));
}

}  // namespace
