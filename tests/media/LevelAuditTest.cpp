// The level audit: the thirty campaign levels, the challenge and the credits
// level, read from the packed archive by the game's own level reader. Every
// script they name is there and loads; the campaign's durations add up and
// its missions grow harder (rocks first, small enemies from about mission 6,
// wrecks and large enemies later, the six bosses spread out with the last at
// mission 30); the challenge holds enough scripts of every difficulty; the
// credits level never ends; and every key is one the game spawns, from a
// place it can spawn from, in time to play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "MediaKitFixture.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"

namespace {
std::string CampaignLevel(int mission)
{
    char name[32];
    std::snprintf(name, sizeof name, "Level%.2d.lvl", mission);
    return name;
}

bool IsRockOrWreck(int type) { return type >= kKeyRockFirst && type <= kKeyRockLast; }
bool IsEnemy(int type) { return type >= kKeyEnemyFirst && type <= kKeyEnemyLast; }
bool IsBoss(int type) { return type >= kKeyBossFirst && type <= kKeyBossLast; }

// What a level's keys spawn, by kind.
struct Spawns {
    int rocks = 0, wrecks = 0, smallEnemies = 0, largeEnemies = 0;
    std::vector<int> bosses;
};

class LevelAudit : public MediaKitTest {
protected:
    // The level from the archive alone, every script found there too and
    // every key checked; what it spawns comes back.
    std::unique_ptr<DFLevel> Read(const std::string& file, Spawns* spawns = nullptr)
    {
        auto level = std::make_unique<DFLevel>(file.c_str(), nullptr, archive);
        EXPECT_EQ(level->GetFile().GetArchive(), archive) << file << " is not in the archive";
        EXPECT_GT(level->GetScriptCount(), 0) << file;
        const std::regex scheme("DFScript[0-9A-Za-z]+_[0-9]+\\.txt");
        for (int i = 0; i < level->GetScriptCount(); ++i) {
            const DFScript* script = level->GetScript(i);
            const std::string name = script->GetFile().GetFileName();
            SCOPED_TRACE(file + ", script " + std::to_string(i) + " " + name);
            EXPECT_EQ(script->GetFile().GetArchive(), archive) << "a script the level names is missing";
            EXPECT_TRUE(std::regex_match(name, scheme));
            EXPECT_GT(script->duration, 0.0f);
            EXPECT_GE(script->difficulty, 0);
            EXPECT_LE(script->difficulty, 6);
            EXPECT_FALSE(script->keys.empty());
            for (const ScriptKey& key : script->keys) {
                SCOPED_TRACE(testing::Message() << "key " << key.type << " at " << key.time);
                EXPECT_TRUE(IsRockOrWreck(key.type) || IsEnemy(key.type) || IsBoss(key.type)) << "not in the table";
                // A key at or after the end of its wave would never play.
                EXPECT_GE(key.time, 0.0f);
                EXPECT_LT(key.time, script->duration);
                // Rocks and bosses enter along the key's direction: it needs one.
                if (IsRockOrWreck(key.type) || IsBoss(key.type)) {
                    EXPECT_FALSE(key.position[0] == 0.0f && key.position[1] == 0.0f);
                }
                // Enemies warp in where the key says: inside the view, clear
                // of the ship's spawn at the centre.
                if (IsEnemy(key.type)) {
                    EXPECT_LE(std::abs(key.position[0]), 36.0f);
                    EXPECT_LE(std::abs(key.position[1]), 26.0f);
                    EXPECT_GE(std::hypot(key.position[0], key.position[1]), 10.0f);
                }
                if (!spawns) continue;
                if (key.type <= 12)
                    ++spawns->rocks;
                else if (IsRockOrWreck(key.type))
                    ++spawns->wrecks;
                else if (IsEnemy(key.type))
                    ++(key.type < 24 ? spawns->smallEnemies : spawns->largeEnemies);
                else
                    spawns->bosses.push_back(key.type);
            }
        }
        return level;
    }
};
}  // namespace

TEST_F(LevelAudit, TheThirtyMissionsLastAsLongAsTheirScriptsAndGrowHarder)
{
    std::map<int, int> bossMission;  // boss key type -> the mission it comes in
    int firstSmall = 0, firstLarge = 0, firstWreck = 0;
    for (int mission = 1; mission <= 30; ++mission) {
        const std::string file = CampaignLevel(mission);
        SCOPED_TRACE(file);
        Spawns spawns;
        const std::unique_ptr<DFLevel> level = Read(file, &spawns);
        EXPECT_EQ(level->GetDuration(), level->ComputeDuration(false));
        // Three missions share a backdrop, one of the ten pictures.
        EXPECT_EQ(level->GetBackground(), (mission - 1) / 3);
        EXPECT_STRNE(level->name.c_str(), "Level Name");
        EXPECT_GT(spawns.rocks, 0);
        if (spawns.smallEnemies && !firstSmall) firstSmall = mission;
        if (spawns.largeEnemies && !firstLarge) firstLarge = mission;
        if (spawns.wrecks && !firstWreck) firstWreck = mission;
        for (int boss : spawns.bosses) EXPECT_TRUE(bossMission.emplace(boss, mission).second) << "boss " << boss;
        // No wave is easier than the one before it in its mission, save the
        // first, which may start a step lower.
        for (int i = 2; i < level->GetScriptCount(); ++i)
            EXPECT_GE(level->GetScript(i)->difficulty, level->GetScript(i - 1)->difficulty);
    }
    EXPECT_GE(firstSmall, 5);
    EXPECT_LE(firstSmall, 8);
    EXPECT_GT(firstLarge, firstSmall);
    EXPECT_GT(firstWreck, firstSmall);
    // The six bosses, one each, in their order, spread out, the last in 30.
    ASSERT_EQ(bossMission.size(), 6u);
    int previous = 0;
    for (int boss = kKeyBossFirst; boss <= kKeyBossLast; ++boss) {
        ASSERT_EQ(bossMission.count(boss), 1u) << boss;
        EXPECT_GE(bossMission[boss], previous + 3) << boss;
        previous = bossMission[boss];
    }
    EXPECT_EQ(bossMission[kKeyBossLast], 30);
    // The campaign gets harder: the first mission's waves are the easiest,
    // the last mission's the hardest.
    EXPECT_EQ(Read(CampaignLevel(1))->GetScript(0)->difficulty, 0);
    const std::unique_ptr<DFLevel> last = Read(CampaignLevel(30));
    EXPECT_EQ(last->GetScript(last->GetScriptCount() - 1)->difficulty, 6);
}

TEST_F(LevelAudit, TheChallengeHoldsEnoughOfEveryDifficultyAndTheCreditsLevelNeverEnds)
{
    const std::unique_ptr<DFLevel> challenge = Read("LevelChallenge.lvl");
    std::map<int, int> count;
    for (int i = 0; i < challenge->GetScriptCount(); ++i) ++count[challenge->GetScript(i)->difficulty];
    for (int d = 0; d <= 5; ++d) EXPECT_GE(count[d], d + 1) << "difficulty " << d;
    EXPECT_GE(count[6], 3);

    const std::unique_ptr<DFLevel> credits = Read("LevelCredits.lvl");
    for (int i = 0; i < credits->GetScriptCount(); ++i) EXPECT_GE(credits->GetScript(i)->difficulty, 4) << i;
    EXPECT_GT(credits->GetDuration(), credits->ComputeDuration(false));
}
