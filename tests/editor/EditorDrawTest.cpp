// What the editor draws over the scene, read back from an offscreen device:
// the translate gizmo's axis colours and its filled plane square, the rotate
// gizmo's rings with their far halves hidden, a selection box around a known
// cube; and the overlay rules: no icon (nor its texture) while a test runs,
// no mesh extras unless exactly one mesh is selected, the rubber band
// normalised before it is drawn and nothing for an empty one.
#include <filesystem>
#include <fstream>

#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/SceneDevice.h"
#include "tests/editor/DrawFixture.h"
#include "tests/editor/GizmoFixture.h"

namespace editortest {
namespace {

class EditorDraw : public GizmoTest {
public:
    void SetUp() override
    {
        GizmoTest::SetUp();
        drawing.emplace();
        ASSERT_NE(drawing->Device(), nullptr);
        // The rubber band's tile (four dark pixels, four light), then the
        // editor made again so that it loads it.
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 8;
        tga[14] = 1;
        tga[16] = 32;
        tga[17] = 0x28;
        for (int x = 0; x < 8; ++x) tga += x < 4 ? std::string{0, 0, 0, char(255)} : std::string(4, char(255));
        std::ofstream("Testing/Kestrav/Editor/focimage.tga", std::ios::binary) << tga;
        host.editor = nullptr;
        editor.reset();
        editor = std::make_unique<EditorTools>(host);
        host.editor = editor.get();
    }
    void TearDown() override
    {
        // Everything that holds device resources goes before the device's helpers.
        meshes.clear();
        host.editor = nullptr;
        editor.reset();
        delete host.scene;
        host.scene = nullptr;
        drawing.reset();
        GizmoTest::TearDown();
    }

    // Clears the frame and draws the editor's overlays as the host does after the scene.
    void DrawFrame()
    {
        drawing->Clear(D3DCOLOR_XRGB(32, 32, 32));
        SceneDeviceSetCameraTransforms(camera->GetView(), camera->GetProjection());
        editor->DrawOverlays();
        ASSERT_TRUE(drawing->Read());
    }
    Rgb Pixel(int x, int y) const { return drawing->Pixel(x, y); }
    // Whether a pixel within two of the point's projection has the colour.
    bool SeenNear(const D3DXVECTOR3& point, Rgb c, int tolerance = 24) const
    {
        const D3DXVECTOR2 p = ScreenOf(point);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const Rgb q = Pixel(int(p.x) + dx, int(p.y) + dy);
                if (std::abs(q.r - c.r) <= tolerance && std::abs(q.g - c.g) <= tolerance &&
                    std::abs(q.b - c.b) <= tolerance)
                    return true;
            }
        return false;
    }
    void LookAtOriginFrom(const D3DXVECTOR3& eye)
    {
        camera->SetPosition(eye);
        camera->Update(0);
        camera->LookAt({0, 0, 0}, false);
        camera->Update(0);
    }
    MeshKV* Cube(const char* name)
    {
        MeshBuilder b;
        for (int f = 0; f < 6; ++f) b.AddCubeFace(f);
        meshes.push_back(b.Build(name));
        meshes.back()->UpdateWorldMatrix(nullptr);
        return meshes.back().get();
    }

    std::optional<OffscreenDrawing> drawing;
    std::vector<std::unique_ptr<MeshKV>> meshes;
};

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kWhite{255, 255, 255};

TEST_F(EditorDraw, TheTranslateGizmoShowsItsAxisColoursAndTheHoveredHandle)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    LookAtOriginFrom({-4, 3, -8});
    editor->SetTool(kToolTranslate);
    Select({light});
    const float s = 0.15f * VectorLength(camera->GetPosition());
    // The X arrow under the cursor: yellow; Y blue, Z green.
    Feed(ScreenOf({0.8f * s, 0, 0}), 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleX);
    DrawFrame();
    EXPECT_TRUE(SeenNear({0.6f * s, 0, 0}, kYellow));
    EXPECT_TRUE(SeenNear({0, 0.6f * s, 0}, kBlue));
    EXPECT_TRUE(SeenNear({0, 0, 0.6f * s}, kGreen));
    EXPECT_FALSE(SeenNear({0.6f * s, 0, 0}, kRed, 8));

    // Away from the gizmo the X arrow is red again.
    Feed(20, 580, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleNone);
    DrawFrame();
    EXPECT_TRUE(SeenNear({0.6f * s, 0, 0}, kRed));

    // The XY square, seen from below in front (away from the other
    // squares): filled yellow at alpha 0.5 over the background, both of its
    // axes yellow.
    LookAtOriginFrom({-2, -1.5f, -9});
    Feed(ScreenOf({0.12f * 0.15f * VectorLength(camera->GetPosition()),
                   0.12f * 0.15f * VectorLength(camera->GetPosition()), 0}),
         0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleXY);
    DrawFrame();
    const float s2 = 0.15f * VectorLength(camera->GetPosition());
    const D3DXVECTOR2 inside = ScreenOf({0.2f * s2, 0.15f * s2, 0});
    const Rgb q = Pixel(int(inside.x), int(inside.y));
    EXPECT_NEAR(q.r, 144, 12);
    EXPECT_NEAR(q.g, 144, 12);
    EXPECT_NEAR(q.b, 16, 12);
    EXPECT_TRUE(SeenNear({0, 0.6f * s2, 0}, kYellow));
}

TEST_F(EditorDraw, TheRotateGizmoHidesTheFarHalvesOfItsRings)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    LookAtOriginFrom({-3, 4, -8});
    editor->SetTool(kToolRotate);
    Select({light});
    Feed(20, 580, 0);
    ASSERT_EQ(editor->Gizmos().GetActiveHandle(), kHandleNone);
    DrawFrame();
    const float R = 0.68f * 0.15f * VectorLength(camera->GetPosition());
    // The ring about X (red) where it comes toward the camera and where it
    // lies behind the pivot.
    EXPECT_TRUE(SeenNear({0, 0.42f * R, -0.91f * R}, kRed));
    EXPECT_FALSE(SeenNear({0, -0.42f * R, 0.91f * R}, kRed, 60));
}

TEST_F(EditorDraw, ASelectionBoxOutlinesAKnownCube)
{
    WatchedNode* cube = Add("cube", {0, 0, 0});
    LookAtOriginFrom({-4, 3, -8});
    editor->SetTool(kToolSelect);
    Select({cube});
    DrawFrame();
    // The middle of edges of the unit box, and not the space just outside it.
    EXPECT_TRUE(SeenNear({0, -0.5f, -0.5f}, kWhite));
    EXPECT_TRUE(SeenNear({-0.5f, 0, -0.5f}, kWhite));
    EXPECT_TRUE(SeenNear({0.5f, 0.5f, 0}, kWhite));
    EXPECT_FALSE(SeenNear({0, -0.8f, -0.5f}, kWhite, 60));
}

TEST_F(EditorDraw, IconsWaitForTheEndOfATest)
{
    LightKV* light = AddLight("lamp", {0, 0, 0});
    IdleTest running;
    host.test = &running;
    editor->DrawCameraIcon(light);
    editor->DrawLightIcon(light);
    editor->DrawSoundIcon(light);
    EXPECT_EQ(editor->GetCameraIcon(), nullptr);
    EXPECT_EQ(editor->GetLightIcon(), nullptr);
    EXPECT_EQ(editor->GetSoundIcon(), nullptr);
    host.test = nullptr;
    editor->DrawCameraIcon(light);
    EXPECT_NE(editor->GetCameraIcon(), nullptr);
}

TEST_F(EditorDraw, MeshExtrasNeedExactlyOneSelectedMesh)
{
    MeshKV* a = Cube("a");
    MeshKV* b = Cube("b");
    editor->SetShowNormals(true);
    editor->SetShowBounds(true);
    editor->SetShowTagPoints(true);
    LookAtOriginFrom({-4, 3, -8});
    // Two meshes: nothing drawn, no normal lines built.
    editor->Selection().SetSelection({a, b}, true);
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(32, 32, 32));
    SceneDeviceSetCameraTransforms(camera->GetView(), camera->GetProjection());
    editor->DrawSelectedMeshExtras();
    ASSERT_TRUE(drawing->Read());
    const std::vector<uint8_t>& frame = drawing->frame;
    for (size_t i = 0; i < frame.size(); i += 4) ASSERT_EQ(frame[i], 32) << i;
    EXPECT_EQ(editor->GetNormalLineCount(), 0);
    // One mesh: its normals are built (one line per vertex) and drawn in red.
    editor->Selection().SetSelection({a}, true);
    editor->DrawSelectedMeshExtras();
    EXPECT_EQ(editor->GetNormalLineCount(), a->GetGeometry()->GetVertexCount());
    ASSERT_TRUE(drawing->Read());
    int changed = 0;
    for (size_t i = 0; i < frame.size(); i += 4) changed += frame[i] != 32 ? 1 : 0;
    EXPECT_GT(changed, 0);
}

TEST_F(EditorDraw, TheRubberBandIsNormalisedAndAnEmptyOneDrawsNothing)
{
    IntRect empty{100, 50, 100, 200};
    EXPECT_EQ(editor->DrawSelectionRect(empty), 0);
    IntRect reversed{300, 200, 100, 50};
    EXPECT_GT(editor->DrawSelectionRect(reversed), 0);
    EXPECT_EQ(reversed.left, 100);
    EXPECT_EQ(reversed.top, 50);
    EXPECT_EQ(reversed.right, 300);
    EXPECT_EQ(reversed.bottom, 200);
}

}  // namespace
}  // namespace editortest
