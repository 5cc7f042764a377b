// The mouse's pick rays through the camera nodes' pick description.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Math.h"
#include "core/Mouse.h"
#include "scene/CameraKV.h"
#include "tests/platform/InputEvents.h"

using namespace input_test;

namespace {

class MouseTest : public SdlFixture {
protected:
    void TearDown() override
    {
        g_CurrentCamera = nullptr;
        SdlFixture::TearDown();
    }
};

// Pixel of a world point through the camera, on the 800 x 600 back buffer.
D3DXVECTOR2 Project(const CameraKV& camera, const D3DXVECTOR3& p)
{
    // Projects with the same view, projection and 800 x 600 size the mouse was given, so a pick
    // ray that is right lands back on the cursor's own pixel.
    return ProjectToScreen(p, camera.GetView(), camera.GetProjection(), {800, 600});
}

// The camera is a local of each test while g_CurrentCamera is global, so TearDown clears it before
// the window closes; otherwise a later test would start with a pointer to a dead camera.
TEST_F(MouseTest, PerspectivePickRayHitsWhatThePixelShows)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    CameraKV camera(nullptr, 800.0f / 600.0f);
    // Above the play plane, tilted down by 60 degrees and turned a little.
    const float pitch = 1.0471976f, yaw = 0.3f;
    // Rotation quaternions as (axis * sin(a/2), cos(a/2)): tilt turns about X by the pitch, turn
    // about Y by the yaw, and their product is the camera's orientation.
    const D3DXQUATERNION tilt(std::sin(pitch / 2), 0, 0, std::cos(pitch / 2));
    const D3DXQUATERNION turn(0, std::sin(yaw / 2), 0, std::cos(yaw / 2));
    camera.SetPosition({3, 40, -20});
    camera.SetOrientation(tilt * turn);
    camera.Update(0);
    g_CurrentCamera = &camera;

    // The pick description is taken once after the camera is placed and serves every cursor
    // position below.
    const PickCamera pick = *PickCameraOf(g_CurrentCamera);
    const D3DXPLANE ground(0, 1, 0, 0);
    // The centre, both far corners and two off-centre points, so the ray is checked at the edges
    // of the frame as well as in the middle.
    for (const auto& [x, y] : {std::pair{400, 300}, {0, 0}, {800, 600}, {123, 456}, {700, 20}}) {
        MoveTo(x, y);
        mouse.Update(true);
        EXPECT_EQ(mouse.GetPickRayOrigin(pick), camera.GetPosition());
        const D3DXVECTOR3 d = mouse.GetPickRayDirection(pick);
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
        D3DXVECTOR3 hit;
        // The ground is the plane y = 0, as (a, b, c, d) = (0, 1, 0, 0); the hit must lie on it
        // and project back to within 0.02 pixels of the cursor.
        ASSERT_TRUE(mouse.PickOnPlane(pick, ground, hit));
        EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
        const D3DXVECTOR2 pixel = Project(camera, hit);
        EXPECT_NEAR(pixel.x, float(x), 0.02f) << x << "," << y;
        EXPECT_NEAR(pixel.y, float(y), 0.02f) << x << "," << y;
    }
    // A ray along the plane never meets it.
    D3DXVECTOR3 untouched(7, 7, 7);
    // A plane with an all-zero normal gives a zero dot product with any ray; a failed pick leaves
    // its output point untouched.
    EXPECT_FALSE(mouse.PickOnPlane(pick, D3DXPLANE(0, 0, 0, 1), untouched));
    EXPECT_EQ(untouched, D3DXVECTOR3(7, 7, 7));
}

TEST_F(MouseTest, OrthographicPickRaysStartUnderTheCursor)
{
    OpenWindow(800, 600);
    Mouse mouse(800, 600);
    CameraKV camera(nullptr, 800.0f / 600.0f);
    g_CurrentCamera = &camera;
    const D3DXVECTOR3 directions[3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int type = 0; type < 3; ++type) {
        // Type indexes the directions table: 0 looks down -y, 1 along +x, 2 along +z, over a 40 x
        // 30 world-unit view centred on (10, 4, 5).
        camera.SetOrthographic({10, 4, 5}, type, 40, 30);
        const PickCamera pick = *PickCameraOf(g_CurrentCamera);
        for (const auto& [x, y] : {std::pair{400, 300}, {0, 0}, {800, 600}, {200, 450}}) {
            MoveTo(x, y);
            mouse.Update(true);
            // Orthographic rays all share one direction, so it is compared exactly; only the
            // origin moves with the cursor.
            EXPECT_EQ(mouse.GetPickRayDirection(pick), directions[type]) << type;
            const D3DXVECTOR2 pixel = Project(camera, mouse.GetPickRayOrigin(pick));
            EXPECT_NEAR(pixel.x, float(x), 0.02f) << type << ": " << x << "," << y;
            EXPECT_NEAR(pixel.y, float(y), 0.02f) << type << ": " << x << "," << y;
        }
    }
    // Top view: the cursor's offset from the centre in world units.
    camera.SetOrthographic({0, 0, 0}, 0, 40, 30);
    // 600, 150 is 200 pixels right of and 150 above the centre 400, 300; at 40 / 800 = 30 / 600 =
    // 0.05 units a pixel that is x = 10 and, screen up being +z in the top view, z = 7.5.
    MoveTo(600, 150);
    mouse.Update(true);
    const D3DXVECTOR3 offset = mouse.GetOrthoOffset(*PickCameraOf(g_CurrentCamera));
    EXPECT_FLOAT_EQ(offset.x, 10.0f);
    EXPECT_FLOAT_EQ(offset.y, 0.0f);
    EXPECT_FLOAT_EQ(offset.z, 7.5f);
}

TEST_F(MouseTest, NoCameraGivesNoRay)
{
    EXPECT_FALSE(PickCameraOf(nullptr));
    // Nor does an orthographic view of no known type.
    CameraKV camera(nullptr, 800.0f / 600.0f);
    // Type 3 lies outside the three known types 0 to 2.
    camera.SetOrthographic({0, 0, 0}, 3, 40, 30);
    EXPECT_FALSE(PickCameraOf(&camera));
}

}  // namespace
