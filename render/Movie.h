// Movie: a video file played into a texture that 2-D drawing shows
// (Render2D::DrawMovie). The graph is our VideoStream: the file is read
// through the media lookup, demuxed and decoded on the stream's own thread;
// CTextureRenderer converts the newest frame into the texture on the main
// thread, just before the frame is drawn, so the device is only ever used
// from the main thread. A movie plays from its construction and loops:
// ProcessEvents rewinds it when the stream completes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "platform/GraphicsDevice.h"

class VideoStream;
struct VideoStreamFormat;

// The graph's renderer: sizes from the connected stream, the frame texture,
// and the conversion of 24-bit frames into it.
class CTextureRenderer {
public:
    CTextureRenderer() = default;
    ~CTextureRenderer() { ReleaseTexture(); }
    CTextureRenderer(const CTextureRenderer&) = delete;
    CTextureRenderer& operator=(const CTextureRenderer&) = delete;

    // Only 24-bit RGB video connects; our graph always delivers it.
    HRESULT CheckMediaType(const VideoStreamFormat* format) const;
    // On connection: sizes, and the texture created on the device.
    HRESULT SetMediaType(const VideoStreamFormat& format);
    // One frame (video height rows, video pitch bytes apart) into the texture.
    HRESULT DoRenderSample(const uint8_t* sample);

    // A frame of rows pitch bytes apart into 32-bit X8R8G8B8 or 16-bit
    // A1R5G5B5 rows; alpha is always opaque.
    static void ConvertFrame(const uint8_t* source, int videoWidth, int videoHeight, int videoPitch, uint8_t* dest,
                             int destPitch, D3DFORMAT format);

    void ReleaseTexture();
    // Device reset of a dynamic texture: a new one of the same size.
    void RecreateTexture();

    IDirect3DTexture8* GetTexture() const { return texture; }
    bool IsDynamic() const { return dynamic; }
    int GetTextureWidth() const { return textureWidth; }
    int GetTextureHeight() const { return textureHeight; }
    int GetVideoWidth() const { return videoWidth; }
    int GetVideoHeight() const { return videoHeight; }
    int GetVideoPitch() const { return videoPitch; }

private:
    IDirect3DTexture8* texture = nullptr;
    bool dynamic = false;
    D3DFORMAT textureFormat = D3DFMT_UNKNOWN;
    int textureWidth = 0, textureHeight = 0;
    int videoWidth = 0, videoHeight = 0;
    int videoPitch = 0;
};

class Movie {
public:
    // The second argument has no effect; the third makes the movie loop
    // (the movie control passes 0 and 1).
    explicit Movie(const char* fileName, int unused = 0, int looping = 1);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // Builds and runs the graph; any failure leaves the rest undone.
    HRESULT BuildGraph(const char* fileName);
    void Teardown();
    // One pending graph event per call; the end of the stream rewinds it.
    void ProcessEvents();
    void PumpEvents() { ProcessEvents(); }
    bool IsLooping() const { return looping; }

    // The newest decoded frame into the texture; main thread only.
    void UpdateTexture();

    IDirect3DTexture8* GetTexture() const { return renderer ? renderer->GetTexture() : nullptr; }
    int GetTextureWidth() const { return renderer ? renderer->GetTextureWidth() : 0; }
    int GetTextureHeight() const { return renderer ? renderer->GetTextureHeight() : 0; }
    int GetVideoWidth() const { return renderer ? renderer->GetVideoWidth() : 0; }
    int GetVideoHeight() const { return renderer ? renderer->GetVideoHeight() : 0; }
    const D3DXVECTOR2& GetUVScale() const { return uvScale; }
    const FilePath& GetFilePath() const { return file; }
    CTextureRenderer* GetRenderer() const { return renderer.get(); }

    // Device reset (MovieManager): a dynamic texture is released and made anew;
    // the last frame is put back into the new one on the next update.
    void OnLostDevice();
    void OnResetDevice();

private:
    D3DXVECTOR2 uvScale{0, 0};
    std::unique_ptr<CTextureRenderer> renderer;
    std::unique_ptr<VideoStream> graph;
    bool running = false;
    FilePath file;
    bool looping = true;
    std::vector<uint8_t> sample;  // the newest frame taken from the stream
    bool haveSample = false;
    bool sampleUploaded = false;
};
