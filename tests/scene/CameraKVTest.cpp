#include <gtest/gtest.h>

#include <cmath>

#include "core/Math.h"
#include "scene/CameraKV.h"

namespace {

// Normalised device x, y of a world point through the camera.
D3DXVECTOR2 ToScreen(const CameraKV& camera, const D3DXVECTOR3& p)
{
    const D3DXVECTOR3 q = VectorTransformCoord(p, camera.GetView() * camera.GetProjection());
    return {q.x, q.y};
}

}  // namespace

TEST(CameraKV, NewCameraHasTheDefaultPerspective)
{
    CameraKV camera(nullptr, 1.333f);
    const D3DXMATRIX p = camera.GetProjection();
    const float cot = std::cos(0.45f) / std::sin(0.45f);
    EXPECT_NEAR(p._11, cot / 1.333f, 1e-5f);
    EXPECT_NEAR(p._22, cot, 1e-5f);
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
    camera.SetFOV(0.5f);
    EXPECT_FLOAT_EQ(camera.GetFOV(), 0.5f);
    EXPECT_EQ(camera.GetProjection(), before);
    EXPECT_FALSE(camera.IsViewChanged());
}

TEST(CameraKV, PerspectiveViewLooksAlongTheOrientation)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetPosition({0, 0, -5});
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
    EXPECT_EQ(camera.GetFrustum().TestSphere({0, 0, 10}, 1.0f), 1);
}

TEST(CameraKV, TopViewShowsTheWindowAroundTwiceTheCentre)
{
    CameraKV camera(nullptr, 1.0f);
    camera.SetOrthographic({10, 0, 5}, 0, 40, 30);
    // View-plane window x -10..30, y -10..20 relative to an eye at (10, 1500, 5).
    const D3DXVECTOR2 centre = ToScreen(camera, {20, 0, 10});
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    const D3DXVECTOR2 corner = ToScreen(camera, {40, 0, 25});
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    // The eye stands half the far distance above the centre: depth of y = 1500 is 0.
    EXPECT_NEAR(camera.GetView()._43, 1500.0f, 1e-2f);
    EXPECT_NEAR(camera.GetLook().y, -1.0f, 1e-6f);
}
