// EnvMapRenderer: owns the engine's one render-to-environment-map object, with
// which a cube texture could draw a scene into its six faces. Created with the
// device among the engine singletons, updated once per tick and part of the
// device-reset order. The game never draws a cube from the scene, so the
// object is made only when a device can render into cube faces; on this
// device layer it is not, and every call is a safe no-op.
#pragma once

#include <cstdint>

class RenderToEnvMap;

class EnvMapRenderer {
public:
    EnvMapRenderer() = default;
    ~EnvMapRenderer();
    EnvMapRenderer(const EnvMapRenderer&) = delete;
    EnvMapRenderer& operator=(const EnvMapRenderer&) = delete;

    // Null when the object could not be made.
    RenderToEnvMap* GetRenderToEnvMap() const { return renderToEnvMap; }
    void Update(float) {}
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    RenderToEnvMap* renderToEnvMap = nullptr;
    [[maybe_unused]] uint32_t unused = 0;  // kept by the layout, never read
};

extern EnvMapRenderer* g_EnvMapRenderer;
