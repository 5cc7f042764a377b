/*
 * Plays a video file into a Direct3D texture. Movie builds a VideoStream from the file's bytes and
 * a CTextureRenderer sized from the stream's format, then keeps the newest decoded frame in its
 * own buffer. UpdateTexture converts that buffer into the locked texture, and the flags haveSample
 * and sampleUploaded make each frame upload once. The device-reset handlers clear sampleUploaded,
 * so the kept frame is uploaded again into the recreated texture.
 */
#include "render/Movie.h"

#include <algorithm>
#include <cstring>

#include "core/MemoryFile.h"
#include "platform/VideoStream.h"
#include "render/MovieManager.h"
#include "render/RenderStateCache.h"

namespace {

// Yields null when there is no render-state cache, which every caller treats as a failure.
IDirect3DDevice8* CurrentDevice() { return g_RenderStateCache ? g_RenderStateCache->GetDevice() : nullptr; }

int PowerOfTwoAtLeast(int n)
{
    // Starting at 2 means the smallest result is 2: n of 1 gives 2, and 300 gives 512.
    int p = 2;
    while (p < n) p *= 2;
    return p;
}

// memcpy reads four possibly unaligned bytes as one word in host byte order.
uint32_t Word(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// CTextureRenderer

HRESULT CTextureRenderer::CheckMediaType(const VideoStreamFormat* format) const
{
    // Only the sizes are checked: both must be positive.
    if (!format) return E_POINTER;
    return format->width > 0 && format->height > 0 ? S_OK : E_FAIL;
}

HRESULT CTextureRenderer::SetMediaType(const VideoStreamFormat& format)
{
    videoWidth = format.width;
    // A negative height is taken by its magnitude, so rows are counted the same either way.
    videoHeight = format.height < 0 ? -format.height : format.height;
    // Rows are three bytes a pixel rounded up to a multiple of four: width 321 gives 963, then
    // 964.
    videoPitch = (videoWidth * 3 + 3) & ~3;
    IDirect3DDevice8* device = CurrentDevice();
    if (!device) return E_FAIL;
    D3DCAPS8 caps;
    device->GetDeviceCaps(&caps);
    // A dynamic texture needs the device to report dynamic-texture support.
    dynamic = (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;
    int w = videoWidth, h = videoHeight;
    // On devices that require power-of-two sizes, a 320x240 video gets a 512x256 texture; the rest
    // of the texture goes unused.
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = PowerOfTwoAtLeast(w);
        h = PowerOfTwoAtLeast(h);
    }
    // Any texture from an earlier connection is released before its pointer is overwritten.
    ReleaseTexture();
    HRESULT hr = E_FAIL;
    if (dynamic) {
        hr = device->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture);
        // If the dynamic texture cannot be made, the code falls back to a managed texture below.
        if (FAILED(hr)) dynamic = false;
    }
    if (!dynamic) hr = device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
    if (FAILED(hr)) {
        texture = nullptr;
        return hr;
    }
    D3DSURFACE_DESC desc;
    // The device may give other sizes or another format than asked, so the real level-0
    // description is what conversion and UV scaling use.
    texture->GetLevelDesc(0, &desc);
    textureWidth = int(desc.Width);
    textureHeight = int(desc.Height);
    textureFormat = desc.Format;
    // ConvertFrame writes only these two formats. For any other, the texture is kept but the call
    // fails.
    return textureFormat == D3DFMT_X8R8G8B8 || textureFormat == D3DFMT_A1R5G5B5 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CTextureRenderer::DoRenderSample(const uint8_t* sample)
{
    if (!sample) return E_POINTER;
    if (!texture) return E_UNEXPECTED;
    D3DLOCKED_RECT locked;
    // Discard is passed only for a dynamic texture; a managed texture is locked with no flags.
    if (FAILED(texture->LockRect(0, &locked, nullptr, dynamic ? DWORD(D3DLOCK_DISCARD) : DWORD(0)))) return E_FAIL;
    // A texture smaller than the video (a device limit) takes what fits.
    ConvertFrame(sample, std::min(videoWidth, textureWidth), std::min(videoHeight, textureHeight), videoPitch,
                 static_cast<uint8_t*>(locked.pBits), locked.Pitch, textureFormat);
    if (FAILED(texture->UnlockRect(0))) return E_FAIL;
    return S_OK;
}

void CTextureRenderer::ConvertFrame(const uint8_t* source, int videoWidth, int videoHeight, int videoPitch,
                                    uint8_t* dest, int destPitch, D3DFORMAT format)
{
    // The source rows are videoPitch bytes apart and the destination rows are destPitch bytes
    // apart, so row padding on either side is skipped.
    for (int y = 0; y < videoHeight; ++y) {
        const uint8_t* s = source + size_t(y) * size_t(videoPitch);
        uint8_t* d = dest + size_t(y) * size_t(destPitch);
        if (format == D3DFMT_A1R5G5B5) {
            for (int x = 0; x < videoWidth; ++x) {
                const uint8_t b = s[x * 3], g = s[x * 3 + 1], r = s[x * 3 + 2];
                // Each channel keeps its top five bits, with the alpha bit set. For example, r
                // 255, g 128, b 0 gives 0x8000 + 0x7C00 + 0x200 = 0xFE00.
                const uint16_t v = uint16_t(0x8000 + ((r & 0xF8) << 7) + ((g & 0xF8) << 2) + (b >> 3));
                std::memcpy(d + x * 2, &v, 2);
            }
            continue;
        }
        // Four pixels are three source words: B G R B | G R B G | R B G R.
        const int groups = videoWidth / 4;
        for (int i = 0; i < groups; ++i) {
            // On a little-endian machine, shifts pull each pixel's three bytes out of the three
            // words, and the top byte is forced to 0xFF. For example, pixel 1 is B1 from the top
            // of s0 plus G1 and R1 from s1.
            const uint32_t s0 = Word(s + i * 12), s1 = Word(s + i * 12 + 4), s2 = Word(s + i * 12 + 8);
            const uint32_t out[4] = {s0 | 0xFF000000u, (s1 << 8) | 0xFF000000u | (s0 >> 24),
                                     (s2 << 16) | 0xFF000000u | (s1 >> 16), (s2 >> 8) | 0xFF000000u};
            std::memcpy(d + i * 16, out, 16);
        }
        // Any pixels left over after whole groups of four (width not a multiple of four) are
        // converted one at a time.
        for (int x = groups * 4; x < videoWidth; ++x) {
            const uint32_t b = s[x * 3], g = s[x * 3 + 1], r = s[x * 3 + 2];
            const uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
            std::memcpy(d + x * 4, &v, 4);
        }
    }
}

void CTextureRenderer::ReleaseTexture()
{
    if (texture) texture->Release();
    texture = nullptr;
}

void CTextureRenderer::RecreateTexture()
{
    IDirect3DDevice8* device = CurrentDevice();
    // Nothing is done while a texture still exists or before any size is known. The new texture is
    // always dynamic, in the default pool, and of the size recorded by SetMediaType.
    if (!device || texture || textureWidth <= 0 || textureHeight <= 0) return;
    if (FAILED(device->CreateTexture(UINT(textureWidth), UINT(textureHeight), 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &texture)))
        texture = nullptr;
}

// ---------------------------------------------------------------------------
// Movie

Movie::Movie(const char* fileName, int, int loop) : looping(loop != 0)
{
    BuildGraph(fileName);
    // uvScale is the used part of the texture. For example, a 320x240 video in a 512x256 texture
    // gives 0.625 by 0.9375. If the graph fails to build, uvScale stays zero.
    if (renderer && renderer->GetTextureWidth() > 0 && renderer->GetTextureHeight() > 0)
        uvScale = D3DXVECTOR2(float(renderer->GetVideoWidth()) / float(renderer->GetTextureWidth()),
                              float(renderer->GetVideoHeight()) / float(renderer->GetTextureHeight()));
    // A null name is kept as an empty path.
    file.Set(fileName ? fileName : "", nullptr);
    // The movie registers even when the graph failed to build.
    if (g_MovieManager) g_MovieManager->Add(this);
}

Movie::~Movie()
{
    // The stream stops first: no frame is handed over once the texture goes.
    Teardown();
    renderer.reset();
    // While the manager is deleting every movie, removing from its registry is skipped.
    if (g_MovieManager && !g_MovieManager->IsDeleting()) g_MovieManager->Remove(this);
}

HRESULT Movie::BuildGraph(const char* fileName)
{
    graph = std::make_unique<VideoStream>();
    renderer = std::make_unique<CTextureRenderer>();
    // The file name as a path is cut to 259 characters, as every path is.
    char name[260] = {};
    // The zeroed buffer and the one-byte shorter copy keep the name terminated.
    if (fileName) std::strncpy(name, fileName, sizeof name - 1);
    MediaLookup lookup;
    auto data = OpenMediaFile(name, lookup, nullptr);
    if (!data || data->GetSize() <= 0) return VFW_E_NOT_FOUND;
    // The stream gets its own copy of the file's bytes.
    std::vector<uint8_t> bytes(data->GetData(), data->GetData() + data->GetSize());
    if (!graph->Open(std::move(bytes))) return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = renderer->CheckMediaType(&graph->GetFormat());
    if (FAILED(hr)) return hr;
    hr = renderer->SetMediaType(graph->GetFormat());
    if (FAILED(hr)) return hr;
    // The frame buffer holds video pitch times height bytes, which matches what DoRenderSample
    // reads.
    sample.assign(size_t(renderer->GetVideoPitch()) * size_t(renderer->GetVideoHeight()), 0);
    // running is set only when every earlier step has succeeded.
    if (!graph->Run()) return E_FAIL;
    running = true;
    return S_OK;
}

void Movie::Teardown()
{
    if (graph) graph->Stop();
    running = false;
    graph.reset();
}

void Movie::ProcessEvents()
{
    if (!graph || !running) return;
    long code = 0;
    // Each call handles one event at most. Any code but completion is taken and ignored.
    if (!graph->GetEvent(&code)) return;
    if (code == EC_COMPLETE) graph->Rewind();
}

void Movie::UpdateTexture()
{
    if (!renderer || !renderer->GetTexture()) return;
    // A new frame replaces the buffer and marks it as not yet uploaded.
    if (graph && graph->TakeFrame(sample)) {
        haveSample = true;
        sampleUploaded = false;
    }
    // A failed upload leaves sampleUploaded false, so the next call tries again with the same
    // frame.
    if (haveSample && !sampleUploaded && SUCCEEDED(renderer->DoRenderSample(sample.data()))) sampleUploaded = true;
}

void Movie::OnLostDevice()
{
    // Only a dynamic texture is released: it lives in the default pool, which must be emptied
    // before a reset. A managed texture survives the reset.
    if (!renderer || !renderer->IsDynamic()) return;
    renderer->ReleaseTexture();
}

void Movie::OnResetDevice()
{
    if (!renderer || !renderer->IsDynamic()) return;
    renderer->RecreateTexture();
    // The kept frame is put into the new texture on the next UpdateTexture.
    sampleUploaded = false;
}
