// The editor's camera moves and framing, the grid as the device draws it,
// and the physics display's cycle.
#include <memory>

#include "tests/editor/EditorFixture.h"
#include "physics/PhysicsObject.h"
#include "render/ShaderManager.h"
#include "scene/MeshKV.h"
#include "tests/render/RenderFixture.h"

using namespace editortest;

namespace {

using Views = EditorTest;

// The camera looking straight down in the top view, its height h.
void TopView(FakeHost& host, CameraKV& camera, float height)
{
    host.view = kViewTop;
    camera.SetOrthographic({0, 5, 0}, 0, camera.GetAspect() * height, height);
    camera.Update(0);
}

TEST_F(Views, ZoomSelectedPutsTheCameraThreeUnitsFromASmallObject)
{
    WatchedNode* small = Add("small", {1, 2, 3}, {0.2f, 0.2f, 0.2f});
    editor->Selection().SetSelection({small}, true);
    editor->Selection().SetGizmoPivot(editor->Selection().GetSelectionCenter());
    editor->ZoomSelected();
    const D3DXVECTOR3 pivot(1, 2, 3);
    EXPECT_EQ(camera->GetPosition(), pivot - camera->GetLook() * 3.0f);
    EXPECT_EQ(host.orbitTarget, pivot);
}

TEST_F(Views, ZoomExtentsInTheTopViewFitsTheSceneToTheAspect)
{
    Add("west", {-19.5f, 0, -4.5f});
    Add("east", {19.5f, 0, 4.5f});
    TopView(host, *camera, 10);
    ASSERT_FLOAT_EQ(camera->GetAspect(), 4.0f / 3.0f);
    editor->ZoomExtents();
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().x, 40.0f);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().y, 30.0f);
    EXPECT_EQ(host.orbitTarget, D3DXVECTOR3(0, 0, 0));
}

// The orthographic camera shows a window centred on twice its position and a
// depth range around it: framing puts a large object off the origin in the
// middle of both, where backing off along the view would lose it.
TEST_F(Views, FramingInAnOrthographicViewCentresTheSelectionInTheWindowAndTheDepthRange)
{
    WatchedNode* slab = Add("slab", {10, -80, 6}, {20, 1, 20});
    camera->SetFar(100);
    TopView(host, *camera, 10);
    editor->Selection().SetSelection({slab}, true);
    editor->ZoomSelected();
    camera->Update(0);
    const D3DXVECTOR3 clip =
        VectorTransformCoord(VectorTransformCoord({10, -80, 6}, camera->GetView()), camera->GetProjection());
    EXPECT_NEAR(clip.x, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y, 0.0f, 1e-4f);
    EXPECT_GT(clip.z, 0.0f);
    EXPECT_LT(clip.z, 1.0f);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().x, 40.0f * 4.0f / 3.0f);
    EXPECT_EQ(host.orbitTarget, D3DXVECTOR3(10, -80, 6));
}

TEST_F(Views, AnOrthographicZoomStopsAtAQuarterAndAlwaysWidens)
{
    TopView(host, *camera, 0.3f);
    editor->ZoomCamera(1);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().y, 0.25f);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().x, 0.25f * 4.0f / 3.0f);
    const D3DXVECTOR3 at = camera->GetPosition();
    editor->ZoomCamera(0.5f);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().y, 0.25f);
    EXPECT_EQ(camera->GetPosition(), at);
    editor->ZoomCamera(-2);
    EXPECT_FLOAT_EQ(camera->GetOrthoSize().y, 2.25f);
}

TEST_F(Views, APerspectiveZoomNeverComesCloserThanOneUnitToTheTarget)
{
    host.orbitTarget = {0, 0, 0};
    editor->ZoomCamera(3);
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(0, 0, -7));
    editor->ZoomCamera(50);
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(0, 0, -1));
    editor->ZoomCamera(5);
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(0, 0, -1));
    editor->ZoomCamera(-4);
    EXPECT_EQ(camera->GetPosition(), D3DXVECTOR3(0, 0, -5));
}

TEST_F(Views, CyclingThePhysicsDisplayThreeTimesShowsEveryMeshItHid)
{
    std::vector<MeshKV*> meshes;
    for (int i = 0; i < 3; ++i) {
        auto* mesh = new MeshKV();
        mesh->SetPosition({float(i) * 3, 0, 0});
        auto* object = new PhysicsObject(mesh);
        object->GetBodyInfo()->mode = kBodyDynamic;
        GeomInfo sphere;
        sphere.type = kGeomSphere;
        sphere.size = {0.5f, 0, 0};
        object->AddGeomInfo(sphere);
        mesh->SetPhysicsObject(object);
        PhysicsObject::BuildHierarchy(mesh, true);
        GetScene()->AddRenderObject(mesh);
        meshes.push_back(mesh);
    }
    std::vector<PhysicsObject*> registered;
    g_PhysicsWorld->CollectObjects(registered);
    ASSERT_EQ(registered.size(), 3u);
    meshes[2]->SetVisible(false);  // hidden by the user, not by the display

    editor->CyclePhysicsDisplay();
    EXPECT_EQ(host.physicsDisplay, 1);
    EXPECT_TRUE(meshes[0]->IsVisible() && meshes[1]->IsVisible());
    editor->CyclePhysicsDisplay();
    EXPECT_EQ(host.physicsDisplay, 2);
    EXPECT_FALSE(meshes[0]->IsVisible() || meshes[1]->IsVisible());
    editor->CyclePhysicsDisplay();
    EXPECT_EQ(host.physicsDisplay, 0);
    EXPECT_TRUE(meshes[0]->IsVisible() && meshes[1]->IsVisible());
    EXPECT_FALSE(meshes[2]->IsVisible());
}

// The grid on the offscreen device, seen from above and behind.
class GridDrawing : public RenderTest {
public:
    void SetUp() override
    {
        RenderTest::SetUp();
        g_RenderStateCache->SetDefaults();
        camera = std::make_unique<CameraKV>(nullptr, float(kWidth) / float(kHeight));
        camera->SetPosition({5, 30, -40});
        camera->LookAt({5, 0, 0}, false);
        camera->Update(0);
        g_RenderStateCache->SetViewTransform(camera->GetViewMatrix());
        g_RenderStateCache->SetProjectionTransform(camera->GetProjectionMatrix());
        g_CurrentCamera = camera.get();
        host.scene = new Scene(camera.get());
        editor = std::make_unique<EditorTools>(host);
    }
    void TearDown() override
    {
        editor.reset();
        delete host.scene;
        g_CurrentCamera = nullptr;
        camera.reset();
        RenderTest::TearDown();
    }
    // Pixels of the frame whose three channels lie within 2 of grey level v.
    int CountGrey(int v)
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Rgba p = Pixel(x, y);
                if (std::abs(p.r - v) <= 2 && std::abs(p.g - v) <= 2 && std::abs(p.b - v) <= 2) ++n;
            }
        return n;
    }
    void DrawOn(D3DCOLOR background)
    {
        host.scene->GetSettings()->backgroundColor = background;
        ClearTo(background);
        frame.clear();
        editor->DrawGrid();
    }

    FakeHost host;
    std::unique_ptr<CameraKV> camera;
    std::unique_ptr<EditorTools> editor;
};

TEST_F(GridDrawing, TheGridStaysVisibleOnBlackAndOnGrey)
{
    // On black: the black axes turn 0.15 grey; the grid lines are 0.4.
    DrawOn(D3DCOLOR_XRGB(0, 0, 0));
    EXPECT_GT(CountGrey(38), 20);
    EXPECT_GT(CountGrey(102), 100);
    // On 0.4 grey: the axes are black; the grid lines turn 0.1 grey.
    DrawOn(D3DCOLOR_XRGB(102, 102, 102));
    EXPECT_GT(CountGrey(0), 20);
    EXPECT_GT(CountGrey(26), 100);
    EXPECT_EQ(CountGrey(38), 0);
}

}  // namespace
