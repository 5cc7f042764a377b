// The campaign as the test pilot won it, replayed: three kept sittings
// (tests/game/replays/campaign/, kept by tools/campaign.sh --record) played
// back undrawn on the packed media, each from the data folder it started
// from: mission 1 from a fresh folder (a profile typed in, the story read),
// mission 5 with the first boss, and mission 30 with the final credits.
// Each is checked as the player sees it: the mission report counts the
// mission won, the map that comes after it shows the missions the win
// opened, the profile on disk holds that progress, the credits come after
// the last mission and only then, and no medium was missing.
//
// And the pilot itself plays the same game from the same seed: a sitting
// played twice gives the same report and the same recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CampaignPilot.h"
#include "ProgramHarness.h"
#include "core/Compress33.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"

namespace {
const std::string kKept = std::string(VANTREL_SOURCE_DIR) + "/tests/game/replays/campaign/";

struct KeptSitting {
    const char* file;
    int mission;  // 0-based
    std::vector<int> opens;  // the missions the win opens on the map
    int bosses;
    bool finale;  // the last mission: the credits follow
};

// Named by its file in the test's listing.
void PrintTo(const KeptSitting& kept, std::ostream* out) { *out << kept.file; }

// A "profiles.bin" as the program writes it, read back.
ProfilesPayload ReadProfiles(const std::vector<uint8_t>& bytes)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> data(UnwrapCompress33(bytes.data(), bytes.size(), &length));
    return data ? ReadProfilesPayload(data.get(), size_t(length)) : ProfilesPayload();
}

std::vector<uint8_t> ProfilesFileOf(const std::vector<GameRecordingFile>& files)
{
    for (const GameRecordingFile& file : files)
        if (file.name == "profiles.bin") return file.bytes;
    return {};
}

std::vector<int> OpenMissions(const ProfilesPayload& payload)
{
    std::vector<int> open;
    if (payload.profiles.empty()) return open;
    const DFProfile& profile = *payload.profiles[size_t(payload.current)];
    for (int i = 0; i < DFGame::kMissionSceneCount; ++i)
        if (profile.IsMissionUnlocked(i)) open.push_back(i);
    return open;
}

class CampaignReplay : public ::testing::TestWithParam<KeptSitting> {};
}  // namespace

TEST_P(CampaignReplay, TheKeptSittingWinsItsMissionAsThePlayerSeesIt)
{
    const KeptSitting& kept = GetParam();
    GameRecording recording;
    ASSERT_TRUE(LoadGameRecording((kKept + kept.file).c_str(), recording)) << kept.file;
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    const ProfilesPayload before = ReadProfiles(ProfilesFileOf(recording.startFiles));
    // Before the sitting: the mission open, not yet won; mission 1 starts
    // from no profile at all.
    if (kept.mission == 0) {
        EXPECT_TRUE(recording.startFiles.empty());
    } else {
        ASSERT_EQ(before.profiles.size(), 1u);
        EXPECT_TRUE(before.profiles[0]->IsMissionUnlocked(kept.mission));
        EXPECT_FALSE(before.profiles[0]->IsMissionCompleted(kept.mission));
    }
    std::vector<int> expectOpen = OpenMissions(before);
    expectOpen.push_back(kept.mission);
    expectOpen.insert(expectOpen.end(), kept.opens.begin(), kept.opens.end());
    std::sort(expectOpen.begin(), expectOpen.end());
    expectOpen.erase(std::unique(expectOpen.begin(), expectOpen.end()), expectOpen.end());

    const SittingReport report = ReplaySitting(recording);

    EXPECT_TRUE(report.launched);
    EXPECT_TRUE(report.won);
    EXPECT_GT(report.score, 0);
    EXPECT_EQ(report.bossesKilled, kept.bosses);
    EXPECT_EQ(report.openOnMap, expectOpen);
    EXPECT_EQ(report.creditsShown, kept.finale);
    EXPECT_TRUE(report.quit);
    EXPECT_EQ(report.worstMissing, 0);
    if (kept.mission == 0) {
        // The first start: the profile typed in, the story before the map.
        const std::vector<int>& s = report.screens;
        EXPECT_NE(std::find(s.begin(), s.end(), kFormProfileCreate), s.end());
        EXPECT_LT(std::find(s.begin(), s.end(), kFormStory), std::find(s.begin(), s.end(), kFormCampaignMenu));
    }
    if (kept.finale) {
        // The credits come between the mission report and the map.
        const std::vector<int>& s = report.screens;
        const auto post = std::find(s.begin(), s.end(), kFormPostCampaign);
        ASSERT_NE(post, s.end());
        ASSERT_LT(post + 2, s.end());
        EXPECT_EQ(post[1], kFormCredits);
        EXPECT_EQ(post[2], kFormCampaignMenu);
    }

    // What the program left on disk.
    const ProfilesPayload after = ReadProfiles(ProfilesFileOf(DataFolderFiles()));
    ASSERT_EQ(after.profiles.size(), 1u);
    const DFProfile& profile = *after.profiles[0];
    EXPECT_TRUE(profile.IsMissionCompleted(kept.mission));
    EXPECT_EQ(OpenMissions(after), expectOpen);
    EXPECT_FALSE(after.hasSnapshot);
    for (int i = 0; i < DFGame::kMissionSceneCount; ++i)
        if (i != kept.mission) {
            EXPECT_EQ(profile.IsMissionCompleted(i),
                      !before.profiles.empty() && before.profiles[0]->IsMissionCompleted(i))
                << i;
        }
    // The last mission won completes the campaign, and only then.
    EXPECT_EQ(profile.HasAchievement(4), kept.finale);
}

INSTANTIATE_TEST_SUITE_P(Kept, CampaignReplay,
                         ::testing::Values(KeptSitting{"mission01.vtr", 0, {1, 6}, 0, false},
                                           KeptSitting{"mission05.vtr", 4, {5, 10}, 1, false},
                                           KeptSitting{"mission30.vtr", 29, {}, 1, true}),
                         [](const ::testing::TestParamInfo<KeptSitting>& info) {
                             return "Mission" + std::to_string(info.param.mission + 1);
                         });

// The pilot plays from what it sees and the game runs from its seed: the
// same sitting played twice is the same game, to the tick.
TEST(CampaignPilot, TheSameSeedPlaysTheSameSitting)
{
    PilotSitting sitting;
    sitting.mission = 0;
    sitting.seed = 53001;
    const auto play = [&]() {
        ProgramRun program(-1, -1);
        EXPECT_TRUE(program.CopyPackedMedia());
        GameRecording recording;
        SittingReport report = PlaySitting(sitting, &recording);
        return std::make_pair(report, recording.frames.size());
    };
    const auto [first, firstFrames] = play();
    const auto [second, secondFrames] = play();
    EXPECT_TRUE(first.won);
    EXPECT_EQ(second.won, first.won);
    EXPECT_EQ(second.playTicks, first.playTicks);
    EXPECT_EQ(second.score, first.score);
    EXPECT_EQ(second.shipsLost, first.shipsLost);
    EXPECT_EQ(second.bombsUsed, first.bombsUsed);
    EXPECT_EQ(second.achievements, first.achievements);
    EXPECT_EQ(secondFrames, firstFrames);
    EXPECT_EQ(second.hashes, first.hashes);
}
