// The world's services: radial pushes and pulls with their falloff and the
// kinds they skip, an entity at the centre (no force, no NaN), the pull that
// brings strays back, the camera shake, splitting, the id lookups, and the
// health bars read back in pixels from the device.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"
#include "render/Render2D.h"
#include "scene/CameraKV.h"

namespace {
class ForcesTest : public WorldTest {
protected:
    explicit ForcesTest(int width = 64, int height = 48) : WorldTest(width, height) {}

    // Rocks of density 1 and metal of density 2, radius 2; a boss; the ship.
    void WriteBodies()
    {
        WriteRocks("asteroidB");
        WriteRocks("asteroidM");
        WriteRocks("metalM", 2.0f, 2.0f);
        WriteMesh("ambient1.kmf", 3, 2.0f, 2.0f);
        WriteMesh("boss1.kmf", 8, 3.0f);
        WriteMesh("ship1.kmf", 1, 1.0f);
        WriteMesh("bombBody.kmf", 7, 1.0f);
    }
    DFEntity* Make(int type, const D3DXVECTOR3& at, const D3DXVECTOR3& velocity = {0, 0, 0})
    {
        DFEntity* e = type >= kEntityBoss1 && type <= kEntityBoss6
            ? static_cast<DFEntity*>(World().CreateEnemy(type, at, velocity, kWeaponEmpty, -1, false, true))
            : World().CreateAsteroid(type, at, velocity, -1, false);
        if (e) BodyOf(e)->SetForce({0, 0, 0});
        return e;
    }
    static D3DXVECTOR3 ForceOn(const DFEntity* e) { return BodyOf(e)->GetForce(); }
    static bool Finite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
};

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

TEST_F(ForcesTest, ARadialForceFallsOffToItsRadiusAndSkipsBossesAndMetal)
{
    WriteBodies();
    StartWorld();
    struct Case {
        const char* what;
        int type;
        D3DXVECTOR3 at;
        float radius, strength;
        bool bias;
        D3DXVECTOR3 velocity, force;
    };
    const D3DXVECTOR3 still{0, 0, 0};
    const Case cases[] = {
        {"half way out", kEntityAsteroidBig, {25, 0, 0}, 50, 200, false, still, {100, 0, 0}},
        {"on the radius", kEntityAsteroidBig, {0, 0, -50}, 50, 200, false, still, still},
        {"beyond it", kEntityAsteroidMedium, {60, 0, 0}, 50, 200, false, still, still},
        {"a boss", kEntityBoss1, {25, 0, 0}, 50, 200, false, still, still},
        {"a metal piece", kEntityMetalMedium, {25, 0, 0}, 50, 200, false, still, still},
        {"a pull, density 2", kEntityAmbient1, {0, 0, 5}, 25, -5, false, still, {0, 0, -4 * 2}},
        {"at the centre", kEntityAsteroidBig, {0, 0, 0}, 50, 200, false, still, still},
        {"at the centre, with the bias", kEntityAsteroidBig, {0, 0, 0}, 50, 200, true, {4, 0, 0}, still},
        // The bias turns the push partly along the motion...
        {"biased", kEntityAsteroidBig, {0, 0, 25}, 50, 200, true, {0, 0, -20}, {0, 0, 100}},
        // ...and where it cancels the offset, the push goes along +z.
        {"biased to nothing", kEntityAsteroidBig, {10, 0, 0}, 50, 200, true, {-20, 0, 0}, {0, 0, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World().Reset(false);
        DFEntity* e = Make(c.type, c.at, c.velocity);
        ASSERT_NE(e, nullptr);
        World().RadialForce({0, 0, 0}, c.radius, c.strength, c.bias);
        ExpectNear(ForceOn(e), c.force, 1e-3f);
    }
}

// Every bomb and repulse blast is centred on the ship, which is itself in
// the list: it gets no force and no NaN ever reaches its body.
TEST_F(ForcesTest, TheShipUnderItsOwnBombStaysFinite)
{
    WriteBodies();
    StartPlay();
    DFWorld& world = World();
    DFShip* ship = world.GetShip();
    DFEntity* rock = Make(kEntityAsteroidBig, {10, 0, 0});
    world.bombs = 1;
    Step(Key(KEY_ENTER));
    EXPECT_EQ(world.bombs, 0);
    EXPECT_EQ(ForceOn(ship), D3DXVECTOR3(0, 0, 0));
    EXPECT_GT(ForceOn(rock).x, 0.0f);
    for (int tick = 0; tick < 10; ++tick) Step();
    EXPECT_TRUE(Finite(BodyOf(ship)->GetPosition()));
    EXPECT_TRUE(Finite(BodyOf(ship)->GetLinearVelocity()));
    EXPECT_TRUE(Finite(PositionOf(ship)));
}

TEST_F(ForcesTest, StraysOutsideThePlayAreaArePulledTowardTheOrigin)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    world.areaMinX = -40;
    world.areaMaxX = 40;
    world.areaMinZ = -30;
    world.areaMaxZ = 30;
    DFEntity* stray = Make(kEntityMetalMedium, {45, 0, 0});  // metal: not pulled
    DFEntity* wreck = Make(kEntityAmbient1, {45, 0, 0});
    DFEntity* inside = Make(kEntityAsteroidBig, {39, 0, 0});
    DFEntity* below = Make(kEntityAsteroidBig, {0, 0, -31});
    DFEntity* boss = Make(kEntityBoss1, {0, 0, 35});
    world.PullStraysInside(25);
    EXPECT_EQ(ForceOn(stray), D3DXVECTOR3(0, 0, 0));
    ExpectNear(ForceOn(wreck), {-50, 0, 0}, 1e-4f);
    EXPECT_EQ(ForceOn(inside), D3DXVECTOR3(0, 0, 0));
    ExpectNear(ForceOn(below), {0, 0, 25}, 1e-4f);
    EXPECT_EQ(ForceOn(boss), D3DXVECTOR3(0, 0, 0));
}

TEST_F(ForcesTest, AShakeShrinksToNothingAndLeavesTheCameraExactlyAtRest)
{
    DFWorld& world = StartWorld();
    CameraKV* camera = host->GetScene()->GetCamera();
    const D3DXVECTOR3 rest = world.cameraRestPosition;
    EXPECT_EQ(rest, D3DXVECTOR3(0, 60, 0));
    world.StartShake(1.0f, 1.0f);
    for (int tick = 0; tick < 30; ++tick) Step();
    const D3DXVECTOR3 offset = camera->GetPosition() - rest;
    EXPECT_NEAR(VectorLength(offset), 0.5f, 1e-4f);
    EXPECT_EQ(offset.y, 0.0f);
    int tick = 30;
    while (world.shakeRemaining != 0.0f && tick < 100) {
        Step();
        ++tick;
    }
    EXPECT_NEAR(tick, 60, 1);
    EXPECT_EQ(camera->GetPosition(), rest);
    // A new game puts a shaking camera back at once.
    world.StartShake(1.0f, 2.0f);
    Step();
    EXPECT_NE(camera->GetPosition(), rest);
    world.Reset(false);
    EXPECT_EQ(camera->GetPosition(), rest);
    EXPECT_EQ(world.shakeRemaining, 0.0f);
}

TEST_F(ForcesTest, SplitPiecesFlyApartAndTheirVelocitiesAddUpToTheBodys)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    DFEntity* big = Make(kEntityAsteroidBig, {4, 0, -6}, {3, 0, -1});
    for (unsigned count : {1u, 2u, 3u}) {
        SCOPED_TRACE(count);
        const size_t before = world.entities.size();
        world.SplitAsteroid(kEntityAsteroidMedium, BodyOf(big), count, 4.0f);
        ASSERT_EQ(world.entities.size(), before + count);
        D3DXVECTOR3 sum{0, 0, 0};
        for (size_t i = before; i < world.entities.size(); ++i) {
            const DFEntity* piece = world.entities[i].get();
            EXPECT_EQ(piece->type, kEntityAsteroidMedium);
            sum += BodyOf(piece)->GetLinearVelocity();
            // A fifth of the body's radius out from its centre.
            EXPECT_NEAR(VectorLength(PositionOf(piece) - D3DXVECTOR3(4, 0, -6)), 0.2f * 2.0f, 1e-5f);
        }
        if (count > 1) ExpectNear(sum, {3, 0, -1}, 1e-5f);
    }
    world.SplitAsteroid(kEntityAsteroidMedium, BodyOf(big), 0, 4.0f);
    world.SplitAsteroid(kEntityAsteroidMedium, nullptr, 2, 4.0f);
    EXPECT_EQ(world.entities.size(), 7u);
}

TEST_F(ForcesTest, LookupsFindListedEntitiesByIdAndTheNearestToASegment)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    EXPECT_EQ(world.FindNearestToSegment({0, 0, 0}, {0, 0, 10}, -1), -1);
    DFEntity* left = Make(kEntityAsteroidBig, {-3, 0, 5});
    DFEntity* right = Make(kEntityAsteroidBig, {3, 0, 5});
    DFEntity* far = Make(kEntityAsteroidBig, {0, 0, 30});
    // Equally near: the one earlier in the list.
    EXPECT_EQ(world.FindNearestToSegment({0, 0, 0}, {0, 0, 10}, -1), left->id);
    EXPECT_EQ(world.FindNearestToSegment({0, 0, 0}, {0, 0, 10}, left->id), right->id);
    // Past its end the segment reaches no further than its end point.
    EXPECT_EQ(world.FindNearestToSegment({0, 0, 20}, {0, 0, 40}, -1), far->id);
    EXPECT_EQ(world.FindEntity(right->id), right);
    D3DXVECTOR3 at;
    EXPECT_TRUE(world.GetEntityPosition(far->id, at));
    EXPECT_EQ(at, D3DXVECTOR3(0, 0, 30));
    // Player shots are not listed; gone entities are not found.
    const int shot = world.CreateBullet(kWeaponBullet, 1, false, {0, 0, 5}, {0, 0, 1}, -1)->id;
    EXPECT_EQ(world.FindEntity(shot), nullptr);
    const int goneId = right->id;
    world.RemoveEntity(right);
    EXPECT_EQ(world.FindEntity(goneId), nullptr);
    EXPECT_FALSE(world.GetEntityPosition(goneId, at));
    EXPECT_EQ(at, D3DXVECTOR3(0, 0, 30));
}

namespace {
// A device of the layout's size (640 x 480) to read the bars back from.
class HealthBarTest : public ForcesTest {
protected:
    HealthBarTest() : ForcesTest(640, 480) {}
    void SetUp() override
    {
        ForcesTest::SetUp();
        g_testLayout = 0;
        render2D.emplace(g_Render2D, device);
    }
    void TearDown() override
    {
        render2D.reset();
        ForcesTest::TearDown();
    }
    std::optional<ScopedSingleton<Render2D>> render2D;
};
}  // namespace

TEST_F(HealthBarTest, ABarIsABlackFrameAroundAWhiteStripThreePixelsAPoint)
{
    WriteBodies();
    DFWorld& world = StartWorld();
    g_CameraKV->Update(0.0f);
    struct Case {
        int maxHealth, health;
        int frameWidth, stripWidth;  // 0: no bar
    };
    const Case cases[] = {{5, 2, 17, 6}, {50, 20, 38, 15}, {5, 0, 0, 0}, {5, kIndestructible, 0, 0}};
    const D3DCOLOR blue = D3DCOLOR_XRGB(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " of " << c.maxHealth);
        world.Reset(false);
        DFEntity* rock = Make(kEntityAsteroidBig, {0, 0, 0});  // drawn at (320, 240)
        rock->maxHealth = c.maxHealth;
        rock->health = c.health;
        rock->healthBarAlpha = 1.0f;
        device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0);
        world.DrawHealthBars();
        std::vector<uint8_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(device->ReadBackBuffer(pixels, w, h));
        ASSERT_EQ(w, 640);
        // The frame's left edge is the centre less half its width, its top
        // the bar offset (30) above the centre, in whole pixels.
        const D3DXVECTOR2 at =
            ProjectToScreen({0, 0, 0}, *g_CameraKV->GetViewMatrix(), *g_CameraKV->GetProjectionMatrix(), {640, 480});
        ASSERT_NEAR(at.x, 320, 0.01f);
        ASSERT_NEAR(at.y, 240, 0.01f);
        const int left = int(at.x - 0.5f * float(c.frameWidth)), top = int(at.y - 30);
        int wrong = 0;
        for (int y = top - 3; y < top + 8; ++y)
            for (int x = left - 3; x < left + c.frameWidth + 3; ++x) {
                const uint8_t* p = &pixels[(size_t(y) * 640 + size_t(x)) * 4];
                const bool inFrame = c.frameWidth && x >= left && x < left + c.frameWidth && y >= top && y < top + 5;
                const bool inStrip =
                    inFrame && x >= left + 1 && x < left + 1 + c.stripWidth && y >= top + 1 && y < top + 4;
                const int expected[3] = {inStrip ? 255 : 0, inStrip ? 255 : 0, inFrame ? (inStrip ? 255 : 0) : 255};
                wrong += p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2];
            }
        EXPECT_EQ(wrong, 0);
    }
}
