// The editor on a scene of its own, without a window: a host that holds the
// scene and the view state, the registries the commands reach, the keyboard
// and the mouse fed through the input feed, and the editor's forms copied
// from the media sources into a private folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "core/ScopedSingleton.h"
#include "editor/EditorTools.h"
#include "editor/base/EditorHost.h"
#include "editor/commands/UndoStack.h"
#include "effects/EffectLibrary.h"
#include "effects/ParticlesManager.h"
#include "physics/PhysicsWorld.h"
#include "render/FontManager.h"
#include "render/TextureManager.h"
#include "scene/CameraKV.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/MeshManager.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "tests/core/MediaFixture.h"
#include "tests/effects/EffectsTestImports.h"
#include "tests/physics/PhysicsTestImports.h"
#include "tests/scene/TestNode.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIFormManager.h"

namespace editortest {

// Each Tick advances the forms and the editor by one sixtieth of a second; kWidth and kHeight set
// the layout size, the mouse range and the size ScreenOf projects onto.
constexpr float kTick = 1.0f / 60.0f;
constexpr int kWidth = 800, kHeight = 600;

// A node whose life the tests watch: it is listed while it exists.
class WatchedNode : public TestNode {
public:
    // The constructor lists the node in the shared set, so IsAlive turns true as soon as the node
    // is built; the default half size of 0.5 gives a cube one unit wide.
    WatchedNode(Scene* scene, const char* name, const D3DXVECTOR3& position = {0, 0, 0},
                const D3DXVECTOR3& half = {0.5f, 0.5f, 0.5f})
        : TestNode(scene, name, position), halfSize(half)
    {
        Live().insert(this);
    }
    // Removing the pointer here lets a test ask whether an undo or a close deleted the node.
    // IsAlive only compares addresses and never reads the node.
    ~WatchedNode() override { Live().erase(this); }
    void Update(float) override {}
    // The box is built from halfSize and its negation, so it is centred on the node's own origin:
    // a half of 0.5 spans -0.5 to 0.5 on each axis.
    void GetBoundingBox(BoundingBox& out) const override { out = {halfSize, -halfSize}; }
    static bool IsAlive(const RenderObject* node) { return Live().count(node) != 0; }

private:
    // The function-local set is built on first use and shared by every WatchedNode in every test
    // of the run; nothing clears it between tests.
    static std::set<const RenderObject*>& Live()
    {
        static std::set<const RenderObject*> live;
        return live;
    }
    D3DXVECTOR3 halfSize;
};

// What the editor asks of the program's host, kept in plain fields.
class FakeHost : public EditorHost {
public:
    Scene* scene = nullptr;
    EditorTools* editor = nullptr;
    int view = kViewPerspective;
    D3DXVECTOR3 orbitTarget{0, 0, 0};
    IntRect viewport{1, 29, kWidth - 207, kHeight - 29};
    int physicsDisplay = 0;
    int testsEntered = 0;
    TestEditor* test = nullptr;  // a running test mode
    bool physicsRunning = false;

    Scene* GetScene() const override { return scene; }
    // As the program's host: the editor hears of the change before the old
    // scene goes.
    void SetScene(Scene* s, bool deleteOld) override
    {
        // A delete happens only when the caller asks for it, a scene exists and the new scene is a
        // different one, so setting the same scene again never frees it.
        const bool deleting = deleteOld && scene && scene != s;
        // The editor is told before the old scene is deleted, so it can drop what it holds from
        // that scene while those objects still exist.
        if (editor && s != scene) editor->OnSceneReplaced(deleting, false);
        if (deleting) delete scene;
        scene = s;
    }
    TestEditor* GetTest() const override { return test; }
    // Forwarding to the editor lets it drop any reference to a node that is about to go; before
    // SetUp wires the editor, the call does nothing.
    void ForgetNode(RenderObject* node) override
    {
        if (editor) editor->ForgetObject(node);
    }
    void DrawCameraIcon(RenderObject*) override {}
    void DrawLightIcon(RenderObject*) override {}
    void DrawSoundIcon(RenderObject*) override {}
    void InvalidateProjectors() override {}
    bool AreEffectsOn() const override { return true; }
    float GetLayoutAspect() const override { return float(kWidth) / float(kHeight); }
    void EnterTest(bool) override { ++testsEntered; }
    // The host offers a single test kind, 2, at index 0, until a test changes these fields.
    std::vector<int> testKinds{2};
    int testIndex = 0;
    std::vector<int> GetTestKinds() const override { return testKinds; }
    int GetTestIndex() const override { return testIndex; }
    void SetTestIndex(int index) override { testIndex = index; }
    bool IsPhysicsRunning() const override { return physicsRunning; }
    int GetView() const override { return view; }
    void SetView(int v) override { view = v; }
    D3DXVECTOR3 GetOrbitTarget() const override { return orbitTarget; }
    // The stored target is returned, so the caller gets back the same point it set.
    D3DXVECTOR3 SetOrbitTarget(float x, float y, float z) override { return orbitTarget = {x, y, z}; }
    IntRect GetViewportRect() const override { return viewport; }
    IntSize GetLayoutSize() const override { return {kWidth, kHeight}; }
    void UpdateWalkThru(float, float, float) override {}
    int GetPhysicsDisplay() const override { return physicsDisplay; }
    void SetPhysicsDisplay(int mode) override { physicsDisplay = mode; }
    // The saves of what the host keeps beside the scene, settled at a close.
    SettledSaves besideScene;
    // The call appends whatever the test put in besideScene to the caller's list and always allows
    // the close.
    bool MayDropWorkBesideScene(const char*, SettledSaves& saves) override
    {
        saves.insert(saves.end(), besideScene.begin(), besideScene.end());
        return true;
    }
};

// The frame a feed hands the devices on every poll.
struct HeldFrame : InputFeed {
    InputFrame frame;
    // The read always succeeds with the same frame, so every poll sees the input from the last
    // Tick until the next one replaces it.
    bool Read(InputFrame& out) override
    {
        out = frame;
        return true;
    }
};

class EditorTest : public MediaFolderTest {
public:
    // The media folder comes first, then the import tables and the form files, then the
    // singletons, and only then the camera, scene and editor that rely on them.
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        FillEffectsTestImports();
        FillPhysicsTestImports();
        FillUITestImports();
        // The editor's forms, as the program's media hold them.
        const std::filesystem::path forms = std::filesystem::path(VANTREL_SOURCE_DIR) / "media/editor";
        // With default options, copy_file throws if a form of that name is already in the target
        // folder.
        std::filesystem::create_directories("Testing/Kestrav/Editor");
        for (const auto& entry : std::filesystem::directory_iterator(forms))
            if (entry.path().extension() == ".kfr")
                std::filesystem::copy_file(entry.path(), "Testing/Kestrav/Editor" / entry.path().filename());
        // Each manager is emplaced here and reset in TearDown in the reverse order.
        missing.emplace(g_MissingFileLog);
        scenes.emplace(g_SceneManager);
        meshes.emplace(g_MeshManager);
        particles.emplace(g_ParticlesManager);
        splines.emplace(g_SplineList);
        lights.emplace(g_LightList);
        cameraNodes.emplace(g_CameraNodeList);
        effectLibrary.emplace(g_EffectLibrary);
        textures.emplace(g_TextureManager);
        fonts.emplace(g_FontManager);
        forms_.emplace(g_UIFormManager);
        physics.emplace(g_PhysicsWorld);
        keyboard.emplace(g_Keyboard, false, false);
        mouse.emplace(g_Mouse, kWidth, kHeight);
        // Pointing the devices at this feed means PollInputDevices reads the frame that Tick
        // writes.
        SetInputFeed(&feed);

        // The camera uses an aspect of 800/600, about 1.333, and sits at z = -10. Update(0)
        // computes its view and projection before any ScreenOf call.
        camera = std::make_unique<CameraKV>(nullptr, float(kWidth) / float(kHeight));
        camera->SetPosition({0, 0, -10});
        camera->Update(0);
        g_CurrentCamera = camera.get();
        // The host owns the scene: it is freed either by a SetScene that deletes the old scene or
        // in TearDown.
        host.scene = new Scene(camera.get());
        editor = std::make_unique<EditorTools>(host);
        // The editor is wired in only after it is built, so the host's callbacks reach a live
        // editor.
        host.editor = editor.get();
    }
    void TearDown() override
    {
        // The editor goes first, while its scene still exists. Clearing host.editor keeps later
        // host calls away from the freed editor, and the camera is reset only after the scene that
        // was built with it.
        editor.reset();
        host.editor = nullptr;
        delete host.scene;
        host.scene = nullptr;
        g_CurrentCamera = nullptr;
        camera.reset();
        // The feed is detached before the mouse and keyboard go.
        SetInputFeed(nullptr);
        mouse.reset();
        keyboard.reset();
        physics.reset();
        forms_.reset();
        fonts.reset();
        textures.reset();
        effectLibrary.reset();
        cameraNodes.reset();
        lights.reset();
        splines.reset();
        particles.reset();
        meshes.reset();
        scenes.reset();
        missing.reset();
        MediaFolderTest::TearDown();
    }

    Scene* GetScene() const { return host.scene; }
    // This dereferences the editor's undo stack, so it is valid only between SetUp and TearDown.
    UndoStack& History() const { return *editor->GetUndoStack(); }
    // A watched node added to the scene's opaque list.
    WatchedNode* Add(const char* name, const D3DXVECTOR3& position = {0, 0, 0},
                     const D3DXVECTOR3& half = {0.5f, 0.5f, 0.5f})
    {
        auto* node = new WatchedNode(GetScene(), name, position, half);
        GetScene()->AddRenderObject(node);
        // Updating the world matrix now places the node at its position before any pick or draw;
        // the call passes no parent.
        node->UpdateWorldMatrix(nullptr);
        return node;
    }
    std::string LastLabel() const
    {
        // An empty history yields an empty string; with three steps, the label at index 2 is
        // returned.
        return History().GetStepCount() ? History().GetLabel(History().GetStepCount() - 1) : std::string();
    }

    // One update of the host's editor part with this input.
    void Tick(int x, int y, bool left, std::initializer_list<int> keys = {})
    {
        // The frame is cleared on each tick, so a key or button counts as held only if this tick
        // names it.
        feed.frame = InputFrame();
        feed.frame.cursorX = x;
        feed.frame.cursorY = y;
        // A byte of 0x80 marks a button or key as down in the frame.
        feed.frame.mouse.buttons[0] = left ? 0x80 : 0;
        for (int key : keys) feed.frame.keys[key] = 0x80;
        PollInputDevices(true);
        // As the program's frame: the forms first, then the host.
        g_UIFormManager->Update(kTick);
        editor->UpdateInput(kTick);
        editor->UpdateRefresh();
    }
    void Click(const D3DXVECTOR2& at, std::initializer_list<int> keys = {})
    {
        // A click is two ticks at the same point, pressed then released, with the same keys held
        // through both.
        Tick(int(at.x), int(at.y), true, keys);
        Tick(int(at.x), int(at.y), false, keys);
    }
    // Where a world point lies on the screen.
    D3DXVECTOR2 ScreenOf(const D3DXVECTOR3& point) const
    {
        // The projection uses the full 800 by 600 layout rather than the host's viewport
        // rectangle.
        return ProjectToScreen(point, camera->GetView(), camera->GetProjection(), {kWidth, kHeight});
    }

    std::optional<ScopedSingleton<MissingFileLog>> missing;
    std::optional<ScopedSingleton<SceneManager>> scenes;
    std::optional<ScopedSingleton<MeshManager>> meshes;
    std::optional<ScopedSingleton<ParticlesManager>> particles;
    std::optional<ScopedSingleton<SplineList>> splines;
    std::optional<ScopedSingleton<LightList>> lights;
    std::optional<ScopedSingleton<CameraNodeList>> cameraNodes;
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<TextureManager>> textures;
    std::optional<ScopedSingleton<FontManager>> fonts;
    std::optional<ScopedSingleton<UIFormManager>> forms_;
    std::optional<ScopedSingleton<PhysicsWorld>> physics;
    std::optional<ScopedSingleton<Keyboard>> keyboard;
    std::optional<ScopedSingleton<Mouse>> mouse;
    HeldFrame feed;
    std::unique_ptr<CameraKV> camera;
    FakeHost host;
    // Members are destroyed in reverse order, so the editor would go before the host, the camera
    // and the feed even without the resets in TearDown.
    std::unique_ptr<EditorTools> editor;
};

}  // namespace editortest
