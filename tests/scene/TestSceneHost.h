// A scene host for tests that need one to exist: it holds a scene and
// answers every other question with "nothing" (no test mode, no selection,
// no icons). ScopedSceneHost registers it for the length of a scope.
#pragma once

#include "scene/SceneHost.h"

struct TestSceneHost : SceneHost {
    Scene* scene = nullptr;
    Scene* GetScene() const override { return scene; }
    void SetScene(Scene* scene_, bool) override { scene = scene_; }
    TestEditor* GetTest() const override { return nullptr; }
    int GetSelectionCount() const override { return 0; }
    bool RemoveFromSelection(RenderObject*, bool) override { return false; }
    void ForgetNode(RenderObject*) override {}
    void DrawCameraIcon(RenderObject*) override {}
    void DrawLightIcon(RenderObject*) override {}
    void DrawSoundIcon(RenderObject*) override {}
    void InvalidateProjectors() override {}
    bool AreEffectsOn() const override { return true; }
    float GetLayoutAspect() const override { return 1.0f; }
    void EnterTest(bool) override {}
    bool IsPhysicsRunning() const override { return false; }
    int GetView() const override { return 0; }
    void SetView(int) override {}
    D3DXVECTOR3 GetOrbitTarget() const override { return {0, 0, 0}; }
    D3DXVECTOR3 SetOrbitTarget(float x, float y, float z) override { return {x, y, z}; }
    IntRect GetViewportRect() const override { return {}; }
    IntSize GetLayoutSize() const override { return {0, 0}; }
    void UpdateWalkThru(float, float, float) override {}
    int GetPhysicsDisplay() const override { return 0; }
    void SetPhysicsDisplay(int) override {}
};

class ScopedSceneHost {
public:
    explicit ScopedSceneHost(SceneHost& host) : previous(g_SceneHost) { g_SceneHost = &host; }
    ~ScopedSceneHost() { g_SceneHost = previous; }
    ScopedSceneHost(const ScopedSceneHost&) = delete;
    ScopedSceneHost& operator=(const ScopedSceneHost&) = delete;

private:
    SceneHost* previous;
};
