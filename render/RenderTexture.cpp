/*
 * Implements render textures of two sorts: file textures, decoded once through the 2-D texture
 * class into a device texture that every holder of that file name shares through
 * SharedFileTexture, and program-made square render targets or dynamic textures sized by a small
 * index. All device work goes through the g_RenderTextureDevice hooks, which start at the Direct3D
 * 8 functions defined first here and make nothing when no device exists. Every constructor that
 * succeeds registers the texture with the texture-effects manager, and the file constructor first
 * asks that manager for an existing holder of the same name. Drawing into a target runs
 * BeginRender, then Clear and the drawing, then EndRender, and the manager holds the one saved
 * view and projection pair between them.
 */
#include "render/RenderTexture.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "render/RenderStateCache.h"
#include "render/Texture.h"
#include "render/TextureEffectsManager.h"

// The hooks start at the device functions below, so replacing a member redirects every later
// create, release or clear made through this object.
RenderTextureDevice g_RenderTextureDevice;

// Null when no render state cache exists; that is how each device function here makes nothing
// outside a running device.
static IDirect3DDevice8* CurrentDevice() { return g_RenderStateCache ? g_RenderStateCache->GetDevice() : nullptr; }

DeviceTexture* DeviceTextureFromFile(const void* data, int size, uint32_t colourKey, int mipLevels,
                                     TextureImageInfo* info)
{
    if (!CurrentDevice() || !data || size <= 0) return nullptr;
    // The 2-D texture's decoder makes the device texture; this keeps a
    // reference of its own to it.
    auto* copy = new uint8_t[size_t(size)];
    std::memcpy(copy, data, size_t(size));
    MemoryFile file(copy, size);
    Texture decoded("", &file, mipLevels, int(colourKey));
    DeviceTexture* texture = decoded.GetD3DTexture();
    if (!texture) return nullptr;
    texture->AddRef();
    if (info) {
        // Info is filled only after a texture was made, so on failure the caller's info stays as
        // it was.
        const D3DXIMAGE_INFO& i = decoded.GetImageInfo();
        *info = {i.Width,
                 i.Height,
                 i.Depth,
                 i.MipLevels,
                 uint32_t(i.Format),
                 uint32_t(i.ResourceType),
                 uint32_t(i.ImageFileFormat)};
    }
    return texture;
}

DeviceTexture* DeviceTextureTarget(int size, int levels, bool dynamic)
{
    IDirect3DDevice8* device = CurrentDevice();
    DeviceTexture* texture = nullptr;
    // A levels value of 0 asks Direct3D for the full mip chain. D3DPOOL_DEFAULT textures are lost
    // on a device reset, so they must be made again afterwards.
    if (!device ||
        FAILED(device->CreateTexture(UINT(size), UINT(size), UINT(levels),
                                     dynamic ? D3DUSAGE_DYNAMIC : D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &texture)))
        return nullptr;
    return texture;
}

void DeviceTextureRelease(DeviceTexture* texture)
{
    if (texture) texture->Release();
}

void DeviceTextureClear(DeviceTexture* texture)
{
    if (!texture) return;
    // A level whose description or lock fails is skipped and the rest are still cleared. Zeroing
    // Pitch times Height bytes also covers row padding, and leaves the A8R8G8B8 texels made here
    // transparent black.
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &locked, nullptr, 0)))
            continue;
        std::memset(locked.pBits, 0, size_t(locked.Pitch) * desc.Height);
        texture->UnlockRect(level);
    }
}

// Nulls the caller's pointer even when no release hook is set, so a second call does nothing.
static void ReleaseDeviceTexture(DeviceTexture*& texture)
{
    if (texture && g_RenderTextureDevice.release) g_RenderTextureDevice.release(texture);
    texture = nullptr;
}

SharedFileTexture::~SharedFileTexture() { ReleaseDeviceTexture(texture); }

RenderTexture::RenderTexture(const char* file, const char* folder, MediaArchive* archive, D3DCOLOR key, int mode,
                             int view)
{
    if (g_TextureEffectsManager) {
        // A file already held under this name is shared rather than read again: the copy takes the
        // same SharedFileTexture, and the folder, archive, key and mode passed here are ignored.
        if (RenderTexture* shared = g_TextureEffectsManager->FindByFileName(file)) {
            CopyFrom(*shared);
            g_TextureEffectsManager->AddTexture(this);
            filePath.SetLoaded(1);
            return;
        }
    }
    fileImage = std::make_shared<SharedFileTexture>();
    viewMode = view;
    colourKey = key;
    // Mode 4 keeps only the path. fileImage exists but holds no texture until Load runs.
    if (mode == 4) {
        filePath.Set(file, nullptr);
    } else {
        std::unique_ptr<MemoryFile> data = OpenMediaFile(file, folder, archive, kMissingRenderTexture, &filePath);
        if (!data) return;  // logged; stays unregistered and empty
        Create(data.get());
        // Without a device no texture can be made, so a file that opened still registers and
        // counts as loaded.
        if (!fileImage->texture && CurrentDevice()) {
            // Found, but a device there made nothing of it (cut short, not
            // an image): as good as missing.
            if (g_MissingFileLog) g_MissingFileLog->Add(kMissingRenderTexture, file);
            filePath = FilePath();
            return;
        }
    }
    if (g_TextureEffectsManager) g_TextureEffectsManager->AddTexture(this);
    filePath.SetLoaded(1);
}

RenderTexture::RenderTexture(int index, D3DCOLOR key, int kind_, int view, bool fullChain)
    : viewMode(view), kind(kind_), sizeIndex(index), fullMipChain(fullChain), colourKey(key)
{
    Create(nullptr);
    if (g_TextureEffectsManager) g_TextureEffectsManager->AddTexture(this);
    filePath.SetLoaded(1);
}

RenderTexture::RenderTexture(const RenderTexture& source)
{
    CopyFrom(source);
    if (g_TextureEffectsManager) g_TextureEffectsManager->AddTexture(this);
}

RenderTexture::~RenderTexture()
{
    // A file texture goes with the last holder of fileImage.
    if (kind != kTextureFile) ReleaseDeviceTexture(d3dTexture);
    if (g_TextureEffectsManager && !g_TextureEffectsManager->IsClearing()) g_TextureEffectsManager->RemoveTexture(this);
}

void RenderTexture::CopyFrom(const RenderTexture& source)
{
    imageInfo = source.imageInfo;
    filePath = source.filePath;
    viewMode = source.viewMode;
    kind = source.kind;
    rendering = source.rendering;
    hasDepth = source.hasDepth;
    sizeIndex = source.sizeIndex;
    fullMipChain = source.fullMipChain;
    colourKey = source.colourKey;
    // Program-made kinds build a fresh texture of the same size and chain. The source's image is
    // not copied, so the copy starts with whatever the new texture holds.
    if (kind == kTextureFile) {
        d3dTexture = source.d3dTexture;
        fileImage = source.fileImage;
    } else {
        Create(nullptr);
    }
}

void RenderTexture::Create(MemoryFile* file)
{
    // Cleared first so that no owned pointer from before stays behind. A file texture is reached
    // through fileImage instead.
    d3dTexture = nullptr;
    const RenderTextureDevice& device = g_RenderTextureDevice;
    switch (kind) {
    case kTextureFile:
        // Any texture the shared image already had is released before the new decode. A mipLevels
        // of 0 asks for the full chain.
        if (file && fileImage && device.createFromFile) {
            ReleaseDeviceTexture(fileImage->texture);
            fileImage->texture =
                device.createFromFile(file->GetData(), file->GetSize(), colourKey, 0, &fileImage->info);
        }
        return;
    case kTextureTarget:
    case kTextureTargetWithDepth:
        // fullMipChain gives levels 0, the full chain; otherwise the target has one level.
        hasDepth = kind == kTextureTargetWithDepth;
        if (device.createTarget)
            d3dTexture = device.createTarget(SizeFromIndex(sizeIndex), fullMipChain ? 0 : 1, false);
        break;
    case kTextureDynamic:
        if (device.createTarget) d3dTexture = device.createTarget(SizeFromIndex(sizeIndex), 1, true);
        break;
    // Unknown kinds leave imageInfo untouched, as file textures do.
    default: return;
    }
    // The info describes the requested square even when createTarget returned null; for example,
    // size index 3 gives 128 by 128.
    imageInfo.width = imageInfo.height = uint32_t(SizeFromIndex(sizeIndex));
    imageInfo.mipLevels = 1;
    imageInfo.format = kFormatA8R8G8B8;
}

bool RenderTexture::Load(int mipLevels)
{
    // Only file textures that still hold their shared image can reload, and only through a create
    // hook.
    if (kind != kTextureFile || !fileImage || !g_RenderTextureDevice.createFromFile) return false;
    MediaLookup lookup;
    lookup.kindFolder = MediaKindFolder(kMissingRenderTexture);
    // An empty archive path means no data archive is searched.
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    std::unique_ptr<MemoryFile> file = OpenMediaFile(filePath.GetFullPath(), lookup, nullptr);
    if (!file) return false;
    TextureImageInfo info;
    DeviceTexture* fresh = g_RenderTextureDevice.createFromFile(file->GetData(), file->GetSize(), 0, mipLevels, &info);
    if (!fresh) return false;
    // Every holder of the file sees the new texture.
    ReleaseDeviceTexture(fileImage->texture);
    fileImage->texture = fresh;
    fileImage->info = info;
    return true;
}

void RenderTexture::ReleaseTexture() { ReleaseDeviceTexture(d3dTexture); }

void RenderTexture::ForgetImage()
{
    if (kind != kTextureFile && d3dTexture && g_RenderTextureDevice.clear) g_RenderTextureDevice.clear(d3dTexture);
}

// Indices 1 to 5 give 32, 64, 128, 256 and 512; 0 and any out-of-range index give 16.
int RenderTexture::SizeFromIndex(int index) { return index >= 1 && index <= 5 ? 16 << index : 16; }

int RenderTexture::SizeIndexFromSize(int size)
{
    // The inverse for 32 to 512. Both 16 and any size outside that list map to index 0.
    for (int i = 1; i <= 5; ++i)
        if (size == 16 << i) return i;
    return 0;
}

HRESULT RenderTexture::BeginRender(const D3DXMATRIX& view, const D3DXMATRIX& projection, bool updateFrustum)
{
    TextureEffectsManager* manager = g_TextureEffectsManager;
    // One pool surface per size index and depth flag serves every target of that shape.
    RenderSurface* surface = manager ? manager->GetSurface(sizeIndex, hasDepth) : nullptr;
    DeviceTexture* target = GetD3DTexture();
    if (!target || !surface || !g_RenderStateCache || !g_TextureEffectsOps.surfaceBegin) return E_FAIL;
    // Quads held for batching are drawn first, so they land in the previous target and not in this
    // one.
    g_RenderStateCache->DrawHeldQuads();
    g_TextureEffectsOps.surfaceBegin(surface, target);
    // The manager keeps a single saved pair, so a second BeginRender before EndRender overwrites
    // the camera that EndRender restores.
    manager->savedView = g_RenderStateCache->GetViewMatrix();
    manager->savedProjection = g_RenderStateCache->GetProjectionMatrix();
    g_RenderStateCache->SetViewTransform(&view);
    g_RenderStateCache->SetProjectionTransform(&projection);
    rendering = true;
    if (updateFrustum) manager->SetReflectionFrustum(view, projection);
    return S_OK;
}

void RenderTexture::EndRender()
{
    // Does nothing unless a BeginRender succeeded.
    if (!rendering) return;
    TextureEffectsManager* manager = g_TextureEffectsManager;
    if (g_TextureEffectsOps.surfaceEnd) g_TextureEffectsOps.surfaceEnd(manager->GetSurface(sizeIndex, hasDepth));
    g_RenderStateCache->SetViewTransform(&manager->savedView);
    g_RenderStateCache->SetProjectionTransform(&manager->savedProjection);
    rendering = false;
}

void RenderTexture::Clear(D3DCOLOR colour)
{
    // Only render targets are cleared here: dynamic and file textures are not made with
    // render-target usage.
    if (kind == kTextureFile || kind == kTextureDynamic || !d3dTexture || !g_RenderStateCache) return;
    IDirect3DDevice8* device = g_RenderStateCache->GetDevice();
    g_RenderStateCache->DrawHeldQuads();
    // Depth is cleared to 1.0, the far value, and only for targets that have a depth surface.
    const DWORD targets = hasDepth ? D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET;
    // While rendering, the target is already bound, so it is cleared directly without rebinding
    // the surface.
    if (rendering) {
        device->Clear(0, nullptr, targets, colour, 1.0f, 0);
        return;
    }
    RenderSurface* surface =
        g_TextureEffectsManager ? g_TextureEffectsManager->GetSurface(sizeIndex, hasDepth) : nullptr;
    if (!surface || !g_TextureEffectsOps.surfaceBegin) return;
    g_TextureEffectsOps.surfaceBegin(surface, d3dTexture);
    device->Clear(0, nullptr, targets, colour, 1.0f, 0);
    if (g_TextureEffectsOps.surfaceEnd) g_TextureEffectsOps.surfaceEnd(surface);
}

void RenderTexture::MirrorMatrices(const D3DXVECTOR3& cameraPosition, const D3DXVECTOR3& centre,
                                   const D3DXVECTOR3& normal, const BoundingBox& bounds, float farDistance,
                                   D3DXMATRIX& view, D3DXMATRIX& projection, float& nearDistance)
{
    D3DXPLANE plane;
    // Worked case: with the centre at the origin, normal (0,0,1) and the camera at (0,2,5), the
    // reflected eye is (0,2,-5), looking along +z at (0,2,-4).
    D3DXPlaneFromPointNormal(&plane, &centre, &normal);
    D3DXMATRIX reflect;
    D3DXMatrixReflect(&reflect, &plane);
    const D3DXVECTOR3 eye = VectorTransformCoord(cameraPosition, reflect);
    const D3DXVECTOR3 at = eye + normal;
    const D3DXVECTOR3 up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // Only the two stored corners of the box are brought into view space; their x and y extents
    // become the sides of the off-centre frustum.
    const D3DXVECTOR3 a = VectorTransformCoord(bounds.maximum, view);
    const D3DXVECTOR3 b = VectorTransformCoord(bounds.minimum, view);
    // This is the eye's distance to the mirror plane when the normal has unit length: 5 in the
    // example, so the near plane touches the mirror.
    nearDistance = std::fabs(VectorDot(normal, centre - eye));
    D3DXMatrixPerspectiveOffCenterLH(&projection, std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y),
                                     std::fmax(a.y, b.y), nearDistance, farDistance);
}

void RenderTexture::BakeProjection(float radius, D3DXMATRIX& projection, float& width, float& farDistance)
{
    width = 3.0f * radius;
    // For example, radius 20 gives width 60 and far 100, while radius 50 gives width 150 and far
    // 150.
    farDistance = width >= 100.0f ? width : 100.0f;
    D3DXMatrixOrthoRH(&projection, width, width, 0.5f, farDistance);
}
