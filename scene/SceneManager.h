// SceneManager: Registry of loaded scenes. Created empty among the engine singletons;
// the scene-graph work fills it.
#pragma once

class SceneManager {
public:
    SceneManager() = default;
    ~SceneManager() = default;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;
};

extern SceneManager* g_SceneManager;
