// ParticlesManager: Registry of particle systems and owner of their device buffers. Created
// empty among the engine singletons; the particles work fills it.
#pragma once

class ParticlesManager {
public:
    ParticlesManager() = default;
    ~ParticlesManager() = default;
    ParticlesManager(const ParticlesManager&) = delete;
    ParticlesManager& operator=(const ParticlesManager&) = delete;
    // Device-reset order: release before the device reset, recreate after.
    void OnLostDevice() {}
    void OnResetDevice() {}
};

extern ParticlesManager* g_ParticlesManager;
