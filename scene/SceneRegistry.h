// SceneManager: the registry of live scenes in registration order. A new
// scene takes the number of scenes registered before it as its index; index 0
// marks the active scene. At shutdown it deletes every scene still
// registered, each once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Scene;

class SceneManager {
public:
    SceneManager() = default;
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void Add(Scene* scene) { scenes.push_back(scene); }
    bool Remove(Scene* scene);
    // Every scene numbered above index moves down by one.
    void RenumberAfter(uint32_t index);
    int GetCount() const { return int(scenes.size()); }
    Scene* GetScene(int i) const { return scenes[size_t(i)]; }
    Scene* FindByIndex(uint32_t index) const;
    // Compares file-name parts, ignoring letter case.
    Scene* FindByFileName(const char* name) const;
    void DeleteAll();
    bool IsBusy() const { return busy != 0; }
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    std::vector<Scene*> scenes;
    uint8_t busy = 0;
};

extern SceneManager* g_SceneManager;
