// CubeTextureManager: Registry of cube textures. Created empty among the engine singletons;
// it takes part in the device-reset order.
#pragma once

class CubeTextureManager {
public:
    CubeTextureManager() = default;
    ~CubeTextureManager() = default;
    CubeTextureManager(const CubeTextureManager&) = delete;
    CubeTextureManager& operator=(const CubeTextureManager&) = delete;
    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice() {}
    void OnResetDevice() {}
};

extern CubeTextureManager* g_CubeTextureManager;
