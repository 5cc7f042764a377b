// SkyBox: six optional textures (+z, -z, -x, +x, +y, -y) drawn on a cube
// around the camera, behind everything and without writing depth. Its cube
// lives as long as the render-state cache of its device, which holds it.
#pragma once

#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"

class RenderStateCache;
class RenderTexture;

class SkyBox {
public:
    // Makes the cube's vertices on the cache's device (none without one).
    explicit SkyBox(RenderStateCache& cache);
    ~SkyBox();
    SkyBox(const SkyBox&) = delete;
    SkyBox& operator=(const SkyBox&) = delete;

    // Gives the depth and fog state back as it found them.
    void Draw(RenderTexture* const skyTextures[6], const D3DXVECTOR3& cameraPosition, float farDistance);

private:
    void DrawFace(RenderTexture* texture, int face);

    RenderStateCache& cache;
    IDirect3DVertexBuffer8* vertices = nullptr;
};
