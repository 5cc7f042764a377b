// A scene host for tests that need one to exist: it holds a scene and
// answers every other question with "nothing" (no test mode, no icons).
// ScopedSceneHost registers it for the length of a scope.
#pragma once

#include "scene/SceneHost.h"

struct TestSceneHost : SceneHost {
    Scene* scene = nullptr;
    Scene* GetScene() const override { return scene; }
    void SetScene(Scene* scene_, bool) override { scene = scene_; }
    TestEditor* GetTest() const override { return nullptr; }
    void ForgetNode(RenderObject*) override {}
    void DrawCameraIcon(RenderObject*) override {}
    void DrawLightIcon(RenderObject*) override {}
    void DrawSoundIcon(RenderObject*) override {}
    void InvalidateProjectors() override {}
    bool AreEffectsOn() const override { return true; }
    float GetLayoutAspect() const override { return 1.0f; }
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
