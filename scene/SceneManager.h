// SceneManager: the registry of live scenes in registration order. A new
// scene takes the number of scenes registered before it as its index; index 0
// marks the active scene. At shutdown it deletes every scene still
// registered, each once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Registry.h"

class Scene;

class SceneManager {
public:
    SceneManager() = default;
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Add(Scene* scene) { scenes.Add(scene); }
    bool Remove(Scene* scene) { return scenes.Remove(scene); }
    // Every scene numbered above index moves down by one.
    void RenumberAfter(uint32_t index);
    int GetCount() const { return scenes.GetCount(); }
    Scene* GetScene(int i) const { return scenes.GetAll()[size_t(i)]; }
    Scene* FindByIndex(uint32_t index) const;
    // Compares file-name parts, ignoring letter case.
    Scene* FindByFileName(const char* name) const;
    // While busy the scenes do not unregister, so each is deleted exactly once.
    void DeleteAll();
    bool IsBusy() const { return scenes.IsClearing(); }
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    Registry<Scene> scenes;
};

extern SceneManager* g_SceneManager;
