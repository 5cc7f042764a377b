// GLRenderTarget: the render-to-surface object of the engine's render and
// cube textures: draws into a device texture of one square size through a GL
// framebuffer object.
// Drawing goes to the target's own colour (and depth) buffers; End copies
// them into level 0 of the texture with the rows turned over, so the image's
// top row is texture row 0 (v runs top-down, as on Direct3D), and rebuilds
// the texture's smaller levels. The device keeps its states meanwhile: Begin
// points its viewport at the target and End gives the old one back. The
// buffers' storage is made at the first Begin: targets made ahead that are
// never drawn into cost the driver nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GraphicsDevice.h"

struct RenderSurface {
    virtual ~RenderSurface() = default;
};

class GLRenderTarget : public RenderSurface {
public:
    // Null when there is no GL context.
    static GLRenderTarget* Create(GraphicsDevice* device, int size, bool withDepth);
    ~GLRenderTarget() override;

    void Begin(GraphicsTexture* texture);
    void End();
    int GetSize() const { return size; }

    // Level 0 of a texture as GL holds it, 8-bit RGBA, texture row 0 first.
    static bool ReadTexture(GraphicsTexture* texture, std::vector<uint8_t>& rgba, int& width, int& height);

private:
    GLRenderTarget() = default;
    // Makes the buffers at the first call; whether the target can be drawn into.
    bool MakeStorage();
    GraphicsDevice* device = nullptr;
    int size = 0;
    bool withDepth = false, complete = false;
    unsigned drawFramebuffer = 0, copyFramebuffer = 0, colourBuffer = 0, depthBuffer = 0;
    GraphicsTexture* target = nullptr;
    D3DVIEWPORT8 savedViewport{};
};
