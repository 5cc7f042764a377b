// EnvMapRenderer: renders the scene's environment cube map. Created among the
// engine singletons, updated once per tick, and part of the device-reset order.
#pragma once

class EnvMapRenderer {
public:
    EnvMapRenderer() = default;
    ~EnvMapRenderer() = default;
    EnvMapRenderer(const EnvMapRenderer&) = delete;
    EnvMapRenderer& operator=(const EnvMapRenderer&) = delete;

    void Update(float dt) {}
    void OnLostDevice() {}
    void OnResetDevice() {}
};

extern EnvMapRenderer* g_EnvMapRenderer;
