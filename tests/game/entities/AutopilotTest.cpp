// The autopilot: its choice of mode (evade a threat, return to the centre,
// attack, chase), the attack's held volley, the chase's late boost, the
// turn limit, pods that never charge or bomb; and a seeded attract run in
// which the ship flies itself, scores and replays tick for tick.
#include <ode/ode.h>

#include <algorithm>
#include <cfloat>

#include "tests/game/ShipTestSupport.h"
#include "game/WorldStateHash.h"
#include "game/entities/DFAsteroid.h"

namespace {
class AutopilotTest : public ShipTest {
protected:
    void SetUp() override
    {
        ShipTest::SetUp();
        WriteRocks("asteroidM", 1.2f);
        WriteRocks("asteroidS", 0.6f);
        for (const char* name : {"f-Explosion1.wav", "f-Explosion1-med.wav", "igHit.wav", "igShipPoints.wav"})
            WriteSound(name);
    }
    // A ship flown by the autopilot at a point, at rest, facing +z.
    DFShip* Pilot(const D3DXVECTOR3& at = {0, 0, 0})
    {
        DFShip* ship = StartPlay();
        ship->autopilot = true;
        MoveTo(ship, at);
        BodyOf(ship)->SetLinearVelocity({0, 0, 0});
        return ship;
    }
    // One tick of a mode as the autopilot runs it: the mode's command, flown.
    static void Attack(DFShip* ship)
    {
        PlayerCommand command;
        ship->PilotAttack(kTick, false, command);
        ship->Fly(command, kTick);
    }
    static void Chase(DFShip* ship)
    {
        PlayerCommand command;
        ship->PilotChase(kTick, command);
        ship->Fly(command, kTick);
    }
    // A rock wholly inside the play area: a valid target.
    DFAsteroid* Rock(const D3DXVECTOR3& at, const D3DXVECTOR3& velocity = {0, 0, 0}, int health = 5)
    {
        DFAsteroid* rock = World().CreateAsteroid(kEntityAsteroidBig, at, velocity, health, false);
        World().UpdateInsideFlags(rock);
        return rock;
    }
    static float Yaw(const DFShip* ship)
    {
        D3DXVECTOR3 f;
        ship->GetForward(f);
        return YawFromDirection(f);
    }
};
}  // namespace

TEST_F(AutopilotTest, AnAsteroidOnACollisionCourseMakesTheNextDecisionAnEvasionToTheFartherSide)
{
    DFShip* ship = Pilot();
    // Coming down at the ship, its path a little to the ship's +x side.
    DFAsteroid* rock = Rock({0.5f, 0, 10}, {0, 0, -5}, 10);
    int target = 99;
    EXPECT_EQ(ship->ChoosePilotMode(target), kPilotEvade);
    EXPECT_EQ(target, -1);
    const float margin = ship->mesh->GetBoundingRadius() + rock->mesh->GetBoundingRadius() + 5.0f;
    EXPECT_NEAR(VectorLength(ship->destination), margin, 1e-4f);
    EXPECT_LT(ship->destination.x, -margin + 1e-3f);  // away from the path's side
    // A rock of health 5 or less is no threat: the ship attacks it instead.
    rock->health = 5;
    EXPECT_EQ(ship->ChoosePilotMode(target), kPilotAttack);
    EXPECT_EQ(target, rock->id);
}

TEST_F(AutopilotTest, WithEveryTargetFarTheShipReturnsToTheCentreAndAttacksOnceItWillPassIt)
{
    DFShip* ship = Pilot({0, 0, -20});
    DFWorld& world = World();
    Rock({world.areaMaxX - 3, 0, world.areaMaxZ - 3});  // over 25 from the ship, over 20 from the centre
    int target = 0;
    EXPECT_EQ(ship->ChoosePilotMode(target), kPilotReturn);
    EXPECT_EQ(target, -1);
    EXPECT_EQ(ship->destination, D3DXVECTOR3(0, 0, 0));
    // A target near the centre keeps the ship on the attack.
    DFAsteroid* near = Rock({0, 0, 15});
    EXPECT_NE(ship->ChoosePilotMode(target), kPilotReturn);
    World().RemoveEntity(near);
    // Slowly toward the centre it keeps going; fast enough to pass it within
    // three seconds it turns to the attack.
    ship->pilotMode = kPilotReturn;
    ship->decisionTimer = 5.0f;
    BodyOf(ship)->SetLinearVelocity({0, 0, 5});
    PlayerCommand command;
    ship->PilotGoTo(kTick, command);
    EXPECT_EQ(ship->pilotMode, kPilotReturn);
    BodyOf(ship)->SetLinearVelocity({0, 0, 8});
    ship->PilotGoTo(kTick, command);
    EXPECT_EQ(ship->pilotMode, kPilotAttack);
    EXPECT_NE(ship->targetId, -1);
}

TEST_F(AutopilotTest, AChargedVolleyWaitsUntilTheShipFacesTheAimPoint)
{
    DFShip* ship = Pilot();
    DFAsteroid* rock = Rock({10, 0, 10});
    ship->targetId = rock->id;
    ship->charge = 2.0f;
    const size_t before = World().playerBullets.size();
    Attack(ship);  // facing +z, the rock at 45 degrees
    EXPECT_EQ(World().playerBullets.size(), before);
    EXPECT_EQ(ship->charge, 2.0f);
    // Facing it to a dot product of 0.99 or more lets the volley go.
    const D3DXQUATERNION q = QuaternionFromYawPitchRoll(kPi / 4 - 0.1f, 0, 0);
    ship->mesh->SetOrientation(q);
    BodyOf(ship)->SetOrientation(q);
    Attack(ship);
    EXPECT_EQ(World().playerBullets.size(), before + 2);  // a charge of 2: two shots abreast
    EXPECT_EQ(ship->charge, 0.0f);
}

TEST_F(AutopilotTest, AChaseBoostsOnlyAfterMoreThanTenRepeatedChaseDecisions)
{
    DFShip* ship = Pilot();
    DFAsteroid* rock = Rock({0, 0, 28}, {0, 0, 0});
    for (int repeats : {10, 11}) {
        SCOPED_TRACE(repeats);
        ship->pilotMode = kPilotChase;
        ship->targetId = rock->id;
        ship->modeRepeats = repeats;
        ship->thrusting = false;
        const float charge = ship->charge;
        Chase(ship);
        EXPECT_EQ(ship->thrusting, repeats > 10);
        EXPECT_NEAR(ship->charge - charge, 3.0f * kTick, 1e-6f);
    }
    // Already fast, it starts counting again instead.
    BodyOf(ship)->SetLinearVelocity({0, 0, 7});
    ship->thrusting = false;
    Chase(ship);
    EXPECT_FALSE(ship->thrusting);
    EXPECT_EQ(ship->modeRepeats, 0);
}

TEST_F(AutopilotTest, ATurnIsAtMostATenthOfTheTurnRateAndTurnsTowardThePoint)
{
    DFShip* ship = Pilot();
    DFShip* pod = World().SpawnPod(true);
    ASSERT_NE(pod, nullptr);
    struct Case {
        DFShip* ship;
        float limit;
    };
    for (const Case& c : {Case{ship, 0.2f}, Case{pod, 0.05f}}) {
        SCOPED_TRACE(c.limit);
        const float before = Yaw(c.ship);
        // A point square to its right (+x from +z): the largest turn.
        D3DXVECTOR3 forward;
        c.ship->GetForward(forward);
        const D3DXVECTOR3 right = RotateVectorByQuaternion(forward, QuaternionFromYawPitchRoll(kPi / 2, 0, 0));
        PlayerCommand command;
        c.ship->TurnToward(c.ship->GetPosition() + right * 10.0f, c.ship->turnRate * World().timeScale, 0.0f, command);
        c.ship->Fly(command, kTick);
        EXPECT_NEAR(Yaw(c.ship) - before, c.limit, 1e-4f);
        c.ship->GetForward(forward);
        EXPECT_LT(VectorLength(c.ship->aimDir - forward), 1e-5f);
    }
}

TEST_F(AutopilotTest, APodChasesAndAttacksButNeverChargesNorBombs)
{
    DFShip* ship = Pilot();
    ship->autopilot = false;
    DFShip* pod = World().SpawnPod(true);
    ASSERT_NE(pod, nullptr);
    // Far off: the pod chases it, then attacks once near.
    Rock({World().areaMaxX - 3, 0, World().areaMinZ + 3});
    World().bombs = 3;
    bool attacked = false, chased = false;
    for (int tick = 0; tick < 900 && !(attacked && chased); ++tick) {
        Step();
        if (!pod->mesh || World().FindEntity(pod->id) != pod) break;
        attacked |= pod->pilotMode == kPilotAttack;
        chased |= pod->pilotMode == kPilotChase;
        ASSERT_FALSE(pod->charging) << tick;
        ASSERT_EQ(World().bombs, 3) << tick;
    }
    EXPECT_TRUE(attacked);
    EXPECT_TRUE(chased);
}

TEST_F(AutopilotTest, ASeededAttractMinuteScoresAndReplaysTickForTick)
{
    auto run = [&] {
        SetRandomSeed(4242);
        // The physics world outlives the game here: its stepper's generator
        // starts again as it does with each new physics world.
        dRandSetSeed(0);
        StartWorld();
        DFWorld& world = World();
        world.attractMode = true;
        std::vector<uint64_t> hashes;
        bool flew = false;
        for (int tick = 0; tick < 3600; ++tick) {
            Step();
            hashes.push_back(HashWorldState(world));
            if (const DFShip* ship = world.GetShip()) flew |= ship->autopilot && ship->pilotMode != kPilotIdle;
        }
        EXPECT_TRUE(flew);
        EXPECT_GT(world.score, 0u);
        StopGame();
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    const std::vector<uint64_t> second = run();
    ASSERT_EQ(second.size(), first.size());
    const auto parted = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_EQ(parted.first, first.end()) << "the runs part at tick " << (parted.first - first.begin());
}
