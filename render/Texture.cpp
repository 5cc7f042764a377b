#include "render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/ScratchVector.h"
#include "platform/ImageFile.h"
#include "render/RenderStateCache.h"
#include "render/TextureManager.h"

unsigned NextPowerOfTwo(unsigned n)
{
    unsigned p = 1;
    while (p < n && p < 0x80000000u) p <<= 1;
    return p;
}

namespace {

// The image resampled to the texture size with bilinear filtering (as a
// mip-mapped texture is filled), in B, G, R, A bytes.
void StretchInto(const DecodedImage& img, uint8_t* bgra, UINT w, UINT h)
{
    if (w == UINT(img.width) && h == UINT(img.height)) {
        // The sizes are powers of two: every sample falls on a pixel, and the
        // filter gives back each pixel as it is.
        for (size_t i = 0, n = size_t(w) * h * 4; i < n; i += 4) {
            bgra[i] = img.rgba[i + 2];
            bgra[i + 1] = img.rgba[i + 1];
            bgra[i + 2] = img.rgba[i];
            bgra[i + 3] = img.rgba[i + 3];
        }
        return;
    }
    // Each column's two source pixels and weight, worked out once for all rows.
    struct Column {
        size_t x0, x1;  // byte offsets in a row
        float fx;
    };
    ScratchVector<Column> columns;
    columns->resize(w);
    for (UINT x = 0; x < w; ++x) {
        const float sx = std::max(0.0f, (float(x) + 0.5f) * float(img.width) / float(w) - 0.5f);
        const int x0 = std::min(int(sx), img.width - 1), x1 = std::min(x0 + 1, img.width - 1);
        (*columns)[x] = {size_t(x0) * 4, size_t(x1) * 4, sx - float(x0)};
    }
    const size_t rowBytes = size_t(img.width) * 4;
    for (UINT y = 0; y < h; ++y) {
        const float sy = std::max(0.0f, (float(y) + 0.5f) * float(img.height) / float(h) - 0.5f);
        const int y0 = std::min(int(sy), img.height - 1), y1 = std::min(y0 + 1, img.height - 1);
        const float fy = sy - float(y0);
        const uint8_t* row0 = &img.rgba[size_t(y0) * rowBytes];
        const uint8_t* row1 = &img.rgba[size_t(y1) * rowBytes];
        uint8_t* out = &bgra[size_t(y) * w * 4];
        for (UINT x = 0; x < w; ++x, out += 4) {
            const Column& col = (*columns)[x];
            for (int c = 0; c < 4; ++c) {
                const float a = row0[col.x0 + size_t(c)], b = row0[col.x1 + size_t(c)];
                const float d = row1[col.x0 + size_t(c)], e = row1[col.x1 + size_t(c)];
                const float top = a + (b - a) * col.fx;
                const float bottom = d + (e - d) * col.fx;
                // Rounded half away from zero (the value is never negative):
                // in double, adding the half is exact.
                out[c == 3 ? 3 : 2 - c] = uint8_t(double(top + (bottom - top) * fy) + 0.5);  // RGBA -> BGRA
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture

Texture::Texture(const char* file, const char* folder, MediaArchive* archive, int mipLevels, int colourKey)
{
    position = {0, 0};
    color = {0, 0, 0};
    if (g_TextureManager) {
        if (Texture* found = g_TextureManager->Find(file)) {
            CopyShared(*found);
            filePath.Set(found->GetFilePath().GetFullPath(), found->GetFilePath().GetArchive());
            color = {1, 1, 1};
            alpha = 1;
            g_TextureManager->Add(this);
            return;
        }
    }
    std::unique_ptr<MemoryFile> data = OpenMediaFile(file, folder, archive, kMissingTexture, &filePath);
    if (!data) return;  // logged as missing; not registered
    if (!Load(data.get(), mipLevels, colourKey)) {
        // Found but no picture (cut short, not an image): as good as missing.
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingTexture, file);
        filePath = FilePath();
        return;
    }
    // An image nobody can decode is not offered for sharing: the next load of
    // the same name tries again instead of getting an empty texture.
    if (d3dTexture && g_TextureManager) g_TextureManager->Add(this);
}

Texture::Texture(const char* name, MemoryFile* file, int mipLevels, int colourKey)
{
    if (g_TextureManager) {
        if (Texture* found = g_TextureManager->Find(name)) {
            CopyShared(*found);
            filePath.Set(name, nullptr);
            g_TextureManager->Add(this);
            return;
        }
    }
    if (file) Load(file, mipLevels, colourKey);
    filePath.Set(name, nullptr);
    if (d3dTexture && g_TextureManager) g_TextureManager->Add(this);
}

Texture::Texture(const Texture& other)
    : position(other.position),
      alpha(other.alpha),
      imageInfo(other.imageInfo),
      color(other.color),
      filePath(other.filePath.GetFullPath(), other.filePath.GetArchive())
{
    CopyShared(other);
    if (g_TextureManager && d3dTexture) g_TextureManager->Add(this);
}

Texture::~Texture()
{
    if (g_TextureManager) g_TextureManager->Remove(this);
}

void Texture::CopyShared(const Texture& other)
{
    imageInfo = other.imageInfo;
    textureSize[0] = other.textureSize[0];
    textureSize[1] = other.textureSize[1];
    SyncSize();
    d3dTexture = other.d3dTexture;
}

void Texture::SetColorARGB(D3DCOLOR c)
{
    color = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}

void Texture::SetAlpha(float a) { alpha = a > 1.0f ? 1.0f : (a < 0.0f ? 0.0f : a); }

IntRect Texture::GetRect() const
{
    const int l = int(position.x), t = int(position.y);
    return {l, t, l + imageSize[0], t + imageSize[1]};
}

bool Texture::Load(MemoryFile* file, int mipLevels, int colourKey)
{
    alpha = 1;
    position = {0, 0};
    color = {1, 1, 1};
    IDirect3DDevice8* device = g_RenderStateCache ? g_RenderStateCache->GetDevice() : nullptr;
    if (!device || !file) return true;
    // Decoded ahead with the file's bytes (the archive's read-ahead) or by
    // the background loader, or here.
    DecodedImage decoded;
    const MediaPrefetch* prefetch = InstalledMediaPrefetch();
    const DecodedImage* ahead = file->GetDecodedImage();
    if (!ahead && prefetch) ahead = prefetch->FindImage(file->GetData(), file->GetSize());
    if (!ahead && !DecodeImage(file->GetData(), file->GetSize(), decoded)) return false;
    const DecodedImage& img = ahead ? *ahead : decoded;

    // Sizes round up to powers of two as the device requires.
    const UINT w = NextPowerOfTwo(UINT(img.width)), h = NextPowerOfTwo(UINT(img.height));
    const UINT levels = mipLevels < 0 ? 0u : UINT(mipLevels);
    IDirect3DTexture8* tex = nullptr;
    if (FAILED(device->CreateTexture(w, h, levels == UINT(D3DX_DEFAULT) ? 0 : levels, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &tex)))
        return true;
    D3DLOCKED_RECT locked;
    tex->LockRect(0, &locked, nullptr, 0);
    auto* bgra = static_cast<uint8_t*>(locked.pBits);
    if (mipLevels == 1) {
        // Filter NONE: the image stays top-left; the padding is transparent black.
        std::memset(bgra, 0, size_t(w) * h * 4);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* s = &img.rgba[(size_t(y) * img.width + x) * 4];
                uint8_t* d = &bgra[(size_t(y) * w + x) * 4];
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = s[3];
            }
    } else {
        StretchInto(img, bgra, w, h);
    }
    if (colourKey != 0) {
        const uint32_t key = uint32_t(colourKey);
        for (size_t i = 0, n = size_t(w) * h; i < n; ++i) {
            uint32_t argb;
            std::memcpy(&argb, &bgra[i * 4], 4);
            if (argb == key) std::memset(&bgra[i * 4], 0, 4);
        }
    }
    tex->UnlockRect(0);
    tex->GenerateMipSubLevels();

    d3dTexture.reset(tex, [](IDirect3DTexture8* t) { t->Release(); });
    imageInfo.Width = UINT(img.width);
    imageInfo.Height = UINT(img.height);
    imageInfo.Depth = 1;
    imageInfo.MipLevels = 1;
    imageInfo.Format = D3DFMT_A8R8G8B8;
    imageInfo.ResourceType = D3DRTYPE_TEXTURE;
    imageInfo.ImageFileFormat = img.format;
    textureSize[0] = int(w);
    textureSize[1] = int(h);
    SyncSize();
    return true;
}

// ---------------------------------------------------------------------------
// Sprite

Sprite::Sprite(const char* file, const char* folder, MediaArchive* archive, int mipLevels, int colourKey, int centred)
    : Texture(file, folder, archive, mipLevels, colourKey)
{
    if (centred == 1) centre = GetHalfSize();
}

Sprite::Sprite(const char* name, MemoryFile* file, int mipLevels, int colourKey, int centred)
    : Texture(name, file, mipLevels, colourKey)
{
    if (centred == 1) centre = GetHalfSize();
}

IntRect Sprite::GetRect() const
{
    const int l = int(position.x), t = int(position.y);
    return {l, t, l + int(float(GetSize()[0]) * scale.x), t + int(float(GetSize()[1]) * scale.y)};
}

void Sprite::SetRect(const IntRect& r)
{
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) return;
    position = {float(r.left), float(r.top)};
    // Measured against the texture size, unlike GetRect.
    scale = {float(r.right - r.left) / float(textureSize[0]), float(r.bottom - r.top) / float(textureSize[1])};
}
