// The bodies of the generated templates in a short headless physics run,
// under the forces the game puts on them: the ship's boost reaches its cap
// in about 1.5 s, a pickup pulled toward the ship arrives from 15 units in
// about a second, the strafer is the quickest enemy and the large ones are
// sluggish, and the steering torque of every enemy and turret settles on
// its target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/EngineServices.h"
#include "core/D3DXMath.h"
#include "core/Math.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/MeshKV.h"

namespace {

constexpr float kTick = 1.0f / 60;

class BodyTuning : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game's world: no gravity, bodies moved by the simulation, every
        // step a tick.
        g_PhysicsWorld->SetGravity(0);
        g_PhysicsWorld->SetSimulation(true);
    }

    // A template's body alone in the world, at rest at the origin, facing +z.
    PhysicsObject* Body(const char* name)
    {
        const std::string folder = std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media";
        meshes.push_back(std::make_unique<MeshKV>(nullptr, name, folder.c_str(), nullptr, true));
        PhysicsObject* body = meshes.back()->GetPhysicsObject();
        EXPECT_NE(body, nullptr) << name;
        if (body) body->SetCollision(false);
        return body;
    }

    EngineServices services;
    std::vector<std::unique_ptr<MeshKV>> meshes;
};

float Speed(PhysicsObject* body) { return VectorLength(body->GetLinearVelocity()); }

// The seconds a boosting ship takes to reach the game's cap of 30: each
// tick the world steps, the ship pushes along its aim with 15 and its speed
// is clamped to the cap.
float SecondsToCap(PhysicsObject* ship)
{
    for (int tick = 1; tick <= 600; ++tick) {
        ship->AddForce({0, 0, 15});
        g_PhysicsWorld->Step(kTick, true);
        if (Speed(ship) >= 29.9f) return float(tick) * kTick;
    }
    return 1e9f;
}

// The seconds a pickup 15 units from a ship takes to reach it (to touch it:
// within 2 units), pulled by 30 / d toward the ship from where its speed
// will carry it, as the game pulls currency.
float SecondsToArrive(PhysicsObject* pickup)
{
    const D3DXVECTOR3 ship{0, 0, 0};
    pickup->SetPosition({15, 0, 0});
    for (int tick = 0; tick <= 600; ++tick) {
        const D3DXVECTOR3 p = pickup->GetPosition();
        const float d = VectorLength(ship - p);
        if (d < 2.0f) return float(tick) * kTick;
        const D3DXVECTOR3 ahead = p + pickup->GetLinearVelocity() * (d * 0.033f);
        pickup->AddForce(VectorNormalize(ship - ahead) * (30.0f / d));
        g_PhysicsWorld->Step(kTick, true);
    }
    return 1e9f;
}

// The acceleration of an enemy from rest under its thrust, which the game
// multiplies by the body's density.
float Acceleration(PhysicsObject* enemy, float thrust)
{
    for (int tick = 0; tick < 15; ++tick) {
        enemy->AddForce({0, 0, enemy->GetDensity() * thrust});
        g_PhysicsWorld->Step(kTick, true);
    }
    return enemy->GetLinearVelocity().z / (15 * kTick);
}

D3DXVECTOR3 Forward(PhysicsObject* body) { return RotateVectorByQuaternion({0, 0, 1}, body->GetOrientation()); }

// The enemies' steering: a torque of the body's density times the turn rate
// times 50 every tick, toward the side where the target lies as seen a
// quarter second ahead on the present turn.
void Steer(PhysicsObject* body, const D3DXVECTOR3& target, float turnRate)
{
    const D3DXVECTOR3 dir = VectorNormalize(target - body->GetPosition());
    const float yawAhead = body->GetAngularVelocity().y * 0.25f;
    const D3DXQUATERNION turn = QuaternionFromYawPitchRoll(yawAhead, 0, 0), now = body->GetOrientation();
    D3DXQUATERNION ahead;
    D3DXQuaternionMultiply(&ahead, &now, &turn);
    const D3DXVECTOR3 f = RotateVectorByQuaternion({0, 0, 1}, ahead);
    // The target's side: positive when it lies to the right of the heading
    // (a positive yaw turns +z toward +x).
    const float side = f.z * dir.x - f.x * dir.z;
    const float magnitude = body->GetDensity() * turnRate * 50;
    body->AddTorque({0, side >= 0 ? magnitude : -magnitude, 0});
}

}  // namespace

TEST_F(BodyTuning, ABoostingShipOrPodReachesTheSpeedCapInAboutOneAndAHalfSeconds)
{
    for (const char* name : {"ship1.kmf", "pod.kmf"}) {
        PhysicsObject* craft = Body(name);
        ASSERT_NE(craft, nullptr);
        const float seconds = SecondsToCap(craft);
        EXPECT_GT(seconds, 1.25f) << name;
        EXPECT_LT(seconds, 1.75f) << name;
    }
}

TEST_F(BodyTuning, APickupFifteenUnitsAwayArrivesInAboutASecond)
{
    for (const char* name : {"currency.kmf", "multiplier.kmf"}) {
        PhysicsObject* pickup = Body(name);
        ASSERT_NE(pickup, nullptr);
        pickup->SetLinearDamping(0);  // as the factory sets it
        const float seconds = SecondsToArrive(pickup);
        EXPECT_GT(seconds, 0.7f) << name;
        EXPECT_LT(seconds, 1.3f) << name;
    }
}

TEST_F(BodyTuning, TheStraferIsTheQuickestEnemyAndTheLargeOnesAreSluggish)
{
    // Types 11 to 18 and their thrust; type 14 also dashes with 100.
    const float thrust[8] = {20, 38, 120, 15, 10, 7, 15, 15};
    float a[8] = {};
    for (int i = 0; i < 8; ++i) {
        PhysicsObject* enemy = Body(("enemy" + std::to_string(i + 1) + ".kmf").c_str());
        ASSERT_NE(enemy, nullptr);
        a[i] = Acceleration(enemy, thrust[i]);
        EXPECT_GT(a[i], 0.3f) << "enemy" << i + 1 << " must still get going";
    }
    PhysicsObject* dodger = Body("enemy4.kmf");
    ASSERT_NE(dodger, nullptr);
    const float dash = Acceleration(dodger, 100);
    for (int i = 0; i < 8; ++i)
        if (i != 2) {
            EXPECT_GT(a[2], 2 * a[i]) << "enemy3 against enemy" << i + 1;
        }
    EXPECT_GT(a[2], dash);
    const float slowestSmall = *std::min_element(a, a + 4), quickestLarge = *std::max_element(a + 4, a + 8);
    EXPECT_LT(quickestLarge, slowestSmall);
    EXPECT_LT(quickestLarge, 2.0f);
}

TEST_F(BodyTuning, ABossEnteringAtSpeedThreeDriftsWellIntoTheField)
{
    // The levels bring bosses in from beyond an edge at speed 3; below that
    // speed they nudge themselves on with a tenth of their density.
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        PhysicsObject* boss = Body(("boss" + std::to_string(i) + ".kmf").c_str());
        ASSERT_NE(boss, nullptr);
        boss->SetLinearVelocity({0, 0, 3});
        for (int tick = 0; tick < 600; ++tick) {
            if (Speed(boss) < 3.0f) boss->AddForce(Forward(boss) * (boss->GetDensity() * 0.1f));
            g_PhysicsWorld->Step(kTick, true);
        }
        EXPECT_GT(boss->GetPosition().z, 25.0f);
        EXPECT_GT(Speed(boss), 2.5f);
    }
}

TEST_F(BodyTuning, TheSteeringTorqueOfEnemiesAndTurretsSettlesOnTheTarget)
{
    struct Steered {
        const char* mesh;
        float turnRate;
        float settleSeconds;
    };
    const Steered steered[] = {
        {"enemy1.kmf", 3, 1.5f},  {"enemy2.kmf", 3, 1.5f},  {"enemy3.kmf", 3, 1.5f}, {"enemy4.kmf", 3, 1.5f},
        {"enemy5.kmf", 0.5f, 8},  {"enemy6.kmf", 0.5f, 8},  {"enemy7.kmf", 0.5f, 8}, {"enemy8.kmf", 0.5f, 8},
        {"turret1.kmf", 3, 1.0f}, {"turret2.kmf", 3, 1.0f},
    };
    for (const Steered& s : steered) {
        SCOPED_TRACE(s.mesh);
        PhysicsObject* body = Body(s.mesh);
        ASSERT_NE(body, nullptr);
        EXPECT_GT(body->GetBodyInfo()->angularDamping, 0.0f);
        // The target lies a quarter turn to the right.
        const D3DXVECTOR3 target{20, 0, 0};
        const int settle = int(s.settleSeconds * 60), end = settle + 120;
        float lowestFacing = 1, lowestYaw = 10, highestYaw = -10;
        for (int tick = 0; tick < end; ++tick) {
            Steer(body, target, s.turnRate);
            g_PhysicsWorld->Step(kTick, true);
            if (tick < settle) continue;
            const D3DXVECTOR3 f = Forward(body);
            lowestFacing = std::min(lowestFacing, f.x);
            lowestYaw = std::min(lowestYaw, std::atan2(f.x, f.z));
            highestYaw = std::max(highestYaw, std::atan2(f.x, f.z));
        }
        // Facing the target from then on, its heading still within a few degrees.
        EXPECT_GT(lowestFacing, 0.99f);
        EXPECT_LT(highestYaw - lowestYaw, 0.07f);
    }
}
