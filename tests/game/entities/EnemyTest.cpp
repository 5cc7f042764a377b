// Enemies: every type made from its row and flying as its tuning says,
// weapon mounts found on the mesh, the steering toward the ship, the guns'
// rates, the kinds that never fire and the distance band of the gunships.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/EnemyTestSupport.h"
#include "game/world/PlayerInput.h"

namespace {
using EnemyTest = ::EnemyTest;

int EnemyShots(const DFWorld& world)
{
    int n = 0;
    for (const auto& e : world.entities) n += e->type == kEntityBullet;
    return n;
}
}  // namespace

TEST_F(EnemyTest, EveryTypeTakesItsRowAndItsWeightComesAndGoesWithIt)
{
    DFWorld& world = StartWorld();
    const int types[] = {kEntityGunship, kEntityRammer,    kEntityStrafer,  kEntityDodger, kEntityTwin,
                         kEntityWing,    kEntityCatamaran, kEntityLancer,   kEntityBoss1,  kEntityBoss6,
                         kEntityTurret,  kEntityLaser,     kEntityLaserPath};
    int weighed = 0;
    for (const int type : types) {
        SCOPED_TRACE(type);
        const EntityTypeInfo* row = FindEntityType(type);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(world.hostileWeight, 0);
        DFEnemy* enemy = Enemy(type);
        ASSERT_NE(enemy, nullptr);
        // The bar's offset is the tuning's; without tuning the entity's own.
        if (row->tuning) {
            EXPECT_EQ(enemy->healthBarOffset, row->tuning->healthBarOffset);
        }
        EXPECT_EQ(world.hostileWeight, row->hostileWeight);
        weighed += row->hostileWeight > 0;
        if (type == kEntityRammer) {
            EXPECT_EQ(enemy->sideTimer, 0.75f);
        }
        // The lancer's "laser" tag gives it the laser and fixes its first
        // shot at one second.
        if (type == kEntityLancer) {
            EXPECT_EQ(enemy->fireTimer, 1.0f);
            EXPECT_EQ(enemy->weaponKind, kWeaponLaser);
        }
        if (type == kEntityTurret) {
            EXPECT_TRUE(enemy->fireTimer >= 1.0f && enemy->fireTimer < 5.0f);
        }
        if (type == kEntityBoss1 || type == kEntityBoss6) {
            EXPECT_EQ(enemy->wanderPoint, D3DXVECTOR3(20, 0, 0));
        }
        World().RemoveEntity(enemy);
        EXPECT_EQ(world.hostileWeight, 0);
    }
    // The fighting kinds and the bosses weigh; turrets and beams do not.
    EXPECT_EQ(weighed, 10);
}

// What an enemy's tuning makes happen in flight: wandering with its nose on
// a far point while already too fast, one update pushes it along its nose
// with the row's thrust, turns it with the row's turn rate and leaves it at
// the row's top speed. Every force scales with the hull's density.
TEST_F(EnemyTest, EachKindFliesWithTheThrustTurnAndTopSpeedOfItsTuning)
{
    StartWorld();  // no ship: they wander
    for (int type = kEntityGunship; type <= kEntityLancer; ++type) {
        SCOPED_TRACE(type);
        const EnemyTuning* tuning = FindEntityType(type)->tuning;
        ASSERT_NE(tuning, nullptr);
        DFEnemy* enemy = Enemy(type);
        PhysicsObject* body = BodyOf(enemy);
        const D3DXQUATERNION ahead = QuaternionFromYawPitchRoll(0.0f, 0.0f, 0.0f);  // nose along +z
        enemy->mesh->SetOrientation(ahead);
        body->SetOrientation(ahead);
        body->SetAngularVelocity({0, 0, 0});
        body->SetLinearVelocity({0, 0, 3.0f * tuning->maxSpeed});
        enemy->state = 2;
        enemy->stateTimer = 10.0f;
        enemy->wanderPoint = {5, 0, 1000};  // a little to one side, far ahead
        enemy->Update(kTick);
        const float density = body->GetDensity();
        ASSERT_GT(density, 0.0f);
        EXPECT_TRUE(enemy->thrusting);
        const D3DXVECTOR3 force = body->GetForce();
        EXPECT_NEAR(force.x, 0.0f, 1e-4f * density);
        EXPECT_NEAR(force.z, tuning->thrust * density, 1e-4f * density);
        EXPECT_NEAR(std::fabs(body->GetTorque().y), tuning->turnRate * 50.0f * density, 1e-3f * density);
        EXPECT_NEAR(VectorLength(body->GetLinearVelocity()), tuning->maxSpeed, 1e-4f);
        World().RemoveEntity(enemy);
    }
}

TEST_F(EnemyTest, MountsTrailAndThrustSoundComeFromTheTagPointsByName)
{
    WriteMesh("enemy5.kmf", 5, 1.0f, 1.0f, Tags({{"bullet", {1, 0, 1}}, {"bullet", {-1, 0, 1}}}));
    WriteMesh("enemy6.kmf", 5, 1.0f, 1.0f, Tags({{"Bullet", {1, 0, 1}}, {"THRUST", {0, 0, -1}}}));
    WriteMesh("enemy7.kmf", 5, 1.0f);
    WriteMesh("enemy8.kmf", 5, 1.0f, 1.0f, Tags({{"bullet", {0, 0, 1}}}));
    StartWorld();
    DFEnemy* twin = Enemy(kEntityTwin);
    ASSERT_EQ(twin->mounts.size(), 2u);
    EXPECT_EQ(twin->mounts[0].tagIndex, 0);
    EXPECT_EQ(twin->mounts[1].tagIndex, 1);
    DFEnemy* capitals = Enemy(kEntityWing);
    EXPECT_TRUE(capitals->mounts.empty());
    EXPECT_NE(capitals->trail, nullptr);
    EXPECT_NE(capitals->thrustSound, nullptr);
    DFEnemy* bare = Enemy(kEntityCatamaran);
    EXPECT_TRUE(bare->mounts.empty());
    EXPECT_EQ(bare->trail, nullptr);
    EXPECT_EQ(bare->thrustSound, nullptr);
    // Without a "laser" tag, enemy 8's first shot waits a random while.
    DFEnemy* lancer = Enemy(kEntityLancer);
    EXPECT_NE(lancer->weaponKind, kWeaponLaser);
    EXPECT_TRUE(lancer->fireTimer >= 1.0f && lancer->fireTimer < 5.0f);

    // The two guns fire on their own cooldowns.
    twin->mounts[1].cooldown = 0.5f;
    twin->FireWeapons(0.6f);
    EXPECT_EQ(EnemyShots(World()), 1);
    twin->FireWeapons(0.5f);
    EXPECT_EQ(EnemyShots(World()), 2);
}

TEST_F(EnemyTest, AnEnemyTurnsTowardTheShip)
{
    StartPlay();
    for (const float side : {1.0f, -1.0f}) {
        SCOPED_TRACE(side);
        DFEnemy* enemy = Enemy(kEntityTwin, {0, 0, 30});
        // Heading +x, with the ship at the origin off to one side.
        const D3DXQUATERNION start = QuaternionFromYawPitchRoll(side * kPi / 2, 0.0f, 0.0f);
        enemy->mesh->SetOrientation(start);
        BodyOf(enemy)->SetOrientation(start);
        BodyOf(enemy)->SetAngularVelocity({0, 0, 0});
        const D3DXVECTOR3 toShip = VectorNormalize(D3DXVECTOR3(0, 0, 0) - PositionOf(enemy));
        const float before = VectorDot(enemy->GetForward(), toShip);
        for (int i = 0; i < 30; ++i) {
            enemy->TurnToward({0, 0, 0}, 0.25f);
            Tick();
        }
        EXPECT_GT(VectorDot(enemy->GetForward(), toShip), before + 0.2f);
        World().RemoveEntity(enemy);
    }
}

TEST_F(EnemyTest, EachGunKeepsItsRateOverManyShots)
{
    StartWorld();
    struct Row {
        int kind;
        float interval;
    };
    for (const Row& row : {Row{kWeaponBullet, 1.0f}, Row{kWeaponMissile, 1.75f}, Row{kWeaponSidewinder, 5.0f}}) {
        SCOPED_TRACE(row.kind);
        World().Reset(false);
        DFEnemy* gunship = Enemy(kEntityGunship);
        gunship->mounts = {{1, row.kind, 1.0f, 1.0f, 1.0f}};
        std::vector<int> shotTicks;
        const int ticks = int(std::lround(60.0f / kTick));
        for (int t = 0; t < ticks; ++t) {
            const int before = EnemyShots(World());
            gunship->FireWeapons(kTick);
            if (EnemyShots(World()) > before) shotTicks.push_back(t);
            // Shots leave the list again: only the count of new ones matters.
            while (!World().entities.empty() && World().entities.back()->type == kEntityBullet)
                World().RemoveEntity(World().entities.back().get());
        }
        ASSERT_GE(shotTicks.size(), 10u);
        for (size_t i = 1; i < shotTicks.size(); ++i)
            EXPECT_NEAR((shotTicks[i] - shotTicks[i - 1]) * kTick, row.interval, kTick * 1.01f);
        const float average = (shotTicks.back() - shotTicks.front()) * kTick / float(shotTicks.size() - 1);
        EXPECT_NEAR(average, row.interval, kTick / 4);
    }
}

TEST_F(EnemyTest, RammerStraferAndDodgerNeverFire)
{
    StartPlay();
    for (int type : {12, 13, 14}) Enemy(type, {float(type - 13) * 12.0f, 0, 20});
    for (int i = 0; i < 240; ++i) Step();
    EXPECT_EQ(EnemyShots(World()), 0);
}

TEST_F(EnemyTest, GunshipsHoldTheirBandWithoutThrustInsideIt)
{
    StartPlay();
    for (int type : {16, 17, 18}) {
        SCOPED_TRACE(type);
        struct Band {
            float distance;
            bool thrusts;
        };
        for (const Band& band : {Band{26.5f, false}, Band{24.0f, true}, Band{30.0f, true}}) {
            DFEnemy* enemy = Enemy(type, {0, 0, band.distance});
            const D3DXQUATERNION facing = QuaternionFromYawPitchRoll(kPi, 0.0f, 0.0f);  // toward -z, the ship
            enemy->mesh->SetOrientation(facing);
            BodyOf(enemy)->SetOrientation(facing);
            enemy->state = 1;
            enemy->stateTimer = -1.0f;
            enemy->side = 0;
            enemy->sideTimer = 10.0f;
            enemy->mounts.clear();
            enemy->fireTimer = 10.0f;
            enemy->Update(kTick);
            EXPECT_EQ(enemy->thrusting, band.thrusts) << band.distance;
            World().RemoveEntity(enemy);
        }
    }
}

TEST_F(EnemyTest, TheStraferFarFromTheShipPushesStraightOnWithTwentyTimesItsDensity)
{
    StartPlay();
    struct Row {
        float distance;
        bool sideways;
    };
    // From 40 on its closing share is 0: only the forward push of 20 x
    // density is left. Nearer, the share also pushes it sideways.
    for (const Row& row : {Row{40.0f, false}, Row{55.0f, false}, Row{10.0f, true}}) {
        SCOPED_TRACE(row.distance);
        DFEnemy* strafer = Enemy(kEntityStrafer, {0, 0, row.distance});
        const D3DXQUATERNION facing = QuaternionFromYawPitchRoll(kPi, 0.0f, 0.0f);  // toward -z, the ship
        strafer->mesh->SetOrientation(facing);
        BodyOf(strafer)->SetOrientation(facing);
        strafer->state = 1;
        strafer->stateTimer = 10.0f;
        strafer->sideTimer = 10.0f;
        strafer->mounts.clear();
        ASSERT_EQ(BodyOf(strafer)->GetForce(), D3DXVECTOR3(0, 0, 0));
        strafer->Update(kTick);
        const D3DXVECTOR3 force = BodyOf(strafer)->GetForce();
        const float density = BodyOf(strafer)->GetDensity();
        if (row.sideways) {
            EXPECT_GT(std::fabs(force.x), 1e-3f * density);
        } else {
            EXPECT_NEAR(force.x, 0.0f, 1e-5f * density);
            EXPECT_NEAR(force.z, -20.0f * density, 1e-5f * density);
        }
        EXPECT_EQ(force.y, 0.0f);
        World().RemoveEntity(strafer);
    }
}

TEST_F(EnemyTest, TheGunshipLeadsOffItsOwnDriftAndTheDodgerDashesOnlyFromTheMousesAim)
{
    DFShip* ship = StartPlay();
    // Type 11 drifting fast along +x aims at the ship minus 0.45 v: facing
    // that point it thrusts, facing the ship itself it does not.
    const D3DXVECTOR3 drift{30, 0, 0}, at{0, 0, 20};
    const D3DXVECTOR3 lead = PositionOf(ship) - drift * 0.45f;
    for (const auto& [aim, thrusts] : {std::pair{lead, true}, std::pair{PositionOf(ship), false}}) {
        DFEnemy* gunship = Enemy(kEntityGunship, at);
        const D3DXQUATERNION facing = QuaternionFromYawPitchRoll(YawFromDirection(aim - at), 0.0f, 0.0f);
        gunship->mesh->SetOrientation(facing);
        BodyOf(gunship)->SetOrientation(facing);
        BodyOf(gunship)->SetLinearVelocity(drift);
        gunship->state = 1;
        gunship->stateTimer = 10.0f;
        gunship->Update(kTick);
        EXPECT_EQ(gunship->thrusting, thrusts);
        World().RemoveEntity(gunship);
    }

    // Type 14 dashes when the ship's nose points at it and the mouse button
    // is held; not when the ship looks away, nor on the pad's buttons.
    struct Row {
        const char* what;
        InputFrame frame;
        float shipYaw;
        int side;
    };
    const Row rows[] = {{"mouse, aimed at", Button(0), 0.0f, 1},
                        {"mouse, looking away", Button(0), kPi, 0},
                        {"pad buttons", PadButton(4), 0.0f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const D3DXQUATERNION shipFacing = QuaternionFromYawPitchRoll(row.shipYaw, 0.0f, 0.0f);
        ship->mesh->SetOrientation(shipFacing);
        DFEnemy* dodger = Enemy(kEntityDodger, {0, 0, 20});
        dodger->state = 1;
        dodger->stateTimer = 10.0f;
        input.frame = row.frame;
        PollInputDevices(true);
        ship->SetPlayerCommand(ReadPlayerCommand(World().inputMode, nullptr));
        dodger->Update(kTick);
        EXPECT_EQ(dodger->side, row.side);
        World().RemoveEntity(dodger);
    }
}

TEST_F(EnemyTest, AWandererArrivingNearItsLeadCorrectedPointDecidesAgain)
{
    StartWorld();  // no ship: they wander
    for (int type = 12; type <= 18; ++type) {
        SCOPED_TRACE(type);
        DFEnemy* enemy = Enemy(type, {0, 0, 0});
        BodyOf(enemy)->SetLinearVelocity({2, 0, 0});
        enemy->state = 2;
        enemy->stateTimer = 4.0f;
        // The point lies 6 ahead of the velocity: 4 from the corrected one.
        enemy->wanderPoint = {6, 0, 0};
        enemy->Update(kTick);
        EXPECT_EQ(enemy->stateTimer, 0.0f);
        enemy->Update(kTick);
        EXPECT_EQ(enemy->state, 2);
        EXPECT_GE(enemy->stateTimer, 3.0f - kTick);
        EXPECT_NE(enemy->wanderPoint, D3DXVECTOR3(6, 0, 0));
        World().RemoveEntity(enemy);
    }
}
