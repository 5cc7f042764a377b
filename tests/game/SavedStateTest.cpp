// Saved game states: an empty field, a mid-fight world saved, loaded and
// saved again byte for byte, the shell's mode and mission put back and
// clamped, the enemies' extras and the turrets only a boss lists, lives and
// bombs out of range, and damaged snapshots that load safely into a
// consistent world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "EnemyTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFCurrency.h"
#include "game/world/DFWorldState.h"
#include "scene/SceneHost.h"

namespace {
using SavedStateTest = EnemyTest;

// A game state block's data starts right after this 13-character key, which is why later offsets
// add either the key's size or 13.
const std::string kGameStateKey = "$gamestate {\n";

template <class T>
void Patch(std::string& bytes, size_t offset, T value)
{
    // The value's raw bytes are copied in host byte order, and the whole value must fit inside the
    // saved bytes.
    ASSERT_LE(offset + sizeof value, bytes.size());
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}
}  // namespace

TEST_F(SavedStateTest, AnEmptyFieldSavesNoEntitiesAndLoadsBackEmptyWithoutTheRing)
{
    DFWorld& world = StartWorld();
    world.score = 1234;
    world.lives = 7;
    world.nextId = 41;
    const std::string bytes = Save();
    EXPECT_EQ(bytes.find("$entities"), std::string::npos);
    EXPECT_EQ(bytes.find("$level {\n"), 0u);
    const size_t block = bytes.find(kGameStateKey);
    ASSERT_NE(block, std::string::npos);
    // Only two bytes follow the game state block, so it is the last section. The score is a uint32
    // at byte 72 of the block.
    EXPECT_EQ(bytes.size(), block + kGameStateKey.size() + sizeof(GameStateBlock) + 2);
    EXPECT_EQ(ValueAt<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + block + kGameStateKey.size(), 72),
              1234u);

    // Reset(true) fills the field first, so the empty result after loading shows the load removed
    // those entities.
    world.Reset(true);
    ASSERT_FALSE(world.entities.empty());
    // The flag is cleared here so the later check shows Load itself sets it.
    world.scoreDirty = false;
    ASSERT_TRUE(Load(bytes));
    EXPECT_TRUE(world.entities.empty());
    EXPECT_EQ(world.score, 1234u);
    EXPECT_EQ(world.lives, 7);
    EXPECT_EQ(world.nextId, 41);
    EXPECT_TRUE(world.scoreDirty);
}

TEST_F(SavedStateTest, AMidFightWorldSavesLoadsAndSavesAgainByteForByte)
{
    DFWorld& world = StartWorld();
    DFShip* ship = world.SpawnShip(false, false);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(world.SpawnPod(true), nullptr);
    world.CreateAsteroid(kEntityAsteroidBig, {10, 0, 5}, {1, 0, 0}, -1, false);
    DFEnemy* boss = Enemy(kEntityBoss1, {-20, 0, 0}, {2, 0, 0}, false);
    ASSERT_NE(boss, nullptr);
    DFEnemy* gunship = Enemy(kEntityGunship, {15, 0, -10});
    // A laser in its hold phase: the aim line linked to its owner.
    DFEnemy* lancer = Enemy(kEntityLancer, {-5, 0, 12});
    lancer->laserBeam = Enemy(kEntityLaserPath, {-5, 0, 12});
    lancer->laserTimer = 1.5f;
    const int beamId = lancer->laserBeam->id;
    world.CreateBullet(kWeaponBullet, 1.0f, true, {3, 0, 3}, {0, 0, 1}, gunship->id);
    world.CreateBullet(kWeaponBullet, 1.0f, false, {0, 0, 1}, {0, 0, 1}, -1);
    world.DropCurrency(gunship, kEntityCurrency, 2);
    world.score = 5000;
    // Thirty steps run before saving, so the snapshot is taken after play, with the boss still at
    // 300 health.
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_EQ(boss->health, 300);

    const std::string first = Save();
    std::vector<int> ids;
    for (const auto& e : world.entities) ids.push_back(e->id);
    const int nextId = world.nextId, weight = world.hostileWeight;
    const std::vector<int32_t> turrets = boss->turretIds;
    const int bossId = boss->id, lancerId = lancer->id;
    const size_t playerShotsBefore = world.playerBullets.size();
    ASSERT_GT(playerShotsBefore, 0u);

    ASSERT_TRUE(Load(first));
    // A second save identical to the first shows that a load-save round trip loses and reorders
    // nothing, and the id list below confirms the entity order.
    EXPECT_EQ(Save(), first);
    std::vector<int> idsAfter;
    for (const auto& e : world.entities) idsAfter.push_back(e->id);
    EXPECT_EQ(idsAfter, ids);
    EXPECT_EQ(world.nextId, nextId);
    EXPECT_EQ(world.hostileWeight, weight);
    // The hostile weight must both equal the saved value and match the sum recomputed from living
    // enemies.
    EXPECT_EQ(world.hostileWeight, WeightOfLiving());
    // Player bullets are not restored even though the list was non-empty at save time, and exactly
    // one bullet entity comes back.
    EXPECT_TRUE(world.playerBullets.empty());
    EXPECT_EQ(CountOf(kEntityBullet), 1);
    // The boss made no new turrets: its saved ones came back as entities.
    auto* bossAfter = static_cast<DFEnemy*>(world.FindEntity(bossId));
    ASSERT_NE(bossAfter, nullptr);
    EXPECT_EQ(bossAfter->turretIds, turrets);
    auto* lancerAfter = static_cast<DFEnemy*>(world.FindEntity(lancerId));
    ASSERT_NE(lancerAfter, nullptr);
    ASSERT_NE(lancerAfter->laserBeam, nullptr);
    EXPECT_EQ(lancerAfter->laserBeam->id, beamId);
    EXPECT_EQ(world.GetShip()->pods.size(), 1u);
    EXPECT_TRUE(LinksValid());
}

// Only a boss carries turrets, as the game makes them, and only turrets: a
// turret list the file gives another enemy is dropped, a boss's id naming
// anything else is cleared, and its turret stays listed.
TEST_F(SavedStateTest, OnlyABossKeepsTurretIdsAndThoseNameTurrets)
{
    DFWorld& world = StartWorld();
    const DFEntity* rock = world.CreateAsteroid(kEntityAsteroidBig, {10, 0, 5}, {0, 0, 0}, -1, false);
    DFEnemy* boss = Enemy(kEntityBoss1, {-20, 0, 0}, {2, 0, 0}, false);
    DFEnemy* wing = Enemy(kEntityWing, {15, 0, -10});
    ASSERT_TRUE(rock && boss && wing);
    ASSERT_FALSE(boss->turretIds.empty());
    const int32_t turret = boss->turretIds[0];
    boss->turretIds = {turret, rock->id};
    wing->turretIds = {rock->id, turret};
    const int bossId = boss->id, wingId = wing->id;

    ASSERT_TRUE(Load(Save()));
    const auto* bossAfter = static_cast<const DFEnemy*>(world.FindEntity(bossId));
    const auto* wingAfter = static_cast<const DFEnemy*>(world.FindEntity(wingId));
    ASSERT_TRUE(bossAfter && wingAfter);
    // The cleared id becomes -1 in its slot, so the boss's list keeps its length of 2.
    EXPECT_EQ(bossAfter->turretIds, (std::vector<int32_t>{turret, -1}));
    EXPECT_TRUE(wingAfter->turretIds.empty());
}

TEST_F(SavedStateTest, ABeamWhoseOwnerWasNotSavedComesBackUnlinkedAndTheWorldStillClears)
{
    DFWorld& world = StartWorld();
    DFEnemy* lancer = Enemy(kEntityLancer, {-5, 0, 12});
    lancer->laserBeam = Enemy(kEntityLaser, {-5, 0, 12});
    std::string bytes = Save();
    // The lancer's record goes: the beam is the only entity left.
    const std::string header = "$entities 2 {\n";
    ASSERT_EQ(bytes.compare(0, header.size(), header), 0);
    // A lancer record is 96 common bytes plus 118 enemy bytes, 20 more per mount and 4 per turret.
    // Erasing that many bytes after the header removes exactly the first record, and the count is
    // rewritten from 2 to 1 to match.
    const size_t lancerSize = 96 + 118 + 20 * lancer->mounts.size() + 4 * lancer->turretIds.size();
    bytes.erase(header.size(), lancerSize);
    bytes.replace(0, header.size(), "$entities 1 {\n");
    ASSERT_TRUE(Load(bytes));
    ASSERT_EQ(world.entities.size(), 1u);
    EXPECT_EQ(world.entities[0]->type, kEntityLaser);
    // Reset(false) must still clear a beam whose owner never loaded.
    world.Reset(false);
    EXPECT_TRUE(world.entities.empty());
}

TEST_F(SavedStateTest, LoadingPutsTheShellsModeAndMissionBackClampedAndShowsTheMissionsScene)
{
    DFWorld& world = StartWorld();
    struct Row {
        int32_t mode, mission;
        int modeAfter, missionAfter;
    };
    // Mode is clamped to 0..1 and mission to 0..29. So 7 and 99 become 1 and 29, -3 and -5 become
    // 0 and 0, and 1 and 4 pass unchanged.
    for (const Row& row : {Row{1, 4, 1, 4}, Row{7, 99, 1, 29}, Row{-3, -5, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << row.mode << " " << row.mission);
        Shell().SetGameMode(kGameCampaign);
        Shell().SetSelectedMission(0);
        std::string bytes = Save();
        const size_t block = bytes.find(kGameStateKey) + kGameStateKey.size();
        // Mode and mission are the first two int32 values of the game state block.
        Patch(bytes, block + 0, row.mode);
        Patch(bytes, block + 4, row.mission);
        // The host is moved to the start scene first, so the scene check shows the load itself
        // switched to the mission's scene.
        host->SetScene(host->start.get(), false);
        ASSERT_TRUE(Load(bytes));
        EXPECT_EQ(Shell().GetGameMode(), row.modeAfter);
        EXPECT_EQ(Shell().GetSelectedMission(), row.missionAfter);
        EXPECT_EQ(host->GetScene(), Shell().GetScene(row.missionAfter));
    }
    (void)world;
}

TEST_F(SavedStateTest, AnEnemysExtrasGrowByTwentyPerMountAndFourPerTurret)
{
    StartWorld();
    DFEnemy* gunship = Enemy(kEntityTwin);
    gunship->mounts = {{1, kWeaponBullet, 1, 1, 1}, {1, kWeaponBullet, 1, 1, 1}};
    DFEnemy* boss = Enemy(kEntityBoss2);
    boss->turretIds = {4, 5, 6};
    // The twin with two mounts writes 118 + 2 × 20 = 158 extra bytes, and the boss with three
    // turrets writes 118 + 3 × 4 = 130, each after the 96 common bytes.
    for (auto [enemy, size] : {std::pair{gunship, 158}, std::pair{boss, 130}}) {
        MemoryFile file(512);
        enemy->WriteSnapshot(file);
        EXPECT_EQ(file.GetCursor() - file.GetData(), 96 + size);
    }
}

TEST_F(SavedStateTest, EntitiesAfterAGameStateAtTheWeightLimitStillSaveAndLoadBackTheSame)
{
    StartWorld();
    Enemy(kEntityGunship, {10, 0, 0});
    std::string bytes = Save();
    const size_t block = bytes.find("$gamestate {\n");
    ASSERT_NE(block, std::string::npos);
    // 13 is the game state key's length. With a weight of 2^20 stored and the enemy section
    // repeated after the block, the entities read after a game state already at that weight must
    // still load.
    Patch(bytes, block + 13 + offsetof(GameStateBlock, hostileWeight), int32_t(1) << 20);
    // The same enemy section once more, after the game state.
    bytes += bytes.substr(0, bytes.find("$level"));
    ASSERT_TRUE(Load(bytes));
    const std::string first = Save();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(Save(), first);
}

TEST_F(SavedStateTest, LivesAndBombsOutOfRangeLoadAsCountsTheGamePlaysDown)
{
    DFWorld& world = StartWorld();
    const std::string saved = Save();
    const size_t block = saved.find(kGameStateKey);
    ASSERT_NE(block, std::string::npos);
    struct Row {
        int32_t stored;
        int32_t lives;
    };
    const int32_t most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
    // Stored lives and bombs are clamped to 0..2^20. The minimum and -1 become 0, 4 stays 4, and
    // the int32 maximum becomes 1 << 20.
    for (const Row& row : {Row{least, 0}, Row{-1, 0}, Row{0, 0}, Row{4, 4}, Row{most, 1 << 20}}) {
        SCOPED_TRACE(row.stored);
        std::string bytes = saved;
        Patch(bytes, block + kGameStateKey.size() + offsetof(GameStateBlock, lives), row.stored);
        Patch(bytes, block + kGameStateKey.size() + offsetof(GameStateBlock, bombs), row.stored);
        world.Reset(true);
        ASSERT_TRUE(Load(bytes));
        EXPECT_EQ(world.lives, row.lives);
        EXPECT_EQ(world.bombs, row.lives);
        // A new ship takes a life while there is one; an extra one is earned.
        world.SpawnShip(true, false);
        EXPECT_EQ(world.lives, std::max(row.lives - 1, 0));
        world.score = world.nextLifeScore;
        for (int i = 0; i < 3; ++i) Step();
        EXPECT_EQ(world.lives, std::max(row.lives - 1, 0) + 1);
    }
}

TEST_F(SavedStateTest, DamagedSnapshotsLoadIntoAConsistentWorld)
{
    DFWorld& world = StartWorld();
    world.SpawnShip(false, false);
    world.SpawnPod(true);
    DFEnemy* gunship = Enemy(kEntityGunship, {10, 0, 0});
    ASSERT_EQ(gunship->mounts.size(), 1u);
    const std::string saved = Save();
    const std::string header = "$entities 3 {\n";
    ASSERT_EQ(saved.compare(0, header.size(), header), 0);
    const size_t shipSize = 96 + sizeof(DFShipSnapshot);
    // The pod record has the ship record's size, so the gunship's record starts two ship records
    // past the header. Its enemy extras start 96 bytes in, after the common part, whose type field
    // is at byte 64.
    const size_t gunshipRecord = header.size() + 2 * shipSize;
    const size_t extras = gunshipRecord + 96;
    ASSERT_EQ(ValueAt<int32_t>(reinterpret_cast<const uint8_t*>(saved.data()) + gunshipRecord, 64), kEntityGunship);

    struct Row {
        const char* what;
        std::string bytes;
        bool loads;
        size_t entities;
    };
    std::vector<Row> rows;
    auto patched = [&](size_t offset, int32_t value) {
        std::string b = saved;
        Patch(b, offset, value);
        return b;
    };
    // A failed load leaves the world empty, holding neither the entities Reset(true) made nor part
    // of the file.
    rows.push_back({"truncated in a record", saved.substr(0, gunshipRecord + 50), false, 0});
    {
        std::string b = saved;
        b.replace(0, header.size(), "$entities 9 {\n");
        rows.push_back({"a count larger than the records", b, false, 0});
    }
    {
        // A 96-byte record of zeros except its type is skipped, and the three real records still
        // load.
        std::string none(96, '\0');
        Patch(none, 64, int32_t(kEntityNone));
        std::string b = saved;
        b.insert(header.size(), none);
        b.replace(0, header.size(), "$entities 4 {\n");
        rows.push_back({"a type-10 record first", b, true, 3});
    }
    {
        // Without the ship's record the pod is dropped too, leaving only the gunship.
        std::string b = saved;
        b.erase(header.size(), shipSize);
        b.replace(0, header.size(), "$entities 2 {\n");
        rows.push_back({"a pod without its ship", b, true, 1});
    }
    // Both a count of 2^30 at extras+102 and a -1 in the word after the single 20-byte mount make
    // the whole load fail.
    rows.push_back({"N = 2^30", patched(extras + 102, int32_t(1) << 30), false, 0});
    rows.push_back({"M = -1", patched(extras + 106 + 20, -1), false, 0});
    // An out-of-range value at the start of the mount entry still loads but drops that mount,
    // which the loop checks by expecting no mounts for this row.
    rows.push_back({"tag index 999", patched(extras + 106, 999), true, 3});
    rows.push_back({"laser voice 77", patched(extras + 72, 77), true, 3});
    // A per-enemy weight of 2^31 - 1 loads but is capped at kEntityBoss1's weight, keeping the
    // world total equal to the living sum.
    rows.push_back({"an enemy's weight of 2^31 - 1",
                    patched(extras + offsetof(DFEnemySnapshot, hostileWeight), std::numeric_limits<int32_t>::max()),
                    true, 3});
    rows.push_back({"an unknown type", patched(gunshipRecord + 64, 4000), false, 0});
    // Any non-finite float in the gunship's common part makes the whole load fail.
    for (const auto& [what, offset, value] : {
             std::tuple{"an enemy's position of NaN", offsetof(DFEntitySnapshot, position),
                        std::numeric_limits<float>::quiet_NaN()},
             std::tuple{"an infinite orientation", offsetof(DFEntitySnapshot, orientation) + 12,
                        std::numeric_limits<float>::infinity()},
             std::tuple{"a velocity of NaN", offsetof(DFEntitySnapshot, linearVelocity) + 8,
                        std::numeric_limits<float>::quiet_NaN()},
             std::tuple{"a health bar's alpha of -infinity", offsetof(DFEntitySnapshot, healthBarAlpha),
                        -std::numeric_limits<float>::infinity()},
         }) {
        std::string b = saved;
        Patch(b, gunshipRecord + offset, value);
        rows.push_back({what, b, false, 0});
    }
    {
        // Released on the next tick, the charge picks the shots fired.
        std::string b = saved;
        // The loop checks that the loaded charge is not NaN, since the release on the next tick
        // reads it.
        Patch(b, header.size() + 96 + offsetof(DFShipSnapshot, charge), std::numeric_limits<float>::quiet_NaN());
        Patch(b, header.size() + 96 + offsetof(DFShipSnapshot, charging), uint8_t(0));
        rows.push_back({"a ship's charge of NaN", b, true, 3});
    }

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        world.Reset(true);
        EXPECT_EQ(Load(row.bytes), row.loads);
        EXPECT_EQ(world.entities.size(), row.entities);
        EXPECT_EQ(world.hostileWeight, WeightOfLiving());
        EXPECT_TRUE(LinksValid());
        if (const DFShip* ship = world.GetShip()) {
            EXPECT_FALSE(std::isnan(ship->charge));
        }
        for (const auto& e : world.entities) {
            if (e->type != kEntityGunship) continue;
            const auto* enemy = static_cast<const DFEnemy*>(e.get());
            EXPECT_EQ(enemy->laserVoice, -1);
            EXPECT_LE(enemy->hostileWeight, HostileWeightOf(kEntityBoss1));
            EXPECT_EQ(enemy->mounts.size(), std::string(row.what) == "tag index 999" ? 0u : 1u);
        }
        // Five steps run on each loaded world, so a damaged value that loaded must also survive
        // play.
        for (int i = 0; i < 5; ++i) Step();
    }
}
