// Bosses and lasers: the bounce outside the area, never at rest, the death
// fade with its chain of bursts, turrets on their own tag points (and none
// when one cannot be made), and the laser cycle of a turret and of enemy 8.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/EnemyTestSupport.h"

namespace {
class BossTest : public EnemyTest {
protected:
    int Count(int type) const { return CountOf(type); }
    DFEnemy* Find(int id) { return static_cast<DFEnemy*>(World().FindEntity(id)); }
};
}  // namespace

TEST_F(BossTest, ABossTurnsBackOnlyOnceWhollyOutsideAndNeverRests)
{
    DFWorld& world = StartWorld();
    DFEnemy* boss = Enemy(kEntityBoss1, {0, 0, 0}, {5, 0, 0});
    const float r = boss->mesh->GetBoundingRadius();
    for (const float beyond : {-0.1f, 0.1f}) {
        SCOPED_TRACE(beyond);
        MoveTo(boss, {world.areaMaxX + r + beyond, 0, 0});
        const D3DXQUATERNION heading = QuaternionFromYawPitchRoll(kPi / 2, 0.0f, 0.0f);
        boss->mesh->SetOrientation(heading);
        BodyOf(boss)->SetOrientation(heading);
        BodyOf(boss)->SetLinearVelocity({5, 0, 0});
        boss->Update(kTick);
        const bool turned = beyond > 0.0f;
        EXPECT_EQ(BodyOf(boss)->GetLinearVelocity(), D3DXVECTOR3(turned ? -5.0f : 5.0f, 0, 0));
        const D3DXVECTOR3 forward = RotateVectorByQuaternion({0, 0, 1}, BodyOf(boss)->GetOrientation());
        EXPECT_NEAR(forward.x, turned ? -1.0f : 1.0f, 1e-4f);
    }
    // Slow, it pushes itself on with a tenth of its density.
    for (const float speed : {2.0f, 4.0f}) {
        MoveTo(boss, {0, 0, 0});
        BodyOf(boss)->SetLinearVelocity({0, 0, speed});
        boss->thrusting = false;
        boss->Update(kTick);
        EXPECT_EQ(boss->thrusting, speed < 3.0f) << speed;
    }
}

TEST_F(BossTest, TurretsRideTheirOwnTagPointsAndAFailedOneIsNoEntry)
{
    DFWorld& world = StartWorld();
    // "thrust", "bullet", "laser": turrets of kinds 0 and 4 on points 1 and 2.
    DFEnemy* boss = Enemy(kEntityBoss1, {0, 0, 0}, {3, 0, 0}, false);
    ASSERT_EQ(boss->turretIds.size(), 2u);
    EXPECT_EQ(boss->turretTags, (std::vector<int32_t>{1, 2}));
    DFEnemy* gun = Find(boss->turretIds[0]);
    DFEnemy* laser = Find(boss->turretIds[1]);
    ASSERT_TRUE(gun && laser);
    EXPECT_EQ(gun->type, kEntityTurret);
    EXPECT_EQ(gun->weaponKind, kWeaponBullet);
    EXPECT_EQ(laser->weaponKind, kWeaponLaser);
    for (int i = 0; i < 20; ++i) Step();
    boss->Update(0.0f);
    const MeshTagPoints* tags = boss->mesh->GetTagPoints();
    EXPECT_LT(VectorLength(BodyOf(gun)->GetPosition() - tags->GetWorldPosition(1)), 1e-4f);
    EXPECT_LT(VectorLength(BodyOf(laser)->GetPosition() - tags->GetWorldPosition(2)), 1e-4f);

    // Without a turret look the boss lists nothing, not itself nor another.
    world.Reset(false);
    world.meshTemplates[kMeshTurret1].reset();
    DFEnemy* bare = Enemy(kEntityBoss2, {0, 0, 0}, {3, 0, 0}, false);
    EXPECT_TRUE(bare->turretIds.empty());
    EXPECT_EQ(world.entities.size(), 1u);
    world.RemoveEntity(bare);
    EXPECT_TRUE(world.entities.empty());
}

TEST_F(BossTest, ADyingBossBurstsFadesAndGoesWithItsTurrets)
{
    DFWorld& world = StartWorld();
    DFEnemy* boss = Enemy(kEntityBoss1, {0, 0, 0}, {4, 0, 0}, false);
    const std::vector<int32_t> turrets = boss->turretIds;
    ASSERT_EQ(turrets.size(), 2u);
    boss->health = 0;
    std::vector<bool> bigBursts;  // one entry per burst
    float expectedAlpha = 1.0f;
    bool removed = false;
    for (int tick = 0; tick < 200 && !removed; ++tick) {
        const int currencyBefore = Count(kEntityCurrency);
        const int countBefore = boss->explosionCount;
        const float timerBefore = boss->explosionTimer;
        removed = boss->Update(kTick);
        expectedAlpha -= 0.5f * kTick;
        EXPECT_NEAR(boss->alpha, expectedAlpha, 1e-4f);
        const bool burst = !removed && timerBefore - kTick <= 0.0f;
        const bool big = Count(kEntityCurrency) == currencyBefore + 10;
        if (tick == 0) {
            EXPECT_TRUE(big);
            EXPECT_EQ(Count(kEntityMetalMedium), 3);
            EXPECT_EQ(Count(kEntityMetalSmall), 4);
        }
        if (burst) {
            bigBursts.push_back(big);
            EXPECT_EQ(boss->explosionCount, (countBefore + 1) % 8);
        } else {
            EXPECT_FALSE(big);
        }
        for (int32_t id : turrets) {
            const DFEnemy* turret = Find(id);
            ASSERT_NE(turret, nullptr);
            EXPECT_EQ(turret->health, 0);
            if (!removed) {
                EXPECT_EQ(turret->fireTimer, 1.0f);
            }
        }
    }
    ASSERT_TRUE(removed);
    EXPECT_LE(boss->alpha, 0.0f);
    ASSERT_GE(bigBursts.size(), 17u);
    for (size_t i = 0; i < bigBursts.size(); ++i) EXPECT_EQ(bigBursts[i], i % 8 == 0) << i;
    world.Retire(boss);
    for (int32_t id : turrets) EXPECT_EQ(world.FindEntity(id), nullptr);

    // Taken out quietly (a new game clears it), it leaves its turrets to
    // the same pass.
    DFEnemy* second = Enemy(kEntityBoss1, {0, 0, 0}, {4, 0, 0}, false);
    const int32_t turret = second->turretIds[0];
    world.RemoveEntity(second);
    EXPECT_NE(world.FindEntity(turret), nullptr);
}

TEST_F(BossTest, ALaserTurretAimsHoldsFiresAndWaits)
{
    StartPlay();
    DFWorld& world = World();
    DFEnemy* turret = World().CreateEnemy(kEntityTurret, {0, 0, 20}, {0, 0, 0}, kWeaponLaser, -1, false, false);
    turret->fireTimer = 0.5f;
    int tick = 0;
    // Aim: the fire timer runs out and the aim line appears with the sound.
    auto respawnVoices = [&] { return PlayingVoicesOf(kSoundShipRespawn) + PlayingVoicesOf(kSoundShipRespawnBig); };
    int respawnBefore = 0;
    while (!turret->laserBeam && tick < 60) {
        respawnBefore = respawnVoices();
        turret->Update(kTick);
        ++tick;
    }
    ASSERT_NE(turret->laserBeam, nullptr);
    EXPECT_EQ(tick, int(std::ceil(0.5f / kTick)));
    EXPECT_EQ(turret->laserBeam->type, kEntityLaserPath);
    EXPECT_EQ(turret->laserTimer, 3.0f);
    EXPECT_EQ(PlayingVoicesOf(kSoundLaserTurret), 1);
    // The aim line comes in without a warp: no ripple, no respawn sound.
    for (const int ripple : {kParticleWarpRippleSml, kParticleWarpRippleMed, kParticleWarpRippleBig})
        EXPECT_EQ(EmittedAt(ripple, {0, 0, 20}), nullptr) << ripple;
    EXPECT_LE(respawnVoices(), respawnBefore);
    // Hold three seconds, then the beam for one.
    int held = 0;
    while (turret->laserBeam && turret->laserBeam->type == kEntityLaserPath && held < 400) {
        turret->Update(kTick);
        ++held;
    }
    EXPECT_NEAR(held * kTick, 3.0f, kTick * 1.01f);
    ASSERT_NE(turret->laserBeam, nullptr);
    EXPECT_EQ(turret->laserBeam->type, kEntityLaser);
    EXPECT_EQ(turret->fireTimer, 1.0f);
    int firing = 0;
    while (turret->laserBeam && firing < 200) {
        turret->Update(kTick);
        ++firing;
    }
    EXPECT_NEAR(firing * kTick, 1.0f, kTick * 1.01f);
    EXPECT_TRUE(turret->fireTimer >= 1.0f && turret->fireTimer < 5.0f);
    EXPECT_EQ(Count(kEntityLaser) + Count(kEntityLaserPath), 0);

    // Losing its health while holding: the sound stops, no beam, 5 s wait.
    turret->fireTimer = 0.0f;
    turret->Update(kTick);
    ASSERT_EQ(turret->laserTimer, 3.0f);
    const int voices = PlayingVoicesOf(kSoundLaserTurret);
    turret->health = 0;
    turret->Update(kTick);
    EXPECT_EQ(turret->laserTimer, 0.0f);
    EXPECT_EQ(turret->fireTimer, 5.0f);
    EXPECT_EQ(Count(kEntityLaser), 0);
    EXPECT_EQ(PlayingVoicesOf(kSoundLaserTurret), voices - 1);

    // Outside the area it never starts to aim.
    DFEnemy* outside =
        World().CreateEnemy(kEntityTurret, {world.areaMaxX + 5.0f, 0, 0}, {0, 0, 0}, kWeaponLaser, -1, false, false);
    outside->fireTimer = 0.1f;
    for (int i = 0; i < 60; ++i) outside->Update(kTick);
    EXPECT_EQ(outside->laserBeam, nullptr);
    EXPECT_EQ(outside->fireTimer, 0.1f);
}

TEST_F(BossTest, EnemyEightRecoilsWhenItsBeamAppears)
{
    StartPlay();
    DFEnemy* lancer = Enemy(kEntityLancer, {0, 0, 20});
    const D3DXQUATERNION facing = QuaternionFromYawPitchRoll(kPi, 0.0f, 0.0f);  // toward -z, the ship
    lancer->mesh->SetOrientation(facing);
    BodyOf(lancer)->SetOrientation(facing);
    lancer->heldOrientation = facing;
    lancer->laserTimer = kTick / 2;
    lancer->laserBeam = Enemy(kEntityLaserPath, {0, 0, 20});
    BodyOf(lancer)->SetLinearVelocity({0, 0, 0});
    // A second lancer at rest, pushed by hand with density x 1000 backward in the same step.
    DFEnemy* byHand = Enemy(kEntityLancer, {20, 0, 20});
    BodyOf(byHand)->SetLinearVelocity({0, 0, 0});
    BodyOf(byHand)->AddForce({0, 0, BodyOf(byHand)->GetDensity() * 1000.0f});
    lancer->UpdateLaserTurret(kTick);
    ASSERT_NE(lancer->laserBeam, nullptr);
    EXPECT_EQ(lancer->laserBeam->type, kEntityLaser);
    g_PhysicsWorld->Step(kTick, true);
    // Backward is +z for a lancer facing -z.
    const PhysicsObject* body = BodyOf(lancer);
    EXPECT_GT(body->GetLinearVelocity().z, 0.5f);
    EXPECT_NEAR(body->GetLinearVelocity().z, BodyOf(byHand)->GetLinearVelocity().z, 1e-3f);
}
