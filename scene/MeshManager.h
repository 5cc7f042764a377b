// MeshManager: Registry of loaded meshes and owner of their device buffers. Created
// empty among the engine singletons; the scene-graph work fills it.
#pragma once

class MeshManager {
public:
    MeshManager() = default;
    ~MeshManager() = default;
    MeshManager(const MeshManager&) = delete;
    MeshManager& operator=(const MeshManager&) = delete;
    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice() {}
    void OnResetDevice() {}
};

extern MeshManager* g_MeshManager;
