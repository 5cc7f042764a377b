/*
 * Tests of the scene editor as a host, on a fixture that supplies the forms, physics world, scene
 * list, main camera and the host pointer each test fills in. Most tests build the host directly
 * and drive it by calls such as EnterTest, SetScene, SetView and Update, then check the shared
 * state through the fixture's members and globals like g_CurrentCamera. One test instead runs the
 * whole program through ProgramRun, scripting keys per pass and recording the window and device
 * state between them. Test mode is entered and left in pairs, and each test checks that leaving
 * restores what entering changed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "HostFixture.h"
#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/EngineWiring.h"
#include "app/SceneEditor.h"
#include "scene/TestEditor.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "platform/GraphicsDevice.h"
#include "platform/Window.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "tests/scene/TestNode.h"
#include "ui/UIFormManager.h"

namespace {

using HostTest = HostFixture;

// A node that counts its updates.
class Counter : public TestNode {
public:
    // The counter is kept by pointer, so the caller's int must outlive every Update the scene
    // makes on this node.
    Counter(Scene* scene, int* updates) : TestNode(scene, "counter"), updateCount(updates) {}
    void Update(float) override { ++*updateCount; }

private:
    int* updateCount;
};

}  // namespace

TEST_F(HostTest, ATestHidesExactlyTheShownFormsAndShowsThemAgain)
{
    UIForm* shown = new UIForm;
    UIForm* hidden = new UIForm;
    UIForm* alsoShown = new UIForm;
    shown->Show(true, false, false);
    alsoShown->Show(true, false, false);
    for (UIForm* f : {shown, hidden, alsoShown}) forms.AddForm(f);

    host = std::make_unique<SceneEditor>(true);
    // FindTestKind maps a test kind to the index SetTestIndex takes; kind 2 exists here, while
    // kind 3 gives -1 below.
    host->SetTestIndex(host->FindTestKind(2));
    host->EnterTest(true);
    ASSERT_NE(host->GetTest(), nullptr);
    EXPECT_TRUE(physics.IsSimulating());
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_FALSE(alsoShown->IsVisible());
    // A form the game shows meanwhile is not the host's to hide again.
    hidden->Show(true, false, false);
    hidden->Show(false, false, false);

    host->EnterTest(false);
    EXPECT_EQ(host->GetTest(), nullptr);
    EXPECT_FALSE(physics.IsSimulating());
    EXPECT_TRUE(shown->IsVisible());
    EXPECT_TRUE(alsoShown->IsVisible());
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(host->FindTestKind(3), -1);
}

TEST_F(HostTest, SetSceneInstallsTheActiveSceneAndItsCamera)
{
    host = std::make_unique<SceneEditor>(true);
    // A host built with true starts with a scene around the fixture's main camera, placed at (0,
    // 0, -5).
    EXPECT_EQ(host->GetScene()->GetCamera(), &mainCamera);
    EXPECT_EQ(mainCamera.GetPosition(), (D3DXVECTOR3{0, 0, -5}));

    auto* level = new Scene(nullptr);
    auto* lamp = new LightKV(level, "lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    level->AddRenderObject(lamp);
    // Installing a scene moves it to index 0, makes its camera current and gives its light device
    // slot 0.
    host->SetScene(level, false);
    EXPECT_EQ(level->GetIndex(), 0u);
    EXPECT_EQ(g_CurrentCamera, level->GetCamera());
    EXPECT_EQ(lamp->GetDeviceIndex(), 0);
    // The host's first scene moved out of index 0.
    EXPECT_NE(scenes.GetScene(0)->GetIndex(), 0u);

    // Clearing the scene frees the light's device slot (-1) and leaves the last camera current.
    host->SetScene(nullptr, false);
    EXPECT_EQ(g_CurrentCamera, level->GetCamera());
    EXPECT_EQ(lamp->GetDeviceIndex(), -1);
    EXPECT_EQ(host->GetScene(), nullptr);
    host->SetScene(level, false);
}

TEST_F(HostTest, LoadingAMissingSceneLeavesTheSceneAsItWas)
{
    host = std::make_unique<SceneEditor>(true);
    Scene* scene = host->GetScene();
    int updates = 0;
    scene->AddRenderObject(new Counter(scene, &updates));
    // The path names no file, so the load fails and the scene keeps its one opaque counter node.
    host->LoadScene("Testing\\Vantrel\\Media\\Scenes\\NoSuchScene.KSF", nullptr, nullptr);
    EXPECT_EQ(host->GetScene(), scene);
    EXPECT_EQ(scene->GetOpaqueCount(), 1);
}

TEST_F(HostTest, ASceneTheGameAlsoHoldsIsUpdatedOncePerPass)
{
    host = std::make_unique<SceneEditor>(true);
    int updates = 0;
    Scene* scene = host->GetScene();
    scene->AddRenderObject(new Counter(scene, &updates));
    // Each pass reaches the same scene twice, through the host and directly, yet three passes must
    // give 3 updates, not 6.
    for (int pass = 0; pass < 3; ++pass) {
        host->Update(1.0f / 60);
        scene->Update(1.0f / 60);  // the world's own update of its play scene
    }
    EXPECT_EQ(updates, 3);
}

TEST_F(HostTest, ViewsSwitchBetweenPerspectiveAndOrthographicAndBack)
{
    host = std::make_unique<SceneEditor>(true);
    host->SetOrbitTarget(0, 0, 0);
    // Top view: orthographic type 0, height 5 from the distance to the target, width 5 * 4 / 3,
    // about 6.67, for a 4:3 frame.
    host->SetView(kViewTop);
    EXPECT_TRUE(mainCamera.IsOrthographic());
    EXPECT_EQ(mainCamera.GetOrthoType(), 0);
    // Height is the distance from the view's position (0, 5, 0) to its target.
    EXPECT_FLOAT_EQ(mainCamera.GetOrthoSize().y, 5.0f);
    EXPECT_FLOAT_EQ(mainCamera.GetOrthoSize().x, 5.0f * 4.0f / 3.0f);
    // Going back to perspective restores the camera position and view index 0 from before the top
    // view.
    host->SetView(kViewPerspective);
    EXPECT_FALSE(mainCamera.IsOrthographic());
    EXPECT_EQ(mainCamera.GetPosition(), (D3DXVECTOR3{0, 0, -5}));
    EXPECT_EQ(host->GetView(), 0);
}

TEST(SceneHostProgram, AltEnterTwiceReturnsToTheSameWindow)
{
    ProgramRun run;
    using Layout = std::tuple<int, bool, int, int>;
    std::vector<Layout> seen;
    std::vector<uint64_t> resets;
    bool viewChangedAfterAPass = true;
    auto record = [&] {
        int x = 0, y = 0;
        GetWindowPosition(g_AppWindow.GetHwnd(), x, y);
        seen.emplace_back(g_AppWindow.GetLayoutIndex(), g_AppWindow.IsFullscreen(), x, y);
        resets.push_back(g_GraphicsDevice->Calls().reset);
    };
    auto altEnter = [] {
        PlatformPushKey(PlatformKey::LeftAlt, true);
        PlatformPushKey(PlatformKey::Return, true);
    };
    auto release = [] {
        PlatformPushKey(PlatformKey::Return, false);
        PlatformPushKey(PlatformKey::LeftAlt, false);
    };
    // Script: record and press Alt+Enter on passes 3 and 5, release on 4 and 6, then record on 7
    // and press Alt+F4, which must end Run with 0.
    ProgramRun::onPass = [&](int pass) {
        // The loop clears the camera's change flag once each frame is drawn.
        if (pass == 2) viewChangedAfterAPass = g_CurrentCamera->IsViewChanged();
        if (pass == 3) {
            record();
            altEnter();
        } else if (pass == 4) {
            release();
        } else if (pass == 5) {
            record();
            altEnter();
        } else if (pass == 6) {
            release();
        } else if (pass == 7) {
            record();
            PlatformPushKey(PlatformKey::LeftAlt, true);
            PlatformPushKey(PlatformKey::F4, true);
        }
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(seen.size(), 3u);
    // Two toggles must restore the layout, windowed mode and window position, with fullscreen only
    // in between.
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_FALSE(std::get<1>(seen[0]));
    EXPECT_TRUE(std::get<1>(seen[1]));
    ASSERT_EQ(resets.size(), 3u);
    // Each toggle costs exactly one device reset: the counts read 0, +1, +2 over the three
    // records.
    EXPECT_EQ(resets[1], resets[0] + 1);
    EXPECT_EQ(resets[2], resets[0] + 2);
    EXPECT_FALSE(viewChangedAfterAPass);
}

// The test mode runs the world: it steps on the host's updates and puts the
// dynamic bodies back where they started when the test ends.
TEST_F(HostTest, ATestModeRunsThePhysicsAndPutsDynamicBodiesBack)
{
    InstallEngineHooks();
    auto node = std::make_unique<MeshKV>();
    node->GetBoundingVolume()->radius = 0.5f;
    node->GetBoundingVolume()->box = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
    // A dynamic sphere of radius 0.5 starting at (0, 5, 0), whose position the test mode must
    // restore.
    node->SetPosition({0, 5, 0});
    auto* object = new PhysicsObject(node.get());
    object->GetBodyInfo()->mode = kBodyDynamic;
    GeomInfo sphere;
    sphere.type = kGeomSphere;
    sphere.size = {0.5f, 0, 0};
    object->AddGeomInfo(sphere);
    node->SetPhysicsObject(object);
    PhysicsObject::BuildHierarchy(node.get(), true);

    host = std::make_unique<SceneEditor>(true);
    host->SetTestIndex(host->FindTestKind(2));
    host->EnterTest(true);
    EXPECT_TRUE(physics.IsSimulating());
    object->SetLinearVelocity({3, 0, 0});
    // At 3 units a second, ten passes of 1/60 s cover about 0.5 units, so x above 0.4 shows the
    // world stepped on the host's updates.
    for (int pass = 0; pass < 10; ++pass) host->Update(1.0f / 60);
    EXPECT_GT(node->GetPositionValue(false).x, 0.4f);

    // Leaving the test puts the body back at (0, 5, 0) with zero velocity.
    host->EnterTest(false);
    EXPECT_FALSE(physics.IsSimulating());
    EXPECT_EQ(node->GetPositionValue(false), D3DXVECTOR3(0, 5, 0));
    EXPECT_EQ(object->GetLinearVelocity(), D3DXVECTOR3(0, 0, 0));
    node.reset();
}

// A light change moves the shadows: every registered projector recomputes
// its frame on its mesh's next update.
TEST_F(HostTest, InvalidatingProjectorsMarksEveryRegisteredProjectorDirty)
{
    MeshManager meshes;
    // Projectors register with the global mesh manager, so a local one is installed first and
    // cleared after the meshes unregister on leaving the block.
    g_MeshManager = &meshes;
    {
        MeshKV a, b;
        a.AddProjector(new MeshProjector(&a));
        b.AddProjector(new MeshProjector(&b));
        b.AddProjector(new MeshProjector(&b));
        ASSERT_EQ(meshes.GetProjectorCount(), 3);
        host = std::make_unique<SceneEditor>(true);
        host->InvalidateProjectors();
        for (int i = 0; i < meshes.GetProjectorCount(); ++i) EXPECT_EQ(meshes.GetProjector(i)->GetDirty(), 1);
        // Only b updates, so its projector recomputes and clears its flag while a's stays dirty.
        b.Update(1.0f / 60);
        EXPECT_EQ(b.GetProjector(1)->GetDirty(), 0);
        EXPECT_EQ(a.GetProjector(0)->GetDirty(), 1);
    }
    EXPECT_EQ(meshes.GetProjectorCount(), 0);
    g_MeshManager = nullptr;
}

TEST_F(HostTest, ThePhysicsDisplayCyclesAndItsMeshesFollowTheHostsScene)
{
    host = std::make_unique<SceneEditor>(true);
    EXPECT_FALSE(host->IsPhysicsDisplayOn());
    // No debug meshes exist until the display is first switched on.
    EXPECT_EQ(physics.GetDebugMesh(PhysicsWorld::kDebugBox), nullptr);
    host->CyclePhysicsDisplay();
    EXPECT_EQ(host->GetPhysicsDisplay(), 1);
    // The first cycle loads every debug mesh into the host's current scene.
    for (int i = 0; i < PhysicsWorld::kDebugMeshCount; ++i) {
        ASSERT_NE(physics.GetDebugMesh(i), nullptr);
        EXPECT_EQ(physics.GetDebugMesh(i)->GetScene(), host->GetScene());
    }
    MeshKV* box = physics.GetDebugMesh(PhysicsWorld::kDebugBox);
    // A second cycle moves to mode 2 and reuses the loaded meshes rather than loading them again.
    host->CyclePhysicsDisplay();
    EXPECT_EQ(host->GetPhysicsDisplay(), 2);
    EXPECT_EQ(physics.GetDebugMesh(PhysicsWorld::kDebugBox), box);  // loaded once

    // A scene replaced (and deleted) while the display is on: the meshes
    // leave it for the new one.
    host->SetScene(new Scene(nullptr), true);
    for (int i = 0; i < PhysicsWorld::kDebugMeshCount; ++i)
        EXPECT_EQ(physics.GetDebugMesh(i)->GetScene(), host->GetScene());
    // Rendering after the swap draws with the moved meshes; a third cycle then switches the
    // display off.
    host->Render();
    host->CyclePhysicsDisplay();
    EXPECT_FALSE(host->IsPhysicsDisplayOn());
}
