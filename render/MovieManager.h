// MovieManager: Registry of video textures. Created empty among the engine singletons;
// it takes part in the device-reset order.
#pragma once

class MovieManager {
public:
    MovieManager() = default;
    ~MovieManager() = default;
    MovieManager(const MovieManager&) = delete;
    MovieManager& operator=(const MovieManager&) = delete;
    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice() {}
    void OnResetDevice() {}
};

extern MovieManager* g_MovieManager;
