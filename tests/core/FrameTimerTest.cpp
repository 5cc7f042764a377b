#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "core/FrameTimer.h"

namespace {
int64_t g_now = 0;
int64_t FakeCounter() { return g_now; }

// Runs passes of the given lengths (in counts of a 1 MHz or 1 kHz clock) and
// returns the 1-based numbers of the passes that ticked.
std::vector<int> TickPasses(const FrameTimer::Clock& clock, const std::vector<int64_t>& steps)
{
    g_now = 1000;
    FrameTimer timer(clock);
    std::vector<int> ticks;
    for (size_t i = 0; i < steps.size(); ++i) {
        g_now += steps[i];
        if (timer.Update()) ticks.push_back(int(i) + 1);
        EXPECT_EQ(timer.IsTick(), !ticks.empty() && ticks.back() == int(i) + 1);
    }
    return ticks;
}
}  // namespace

TEST(FrameTimer, StepIsTheFloatOneUnitBelowASixtieth)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(kFrameStep), 0x3C888888u);
    EXPECT_LT(kFrameStep, 1.0f / 60.0f);
}

TEST(FrameTimer, TenMillisecondPassesCarryTheRemainder)
{
    const std::vector<int> expected = {2, 4, 5, 7, 9, 10, 12};
    const std::vector<int64_t> tenMs(12, 10000);
    EXPECT_EQ(TickPasses({FakeCounter, 1000000, nullptr}, tenMs), expected);
    // Without a high-resolution counter the millisecond clock gives the same pattern.
    const std::vector<int64_t> tenMsClock(12, 10);
    EXPECT_EQ(TickPasses({nullptr, 0, FakeCounter}, tenMsClock), expected);
}

TEST(FrameTimer, ALongPassGivesOneTickAndDropsTheRest)
{
    // 100 ms: one tick, six steps' worth consumed, the tiny remainder carried;
    // the next short passes do not catch up the lost steps.
    const std::vector<int> ticks = TickPasses({FakeCounter, 1000000, nullptr}, {100000, 1000, 1000, 15000});
    EXPECT_EQ(ticks, (std::vector<int>{1, 4}));
    // A one-count counter makes each pass exactly 1/60 s plus a little: one tick per pass.
    const std::vector<int> every = TickPasses({FakeCounter, 60, nullptr}, {1, 1, 1, 0, 1});
    EXPECT_EQ(every, (std::vector<int>{1, 2, 3, 5}));
}

TEST(FrameTimer, FrameRateSumsFillOverTheirRings)
{
    g_now = 0;
    FrameTimer timer({FakeCounter, 1000, nullptr});
    for (int pass = 1; pass <= 70; ++pass) {
        g_now += 20;  // 50 fps
        timer.Update();
        EXPECT_EQ(timer.GetFps(), 50);
        EXPECT_EQ(timer.GetFpsSum10(), 50 * std::min(pass, 10));
        EXPECT_EQ(timer.GetFpsSum30(), 50 * std::min(pass, 30));
        EXPECT_EQ(timer.GetFpsSum60(), 50 * std::min(pass, 60));
    }
    // A pass with no elapsed time does not divide by zero and pushes 0.
    timer.Update();
    EXPECT_EQ(timer.GetFps(), 0);
    EXPECT_EQ(timer.GetFpsSum10(), 450);
}
