// GLCubeTexture: the device's cube texture (six square faces in the D3D face
// order +X, -X, +Y, -Y, +Z, -Z) over a GL cube map. Like the device's 2-D
// textures it keeps each face as B, G, R, A bytes in memory: LockRect hands
// out that copy, UnlockRect sends the face to GL. One level only; faces are
// 32-bit whatever format is asked (A8R8G8B8 or X8R8G8B8 in GL).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/GraphicsDevice.h"

enum D3DCUBEMAP_FACES : uint32_t {
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

class GraphicsCubeTexture : public GraphicsBaseTexture {
public:
    D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);
    // The face as GL holds it, read back (B, G, R, A bytes, top row first);
    // empty when the face is out of range.
    std::vector<uint8_t> ReadFaceFromGL(D3DCUBEMAP_FACES face) const;
    void MakeResident() override;

private:
    friend HRESULT CreateCubeTexture(GraphicsDevice*, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, GraphicsCubeTexture**);
    GraphicsCubeTexture() = default;
    ~GraphicsCubeTexture() override;
    void Upload(UINT face);

    UINT edgeLength = 0;
    std::vector<uint8_t> faces[6];
    D3DFORMAT pixelFormat = D3DFMT_A8R8G8B8;
    D3DPOOL memoryPool = D3DPOOL_MANAGED;
    DWORD usageFlags = 0;
};

using IDirect3DCubeTexture8 = GraphicsCubeTexture;

// The device's CreateCubeTexture: needs a device (its GL context current);
// levels other than 1 are made as 1. Edge lengths of 0 or above 4096 fail.
HRESULT CreateCubeTexture(GraphicsDevice* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          GraphicsCubeTexture** out);
