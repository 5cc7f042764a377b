// RenderTexture: the texture of the three-dimensional world. Either an image
// file, shared by every holder of the same file-name part, or a texture the
// program makes (a render target a scene is drawn into, or a dynamic one).
// Every one registers with the texture-effects manager, which finds shared
// files, recreates program-made textures around a device reset and reloads
// files.
#pragma once

#include <cstdint>
#include <memory>

#include "core/FilePath.h"
#include "platform/GraphicsDevice.h"
#include "platform/WinTypes.h"

class MediaArchive;
class MemoryFile;
using DeviceTexture = IDirect3DTexture8;

// The source image as the decoder reports it; program-made textures: the
// square size, one level, A8R8G8B8.
struct TextureImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipLevels = 0;
    uint32_t format = 0;
    uint32_t resourceType = 0;
    uint32_t imageFileFormat = 0;
};

constexpr uint32_t kFormatA8R8G8B8 = 21;

// The device's own texture making, used unless replaced; without a device
// (tools, tests of the data side) they make nothing.
DeviceTexture* DeviceTextureFromFile(const void* data, int size, uint32_t colourKey, int mipLevels,
                                     TextureImageInfo* info);
DeviceTexture* DeviceTextureTarget(int size, int levels, bool dynamic);
void DeviceTextureRelease(DeviceTexture* texture);
// Sets every level of the texture to 0.
void DeviceTextureClear(DeviceTexture* texture);

// The device end of render textures; tests put counting stand-ins here.
struct RenderTextureDevice {
    // Full chain when mipLevels is 0; fills info.
    DeviceTexture* (*createFromFile)(const void* data, int size, uint32_t colourKey, int mipLevels,
                                     TextureImageInfo* info) = DeviceTextureFromFile;
    // A square render target (or a dynamic texture) of `levels` levels (0: full chain).
    DeviceTexture* (*createTarget)(int size, int levels, bool dynamic) = DeviceTextureTarget;
    void (*release)(DeviceTexture* texture) = DeviceTextureRelease;
    void (*clear)(DeviceTexture* texture) = DeviceTextureClear;
};
extern RenderTextureDevice g_RenderTextureDevice;

enum RenderTextureKind : int32_t {
    kTextureFile = 0,
    kTextureTarget = 1,
    kTextureTargetWithDepth = 2,
    kTextureDynamic = 3,
};

enum RenderTextureViewMode : int32_t {
    kViewNone = 0,
    kViewCamera = 1,
    kViewMirror = 2,
    kViewLive = 3,
};

// The device texture of one image file and what its decoder reported, held
// by every holder of the file and released with the last of them; a reload
// replaces the texture for all of them at once.
struct SharedFileTexture {
    SharedFileTexture() = default;
    SharedFileTexture(const SharedFileTexture&) = delete;
    SharedFileTexture& operator=(const SharedFileTexture&) = delete;
    ~SharedFileTexture();
    DeviceTexture* texture = nullptr;
    TextureImageInfo info;
};

class RenderTexture {
public:
    // A file texture by the loading idiom ("KVTextures", log kind 2). Mode 4
    // records the name only.
    RenderTexture(const char* file, const char* folder, MediaArchive* archive, D3DCOLOR colourKey, int mode,
                  int viewMode);
    // A program-made texture of size index 0..5 (16 to 512 pixels).
    RenderTexture(int sizeIndex, D3DCOLOR colourKey, int kind, int viewMode, bool fullMipChain);
    RenderTexture(const RenderTexture& source);
    RenderTexture& operator=(const RenderTexture&) = delete;
    virtual ~RenderTexture();

    // File textures share the source's device texture; the others make their own.
    void CopyFrom(const RenderTexture& source);
    void Create(MemoryFile* file);
    // Re-reads the file by its stored path; the old texture goes only when
    // the new one was made, and every holder of the file takes the new one.
    bool Load(int mipLevels);
    void ReleaseTexture();
    // After a device reset a program-made texture holds no image until it is
    // drawn into again; file textures keep theirs.
    void ForgetImage();

    DeviceTexture* GetD3DTexture() const { return fileImage ? fileImage->texture : d3dTexture; }
    int GetImageWidth() const { return int(GetImageInfo().width); }
    int GetImageHeight() const { return int(GetImageInfo().height); }
    int GetViewMode() const { return viewMode; }
    int GetKind() const { return kind; }
    int GetSizeIndex() const { return sizeIndex; }
    bool HasDepth() const { return hasDepth; }
    const FilePath& GetFilePath() const { return filePath; }
    const TextureImageInfo& GetImageInfo() const { return fileImage ? fileImage->info : imageInfo; }
    // Holders of the same file besides this one.
    int GetShareCount() const { return fileImage ? int(fileImage.use_count()) - 1 : 0; }
    // Equal for every holder of one file texture. Reloads group by it rather
    // than by device texture, so files whose creation failed (no texture)
    // are never taken for one another.
    const void* GetShareKey() const { return fileImage.get(); }

    static int SizeFromIndex(int index);
    static int SizeIndexFromSize(int size);

    // Drawing a scene into a render target: begin (E_FAIL without a device
    // texture or without a pool surface of this size: the pass is skipped),
    // clear, draw with the reflection-pass flag, end.
    HRESULT BeginRender(const D3DXMATRIX& view, const D3DXMATRIX& projection, bool updateFrustum);
    void EndRender();
    void Clear(D3DCOLOR colour);
    bool IsRendering() const { return rendering; }

    // The scene-to-texture passes draw scenes, so they live with the scene
    // graph (scene/RenderTexturePasses.h).

    // The mirror pass's camera: the eye mirrored in the plane, a frustum
    // through the mirror's edges whose near plane lies on the mirror.
    static void MirrorMatrices(const D3DXVECTOR3& cameraPosition, const D3DXVECTOR3& centre, const D3DXVECTOR3& normal,
                               const BoundingBox& bounds, float farDistance, D3DXMATRIX& view, D3DXMATRIX& projection,
                               float& nearDistance);
    // The bake's square orthographic box: three radii wide, far plane at
    // least 100.
    static void BakeProjection(float radius, D3DXMATRIX& projection, float& width, float& farDistance);

protected:
    // A holder of a texture someone else owns (2-D code and tests): never
    // registered, never released here.
    RenderTexture() = default;
    // Points the holder at a texture someone else owns; it leaves the file
    // it shared, and never releases the texture.
    void SetD3DTexture(DeviceTexture* t)
    {
        fileImage.reset();
        d3dTexture = t;
    }

private:
    // A program-made texture (owned), or a bare holder's (not owned); file
    // textures live in `fileImage`.
    DeviceTexture* d3dTexture = nullptr;
    std::shared_ptr<SharedFileTexture> fileImage;
    TextureImageInfo imageInfo;
    int32_t viewMode = 0;
    int32_t kind = kTextureFile;
    bool rendering = false;
    bool hasDepth = false;
    int32_t sizeIndex = 0;
    bool fullMipChain = true;
    uint32_t colourKey = 0;
    FilePath filePath;
};
