/*
 * Reads cube maps from the raw cube file into device cube textures and writes them back in that
 * layout. Load opens the file and hands its bytes to LoadFrom. LoadFrom checks the header against
 * the exact byte count before touching any face, then converts every stored pixel to four B, G, R,
 * A bytes in a new A8R8G8B8 cube, which replaces the old texture once it is created. Around a
 * device reset the manager pairs ReleaseTexture with Reload, which loads again from the recorded
 * path and archive.
 */
#include "render/CubeTexture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "platform/GLCubeTexture.h"
#include "render/CubeTextureManager.h"
#include "render/RenderStateCache.h"

namespace {

// Caps the face edge so the largest accepted file, 20 + 6 × 4096 × 4096 × 4 = 402,653,204 bytes,
// stays within the int that carries file sizes.
constexpr uint32_t kMaxEdge = 4096;

// Scales an n-bit channel to 0..255: a 5-bit 31 gives 255, and 16 gives 131.
uint8_t Expand(uint32_t value, int bits) { return uint8_t(value * 255u / ((1u << bits) - 1u)); }

// One stored pixel to B, G, R, A bytes.
void ConvertPixel(uint32_t format, const uint8_t* in, uint8_t* out)
{
    // The pixel's little-endian 16-bit word, used only by the 16-bit formats; every format
    // LoadFrom accepts has at least two bytes per pixel.
    const uint32_t p16 = uint32_t(in[0]) | uint32_t(in[1]) << 8;
    switch (format) {
    // The stored byte order is already B, G, R, A.
    case D3DFMT_A8R8G8B8: std::memcpy(out, in, 4); return;
    case D3DFMT_X8R8G8B8: out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255; return;
    case D3DFMT_R8G8B8: out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255; return;
    case D3DFMT_R5G6B5:
        // Blue sits in the low 5 bits, green in the next 6, and red in the top 5.
        out[0] = Expand(p16 & 31, 5), out[1] = Expand(p16 >> 5 & 63, 6), out[2] = Expand(p16 >> 11, 5), out[3] = 255;
        return;
    case 24:  // X1R5G5B5
    case 25:  // A1R5G5B5
        out[0] = Expand(p16 & 31, 5), out[1] = Expand(p16 >> 5 & 31, 5), out[2] = Expand(p16 >> 10 & 31, 5);
        // A clear top bit makes an A1R5G5B5 pixel transparent; X1R5G5B5 stays opaque.
        out[3] = format == 25 && !(p16 & 0x8000) ? 0 : 255;
        return;
    case 26:  // A4R4G4B4
        out[0] = Expand(p16 & 15, 4), out[1] = Expand(p16 >> 4 & 15, 4), out[2] = Expand(p16 >> 8 & 15, 4);
        out[3] = Expand(p16 >> 12, 4);
        return;
    default: std::memset(out, 0, 4);
    }
}

GraphicsDevice* Device() { return g_RenderStateCache ? g_RenderStateCache->GetDevice() : nullptr; }

}  // namespace

// LoadFrom advances by this count per pixel, so each format here needs a matching case in
// ConvertPixel.
int CubeTexture::BytesPerPixel(uint32_t format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case 24:
    case 25:
    case 26: return 2;
    default: return 0;
    }
}

int64_t CubeTexture::ExpectedFileSize(const CubeFileHeader& h)
{
    const int bpp = BytesPerPixel(h.format);
    // For example, a 256-edge A8R8G8B8 cube needs 20 + 6 × 256 × 256 × 4 = 1,572,884 bytes.
    if (!bpp || h.width == 0 || h.width != h.height || h.width > kMaxEdge) return 0;
    return int64_t(sizeof(CubeFileHeader)) + 6 * int64_t(h.width) * h.height * bpp;
}

CubeTexture::CubeTexture(const char* fileName, const char* folder, MediaArchive* archive, int, int)
{
    Load(fileName, folder, archive);
    // Registered whether or not Load succeeded, so the manager also deletes a cube that has no
    // texture.
    if (g_CubeTextureManager) g_CubeTextureManager->Add(this);
    file.SetLoaded(1);
}

CubeTexture::~CubeTexture()
{
    ReleaseTexture();
    if (g_CubeTextureManager && !g_CubeTextureManager->IsClearing()) g_CubeTextureManager->Remove(this);
}

bool CubeTexture::Load(const char* fileName, const char* folder, MediaArchive* archive)
{
    if (!fileName) return false;
    std::unique_ptr<MemoryFile> data = OpenMediaFile(fileName, folder, archive, kMissingCubeTexture, &file);
    if (!data) return false;
    if (LoadFrom(data->GetData(), data->GetSize())) return true;
    // A file that is no whole cube (cut short, another kind of file) is as
    // good as missing; a device that could not make the cube is no fault of
    // the file.
    if (!IsWholeFile(data->GetData(), data->GetSize()) && g_MissingFileLog)
        g_MissingFileLog->Add(kMissingCubeTexture, fileName);
    return false;
}

bool CubeTexture::IsWholeFile(const uint8_t* data, int size)
{
    CubeFileHeader h{};
    if (!data || size < int(sizeof h)) return false;
    std::memcpy(&h, data, sizeof h);
    const int64_t expected = ExpectedFileSize(h);
    // The size must match exactly: even one trailing byte rejects the file.
    return expected != 0 && expected == size;
}

bool CubeTexture::LoadFrom(const uint8_t* data, int size)
{
    // Width, height, format and size must agree before a byte of the faces
    // is read: a damaged header must not lead the copy past the data.
    if (!IsWholeFile(data, size)) return false;
    CubeFileHeader h{};
    std::memcpy(&h, data, sizeof h);
    GraphicsCubeTexture* cube = nullptr;
    // The device cube is always one level of A8R8G8B8, whatever the file's format; pool and usage
    // come from the header.
    if (FAILED(CreateCubeTexture(Device(), h.width, 1, h.usage, D3DFMT_A8R8G8B8, D3DPOOL(h.pool), &cube)) || !cube)
        return false;
    const int bpp = BytesPerPixel(h.format);
    const uint8_t* in = data + sizeof h;
    for (uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        // A face that cannot be locked is skipped in the input too, so the faces after it still
        // read their own bytes.
        if (FAILED(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0))) {
            in += size_t(h.height) * h.width * bpp;
            continue;
        }
        for (uint32_t y = 0; y < h.height; ++y) {
            // Rows follow the lock's pitch, which may be wider than four bytes per pixel.
            uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch;
            for (uint32_t x = 0; x < h.width; ++x, in += bpp) ConvertPixel(h.format, in, row + x * 4);
        }
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    // The old texture is released only here, so an earlier failure leaves it in place.
    if (texture) texture->Release();
    texture = cube;
    return true;
}

bool CubeTexture::Save(const char* fileName) const
{
    if (!texture || !fileName) return false;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
    // Faces are held as A8R8G8B8 whatever the file had, and written so.
    const CubeFileHeader h{desc.Width, desc.Height, uint32_t(D3DFMT_A8R8G8B8), uint32_t(desc.Pool), desc.Usage};
    MemoryFile out(int(desc.Width * desc.Height * 4 + 32));
    out.Write(&h, sizeof h);
    for (uint32_t face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        // A failed lock gives up before SaveRaw, so no file is written.
        if (FAILED(texture->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, D3DLOCK_READONLY))) return false;
        // Each row writes only width × 4 bytes and drops any pitch padding, which is the layout
        // LoadFrom reads.
        for (uint32_t y = 0; y < desc.Height; ++y)
            out.Write(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, int(desc.Width * 4));
        texture->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    return out.SaveRaw(fileName);
}

void CubeTexture::ReleaseTexture()
{
    if (texture) texture->Release();
    texture = nullptr;
}

void CubeTexture::Reload()
{
    const std::string path = file.GetFullPath();
    // With no recorded path, the cube is left without a texture.
    if (path.empty()) {
        ReleaseTexture();
        return;
    }
    // From the archive it came from: a cube packed in the game's archive must
    // come back after a reset, not only those on disk.
    Load(path.c_str(), nullptr, file.GetArchive());
}
