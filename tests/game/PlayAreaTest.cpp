// The play area with the bounds x -40..40 and z -30..30: the wrap rule for
// entities that have and have not come fully inside, the draw duplicates at
// the opposite edges, the bounds test, the heading function and the
// flattening back onto the plane.
#include <gtest/gtest.h>

#include <cmath>

#include "WorldTestSupport.h"
#include "game/entities/DFAsteroid.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/EntityTypes.h"

namespace {
class PlayAreaTest : public WorldTest {
protected:
    // Rocks and a small enemy of radius 2, with bodies.
    DFWorld& StartArea()
    {
        WriteRocks("asteroidB");
        WriteMesh("enemy1.kmf", 5, 2.0f);
        DFWorld& world = StartWorld();
        world.areaMinX = -40;
        world.areaMaxX = 40;
        world.areaMinZ = -30;
        world.areaMaxZ = 30;
        return world;
    }
    DFAsteroid* Rock(const D3DXVECTOR3& p, const D3DXVECTOR3& v)
    {
        return World().CreateAsteroid(kEntityAsteroidBig, p, v, -1, false);
    }
};
}  // namespace

// Wrapping mirrors the coordinate to the other side, so 40.5 becomes -40.5 and -31 becomes 31. An
// entity already inside wraps once it is past a bound and moving outward. One still coming in must
// first be past by more than its radius: 41 is 1 past and stays, while 42.5 is 2.5 past and wraps,
// using the radius of 2 these numbers assume. A point exactly on a bound is not past it.
TEST_F(PlayAreaTest, AnEntityWrapsOnlyMovingOutwardAndFromAsFarAsItHadEnteredOnce)
{
    DFWorld& world = StartArea();
    struct Case {
        const char* what;
        D3DXVECTOR3 at, velocity;
        bool inside;  // both inside flags
        D3DXVECTOR3 after;
    };
    const Case cases[] = {
        {"inside, out across +x", {40.5f, 0, 0}, {1, 0, 0}, true, {-40.5f, 0, 0}},
        {"inside, out across -z", {5, 0, -31}, {0, 0, -1}, true, {5, 0, 31}},
        {"coming in, within its radius", {41, 0, 0}, {1, 0, 0}, false, {41, 0, 0}},
        {"coming in, beyond its radius", {42.5f, 0, 0}, {1, 0, 0}, false, {-42.5f, 0, 0}},
        {"moving inward, inside", {41, 0, 0}, {-1, 0, 0}, true, {41, 0, 0}},
        {"moving inward, coming in", {-45, 0, 0}, {1, 0, 0}, false, {-45, 0, 0}},
        {"on the edge", {40, 0, 30}, {1, 0, 1}, true, {40, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DFAsteroid* rock = Rock(c.at, c.velocity);
        rock->insideX = rock->insideZ = c.inside;
        // WrapPosition reports true exactly when it moved the entity, so the expected result
        // follows from whether the position changes.
        EXPECT_EQ(world.WrapPosition(rock, true, true), c.after != c.at);
        EXPECT_EQ(PositionOf(rock), c.after);
        // The physics body must land on the wrapped position as well as the node.
        EXPECT_EQ(BodyOf(rock)->GetPosition(), c.after);
        world.RemoveEntity(rock);
    }
    // An axis not asked for stays.
    DFAsteroid* rock = Rock({45, 0, 0}, {1, 0, 0});
    rock->insideX = true;
    // The rock is past +x, moving outward, with insideX set, so only the false x argument keeps it
    // in place.
    EXPECT_FALSE(world.WrapPosition(rock, false, true));
}

TEST_F(PlayAreaTest, AnEntityComesFullyInsideOneAxisAtATime)
{
    DFWorld& world = StartArea();
    DFAsteroid* rock = Rock({38.5f, 0, 29}, {0, 0, 0});
    // At x 38.5 a radius of 2 reaches past 40, and at z 29 past 30, so neither flag is set yet.
    world.UpdateInsideFlags(rock);
    EXPECT_FALSE(rock->insideX || rock->insideZ);
    MoveTo(rock, {38, 0, 28});  // touching the edges is not inside yet
    world.UpdateInsideFlags(rock);
    EXPECT_FALSE(rock->insideX || rock->insideZ);
    // Each axis is judged on its own: at x 37.9 a radius of 2 stays strictly within 40, and z 0 is
    // far from both z bounds.
    MoveTo(rock, {37.9f, 0, 0});
    world.UpdateInsideFlags(rock);
    EXPECT_TRUE(rock->insideX && rock->insideZ);
    MoveTo(rock, {60, 0, 0});  // never cleared again
    world.UpdateInsideFlags(rock);
    EXPECT_TRUE(rock->insideX);
}

TEST_F(PlayAreaTest, DuplicatesShowAnEdgeEntityAcrossEachEdgeAndTheCorner)
{
    DFWorld& world = StartArea();
    // Only entities with both inside flags set and within reach of an edge get duplicates, so the
    // flagless rock at x 39 and the middle rock get none.
    DFAsteroid* corner = Rock({39, 0, 29}, {0, 0, 0});
    corner->insideX = corner->insideZ = true;
    DFAsteroid* bottom = Rock({0, 0, -29}, {0, 0, 0});
    bottom->insideX = bottom->insideZ = true;
    Rock({39, 0, 0}, {0, 0, 0});  // not inside yet
    DFAsteroid* middle = Rock({0, 0, 0}, {0, 0, 0});
    middle->insideX = middle->insideZ = true;
    // The enemy is inside and sits 1 from the -x bound, but both its wrap flags are false, and the
    // expected list gives it no duplicate.
    DFEntity* enemy = world.CreateEnemy(kEntityGunship, {-39, 0, 0}, {0, 0, 0}, 6, -1, false, true);
    ASSERT_NE(enemy, nullptr);
    enemy->insideX = enemy->insideZ = true;
    EXPECT_FALSE(enemy->wrapX || enemy->wrapZ);

    world.BuildWrapDuplicates();
    struct Expected {
        const DFEntity* entity;
        D3DXVECTOR3 at;
    };
    // Duplicates sit one area width (80) or depth (60) across. The corner rock at (39, 29) gets
    // (-41, 29), the diagonal (-41, -31) and (39, -31), in that order. The bottom rock at z -29
    // gets only z 31.
    const Expected expected[] = {
        {corner, {-41, 0, 29}}, {corner, {-41, 0, -31}}, {corner, {39, 0, -31}}, {bottom, {0, 0, 31}}};
    ASSERT_EQ(world.wrapDuplicates.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        // A duplicate reuses the entity's own scene node, and ownPosition records where Render
        // must put that node back after drawing it elsewhere.
        EXPECT_EQ(world.wrapDuplicates[i].node, expected[i].entity->mesh);
        EXPECT_EQ(world.wrapDuplicates[i].position, expected[i].at);
        EXPECT_EQ(world.wrapDuplicates[i].ownPosition, PositionOf(expected[i].entity));
    }
    // A duplicate never outlives its entity.
    world.RemoveEntity(corner);
    // Removing the corner rock drops all three of its duplicates and leaves the bottom rock's one.
    ASSERT_EQ(world.wrapDuplicates.size(), 1u);
    EXPECT_EQ(world.wrapDuplicates[0].node, bottom->mesh);
    // Drawing puts every node back where it was.
    world.Render();
    EXPECT_EQ(PositionOf(bottom), D3DXVECTOR3(0, 0, -29));
}

TEST_F(PlayAreaTest, APointOnABoundIsInside)
{
    DFWorld& world = StartArea();
    DFAsteroid* rock = Rock({0, 0, 0}, {0, 0, 0});
    struct Case {
        D3DXVECTOR3 at;
        bool checkX, checkZ, outside;
    };
    // Bounds are inclusive and only the node's position is tested, not its radius: 40 and (-40,
    // 30) are inside, while 40.01 is outside. An axis whose check flag is false is ignored, so z
    // -30.5 and x 41 count as inside when only the other axis is checked.
    const Case cases[] = {
        {{40, 0, 0}, true, true, false},    {{-40, 0, 30}, true, true, false},    {{40.01f, 0, 0}, true, true, true},
        {{0, 0, -30.5f}, true, true, true}, {{0, 0, -30.5f}, true, false, false}, {{41, 0, 0}, false, true, false},
    };
    for (const Case& c : cases) {
        MoveTo(rock, c.at);
        EXPECT_EQ(world.IsOutsidePlayArea(rock->mesh, c.checkX, c.checkZ), c.outside)
            << c.at.x << " " << c.at.z << " " << c.checkX << c.checkZ;
    }
}

TEST(YawFromDirection, TurnsPlusZOntoTheHorizontalPartOfTheDirection)
{
    struct Case {
        D3DXVECTOR3 direction;
        float yaw;
    };
    // The cases fit the angle of the horizontal part measured from +z toward +x. For example, (1,
    // 5, 0) gives π/2 whatever y is, (1, 0, 1) gives π/4, and a vector with no horizontal part
    // gives 0. An x of negative zero with z -3 still gives π, not -π.
    const Case cases[] = {
        {{0, 0, 0}, 0.0f},     {{0, 7, 0}, 0.0f},      {{1, 5, 0}, kPi / 2}, {{0, 0, -3}, kPi},
        {{-0.0f, 0, -3}, kPi}, {{-2, 0, 0}, -kPi / 2}, {{0, 0, 0.5f}, 0.0f}, {{1, 0, 1}, kPi / 4},
    };
    for (const Case& c : cases) {
        const float yaw = YawFromDirection(c.direction);
        EXPECT_NEAR(yaw, c.yaw, 1e-6f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        // Directions with no horizontal part are skipped, since a zero vector has no direction to
        // compare after normalizing.
        if (c.direction.x != 0 || c.direction.z != 0) {
            // The yaw rotation turns +z onto the direction's horizontal part.
            const D3DXVECTOR3 turned = RotateVectorByQuaternion({0, 0, 1}, QuaternionFromYawPitchRoll(yaw, 0, 0));
            const D3DXVECTOR3 flat = VectorNormalize({c.direction.x, 0, c.direction.z});
            EXPECT_NEAR(turned.x, flat.x, 1e-6f);
            EXPECT_NEAR(turned.z, flat.z, 1e-6f);
        }
    }
}

TEST_F(PlayAreaTest, FlatteningPutsALiftedTiltedBodyBackLevelOnThePlaneWithItsHeading)
{
    DFWorld& world = StartArea();
    DFAsteroid* rock = Rock({3, 0, 4}, {1, 0, 0});
    PhysicsObject* body = BodyOf(rock);
    // The body is lifted to y 2, tilted by pitch 0.3 and roll 0.2 and given an upward speed of
    // 0.5, so flattening has each of these to undo.
    body->SetPosition({3, 2, 4});
    body->SetOrientation(QuaternionFromYawPitchRoll(0.7f, 0.3f, 0.2f));
    body->SetLinearVelocity({1, 0.5f, 0});
    body->SetAngularVelocity({0, 0, 0});
    const float heading = YawFromDirection(RotateVectorByQuaternion({0, 0, 1}, body->GetOrientation()));
    // The clock is a second of game time: the next tick reaches it.
    world.flattenClock = 0.99f;
    Step();
    // The clock is reset to exactly 0 rather than keeping whatever time ran past the second.
    EXPECT_EQ(world.flattenClock, 0.0f);
    EXPECT_EQ(body->GetPosition().y, 0.0f);
    EXPECT_EQ(body->GetLinearVelocity().y, 0.0f);
    const D3DXVECTOR3 forward = RotateVectorByQuaternion({0, 0, 1}, body->GetOrientation());
    const D3DXVECTOR3 up = RotateVectorByQuaternion({0, 1, 0}, body->GetOrientation());
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    // Forward lying in the plane and up pointing straight up together show that pitch and roll
    // were both removed, while the yaw still matches the heading recorded before.
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    EXPECT_NEAR(YawFromDirection(forward), heading, 1e-5f);
    // The node follows its body at the next step.
    Step();
    EXPECT_NEAR(PositionOf(rock).y, 0.0f, 1e-6f);
}
