// RenderTexture: the texture of the three-dimensional world (an image file or
// a render target). The renderer's state cache binds it by its device texture;
// the image loading and render-target parts join it later.
#pragma once

#include "platform/GraphicsDevice.h"

class RenderTexture {
public:
    RenderTexture() = default;
    virtual ~RenderTexture() = default;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    IDirect3DTexture8* GetD3DTexture() const { return d3dTexture; }
    int GetImageWidth() const { return imageWidth; }
    int GetImageHeight() const { return imageHeight; }

protected:
    IDirect3DTexture8* d3dTexture = nullptr;
    int imageWidth = 0;
    int imageHeight = 0;
};
