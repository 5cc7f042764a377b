// The whole campaign played by the test pilot (tests/app/CampaignPilot.h),
// from a fresh data folder: missions 1 to 30 in the order the map opens
// them, each retried up to five times, the final credits after the last
// one, then the challenge to game over. It prints the table of the run, one
// row per mission: the attempt that won, the ticks of play, the score, the
// ships lost and bombs dropped, the bosses destroyed and the achievements
// the mission report showed. The same seed gives the same table.
//
// Not part of the suite (it plays for a long while): tools/campaign.sh
// builds it in Release and runs it. Settings through the environment:
//   VANTREL_CAMPAIGN_SEED     the run's seed (default 53)
//   VANTREL_CAMPAIGN_MISSIONS the missions to play, "first-last" (default
//                             1-30); a run that starts later begins from a
//                             profile that has completed the ones before
//   VANTREL_CAMPAIGN_TABLE    a file to write the table into as well
//   VANTREL_CAMPAIGN_RECORD   a folder to keep each winning sitting's replay
//                             in ("missionNN.vtr", "challenge.vtr")
//   VANTREL_CAMPAIGN_TRIALS   a number of tries: every mission is played that
//                             many times, won or not, from the profile before
//                             it (a measure of the pilot); no table
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CampaignPilot.h"
#include "ProgramHarness.h"
#include "core/MemoryFile.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "platform/Paths.h"

namespace {
constexpr int kAttempts = 5;
constexpr int kMissions = 30;
const char* const kAchievementNames[10] = {"25k", "10k",       "5k",        "bosses",      "campaign",
                                           "4th", "late shot", "late loss", "full ladder", "late boost"};

std::string Setting(const char* name, const char* otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

// The level's sector name, as the mission's first status line shows it.
std::string SectorName(int mission)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/media/levels/Level" + (mission < 9 ? "0" : "") +
                     std::to_string(mission + 1) + ".lvl");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("$sn", 0) == 0) {
            const size_t open = line.find('"'), close = line.rfind('"');
            if (open != std::string::npos && close > open) return line.substr(open + 1, close - open - 1);
        }
    return "";
}

// A profile that has completed the missions before `first`, as a run from
// mission 1 would leave it (the tips all seen, the story read, the missions
// next to the won ones open, `first` among them).
void WriteProfileBefore(int first)
{
    DFProfile profile;
    profile.SetName("Pilot");
    profile.SetEmpty(false);
    profile.Reset();
    profile.SetStoryPending(false);
    profile.SetNextTip(10);
    for (int m = 0; m < first; ++m) ASSERT_TRUE(MarkMissionWon(profile, m));
    ASSERT_TRUE(profile.IsMissionUnlocked(first));
    MemoryFile payload(1024);
    WriteProfilesPayload(payload, {&profile}, 0, nullptr, 0);
    PlatformCreateFolders(PlatformUserDataFolder());
    ASSERT_TRUE(payload.SaveCompressed((PlatformUserDataFolder() + "/profiles.bin").c_str()));
}

void RestoreDataFolder(const std::vector<GameRecordingFile>& files)
{
    for (const GameRecordingFile& file : files)
        std::ofstream(PlatformUserDataFolder() + "/" + file.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
}

std::string Achievements(const std::vector<int>& earned)
{
    std::string text;
    for (int a : earned) text += (text.empty() ? "" : ", ") + std::string(kAchievementNames[a]);
    return text.empty() ? "-" : text;
}

struct Row {
    int mission = 0;
    int attempt = 0;  // 0: not won in kAttempts
    SittingReport report;
    bool replayed = false;  // the kept replay plays the same game again
};
}  // namespace

TEST(CampaignPilot, DISABLED_PlayTheWholeCampaign)
{
    const uint32_t seed = uint32_t(std::stoul(Setting("VANTREL_CAMPAIGN_SEED", "53")));
    int first = 1, last = kMissions;
    std::sscanf(Setting("VANTREL_CAMPAIGN_MISSIONS", "1-30").c_str(), "%d-%d", &first, &last);
    const std::string record = Setting("VANTREL_CAMPAIGN_RECORD", "");
    const int trials = std::atoi(Setting("VANTREL_CAMPAIGN_TRIALS", "0").c_str());
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    if (first > 1) WriteProfileBefore(first - 1);
    if (!record.empty()) std::filesystem::create_directories(record);

    std::vector<Row> rows;
    auto keep = [&](const GameRecording& recording, const std::string& name) {
        if (!record.empty()) {
            EXPECT_TRUE(SaveGameRecording((record + "/" + name).c_str(), recording)) << name;
        }
    };
    for (int mission = first - 1; mission < last; ++mission) {
        Row row;
        row.mission = mission;
        const std::vector<GameRecordingFile> start = DataFolderFiles();
        for (int attempt = 1; attempt <= (trials ? trials : kAttempts) && (trials || !row.attempt); ++attempt) {
            if (trials) RestoreDataFolder(start);
            PilotSitting sitting;
            sitting.mission = mission;
            sitting.seed = seed * 10000 + uint32_t(mission) * 100 + uint32_t(attempt);
            GameRecording recording;
            row.report = PlaySitting(sitting, &recording);
            std::printf("mission %d attempt %d: %s, %d ticks, score %d, ships lost %d, bombs %d\n", mission + 1,
                        attempt, row.report.won ? "won" : "lost", row.report.playTicks, row.report.score,
                        row.report.shipsLost, row.report.bombsUsed);
            std::fflush(stdout);
            if (!row.report.won || row.attempt) continue;
            row.attempt = attempt;
            // The replay kept of the win plays the same game.
            const std::vector<GameRecordingFile> after = DataFolderFiles();
            const SittingReport again = ReplaySitting(recording);
            row.replayed = again.hashes == row.report.hashes && again.won;
            RestoreDataFolder(after);
            char name[32];
            std::snprintf(name, sizeof name, "mission%.2d.vtr", mission + 1);
            keep(recording, name);
        }
        if (trials) {
            RestoreDataFolder(start);
            WriteProfileBefore(mission + 1);
            continue;
        }
        rows.push_back(row);
        EXPECT_TRUE(row.attempt) << "mission " << mission + 1 << " was not won in " << kAttempts << " attempts";
        if (!row.attempt) break;
    }

    // The challenge, to game over.
    PilotSitting challenge;
    challenge.mission = -1;
    challenge.seed = seed * 10000 + 9999;
    GameRecording challengeRecording;
    const SittingReport challengeReport =
        last == kMissions ? PlaySitting(challenge, &challengeRecording) : SittingReport();
    if (challengeReport.quit) keep(challengeRecording, "challenge.vtr");

    std::ostringstream table;
    table << "| mission | sector | won at attempt | ticks | score | ships lost | bombs used | bosses | achievements |"
             " replay |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Row& row : rows)
        table << "| " << row.mission + 1 << " | " << SectorName(row.mission) << " | "
              << (row.attempt ? std::to_string(row.attempt) : "not won") << " | " << row.report.playTicks << " | "
              << row.report.score << " | " << row.report.shipsLost << " | " << row.report.bombsUsed << " | "
              << row.report.bossesKilled << " | " << Achievements(row.report.achievements) << " | "
              << (!row.attempt       ? "-"
                      : row.replayed ? "same"
                                     : "differs")
              << " |\n";
    if (rows.size() == size_t(kMissions) && rows.back().attempt)
        table << "\nFinal credits shown: " << (rows.back().report.creditsShown ? "yes" : "no") << "\n";
    if (challengeReport.launched)
        table << "Challenge: " << challengeReport.playTicks << " ticks, score " << challengeReport.score
              << ", ships lost " << challengeReport.shipsLost << ", bombs used " << challengeReport.bombsUsed
              << ", achievements " << Achievements(challengeReport.achievements) << "\n";
    std::printf("\n%s", table.str().c_str());
    const std::string tableFile = Setting("VANTREL_CAMPAIGN_TABLE", "");
    if (!tableFile.empty()) std::ofstream(tableFile) << table.str();
}
