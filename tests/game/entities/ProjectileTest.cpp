// Projectiles by kind and side: their lives on the scaled clock, which wrap
// and which leave, their expiry bursts and tints, the missile's launch and
// top speed, the sidewinder's turn, speed cap and choice of target, the bomb
// that nothing destroys, and the projectile's block of a saved game state.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/game/ShipTestSupport.h"
#include "core/MemoryFile.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFCurrency.h"
#include "game/entities/DFEnemy.h"

namespace {
class ProjectileTest : public ShipTest {
protected:
    // Player shots live in their own list, so a shot counts as alive if its id is in either list.
    bool Listed(int id) const
    {
        const DFWorld& world = *game->GetWorld();
        for (const auto& e : world.entities)
            if (e->id == id) return true;
        for (const auto& e : world.playerBullets)
            if (e->id == id) return true;
        return false;
    }
    // Shots default to heading +z with no owner (-1).
    DFBullet* Shoot(int kind, bool enemy, const D3DXVECTOR3& at, const D3DXVECTOR3& direction = {0, 0, 1},
                    int owner = -1)
    {
        return World().CreateBullet(kind, 1.0f, enemy, at, direction, owner);
    }
};

struct KindSide {
    int kind;
    bool enemy;
};
// The order here is the index used by the lives table in the first test.
constexpr KindSide kEveryShot[] = {
    {kWeaponBullet, false},     {kWeaponBullet, true},     {kWeaponMissile, false}, {kWeaponMissile, true},
    {kWeaponSidewinder, false}, {kWeaponSidewinder, true}, {kWeaponLaser, false},   {kWeaponLaser, true},
};
}  // namespace

TEST_F(ProjectileTest, EachKindAndSideLivesItsTimeOnTheScaledClock)
{
    DFWorld& world = StartWorld();
    // Lives in seconds, indexed like kEveryShot: player bullet, enemy bullet, player missile,
    // enemy missile, and so on.
    const float lives[8] = {0.75f, 2.0f, 1.0f, 2.5f, 1.5f, 3.25f, 0.4f, 0.4f};
    world.timeScaleRamp = false;
    // At scale 0.5 each life takes twice the ticks. For example, an enemy sidewinder's 3.25 s is
    // 390 ticks, which fits in the 420-tick limit.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        world.Reset(false);
        world.SetTimeScale(scale);
        std::map<int, int> ended;  // id -> tick
        std::vector<DFBullet*> shots;
        for (const KindSide& shot : kEveryShot)
            shots.push_back(Shoot(shot.kind, shot.enemy, {float(shots.size()) * 3.0f - 10.0f, 0, 0}));
        std::vector<std::pair<int, D3DXVECTOR3>> pins;
        for (DFBullet* b : shots) pins.push_back({b->id, PositionOf(b)});
        for (int tick = 1; tick <= 420 && ended.size() < shots.size(); ++tick) {
            Step();
            for (size_t i = 0; i < shots.size(); ++i) {
                if (ended.count(pins[i].first)) continue;
                if (!Listed(pins[i].first)) {
                    ended[pins[i].first] = tick;
                    continue;
                }
                // Held in place, so that each ends by its life alone.
                MoveTo(shots[i], pins[i].second);
                BodyOf(shots[i])->SetLinearVelocity({0, 0, 0});
            }
        }
        for (size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(ended.count(pins[i].first));
            // The end tick must be within one tick of life / scale × 60. For example, a player
            // bullet at scale 1 ends at 0.75 × 60 = 45.
            EXPECT_NEAR(ended[pins[i].first], lives[i] / scale * 60.0f, 1.0f);
        }
    }
}

TEST_F(ProjectileTest, PlayerShotsWrapButSidewindersAndEnemyShotsLeave)
{
    DFWorld& world = StartWorld();
    struct Row {
        KindSide shot;
        bool wraps, removed;
    };
    const Row rows[] = {
        {{kWeaponBullet, false}, true, false}, {{kWeaponMissile, false}, true, false},
        {{kWeaponLaser, false}, true, false},  {{kWeaponSidewinder, false}, false, true},
        {{kWeaponBullet, true}, false, false}, {{kWeaponMissile, true}, false, false},
        {{kWeaponLaser, true}, false, false},  {{kWeaponSidewinder, true}, false, true},
    };
    for (const Row& row : rows) {
        // The trace key is kind × 10 + side, so each row of the table is told apart.
        SCOPED_TRACE(row.shot.kind * 10 + row.shot.enemy);
        world.Reset(false);
        // Each shot starts one unit past the right edge, moving right at 10, so a single step
        // decides its fate.
        const D3DXVECTOR3 beyond{world.areaMaxX + 1.0f, 0, 0};
        DFBullet* shot = Shoot(row.shot.kind, row.shot.enemy, beyond, {1, 0, 0});
        BodyOf(shot)->SetLinearVelocity({10, 0, 0});
        const int id = shot->id;
        // The burst templates are reset first, so that EmittedAt finds only bursts from this step.
        for (int index : {kParticleExplodeSml, kParticleExplodeMed}) Template(index)->Reset(false);
        Step();
        EXPECT_EQ(Listed(id), !row.removed);
        if (row.removed) {
            // Gone without a burst.
            for (int index : {kParticleExplodeSml, kParticleExplodeMed}) EXPECT_EQ(EmittedAt(index, beyond), nullptr);
            continue;
        }
        const float x = PositionOf(shot).x;
        // Wrapped shots reappear near the left edge; enemy bullets, missiles and lasers stay
        // listed past the right edge.
        if (row.wraps)
            EXPECT_LT(x, world.areaMinX + 1.0f);
        else
            EXPECT_GT(x, world.areaMaxX);
    }
}

TEST_F(ProjectileTest, ShotsEndInTheBurstAndTintOfTheirKindAndSide)
{
    DFWorld& world = StartWorld();
    struct Row {
        KindSide shot;
        int burst;  // -1 none
        D3DXVECTOR3 tint;
    };
    const Row rows[] = {
        {{kWeaponBullet, false}, -1, {}},
        {{kWeaponBullet, true}, kParticleExplodeMed, {1, 1, 1}},
        {{kWeaponMissile, false}, kParticleExplodeSml, {0.25f, 0.25f, 1.0f}},
        {{kWeaponMissile, true}, kParticleExplodeMed, {1, 1, 1}},
        {{kWeaponSidewinder, false}, kParticleExplodeSml, {1.0f, 0.25f, 1.0f}},
        {{kWeaponSidewinder, true}, kParticleExplodeMed, {1, 1, 1}},
        {{kWeaponLaser, false}, -1, {}},
        {{kWeaponLaser, true}, -1, {}},
    };
    const D3DXVECTOR3 at{5, 0, 7};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shot.kind * 10 + row.shot.enemy);
        world.Reset(false);
        DFBullet* shot = Shoot(row.shot.kind, row.shot.enemy, at);
        // At rest with a life of 0.001, the shot expires in one step exactly at the spawn point,
        // where its burst is looked for.
        BodyOf(shot)->SetLinearVelocity({0, 0, 0});
        shot->life = 0.001f;
        const int id = shot->id;
        for (int index : {kParticleExplodeSml, kParticleExplodeMed}) Template(index)->Reset(false);
        Step();
        ASSERT_FALSE(Listed(id));
        for (int index : {kParticleExplodeSml, kParticleExplodeMed}) {
            const Particle* burst = EmittedAt(index, at);
            // Exactly the listed burst must appear, if any, with the row's colourLimit as its
            // tint. The player bullet and both lasers end with none.
            EXPECT_EQ(burst != nullptr, index == row.burst) << index;
            if (burst) {
                EXPECT_EQ(burst->colourLimit, row.tint);
            }
        }
    }
}

TEST_F(ProjectileTest, AMissileTurnsToANearSeekPointThenThrustsOnceMorePastItsTopSpeedAndThenCoasts)
{
    StartWorld();
    struct Launch {
        D3DXVECTOR3 seek;
        D3DXVECTOR3 direction;
    };
    // The launch delay runs out: a seek point 30 or more away is ignored.
    for (const Launch& row : {Launch{{29.9f, 0, 0}, {1, 0, 0}}, Launch{{30, 0, 0}, {0, 0, 1}},
                              Launch{{0, 0, -45}, {0, 0, 1}}, Launch{{-3, 0, 4}, {-0.6f, 0, 0.8f}}}) {
        DFBullet* missile = Shoot(kWeaponMissile, false, {0, 0, 0});
        missile->seekPoint = row.seek;
        // A delay of half a tick runs out within one UpdateMissile call and stays at 0.
        missile->launchDelay = 0.5f * kTick;
        EXPECT_FALSE(missile->UpdateMissile(kTick));
        EXPECT_EQ(missile->launchDelay, 0.0f);
        // A seek point closer than 30 turns the direction toward it, normalised: (-3, 0, 4) has
        // length 5 and gives (-0.6, 0, 0.8). Points at 30 and at 45 leave the launch direction +z.
        EXPECT_LT(VectorLength(missile->direction - row.direction), 1e-5f) << row.seek.x << " " << row.seek.z;
        World().RemoveEntity(missile);
    }
    for (bool enemy : {false, true}) {
        SCOPED_TRACE(enemy);
        const float top = enemy ? 14.0f : 70.0f;
        DFBullet* missile = Shoot(kWeaponMissile, enemy, {0, 0, 0});
        missile->launchDelay = 0.0f;
        missile->direction = {0, 0, 1};
        PhysicsObject* body = BodyOf(missile);
        struct Tick {
            float speed;
            D3DXVECTOR3 force, after;
            int atSpeed;
        };
        // At exactly the top speed the missile still gets a force of 100 along its direction and
        // atSpeed stays 0. Above it, the velocity is cut to the top speed once and atSpeed becomes
        // 1. After that there is neither a cut nor a push, even at speed 1.
        const Tick ticks[] = {
            {top, {0, 0, 100}, {0, 0, top}, 0},  // exactly at the top: one more push
            {top + 3.0f, {0, 0, 0}, {0, 0, top}, 1},  // above it: cut once
            {top + 3.0f, {0, 0, 0}, {0, 0, top + 3.0f}, 1},  // and never again
            {1.0f, {0, 0, 0}, {0, 0, 1.0f}, 1},  // nor pushed
        };
        for (const Tick& t : ticks) {
            body->SetForce({0, 0, 0});
            body->SetLinearVelocity({0, 0, t.speed});
            missile->UpdateMissile(kTick);
            EXPECT_EQ(body->GetForce(), t.force) << t.speed;
            EXPECT_EQ(body->GetLinearVelocity(), t.after) << t.speed;
            EXPECT_EQ(missile->atSpeed, t.atSpeed);
        }
        World().RemoveEntity(missile);
    }
}

TEST_F(ProjectileTest, ASidewinderTurnsTowardItsSeekPointAtItsOwnRateAndPlusOnTheLine)
{
    StartWorld();
    struct Row {
        D3DXVECTOR3 seek;
        float turn;  // the yaw the velocity turns by, in rates
    };
    for (const Row& row : {Row{{0, 0, 50}, 1.0f}, Row{{20, 0, 20}, 1.0f}, Row{{-20, 0, 20}, -1.0f},
                           Row{{-20, 0, -20}, -1.0f}, Row{{0, 0, -50}, 1.0f}}) {
        SCOPED_TRACE(row.seek.x * 100 + row.seek.z);
        DFBullet* shot = Shoot(kWeaponSidewinder, false, {0, 0, 0});
        shot->direction = {0, 0, 1};
        shot->homingRate = 1.2f;
        // A long retarget timer keeps this call on the given seek point; the last sidewinder test
        // shows a timer of 0 leading to a new lookup.
        shot->retargetTimer = 10.0f;
        shot->seekPoint = row.seek;
        BodyOf(shot)->SetLinearVelocity({0, 0, 10});
        BodyOf(shot)->SetForce({0, 0, 0});
        shot->UpdateHoming(kTick);
        // The velocity of 10 along +z is rotated by homingRate × kTick per call. Points to the
        // right turn it positive and points to the left negative, and points dead ahead or dead
        // behind take the positive turn.
        const float yaw = 1.2f * kTick * row.turn;
        const D3DXVECTOR3 v = BodyOf(shot)->GetLinearVelocity();
        EXPECT_NEAR(v.x, 10.0f * std::sin(yaw), 1e-4f);
        EXPECT_NEAR(v.z, 10.0f * std::cos(yaw), 1e-4f);
        // The thrust is always 30 along the new direction, and seekDistance is the distance to the
        // seek point. For (20, 0, 20) that is about 28.28.
        EXPECT_NEAR(VectorLength(BodyOf(shot)->GetForce() - shot->direction * 30.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(shot->seekDistance, VectorLength(row.seek), 1e-3f);
        World().RemoveEntity(shot);
    }
    // At rest it has no heading of its own: it keeps its direction, finite.
    DFBullet* still = Shoot(kWeaponSidewinder, false, {0, 0, 0}, {1, 0, 0});
    BodyOf(still)->SetLinearVelocity({0, 0, 0});
    still->direction = {1, 0, 0};
    still->UpdateHoming(kTick);
    EXPECT_EQ(still->direction, D3DXVECTOR3(1, 0, 0));
    const D3DXQUATERNION q = BodyOf(still)->GetOrientation();
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
}

TEST_F(ProjectileTest, AnEnemySidewinderNeverFliesFasterThanTwelve)
{
    DFShip* ship = StartPlay();
    DFBullet* shot = Shoot(kWeaponSidewinder, true, {-20, 0, -20});
    // An enemy sidewinder takes the player ship as its target as soon as it is fired.
    EXPECT_EQ(shot->targetId, ship->id);
    // The shot may reach the ship and be spent: it is looked up by id.
    const int id = shot->id;
    float fastest = 0.0f;
    for (int tick = 0; tick < 150 && Listed(id); ++tick) {
        Step();
        if (Listed(id)) fastest = std::max(fastest, VectorLength(BodyOf(shot)->GetLinearVelocity()));
    }
    EXPECT_GT(fastest, 11.9f);
    // The speed must come close to 12 without passing it, with a small float tolerance.
    EXPECT_LE(fastest, 12.0f + 1e-4f);
}

TEST_F(ProjectileTest, SidewindersChooseTheirTargetsByTheirSide)
{
    DFWorld& world = StartWorld();
    // Without a player ship an enemy's sidewinder takes the entity nearest
    // its forward segment other than its shooter.
    DFEnemy* shooter = world.CreateEnemy(kEntityGunship, {0, 0, 15}, {0, 0, 0}, kWeaponSidewinder, -1, false, true);
    // The shooter at (0, 0, 15) lies on the forward segment but is excluded. The asteroid at (15,
    // 0, 5) is nearer the origin (about 15.8) but off the segment, so the one at (1, 0, 30) is
    // taken.
    DFAsteroid* ahead = world.CreateAsteroid(kEntityAsteroidBig, {1, 0, 30}, {0, 0, 0}, -1, false);
    world.CreateAsteroid(kEntityAsteroidBig, {15, 0, 5}, {0, 0, 0}, -1, false);
    EXPECT_EQ(Shoot(kWeaponSidewinder, true, {0, 0, 0}, {0, 0, 1}, shooter->id)->targetId, ahead->id);
    DFShip* ship = world.SpawnShip(false, false);
    // Once a player ship exists, the enemy sidewinder takes the ship over the asteroid.
    EXPECT_EQ(Shoot(kWeaponSidewinder, true, {0, 0, 0}, {0, 0, 1}, shooter->id)->targetId, ship->id);

    // A player's sidewinder hunts only what it may destroy.
    world.Reset(false);
    ship = world.SpawnShip(false, false);
    DFShip* pod = world.SpawnPod(true);
    MoveTo(pod, {0, 0, 20});
    DFCurrency* coin = world.CreateCurrency(kEntityCurrency);
    MoveTo(coin, {0, 0, 25});
    DFCurrency* multiplier = world.CreateCurrency(kEntityMultiplier);
    MoveTo(multiplier, {0, 0, 30});
    // The pod, coin, multiplier and enemy bullet all lie straight ahead, yet none of them is
    // taken, so the target stays -1.
    Shoot(kWeaponBullet, true, {0, 0, 35}, {0, 0, -1});
    EXPECT_EQ(Shoot(kWeaponSidewinder, false, {0, 0, 0}, {0, 0, 1}, ship->id)->targetId, -1);
    // The gunship sits off the line at x = 12 and is still chosen, being the one thing here the
    // shot may destroy.
    DFEnemy* enemy = world.CreateEnemy(kEntityGunship, {12, 0, 20}, {0, 0, 0}, kWeaponBullet, -1, false, true);
    DFBullet* hunter = Shoot(kWeaponSidewinder, false, {0, 0, 0}, {0, 0, 1}, ship->id);
    EXPECT_EQ(hunter->targetId, enemy->id);
    // A target gone: the next refresh looks again, and finds no pickup.
    world.RemoveEntity(enemy);
    hunter->retargetTimer = 0.0f;
    hunter->UpdateHoming(kTick);
    EXPECT_EQ(hunter->targetId, -1);
}

TEST_F(ProjectileTest, ABombOutlivesEveryContactAndEndsAfterASecond)
{
    DFWorld& world = StartWorld();
    world.CreateAsteroid(kEntityAsteroidBig, {0, 0, 0}, {0, 0, 0}, -1, false);
    // The bomb is placed on top of the asteroid, so it is in contact from the first step.
    world.FireBomb({0, 0, 0}, 2, true, true);
    ASSERT_EQ(world.playerBullets.size(), 1u);
    const int id = world.playerBullets[0]->id;
    int tick = 0;
    while (Listed(id) && tick < 90) {
        Step();
        ++tick;
        if (Listed(id)) {
            // Contacts never lower its health from kIndestructible, so only its life ends it.
            EXPECT_EQ(world.playerBullets[0]->health, kIndestructible);
        }
    }
    // Its end near tick 60 is one second at 60 ticks per second.
    EXPECT_NEAR(tick, 60, 1);
}

TEST_F(ProjectileTest, TheProjectilesBlockWritesItsFieldsAndReadsBackFromTheLifeOn)
{
    StartWorld();
    DFBullet* shot = Shoot(kWeaponSidewinder, true, {1, 0, 2}, {0, 0, 1}, 17);
    shot->life = 1.25f;
    shot->direction = {0.6f, 0, -0.8f};
    shot->atSpeed = 1;
    shot->seekDistance = 33.5f;
    shot->targetId = 9;
    shot->seekPoint = {-4, 0, 6};
    shot->launchDelay = 0.125f;
    shot->homingRate = 2.5f;
    shot->retargetTimer = 0.0625f;
    shot->smokeTimer = 0.375f;
    MemoryFile file(0);
    shot->WriteSnapshot(file);
    file.Rewind();
    // The 96-byte entity record is followed by a 65-byte packed block.
    ASSERT_EQ(file.GetRemaining(), 96 + 65);
    const uint8_t* block = file.GetData() + 96;
    // The block lays out kind (int32, at 0), side (byte, at 4), owner (int32, at 5) and life
    // (float, at 9). Then come direction (3 floats, from 13), atSpeed (int32, at 25), seekDistance
    // (float, at 29), targetId (int32, at 33) and seekPoint (3 floats, from 37). The last are
    // launchDelay, homingRate, retargetTimer and smokeTimer, floats at 49, 53, 57 and 61, ending
    // at 65.
    EXPECT_EQ(ValueAt<int32_t>(block, 0), kWeaponSidewinder);
    EXPECT_EQ(block[4], 1);
    EXPECT_EQ(ValueAt<int32_t>(block, 5), 17);
    EXPECT_EQ(ValueAt<float>(block, 9), 1.25f);
    EXPECT_EQ(ValueAt<D3DXVECTOR3>(block, 13), D3DXVECTOR3(0.6f, 0, -0.8f));
    EXPECT_EQ(ValueAt<int32_t>(block, 25), 1);
    EXPECT_EQ(ValueAt<float>(block, 29), 33.5f);
    EXPECT_EQ(ValueAt<int32_t>(block, 33), 9);
    EXPECT_EQ(ValueAt<D3DXVECTOR3>(block, 37), D3DXVECTOR3(-4, 0, 6));
    EXPECT_EQ(ValueAt<float>(block, 49), 0.125f);
    EXPECT_EQ(ValueAt<float>(block, 53), 2.5f);
    EXPECT_EQ(ValueAt<float>(block, 57), 0.0625f);
    EXPECT_EQ(ValueAt<float>(block, 61), 0.375f);

    // The loader reads the head itself and makes the shot; the shot reads
    // the rest.
    DFEntitySnapshot record;
    ASSERT_TRUE(DFEntity::ReadSnapshot(record, file));
    // After the record, the head that the loader consumes itself is skipped.
    file.Skip(int(kBulletSnapshotHead));
    // The copy is made with the same kind, side and owner as the head records. ExpectReadsBack
    // then checks that it takes the remaining fields from the file.
    DFBullet* copy = Shoot(kWeaponSidewinder, true, {0, 0, 0}, {1, 0, 0}, 17);
    ExpectReadsBack(copy, record, file, block, 65);
}
