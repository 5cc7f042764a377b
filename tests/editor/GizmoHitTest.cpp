// The gizmo's handle tests, driven as the user does: the cursor over a point
// of a gizmo at the origin, the handle the transform tool then marks active
// and the plane its drag would move on; the gizmo meshes, its size during a
// drag and the rotation label.
#include <cmath>

#include "tests/editor/GizmoFixture.h"

namespace editortest {
namespace {

using Gizmo = GizmoTest;

// The unit normal of a plane, up to its sign (as +).
D3DXVECTOR3 Normal(const D3DXPLANE& p)
{
    D3DXVECTOR3 n(p.a, p.b, p.c);
    n = VectorNormalize(n);
    if (n.x + n.y + n.z < 0) n = -n;
    return n;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(Gizmo, MeshesHaveTheirShapes)
{
    const GizmoMeshes& m = editor->Gizmos().GetGizmoMeshes();
    // The arrow head's tip at the origin, its base at x = -1, its 16
    // triangles all reaching existing vertices.
    EXPECT_EQ(m.coneVertices[1], D3DXVECTOR3(0, 0, 0));
    for (int i = 2; i < GizmoMeshes::kConeVertexCount; ++i) {
        EXPECT_FLOAT_EQ(m.coneVertices[i].x, -1.0f);
        EXPECT_NEAR(VectorLength(m.coneVertices[i] - m.coneVertices[0]), 0.2f, 1e-5f);
    }
    for (uint16_t index : m.coneIndices) EXPECT_LT(index, GizmoMeshes::kConeVertexCount);
    // The ring closes on itself after 45 segments of 8 degrees; the disc's
    // fan starts at its centre.
    for (const D3DXVECTOR3& p : m.ringVertices) EXPECT_NEAR(VectorLength(p), 1.0f, 1e-5f);
    ExpectNear(m.ringVertices[0], {0, 1, 0});
    ExpectNear(m.ringVertices[45], {0, 1, 0}, 1e-3f);
    EXPECT_EQ(m.discVertices[0], D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(m.discIndices[0], 0);
    EXPECT_EQ(m.discIndices[1], 2);
    EXPECT_EQ(m.discIndices[2], 1);
    EXPECT_EQ(m.discIndices[44 * 3 + 1], 46);
}

// The cursor over world point p; the handle and plane the tool finds there.
struct HitCase {
    const char* name;
    int tool;
    int camera;  // 0 from -Z, 1 from above (down Y), 2 from -X, 3 from the side of the XY diagonal
    D3DXVECTOR3 point;
    int handle;
    D3DXVECTOR3 planeNormal;  // up to its sign; zero: not checked
};

TEST_F(Gizmo, HandleTestsFindTheHandleAndItsPlane)
{
    // At a camera distance of 10 the gizmo size s is 1.5: the arrows run from
    // 0.45 to 1.5, the squares reach 0.45, the tolerance is 0.15. The rotate
    // gizmo's rings have R = 1.02, bands 0.1224 and half bands 0.0612; the
    // view ring lies at 1.2597.
    const float R = 1.02f;
    const float c = std::cos(0.6f), sn = std::sin(0.6f);
    const HitCase cases[] = {
        {"XY square", kToolTranslate, 0, {0.25f, 0.25f, 0}, kHandleXY, {0, 0, 1}},
        {"XZ square", kToolTranslate, 1, {0.25f, 0, 0.25f}, kHandleXZ, {0, 1, 0}},
        {"YZ square", kToolTranslate, 2, {0, 0.25f, 0.25f}, kHandleYZ, {1, 0, 0}},
        // From -Z the X axis lies across the view: its plane is the one facing the camera.
        {"X axis from -Z", kToolTranslate, 0, {1.0f, 0, 0}, kHandleX, {0, 0, 1}},
        {"Y axis from -Z", kToolTranslate, 0, {0, 1.0f, 0}, kHandleY, {0, 0, 1}},
        {"X axis from above", kToolTranslate, 1, {1.0f, 0, 0}, kHandleX, {0, 1, 0}},
        // A ray through both the X arrow and the XY square's diagonal.
        {"axis over square", kToolTranslate, 3, {0.5f, 0, 0}, kHandleX, {0, 0, 0}},
        {"nothing", kToolTranslate, 0, {-1.0f, -1.0f, 0}, kHandleNone, {0, 0, 0}},
        // Looking down Y: the ring about Y seen face on, inside and outside its band.
        {"Y ring face on, outside R", kToolRotate, 1, {(R + 0.03f) * c, 0, (R + 0.03f) * sn}, kHandleY, {0, 1, 0}},
        {"Y ring beyond the band", kToolRotate, 1, {(R + 0.09f) * c, 0, (R + 0.09f) * sn}, kHandleNone, {0, 0, 0}},
        {"Y ring inside the band", kToolRotate, 1, {(R - 0.045f) * c, 0, (R - 0.045f) * sn}, kHandleY, {0, 1, 0}},
        {"sphere off the rings", kToolRotate, 1, {0.5f, 0, 0.5f}, kHandleFree, {0, 1, 0}},
        {"view ring", kToolRotate, 1, {1.2597f * c, 0, 1.2597f * sn}, kHandleViewRing, {0, 1, 0}},
    };
    LightKV* light = AddLight("lamp", {0, 0, 0});
    for (const HitCase& k : cases) {
        SCOPED_TRACE(k.name);
        switch (k.camera) {
        case 0: PlaceCamera({0, 0, -10}); break;
        case 1: LookDown(10); break;
        case 2: LookAlongX(10); break;
        default: {
            // Behind (0.5, 0, 0) as seen from (0.3, 0.3, 0.1), 10 units
            // away: the ray crosses the X arrow and passes 0.1 from the
            // square's diagonal, and no other handle.
            const D3DXVECTOR3 through(0.5f, 0, 0), dir = VectorNormalize(through - D3DXVECTOR3(0.3f, 0.3f, 0.1f));
            const D3DXVECTOR3 eye = through - dir * 10.0f;
            camera->SetPosition(eye);
            camera->Update(0);
            camera->LookAt(through, false);
            camera->Update(0);
            break;
        }
        }
        editor->SetTool(k.tool);
        Select({light});
        Feed(ScreenOf(k.point), 0);
        EXPECT_EQ(editor->Gizmos().GetActiveHandle(), k.handle);
        if (VectorLength(k.planeNormal) > 0) {
            ExpectNear(Normal(editor->Gizmos().GetDragPlane()), k.planeNormal);
            EXPECT_NEAR(editor->Gizmos().GetDragPlane().d, 0.0f, 1e-5f);  // through the pivot
        }
    }
}

TEST_F(Gizmo, AnAxisDragPlaneFacesTheCameraMore)
{
    // Tilted so that both candidate planes of the Y axis are seen: the one
    // whose normal is nearer the look vector wins.
    LightKV* light = AddLight("lamp", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({light});
    PlaceCamera({0, 0, -10}, QuaternionFromYawPitchRoll(0.3f, 0.2f, 0));
    camera->SetPosition(-camera->GetLook() * 10.0f);
    camera->Update(0);
    Feed(ScreenOf({0, 1.0f, 0}), 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleY);
    const D3DXVECTOR3 n = Normal(editor->Gizmos().GetDragPlane());
    EXPECT_NEAR(VectorDot(n, {0, 1, 0}), 0.0f, 1e-5f);  // the plane holds the axis
    // Every other plane through the Y axis faces the camera less.
    const D3DXVECTOR3 look = camera->GetLook();
    for (float a = 0; a < 3.14f; a += 0.1f)
        EXPECT_GE(std::fabs(VectorDot(n, look)) + 1e-4f, std::fabs(std::cos(a) * look.x + std::sin(a) * look.z));
}

TEST_F(Gizmo, TheTranslateGizmoKeepsItsPressTimeSizeDuringADrag)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    editor->SetTool(kToolTranslate);
    Select({light});
    PlaceCamera({0, 0, -10});
    const D3DXVECTOR2 arrow = ScreenOf({1.0f, 0, 0});
    Feed(arrow, 0);
    editor->Gizmos().DrawGizmo(kToolTranslate, editor->Selection().GetPivot(), editor->Gizmos().GetActiveHandle(),
                               nullptr, false);
    EXPECT_NEAR(editor->Gizmos().GetGizmoScale(), 1.5f, 1e-4f);
    Feed(arrow, kLeft);
    PlaceCamera({0, 0, -20});
    editor->Gizmos().DrawGizmo(kToolTranslate, editor->Selection().GetPivot(), editor->Gizmos().GetActiveHandle(),
                               nullptr, false);
    EXPECT_NEAR(editor->Gizmos().GetGizmoScale(), 1.5f, 1e-4f);
    // keepScale follows the camera even during the drag; the release does too.
    editor->Gizmos().DrawGizmo(kToolTranslate, editor->Selection().GetPivot(), editor->Gizmos().GetActiveHandle(),
                               nullptr, true);
    EXPECT_NEAR(editor->Gizmos().GetGizmoScale(), 3.0f, 1e-3f);
    PlaceCamera({0, 0, -30});
    Feed(arrow, 0);
    editor->Gizmos().DrawGizmo(kToolTranslate, editor->Selection().GetPivot(), editor->Gizmos().GetActiveHandle(),
                               nullptr, false);
    EXPECT_NEAR(editor->Gizmos().GetGizmoScale(), 4.5f, 1e-3f);
}

TEST_F(Gizmo, TheRotationLabelShowsDegreesInTheAxisComponent)
{
    EXPECT_EQ(FormatRotateAngleLabel(kHandleY, 1.5707964f), "<0.00, 90.00, 0.00>");
    EXPECT_EQ(FormatRotateAngleLabel(kHandleX, -0.5f), "<-28.65, 0.00, 0.00>");
    EXPECT_EQ(FormatRotateAngleLabel(kHandleZ, 3.1415927f), "<0.00, 0.00, 180.00>");
}

}  // namespace
}  // namespace editortest
