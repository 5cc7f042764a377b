/*
 * Exercises the camera's projection, change flag, view and frustum through its public setters,
 * with Update(0) as the step that turns a changed pose into new view and frustum matrices.
 * ToScreen maps a world point through view times projection, so checks are made in normalised
 * screen units. ClearDirty plays the frame loop's once-per-frame reset, so each IsViewChanged
 * check covers only the calls made after it. Orthographic views are chosen by a type number and
 * hold the pose against Orbit and Rotate until SetPerspective switches back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Math.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"

namespace {

// Normalised device x, y of a world point through the camera.
D3DXVECTOR2 ToScreen(const CameraKV& camera, const D3DXVECTOR3& p)
{
    // Only x and y are kept; depth is checked through the view matrix where a test needs it.
    const D3DXVECTOR3 q = VectorTransformCoord(p, camera.GetView() * camera.GetProjection());
    return {q.x, q.y};
}

}  // namespace

TEST(CameraKV, NewCameraHasTheDefaultPerspective)
{
    CameraKV camera(nullptr, 1.333f);
    const D3DXMATRIX p = camera.GetProjection();
    // The default field of view is 0.9, so the projection uses cot(0.45), about 2.07; _11 is that
    // over the aspect, about 1.55 for 1.333.
    const float cot = std::cos(0.45f) / std::sin(0.45f);
    EXPECT_NEAR(p._11, cot / 1.333f, 1e-5f);
    EXPECT_NEAR(p._22, cot, 1e-5f);
    // _33 = far/(far-near) and _43 = -near*far/(far-near) give far 3000 and near 1; _34 = 1 with
    // _44 = 0 is the left-handed perspective form.
    EXPECT_NEAR(p._33, 3000.0f / 2999.0f, 1e-6f);
    EXPECT_NEAR(p._43, -3000.0f / 2999.0f, 1e-6f);
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 0.0f);
    EXPECT_TRUE(camera.IsViewChanged());
}

TEST(CameraKV, SetPerspectiveKeepsZeroArgumentsAndRaisesNear)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetFar(500.0f);
    // Zero FOV and zero far leave the current values, while a near of 0.1 comes back raised to
    // 0.25.
    camera.SetPerspective({1, 2, 3}, {0, 0, 0, 1}, 0.0f, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetFOV(), 0.9f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 500.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 0.25f);
    EXPECT_FALSE(camera.IsOrthographic());
}

TEST(CameraKV, ChangeFlagFollowsRealChangesOnly)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({1, 2, 3});
    camera.ClearDirty();
    camera.SetPosition({1, 2, 3});
    EXPECT_FALSE(camera.IsViewChanged());
    camera.SetPosition({1, 2, 4});
    EXPECT_TRUE(camera.IsViewChanged());

    camera.SetOrthographic({0, 0, 0}, 2, 10, 10);
    const D3DXMATRIX before = camera.GetProjection();
    camera.ClearDirty();
    // In an orthographic view the FOV is stored, but the projection is not rebuilt and the flag
    // stays clear.
    camera.SetFOV(0.5f);
    EXPECT_FLOAT_EQ(camera.GetFOV(), 0.5f);
    EXPECT_EQ(camera.GetProjection(), before);
    EXPECT_FALSE(camera.IsViewChanged());
}

TEST(CameraKV, PerspectiveViewLooksAlongTheOrientation)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({0, 0, -5});
    // Update(0) builds the view and frustum from the position set above; with the identity
    // orientation the camera looks along +Z.
    camera.Update(0);
    const D3DXVECTOR2 centre = ToScreen(camera, {0, 0, 10});
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    // +X world is screen right, +Y screen up, in the left-handed view.
    EXPECT_GT(ToScreen(camera, {1, 0, 0}).x, 0.0f);
    EXPECT_GT(ToScreen(camera, {0, 1, 0}).y, 0.0f);
    // The frustum follows the view: in front is inside, behind is outside.
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, 10}, 1.0f), -1);
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, -20}, 1.0f), 1);
    camera.ClearDirty();
    camera.SetPosition({0, 0, 20});
    camera.Update(0);
    // After moving to z = 20 and updating, z = 10 lies behind the eye.
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, 10}, 1.0f), 1);
}

TEST(CameraKV, TopViewShowsTheWindowAroundTwiceTheCentre)
{
    CameraKV camera(nullptr, 1.0f);
    // Type 0 is the top view, looking straight down -Y from half the default far distance of 3000.
    camera.SetOrthographic({10, 0, 5}, 0, 40, 30);
    // View-plane window x -10..30, y -10..20 relative to an eye at (10, 1500, 5).
    const D3DXVECTOR2 centre = ToScreen(camera, {20, 0, 10});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // (40, 25) is 20 and 15 from the window centre (20, 10), half of 40 and 30, so it lands on the
    // corner (1, 1).
    const D3DXVECTOR2 corner = ToScreen(camera, {40, 0, 25});
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // The eye stands half the far distance above the centre: depth of y = 1500 is 0.
    EXPECT_NEAR(camera.GetView()._43, 1500.0f, 1e-2f);
    EXPECT_NEAR(camera.GetLook().y, -1.0f, 1e-6f);
}

namespace {

void ExpectVec(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(CameraKV, LookAtTurnsTheViewOntoThePoint)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({0, 0, -10});
    // From (0, 0, -10) the point (10, 0, -10) lies straight along +X, which becomes the look
    // direction; the point is kept as the look-at target.
    camera.LookAt({10, 0, -10}, true);
    camera.Update(0);
    ExpectVec(camera.GetLook(), {1, 0, 0});
    ExpectVec(camera.GetLookAtTarget(), {10, 0, -10});
    const D3DXVECTOR2 p = ToScreen(camera, {20, 0, -10});
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    // Upside down, the up axis flips instead of the view rolling back.
    CameraKV flipped(nullptr, 1.0f);
    // A roll of pi turns the camera upside down; after LookAt the up vector stays at -Y rather
    // than being reset to +Y.
    flipped.SetOrientation(QuaternionFromYawPitchRoll(0, 0, kPi));
    flipped.Update(0);
    flipped.LookAt({0, 0, 5}, false);
    flipped.Update(0);
    EXPECT_NEAR(flipped.GetUp().y, -1.0f, 1e-4f);
}

TEST(CameraKV, OrbitKeepsTheDistanceAndFacesThePoint)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({0, 0, -10});
    // Orbit takes yaw then pitch about the given centre and keeps the eye aimed at it.
    camera.Orbit({0, 0, 0}, kPi / 2, 0);
    camera.Update(0);
    // A quarter turn about +Y carries -Z to -X, still looking at the centre.
    ExpectVec(camera.GetPosition(), {-10, 0, 0});
    ExpectVec(camera.GetLook(), {1, 0, 0});

    // A pitch-only orbit must keep the 10-unit radius and keep facing the origin, checked at the
    // looser 1e-3 tolerance.
    camera.Orbit({0, 0, 0}, 0, 0.3f);
    camera.Update(0);
    EXPECT_NEAR(VectorLength(camera.GetPosition()), 10.0f, 1e-3f);
    ExpectVec(camera.GetLook(), VectorNormalize(-camera.GetPosition()), 1e-3f);
}

TEST(CameraKV, RotateTurnsThePivotWithTheCamera)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({1, 2, 3});
    D3DXVECTOR3 pivot(1, 2, 13);
    // Rotate turns the camera in place and carries the optional pivot with it: the pivot 10 ahead
    // at (1, 2, 13) swings to 10 along +X, (11, 2, 3).
    camera.Rotate(kPi / 2, 0, &pivot);
    camera.Update(0);
    ExpectVec(camera.GetPosition(), {1, 2, 3});
    ExpectVec(pivot, {11, 2, 3});
    ExpectVec(camera.GetLook(), {1, 0, 0});
}

TEST(CameraKV, OrthographicViewsIgnoreOrbitAndRotate)
{
    CameraKV camera(nullptr, 1.0f);
    // Type 1 is the side view.
    camera.SetOrthographic({3, 4, 5}, 1, 20, 10);
    const D3DXVECTOR3 position = camera.GetPosition();
    const D3DXQUATERNION orientation = camera.GetOrientation();
    camera.ClearDirty();
    // While orthographic, both calls must leave the pose untouched and the flag clear.
    camera.Orbit({0, 0, 0}, 1.0f, 0.5f);
    camera.Rotate(1.0f, 0.5f, nullptr);
    EXPECT_EQ(camera.GetPosition(), position);
    EXPECT_EQ(camera.GetOrientation(), orientation);
    EXPECT_FALSE(camera.IsViewChanged());
    // The side view looks along +X.
    ExpectVec(camera.GetLook(), {1, 0, 0});
    // A type no view knows still gives a usable front-facing camera.
    camera.SetOrthographic({0, 0, 0}, 7, 20, 10);
    ExpectVec(camera.GetLook(), {0, 0, 1});
    // Back to perspective through the one switch that does it.
    camera.SetPerspective({0, 0, -5}, {0, 0, 0, 1}, 0, 0, 0);
    EXPECT_FALSE(camera.IsOrthographic());
    EXPECT_FLOAT_EQ(camera.GetProjection()._34, 1.0f);
}

TEST(CameraKV, FrustumFollowsTheViewOnlyWhileItChanged)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({0, 0, -10});
    camera.Update(0);
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, 0}, 1.0f), -1);
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, -20}, 1.0f), 1);
    // The loop clears the flag once per frame; an unchanged pose keeps it clear.
    camera.ClearDirty();
    camera.SetPosition({0, 0, -10});
    camera.Update(0);
    EXPECT_FALSE(camera.IsViewChanged());
    // The setter raises the flag itself, before any Update.
    camera.SetPosition({0, 0, 10});
    EXPECT_TRUE(camera.IsViewChanged());
    camera.Update(0);
    // The frustum moves only on Update: with the eye at z = 10 the origin is now behind it.
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, 0}, 1.0f), 1);
}

TEST(CameraKV, FollowsACameraNodeWithItsFieldOfView)
{
    // The node stands at (4, 5, 6) with a quarter yaw, which faces +X, and a 0.6 field of view.
    CameraNode node(nullptr, {4, 5, 6}, QuaternionFromYawPitchRoll(kPi / 2, 0, 0), 0.6f, "Chase");
    node.Render(0);
    CameraKV camera(nullptr, 1.0f);
    camera.SetFollowTarget(&node);
    camera.ClearDirty();
    // Update takes the node's position, facing and FOV even though the flag was cleared
    // beforehand.
    camera.Update(0);
    ExpectVec(camera.GetPosition(), {4, 5, 6});
    ExpectVec(camera.GetLook(), {1, 0, 0});
    EXPECT_FLOAT_EQ(camera.GetFOV(), 0.6f);
}
