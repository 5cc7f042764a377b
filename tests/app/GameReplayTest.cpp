// The game played back: a recording replayed by the same build gives the same
// world on every tick; another seed gives another world.
#include <gtest/gtest.h>

#include <vector>

#include "ProgramHarness.h"
#include "app/GameReplay.h"

namespace {
constexpr int kTicks = 90;

std::vector<uint64_t> Replay(const GameRecording& recording)
{
    ProgramRun run(-1, -1);
    EXPECT_TRUE(run.CopyPackedMedia());
    return ReplayGame(recording);
}
}  // namespace

TEST(GameReplay, ARecordingReplayedTwiceGivesTheSameStateOnEveryTickAndAnotherSeedAnother)
{
    GameRecording recording;
    recording.seed = 20261213;
    recording.layout = 1;
    recording.ticks = kTicks;
    const std::vector<uint64_t> first = Replay(recording);
    const std::vector<uint64_t> second = Replay(recording);
    // The game exists from the second pass on.
    ASSERT_EQ(first.size(), size_t(kTicks - 1));
    EXPECT_EQ(first, second);

    recording.seed += 1;
    const std::vector<uint64_t> other = Replay(recording);
    ASSERT_EQ(other.size(), first.size());
    for (size_t tick = 0; tick < first.size(); ++tick) EXPECT_NE(other[tick], first[tick]) << tick;
}
