// Levels and scripts in play: when keys fire, what each key spawns and how
// it moves, the level's clock and its announcement of the last wave, the
// skip on respawn, the challenge's shuffle, start and limits by difficulty
// and its endless loop in the world, and removing scripts from a shuffled
// and trimmed level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "tests/game/WorldTestSupport.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "game/levels/DFScript.h"
#include "game/screens/InGameHud.h"
#include "game/world/LevelLaunch.h"

namespace {
// Fixture that gives every test a started game with each level file from the fixtures folder
// copied into the game media. Its helpers count spawns, read bodies and list a level's play order.
class LevelPlayTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The base set-up runs first. Then each file in the levels fixtures folder is copied into
        // the game media under its bare file name, so Load("Easy.lvl") and the launch helpers find
        // it.
        const std::filesystem::path fixtures = std::filesystem::path(VANTREL_SOURCE_DIR) / "tests/game/fixtures/levels";
        for (const auto& entry : std::filesystem::directory_iterator(fixtures))
            WriteMedia(entry.path().filename().string(), ReadFile(entry.path().string()));
    }
    // Returns a raw new level that the caller owns. Tests either wrap it in a unique_ptr or hand
    // it to world.SetLevel.
    DFLevel* Load(const char* name) { return new DFLevel(name, kGameMediaFolder, nullptr); }
    // Tests compare this count before and after a key to tell whether the key spawned anything.
    size_t Spawned() const { return game->GetWorld()->entities.size(); }
    static D3DXVECTOR3 Velocity(const DFEntity* e) { return BodyOf(e)->GetLinearVelocity(); }
    static float Length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    // The angle between two directions in the plane.
    static float Angle(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        // Only x and z enter the dot product, so the angle is taken in the ground plane. The clamp
        // keeps rounding just past ±1 from making acos return NaN. For example, (1,0,0) and
        // (0,0,1) give c = 0 and an angle of π/2.
        const float c = (a.x * b.x + a.z * b.z) / (Length(a) * Length(b));
        return std::acos(std::clamp(c, -1.0f, 1.0f));
    }
    // Follows each play position to its script and takes that script's difficulty. A shuffle that
    // only trades scripts of equal difficulty leaves this list unchanged.
    static std::vector<int> DifficultyProfile(const DFLevel& level)
    {
        std::vector<int> d;
        for (int p = 0; p < level.GetOrderCount(); ++p)
            d.push_back(level.GetScript(level.GetOrderEntry(p))->difficulty);
        return d;
    }
    // Lists the script indices in play order, which is the order a shuffle or trim rewrites.
    static std::vector<int> Order(const DFLevel& level)
    {
        std::vector<int> order;
        for (int p = 0; p < level.GetOrderCount(); ++p) order.push_back(level.GetOrderEntry(p));
        return order;
    }
};

// The two floats are the key's plane position. Later tests show x lands on world x and y on world
// z.
ScriptKey SpawnKey(int type, float time, float x = 1.0f, float y = 0.0f) { return ScriptKey{type, time, {x, y}}; }
}  // namespace

TEST_F(LevelPlayTest, AKeyFiresOnceTheClockHasPassedItsTimeAndKeysWaitForThoseBeforeThem)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    DFScript script;
    script.keys = {SpawnKey(12, 0.5f)};
    // The clock reaches 0.5, exactly the key's time, so the key does not fire yet: a key's time
    // must be strictly passed.
    script.Update(&world, 0.5f);
    EXPECT_EQ(Spawned(), 0u) << "a key at exactly the clock waits";
    // The clock is now 0.75 > 0.5, so the key fires and nextKey moves past it.
    script.Update(&world, 0.25f);
    EXPECT_EQ(Spawned(), 1u);
    EXPECT_EQ(script.nextKey, 1);

    // A late key ahead of an early one holds it back.
    world.ClearEntities();
    DFScript outOfOrder;
    outOfOrder.keys = {SpawnKey(12, 2.0f), SpawnKey(11, 1.0f)};
    // At 1.5 the second key's time has passed, but the first key (2.0) is still waiting and blocks
    // it. Keys are taken strictly in list order.
    outOfOrder.Update(&world, 1.5f);
    EXPECT_EQ(Spawned(), 0u);
    // At 2.5 both keys have passed and fire in list order. That is why the type-12 spawn comes
    // first.
    outOfOrder.Update(&world, 1.0f);
    ASSERT_EQ(Spawned(), 2u);
    EXPECT_EQ(world.entities[0]->type, kEntityAsteroidSmall);
    EXPECT_EQ(world.entities[1]->type, kEntityAsteroidMedium);

    // A stopped script's clock stands still.
    outOfOrder.stopped = true;
    outOfOrder.Update(&world, 1.0f);
    // 1.5 + 1.0 from the two earlier updates; the stopped update added nothing.
    EXPECT_EQ(outOfOrder.elapsed, 2.5f);
}

TEST_F(LevelPlayTest, InsertedKeysGoAfterThoseOfTheSameTimeAndAreCountedByKind)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    struct Case {
        int type;
        int asteroid, enemy, boss;  // the counts after it
    };
    // Each row holds the running totals after inserting that type. Types 10, 16 and 19 count as
    // asteroids, 20, 28 and 29 as enemies, 30 and 36 as bosses, and 9 counts as none of them.
    const Case cases[] = {{9, 0, 0, 0},  {10, 1, 0, 0}, {16, 2, 0, 0}, {19, 3, 0, 0}, {20, 3, 1, 0},
                          {28, 3, 2, 0}, {29, 3, 3, 0}, {30, 3, 3, 1}, {36, 3, 3, 2}};
    DFScript script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Using the type as x keeps the keys apart, since they all share the time 1.0.
        script.InsertKey(SpawnKey(c.type, 1.0f, float(c.type)));
        EXPECT_EQ(script.asteroidKeys, c.asteroid);
        EXPECT_EQ(script.enemyKeys, c.enemy);
        EXPECT_EQ(script.bossKeys, c.boss);
    }
    // Types outside the table spawn nothing.
    for (int type : {9, 16, 19, 28, 29, 36}) script.ExecuteKey(&world, SpawnKey(type, 0.0f));
    EXPECT_EQ(Spawned(), 0u);

    // Equal times keep their order of insertion; an earlier time goes before.
    DFScript timed;
    for (const ScriptKey& k : {SpawnKey(10, 1.0f, 1), SpawnKey(10, 2.0f, 2), SpawnKey(10, 1.0f, 3),
                               SpawnKey(10, 0.5f, 4), SpawnKey(10, 2.0f, 5), SpawnKey(10, 1.5f, 6)})
        timed.InsertKey(k);
    std::vector<float> xs;
    for (const ScriptKey& k : timed.keys) xs.push_back(k.position[0]);
    // 0.5 sorts first. The two 1.0 keys keep their insertion order (1 then 3), then 1.5, then the
    // two 2.0 keys (2 then 5).
    EXPECT_EQ(xs, (std::vector<float>{4, 1, 3, 6, 2, 5}));
}

TEST_F(LevelPlayTest, KeysSpawnRocksFromTheEdgeEnemiesInPlaceAndBossesFromFarOut)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    DFScript script;
    // Returns the entity a key added, found as the new last entity, or nullptr when the count did
    // not grow.
    auto spawn = [&](int type, float x, float y) -> DFEntity* {
        const size_t before = Spawned();
        script.ExecuteKey(&world, SpawnKey(type, 0.0f, x, y));
        return Spawned() > before ? world.entities.back().get() : nullptr;
    };
    // Rocks and wrecks: 55 out, inward within 0.4 rad, at a speed drawn in
    // [5, 10) times (d + 1) / 4.
    for (int d : {0, 3, 6}) {
        SCOPED_TRACE(d);
        script.difficulty = d;
        // For d = 0 the speeds fall in [1.25, 2.5), for d = 3 in [5, 10), and for d = 6 in [8.75,
        // 17.5).
        const float scale = (float(d) + 1.0f) / 4.0f;
        float slowest = 1e9f, fastest = 0.0f;
        for (int i = 0; i < 60; ++i) {
            // Cycles through types 10 to 15; each spawns the entity type seven lower.
            const int type = 10 + i % 6;
            const float a = float(i) * 0.37f;
            // The radius varies from 1 to 4, but only the key's direction matters: the rock always
            // appears 55 out along it.
            DFEntity* rock = spawn(type, std::cos(a) * float(1 + i % 4), std::sin(a) * float(1 + i % 4));
            ASSERT_NE(rock, nullptr);
            EXPECT_EQ(rock->type, type - 7);
            const D3DXVECTOR3 p = PositionOf(rock);
            EXPECT_NEAR(Length(p), 55.0f, 1e-3f);
            EXPECT_NEAR(std::atan2(p.z, p.x), std::atan2(std::sin(a), std::cos(a)), 1e-4f);
            const D3DXVECTOR3 v = Velocity(rock);
            // The velocity points back at the centre, off by at most 0.4 rad in the plane.
            EXPECT_LE(Angle(v, -p), 0.4f + 1e-4f);
            slowest = std::min(slowest, Length(v));
            fastest = std::max(fastest, Length(v));
        }
        EXPECT_GE(slowest, 5.0f * scale - 1e-4f);
        EXPECT_LT(fastest, 10.0f * scale);
        // The draws cover the range.
        EXPECT_LT(slowest, 5.5f * scale);
        EXPECT_GT(fastest, 9.5f * scale);
        world.ClearEntities();
    }
    // Enemies where the key says, at rest.
    for (int type = 20; type <= 27; ++type) {
        // Enemy keys 20 to 27 spawn entity type nine lower, exactly at the key's (x, 0, y) and
        // with no velocity.
        DFEntity* enemy = spawn(type, float(type) - 30.0f, 4.0f);
        ASSERT_NE(enemy, nullptr);
        EXPECT_EQ(enemy->type, type - 9);
        EXPECT_EQ(PositionOf(enemy), D3DXVECTOR3(float(type) - 30.0f, 0.0f, 4.0f));
        EXPECT_EQ(Velocity(enemy), D3DXVECTOR3(0, 0, 0));
    }
    world.ClearEntities();
    // Bosses 60 out, inward within 0.1 rad at speed 3.
    for (int type = 30; type <= 35; ++type) {
        // Boss keys 30 to 35 spawn entity type eleven lower, always 60 out, whatever the key's
        // radius.
        DFEntity* boss = spawn(type, -2.0f, float(type - 32));
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->type, type - 11);
        const D3DXVECTOR3 p = PositionOf(boss);
        EXPECT_NEAR(Length(p), 60.0f, 1e-3f);
        EXPECT_NEAR(Length(Velocity(boss)), 3.0f, 1e-4f);
        EXPECT_LE(Angle(Velocity(boss), -p), 0.1f + 1e-4f);
    }
    world.ClearEntities();
    // The centre has no direction: such keys come from +z.
    EXPECT_EQ(PositionOf(spawn(10, 0.0f, 0.0f)), D3DXVECTOR3(0, 0, 55));
    EXPECT_EQ(PositionOf(spawn(30, 0.0f, 0.0f)), D3DXVECTOR3(0, 0, 60));
    // Every body's velocity must stay finite, including those spawned from the centre.
    for (const auto& e : world.entities)
        EXPECT_TRUE(std::isfinite(Velocity(e.get()).x) && std::isfinite(Velocity(e.get()).z));
}

TEST_F(LevelPlayTest, TheLastScriptEndingAnnouncesTheLastWaveInTheCampaignOnlyAndTheClockRunsOn)
{
    // The ship-update sound must exist in the media for the voice count below to mean anything.
    WriteSound("igShipUpdate.wav");
    StartWorld();
    // Mode 0 is expected to announce the last wave and mode 1 not. The queue and the sound are
    // reset each round so the counts start from nothing.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Shell().SetGameMode(mode);
        ClearStatusMessages(Context());
        Shell().StopSound(kSoundShipUpdate);
        std::unique_ptr<DFLevel> level(Load("Easy.lvl"));  // six scripts
        level->Restart();
        // The total the level's clock is checked against once every position has run.
        const float total = level->ComputeDuration(true);
        bool announced = false;
        int ticks = 0;
        // Runs until the position passes the last order entry. The tick cap (25000 s of play) ends
        // the loop if the level never finishes.
        while (level->GetPosition() < level->GetOrderCount() && ticks < 100000) {
            const int before = level->GetCurrentScriptIndex();
            level->Update(&World(), 0.25f);
            ++ticks;
            const bool now = !GetStatusMessageQueue(*Context().hud).empty();
            // Only the file's last script says so, as it ends.
            if (now && !announced) {
                // The announcement is tied to the last script by file index (GetScriptCount() -
                // 1), checked on the tick where the message first shows.
                EXPECT_EQ(before, level->GetScriptCount() - 1);
            }
            announced = now;
        }
        // Within one tick's 0.25 of the summed duration.
        EXPECT_NEAR(level->GetElapsed(), total, 0.25f);
        if (mode == 0) {
            EXPECT_EQ(GetStatusMessageQueue(*Context().hud), std::vector<int>{kStatusLastWave});
            // Exactly one last-wave message held for 7 s, and one voice of the ship-update sound.
            EXPECT_EQ(GetStatusDurationQueue(*Context().hud), std::vector<float>{7.0f});
            EXPECT_EQ(PlayingVoices(Shell().GetSound(kSoundShipUpdate)), 1);
        } else {
            EXPECT_TRUE(GetStatusMessageQueue(*Context().hud).empty());
            EXPECT_EQ(PlayingVoices(Shell().GetSound(kSoundShipUpdate)), 0);
        }
        // Past the last script the level's clock keeps going.
        const float end = level->GetElapsed();
        for (int i = 0; i < 40; ++i) level->Update(&World(), 0.25f);
        // 40 ticks × 0.25 = 10 s more on the clock. Meanwhile the current script index reads -1
        // because no script is left.
        EXPECT_FLOAT_EQ(level->GetElapsed(), end + 10.0f);
        EXPECT_EQ(level->GetCurrentScriptIndex(), -1);
    }
}

TEST_F(LevelPlayTest, ARespawnSkipsTheRestOfTheCurrentScriptOnlyOnceItHasBegun)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    // The world takes the raw level from Load.
    world.SetLevel(Load("OneOfEach.lvl"));
    DFLevel* level = world.GetLevel();
    level->Restart();
    // Not begun: nothing skipped.
    world.SpawnShip(true, false);
    EXPECT_EQ(level->GetPosition(), 0);
    EXPECT_EQ(level->GetElapsed(), 0.0f);
    // 12 × 0.25 = 3 s into the first script.
    for (int i = 0; i < 12; ++i) level->Update(&world, 0.25f);
    EXPECT_EQ(level->GetPosition(), 0);
    // Now the first script has begun, so the respawn jumps to position 1 and sets the level clock
    // to the first script's full 10 s.
    world.SpawnShip(true, false);
    EXPECT_EQ(level->GetPosition(), 1);
    EXPECT_FLOAT_EQ(level->GetElapsed(), 10.0f);  // the first script's duration
    EXPECT_FLOAT_EQ(level->GetScript(0)->elapsed, 3.0f);  // left as it was
    // A restored ship skips nothing.
    level->Update(&world, 0.25f);
    // The second argument marks a restored ship. Even though script 1 has run 0.25 s, nothing is
    // skipped.
    world.SpawnShip(true, true);
    EXPECT_EQ(level->GetPosition(), 1);
}

TEST_F(LevelPlayTest, TheChallengeShufflesWithinEachDifficultyStartsAtOneAndKeepsSoManyOfEach)
{
    StartWorld();
    // One script per difficulty: nothing to trade.
    std::unique_ptr<DFLevel> single(Load("OneOfEach.lvl"));
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SetRandomSeed(seed);
        single->ShuffleByDifficulty(0);
        // Each difficulty has a single script, so every seed leaves the identity order.
        EXPECT_EQ(Order(*single), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    }
    // Many per difficulty: each position keeps its difficulty, every script
    // stays once, and the order does change.
    std::unique_ptr<DFLevel> challenge(Load("Challenge.lvl"));
    const std::vector<int> profile = DifficultyProfile(*challenge);
    const std::vector<int> before = Order(*challenge);
    std::set<std::vector<int>> orders;
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        SetRandomSeed(seed);
        // Shuffles the same level again from positions 0, 3 and 7. Each result must keep every
        // position's difficulty and be a permutation of the original indices.
        for (unsigned from : {0u, 3u, 7u}) {
            challenge->ShuffleByDifficulty(from);
            EXPECT_EQ(DifficultyProfile(*challenge), profile);
            std::vector<int> sorted = Order(*challenge);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, before);
            orders.insert(Order(*challenge));
        }
    }
    // 15 shuffles must give at least six distinct orders, so the shuffle does move scripts.
    EXPECT_GT(orders.size(), 5u);

    // Every script below 4: the last position, the clock past them all.
    std::unique_ptr<DFLevel> easy(Load("Easy.lvl"));
    easy->Restart();
    // Runs 4 s into the first script, so the reset of its clock below can be seen.
    easy->Update(&World(), 4.0f);
    // Easy has no script of difficulty 4 or more, so the level lands on its last position with the
    // clock at the full duration.
    easy->StartAtDifficulty(4, false);
    EXPECT_EQ(easy->GetPosition(), easy->GetOrderCount() - 1);
    EXPECT_EQ(easy->GetElapsed(), easy->ComputeDuration(true));
    EXPECT_EQ(easy->GetScript(0)->elapsed, 0.0f);
    // From the first script of at least 3.
    easy->StartAtDifficulty(3, false);
    EXPECT_EQ(easy->GetPosition(), 3);
    // The first three scripts are skipped: 10 + 10 + 11 = 31 s.
    EXPECT_EQ(easy->GetElapsed(), 10.0f + 10.0f + 11.0f);
    DFLevel empty;
    // On a level with no scripts, the start leaves both position and clock at 0.
    empty.StartAtDifficulty(0, true);
    EXPECT_EQ(empty.GetPosition(), 0);
    EXPECT_EQ(empty.GetElapsed(), 0.0f);

    // The challenge screen's trim: at most d + 1 scripts of difficulty d
    // below 6, all of 6, the duration of what stays, in play order.
    std::map<int, int> had;
    for (int d : profile) ++had[d];
    SetRandomSeed(11);
    challenge->ShuffleByDifficulty(0);
    // Keeps at most d + 1 scripts of each difficulty d from 0 to 5. For example, four scripts of
    // difficulty 1 trim to two. Difficulty 6 is left whole.
    for (int d = 0; d <= 5; ++d) challenge->LimitDifficulty(d, unsigned(d + 1));
    std::map<int, int> kept;
    float sum = 0.0f;
    for (int p = 0; p < challenge->GetOrderCount(); ++p) {
        const DFScript* script = challenge->GetScript(challenge->GetOrderEntry(p));
        ++kept[script->difficulty];
        sum += script->duration;
    }
    for (int d = 0; d <= 6; ++d) EXPECT_EQ(kept[d], d == 6 ? had[6] : std::min(had[d], d + 1)) << d;
    EXPECT_EQ(challenge->GetDuration(), sum);
    // The trim shortens only the order; all 27 scripts remain in the level.
    EXPECT_EQ(challenge->GetScriptCount(), 27);  // the scripts themselves stay
}

TEST_F(LevelPlayTest, AtTheEndOfItsOrderTheChallengeStartsAgainAtDifficultySixShuffled)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    Shell().SetGameMode(kGameChallenge);
    Form(kFormInGame)->Show(true, false, true);
    world.SetLevel(Load("Challenge.lvl"));
    DFLevel* level = world.GetLevel();
    level->Restart();
    world.SpawnShip(false, false);
    std::set<std::vector<int>> sixes;
    for (uint32_t round = 0; round < 4; ++round) {
        // The last position's script just ended.
        level->orderIndex = level->GetOrderCount();
        Step();
        const int at = level->GetPosition();
        ASSERT_GE(at, 0);
        ASSERT_LT(at, level->GetOrderCount());
        EXPECT_EQ(level->GetScript(level->GetOrderEntry(at))->difficulty, 6);
        float before = 0.0f;
        // Every position before the restart point is below 6, and the clock starts at their summed
        // durations.
        for (int p = 0; p < at; ++p) {
            EXPECT_LT(level->GetScript(level->GetOrderEntry(p))->difficulty, 6);
            before += level->GetScript(level->GetOrderEntry(p))->duration;
        }
        EXPECT_NEAR(level->GetElapsed(), before, 1e-3f);
        std::vector<int> order;
        // Collects the difficulty-6 entries from the restart point on. Over four rounds more than
        // one distinct order must appear, showing each restart reshuffles them.
        for (int p = at; p < level->GetOrderCount(); ++p)
            if (level->GetScript(level->GetOrderEntry(p))->difficulty == 6) order.push_back(level->GetOrderEntry(p));
        sixes.insert(order);
    }
    EXPECT_GT(sixes.size(), 1u);
    EXPECT_TRUE(level->IsRunning());
}

TEST_F(LevelPlayTest, RemovingScriptsFromAShuffledAndTrimmedLevelKeepsItsOrderValid)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    // A marker, not an index: the loop below swaps it for the first script index the trimmed order
    // no longer names.
    constexpr unsigned kTrimmed = 0xFFFFFFFF;  // the first script the order no longer names
    struct Case {
        const char* what;
        unsigned index;
    };
    // 27 equals the script count. Together with 1000, it covers indices with no script, where the
    // count must not change.
    const Case cases[] = {
        {"past the end", 27}, {"far past the end", 1000}, {"the last", 26},
        {"the first", 0},     {"one in the middle", 13},  {"one trimmed away", kTrimmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.ClearEntities();
        // The same seed each round gives every case the same shuffle and trim.
        SetRandomSeed(5);
        auto level = std::unique_ptr<DFLevel>(Load("Challenge.lvl"));
        level->ShuffleByDifficulty(0);
        for (int d = 0; d <= 5; ++d) level->LimitDifficulty(d, unsigned(d + 1));
        level->Restart();
        // 200 × 0.25 = 50 s of play, so a script is current when the removal happens.
        for (int i = 0; i < 200; ++i) level->Update(&world, 0.25f);
        // The scripts the order names, by identity.
        std::vector<const DFScript*> named;
        for (int p = 0; p < level->GetOrderCount(); ++p) named.push_back(level->GetScript(level->GetOrderEntry(p)));
        unsigned index = c.index;
        // Scans indices until it finds a script missing from the named list. The condition ends
        // the loop as soon as index is set.
        for (int i = 0; index == kTrimmed; ++i)
            if (std::find(named.begin(), named.end(), level->GetScript(i)) == named.end()) index = unsigned(i);
        // Out-of-range indices give nullptr, which the count check below relies on.
        const DFScript* removed = level->GetScript(int(index));
        const DFScript* current = level->GetScript(level->GetCurrentScriptIndex());
        const int count = level->GetScriptCount();

        level->RemoveScript(index, true);
        EXPECT_EQ(level->GetScriptCount(), removed ? count - 1 : count);
        // The stored duration must match a fresh recount after the removal.
        EXPECT_EQ(level->GetDuration(), level->ComputeDuration(false));
        std::vector<const DFScript*> left;
        for (int p = 0; p < level->GetOrderCount(); ++p) {
            const int entry = level->GetOrderEntry(p);
            // Every remaining entry must still index a script. The order must equal the old one
            // with only the removed script dropped.
            ASSERT_GE(entry, 0);
            ASSERT_LT(entry, level->GetScriptCount());
            left.push_back(level->GetScript(entry));
        }
        named.erase(std::remove(named.begin(), named.end(), removed), named.end());
        EXPECT_EQ(left, named);  // the same order, without the removed one
        if (current != removed) {
            EXPECT_EQ(level->GetScript(level->GetCurrentScriptIndex()), current);
        }
        // 600 ticks of 1/60 s play 10 s on the edited order.
        for (int i = 0; i < 600; ++i) level->Update(&world, 1.0f / 60.0f);
    }
    // Taken out without deleting it: the caller has it.
    std::unique_ptr<DFLevel> level(Load("OneOfEach.lvl"));
    // The unique_ptr takes the script before RemoveScript(2, false) detaches it without deleting
    // it.
    std::unique_ptr<DFScript> kept(level->GetScript(2));
    level->RemoveScript(2, false);
    EXPECT_EQ(kept->difficulty, 2);
    EXPECT_EQ(level->GetScriptCount(), 6);
    // Entries after the removed one shift down, so the order reads 0 to 5 again.
    EXPECT_EQ(Order(*level), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LevelPlayTest, EditingAppendsClearsAndMovesScriptsAndRecountsTheDuration)
{
    std::unique_ptr<DFLevel> level(Load("OneOfEach.lvl"));
    EXPECT_EQ(level->GetDuration(), 91.0f);  // as the file says
    // A script of 13 s, per the duration check below.
    auto* added = new DFScript("Difficulty3.txt", kGameMediaFolder, nullptr);
    level->AddScript(added);
    EXPECT_EQ(level->GetScriptCount(), 8);
    // The new script goes to index 7 and is appended to the end of the order.
    EXPECT_EQ(level->GetOrderEntry(7), 7);
    EXPECT_EQ(level->GetDuration(), 91.0f + 13.0f);
    // Swaps index 7 with 6, so the new script is now at 6.
    level->MoveScriptUp(7);
    EXPECT_EQ(level->GetScript(6), added);
    level->MoveScriptUp(0);  // the first stays first
    level->MoveScriptDown(7);  // the last stays last
    // Moves it back from 6 to 7; index 8 then holds nothing.
    level->MoveScriptDown(6);
    EXPECT_EQ(level->GetScript(7), added);
    EXPECT_EQ(level->GetScript(8), nullptr);
    // With scripts, order and duration all cleared, the counts and duration read zero.
    level->ClearScripts(true);
    EXPECT_EQ(level->GetScriptCount(), 0);
    EXPECT_EQ(level->GetOrderCount(), 0);
    EXPECT_EQ(level->GetDuration(), 0.0f);
}

TEST_F(LevelPlayTest, ALaunchPlaysTheMissionsLevelOverItsSceneOrTheChallengeTrimmedOrWhole)
{
    WriteMedia("Level07.lvl", ReadFile(std::string(kMedia) + "Easy.lvl"));
    WriteMedia("LevelChallenge.lvl", ReadFile(std::string(kMedia) + "Challenge.lvl"));
    WriteBodies();
    DFWorld& world = StartWorld();
    // Zero-based mission numbers map to one-based, two-digit file names: 6 gives Level07.lvl and
    // 29 gives Level30.lvl.
    EXPECT_EQ(CampaignLevelFile(6), "Level07.lvl");
    EXPECT_EQ(CampaignLevelFile(29), "Level30.lvl");

    DFLevel* campaign = MakeCampaignLevel(6);
    EXPECT_EQ(campaign->GetScriptCount(), 6);
    EXPECT_TRUE(campaign->IsRunning());
    // Installs the level in the world, sets the host to the mission's scene and spawns three
    // opening asteroids.
    StartLevelPlay(&Shell(), &world, campaign, 6);
    EXPECT_EQ(world.GetLevel(), campaign);
    EXPECT_EQ(host->GetScene(), Shell().GetScene(6));
    EXPECT_EQ(world.entities.size(), 3u);  // the opening asteroids
    // The level's picture waits for the level editor's test.
    EXPECT_EQ(world.backgroundIndex, 10);

    // A mission without its file still plays: an empty level.
    DFLevel* missing = MakeCampaignLevel(11);
    EXPECT_EQ(missing->GetScriptCount(), 0);
    EXPECT_TRUE(missing->IsRunning());
    delete missing;

    std::map<int, int> had;
    // The untrimmed challenge keeps all 27 scripts in its order. Its counts per difficulty are the
    // baseline for the trim.
    DFLevel* whole = MakeChallengeLevel(false);
    for (int p = 0; p < whole->GetOrderCount(); ++p) ++had[whole->GetScript(whole->GetOrderEntry(p))->difficulty];
    EXPECT_EQ(whole->GetOrderCount(), 27);
    delete whole;
    DFLevel* trimmed = MakeChallengeLevel(true);
    std::map<int, int> kept;
    for (int p = 0; p < trimmed->GetOrderCount(); ++p)
        ++kept[trimmed->GetScript(trimmed->GetOrderEntry(p))->difficulty];
    // The trimmed launch follows the same rule as LimitDifficulty above: at most d + 1 of each
    // difficulty below 6, and all of difficulty 6.
    for (int d = 0; d <= 6; ++d) EXPECT_EQ(kept[d], d == 6 ? had[6] : std::min(had[d], d + 1)) << d;
    EXPECT_TRUE(trimmed->IsRunning());
    EXPECT_EQ(trimmed->GetDuration(), trimmed->ComputeDuration(true));
    StartLevelPlay(&Shell(), &world, trimmed, 3);
    EXPECT_EQ(world.GetLevel(), trimmed);
    EXPECT_EQ(host->GetScene(), Shell().GetScene(3));
}
