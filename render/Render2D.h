// Render2D: draws textured and coloured rectangles in back-buffer pixels
// (sprites, glyphs, nine-slice frames, solid boxes) with its own projection
// and viewport. The frame around the drawing (clear, present, device checks
// and resets, screenshots) is FrameControl's.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"
#include "platform/D3DTypes.h"
#include "platform/GraphicsDevice.h"

class Texture;
class Sprite;
class RenderTexture;
class Movie;

class Render2D {
public:
    explicit Render2D(IDirect3DDevice8* device);
    ~Render2D();
    Render2D(const Render2D&) = delete;
    Render2D& operator=(const Render2D&) = delete;

    // Projection and viewport.
    void SetProjectionRect(const IntRect& rect);
    void SetViewport(const IntRect& rect, float minZ, float maxZ);
    void ResetViewport();
    void SetScreenMode(bool on);
    bool GetScreenMode() const { return screenMode != 0; }
    IntRect GetViewportRect() const;
    void SetViewportClamped(const IntRect& rect);
    const D3DXMATRIX& GetProjection() const { return projection; }
    const D3DXMATRIX& GetView() const { return view; }
    // Draws since the screen mode was switched on or the states were
    // invalidated; at 0 the next draw puts all its states and transforms.
    int GetQuadCount() const { return stateApplied; }
    // Someone else used the device: the next quad sets everything again.
    void InvalidateStates()
    {
        FlushQuads();
        stateApplied = 0;
    }
    // Replaces the pixel projection (a caller puts the saved one back); the
    // next quad applies it.
    void SetProjection(const D3DXMATRIX& matrix)
    {
        FlushQuads();
        projection = matrix;
        stateApplied = 0;
    }

    // Items.
    void DrawSprite(Texture* texture);
    void DrawSpriteSource(Texture* texture, const IntRect& source);
    void DrawSpriteTransformed(Sprite* sprite);
    void DrawSpriteSourceTransformed(Sprite* sprite, const IntRect& source);
    // As DrawSpriteSourceTransformed, but queued (see QueueQuad).
    void QueueSpriteSourceTransformed(Sprite* sprite, const IntRect& source);
    void DrawSpriteRect(Texture* sprite, const IntRect& source, const D3DXVECTOR2& position);
    void DrawSpriteScaled(Texture* sprite, const IntRect& source, const D3DXVECTOR2& position,
                          const D3DXVECTOR2& scale);
    void DrawSolidRect(const IntRect& rect, const D3DXVECTOR3& colour, float alpha);
    // The movie's newest frame over position to position + size; false (and
    // nothing drawn) while the movie has no frame texture.
    bool DrawMovie(Movie* movie, const D3DXVECTOR2& position, const D3DXVECTOR2& size, const D3DXVECTOR3& colour,
                   float alpha);
    void DrawRenderTexture(RenderTexture* texture, const D3DXVECTOR2& position, float alpha);
    void DrawRenderTextureRect(RenderTexture* texture, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& size,
                               float alpha);
    void DrawFrame(Texture* sprite, const IntRect& source, const IntRect& destination, unsigned border, bool hollow);
    void DrawQuad(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha);

    // Runs of quads with one texture and tint (a line of glyphs; in screen
    // mode, any items in a row) go out as one indexed draw: QueueQuad keeps
    // the set-up quad, and what is queued is drawn, in order, before a quad
    // of another texture or tint, when the queue is full, before anything
    // else reaches the device through the render-state cache or the frame
    // (states, draws, clears, present, screenshots), before the projection,
    // viewport or screen mode changes, and at FlushQuads.
    // In screen mode DrawQuad queues too; outside it, it draws at once.
    static constexpr int kQueueQuads = 256;
    void QueueQuad(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha);
    void FlushQuads();
    // The end of an item drawn through the queue (a string, a frame): outside
    // screen mode its quads are drawn now; in screen mode they may share a
    // draw with the items after it.
    void EndQueuedItem()
    {
        if (!screenMode) FlushQuads();
    }

    // Quad set-up.
    void PlaceQuad(const D3DXVECTOR2& topLeft, const D3DXVECTOR2& size, bool place);
    void SetQuadCorners(const D3DXVECTOR2& topLeft, const D3DXVECTOR2& bottomRight);
    void SetQuadFromRect(const IntRect& rect);
    void SetQuadTransformed(const Sprite* sprite, const D3DXVECTOR2& farCorner);
    void ResetQuadUV();
    void SetQuadUVScale(const D3DXVECTOR2& a, const D3DXVECTOR2& b);
    void SetQuadUVFromRect(const IntRect& source, const D3DXVECTOR2& textureSize);
    void SetQuadUVMovie(int videoWidth, int videoHeight, int textureWidth, int textureHeight);

    struct QuadVertex {
        float x, y, z, u, v;
    };
    const QuadVertex* GetQuad() const { return quad; }

private:
    void ApplyStateBlock(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha);
    // The quad of the source rectangle of a texture at position, scaled.
    void SetQuadScaled(Texture* sprite, const IntRect& source, const D3DXVECTOR2& position, const D3DXVECTOR2& scale);
    bool SetQuadSpriteSource(Sprite* sprite, const IntRect& source);
    // Draws quads (four corners each, in the single quad's order) with the
    // quad states, putting all states and transforms first where needed.
    void SubmitQuads(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha, const QuadVertex* vertices,
                     int quads);

    QuadVertex quad[4];
    // The queue: fixed storage, so queued text never allocates.
    QuadVertex queued[4 * kQueueQuads];
    uint16_t queueIndices[6 * kQueueQuads];
    int queuedQuads = 0;
    IDirect3DBaseTexture8* queuedTexture = nullptr;
    D3DXVECTOR3 queuedColour{0, 0, 0};
    float queuedAlpha = 0;
    D3DVIEWPORT8 viewport;
    D3DXMATRIX world, view, projection;
    BYTE screenMode = 0;
    int stateApplied = 0;
    D3DXMATRIX saved3DView, saved3DProjection;
    int quadFormat = -1;

    IDirect3DDevice8* device = nullptr;
};
static_assert(sizeof(Render2D::QuadVertex) == 20);

extern Render2D* g_Render2D;
Render2D* GetRender2D();
