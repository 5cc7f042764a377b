// TextureEffectsManager: owner of the animated and rendered textures of
// meshes. Created among the engine singletons; the main loop gives it the
// camera each tick, and it takes part in the device-reset order.
#pragma once

#include "core/MathTypes.h"

class TextureEffectsManager {
public:
    TextureEffectsManager() = default;
    ~TextureEffectsManager() = default;
    TextureEffectsManager(const TextureEffectsManager&) = delete;
    TextureEffectsManager& operator=(const TextureEffectsManager&) = delete;

    void SetCameraPosition(const D3DXVECTOR3& position) { m_cameraPosition = position; }
    void SetCameraDirection(const D3DXVECTOR3& direction) { m_cameraDirection = direction; }
    void Update(float dt) {}
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    D3DXVECTOR3 m_cameraPosition{};
    D3DXVECTOR3 m_cameraDirection{};
};

extern TextureEffectsManager* g_TextureEffectsManager;
