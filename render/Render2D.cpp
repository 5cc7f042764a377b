/*
 * Draws screen-space textured quads. The single working quad is given corners and UVs by the
 * SetQuad helpers, and DrawQuad then either submits it at once or, in screen mode, queues it.
 * Queued quads share one texture, tint and alpha and are drawn as one indexed list. The
 * render-state cache is told when a queue is pending through HoldQueuedQuads. Every change of
 * projection, viewport or screen mode flushes first, so queued quads are drawn under the state
 * they were queued with.
 */
#include "render/Render2D.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "render/Movie.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "render/Texture.h"

Render2D* g_Render2D = nullptr;

Render2D* GetRender2D() { return g_Render2D; }

namespace {

IntRect MakeRect(int l, int t, int r, int b)
{
    // Edges in order, as an integer rectangle keeps them.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return {l, t, r, b};
}

const D3DXVECTOR3 kWhite{1, 1, 1};

}  // namespace

Render2D::Render2D(IDirect3DDevice8* device_) : device(device_)
{
    // The starting quad is a unit square centred on the origin. Its corners are in the order used
    // throughout: top-left, top-right, bottom-left, bottom-right.
    quad[0] = {-0.5f, 0.5f, 1, 0, 0};
    quad[1] = {0.5f, 0.5f, 1, 0, 0};
    quad[2] = {-0.5f, -0.5f, 1, 0, 0};
    quad[3] = {0.5f, -0.5f, 1, 0, 0};
    ResetViewport();
    screenMode = 0;
    stateApplied = 0;
    quadFormat = -1;
    ResetQuadUV();
    // Two triangles per quad in the order a strip of its corners gives.
    for (int i = 0; i < kQueueQuads; ++i) {
        // Quad i uses vertices 4i to 4i+3 as triangles (0,1,2) and (2,1,3). Quad 1, for example,
        // gives 4,5,6,6,5,7. 16-bit indices need 4 times kQueueQuads to stay within 65536.
        const uint16_t k = uint16_t(4 * i);
        const uint16_t six[6] = {
            k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 1), uint16_t(k + 3)};
        std::memcpy(queueIndices + 6 * i, six, sizeof(six));
    }
    D3DXMatrixIdentity(&world);
    D3DXMatrixIdentity(&view);
    // Moving the view 1500 units puts quads at z 1 at depth 1501, between the projection's near
    // plane at 1 and far plane at 3000.
    view._43 = 1500.0f;
    const D3DPRESENT_PARAMETERS pp = device ? device->GetPresentParameters() : D3DPRESENT_PARAMETERS();
    SetProjectionRect({0, 0, int(pp.BackBufferWidth), int(pp.BackBufferHeight)});
    if (g_RenderStateCache) {
        saved3DView = g_RenderStateCache->GetViewMatrix();
        saved3DProjection = g_RenderStateCache->GetProjectionMatrix();
    }
    // quadFormat stays -1 when there is no shader manager.
    if (g_ShaderManager) quadFormat = g_ShaderManager->FindVertexFormat(kLightmapElements, 0x102);
}

Render2D::~Render2D()
{
    // Quads still queued are dropped with their renderer.
    if (queuedQuads > 0 && g_RenderStateCache) g_RenderStateCache->HoldQueuedQuads(nullptr);
}

// ---------------------------------------------------------------------------
// Projection and viewport

void Render2D::SetProjectionRect(const IntRect& rect)
{
    // Quads already queued are drawn with the old projection.
    FlushQuads();
    // Negative left and top edges clamp to 0. The half-pixel shift lines texel centres up with
    // pixels. Bottom is passed as the lower y bound so y grows downward: a rect of 0,0,640,480
    // maps y from 0.5 at the top to 480.5 at the bottom.
    const float left = float(rect.left < 0 ? 0 : rect.left), top = float(rect.top < 0 ? 0 : rect.top);
    D3DXMatrixOrthoOffCenterLH(&projection, left + 0.5f, float(rect.right) + 0.5f, float(rect.bottom) + 0.5f,
                               top + 0.5f, 1.0f, 3000.0f);
}

void Render2D::SetViewport(const IntRect& rect, float minZ, float maxZ)
{
    viewport.X = DWORD(rect.left);
    viewport.Y = DWORD(rect.top);
    // DWORD widths assume right is not left of left and bottom is not above top.
    viewport.Width = DWORD(rect.right - rect.left);
    viewport.Height = DWORD(rect.bottom - rect.top);
    viewport.MinZ = minZ;
    viewport.MaxZ = maxZ;
    // The flush comes before the device call, so queued quads still draw in the old viewport.
    FlushQuads();
    if (device) device->SetViewport(&viewport);
}

void Render2D::ResetViewport()
{
    const D3DPRESENT_PARAMETERS pp = device ? device->GetPresentParameters() : D3DPRESENT_PARAMETERS();
    SetViewport({0, 0, int(pp.BackBufferWidth), int(pp.BackBufferHeight)}, 0.0f, 1.0f);
}

IntRect Render2D::GetViewportRect() const
{
    return {int(viewport.X), int(viewport.Y), int(viewport.X + viewport.Width), int(viewport.Y + viewport.Height)};
}

void Render2D::SetViewportClamped(const IntRect& rect)
{
    IntRect r = rect;
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    // The depth range of the current viewport is kept.
    SetViewport(r, viewport.MinZ, viewport.MaxZ);
}

void Render2D::SetScreenMode(bool on)
{
    FlushQuads();
    screenMode = on ? 1 : 0;
    if (!g_RenderStateCache) return;
    if (on) {
        // Setting stateApplied to zero makes the first submit in screen mode apply the full state
        // block. Later submits then change only the tint and the texture.
        stateApplied = 0;
        saved3DView = g_RenderStateCache->GetViewMatrix();
        saved3DProjection = g_RenderStateCache->GetProjectionMatrix();
    } else {
        // Leaving screen mode puts back the 3-D view and projection saved when it was entered.
        g_RenderStateCache->SetViewTransform(&saved3DView);
        g_RenderStateCache->SetProjectionTransform(&saved3DProjection);
    }
}

// ---------------------------------------------------------------------------
// Quads

namespace {
// Sprites and glyphs: the texture tinted by the material, clamped, untransformed.
constexpr StageStateEntry kQuadStages[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {0, D3DTSS_TEXCOORDINDEX, 0},
};
}  // namespace

void Render2D::ApplyStateBlock(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha)
{
    // Callers must have checked that the cache exists. Depth test always passes, depth is never
    // written, and blending uses source alpha.
    RenderStateCache& c = *g_RenderStateCache;
    c.SetZFunc(D3DCMP_ALWAYS);
    c.SetZWriteEnable(0);
    c.SetDestBlend(D3DBLEND_INVSRCALPHA);
    c.SetSrcBlend(D3DBLEND_SRCALPHA);
    c.SetMaterialEmissiveVec(colour, alpha);
    c.SetTextureRaw(0, texture);
    c.SetTextureRaw(1, nullptr);
    c.SetStageStates(kQuadStages);
}

void Render2D::SubmitQuads(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha,
                           const QuadVertex* vertices, int quads)
{
    RenderStateCache* c = g_RenderStateCache;
    const auto draw = [&] {
        // A single quad is drawn as a strip of its four corners. Because of the corner order, this
        // gives the same two triangles as the index list.
        if (quads == 1)
            c->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(QuadVertex));
        else
            c->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(4 * quads), UINT(2 * quads), queueIndices,
                                      D3DFMT_INDEX16, vertices, sizeof(QuadVertex));
    };
    // In screen mode, once the state is applied, the 2-D transforms and stage states stay in
    // place, so only the tint and the texture change.
    if (screenMode && stateApplied) {
        c->SetMaterialEmissiveVec(colour, alpha);
        c->SetTextureRaw(0, texture);
        draw();
        return;
    }
    ++stateApplied;
    ApplyStateBlock(texture, colour, alpha);
    // Outside screen mode, the 3-D view and projection are saved here and restored right after the
    // draw.
    if (!screenMode) {
        saved3DView = c->GetViewMatrix();
        saved3DProjection = c->GetProjectionMatrix();
    }
    c->SetWorldTransform(&world);
    c->SetViewTransform(&view);
    c->SetProjectionTransform(&projection);
    if (g_ShaderManager) g_ShaderManager->SetVertexFormat(quadFormat);
    draw();
    if (!screenMode) {
        c->SetViewTransform(&saved3DView);
        c->SetProjectionTransform(&saved3DProjection);
    }
}

void Render2D::DrawQuad(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha)
{
    if (!g_RenderStateCache) return;
    // In screen mode a quad is only queued; it reaches the device on the next flush.
    if (screenMode) {
        QueueQuad(texture, colour, alpha);
        return;
    }
    // The flush draws earlier queued quads first, so they stay beneath this one.
    FlushQuads();
    SubmitQuads(texture, colour, alpha, quad, 1);
}

void Render2D::QueueQuad(IDirect3DBaseTexture8* texture, const D3DXVECTOR3& colour, float alpha)
{
    if (!g_RenderStateCache) return;
    // The queue is flushed when it is full or when the new quad differs in texture, tint or alpha,
    // since one draw can carry only one of each.
    if (queuedQuads == kQueueQuads ||
        (queuedQuads > 0 && (texture != queuedTexture || colour != queuedColour || alpha != queuedAlpha)))
        FlushQuads();
    queuedTexture = texture;
    queuedColour = colour;
    queuedAlpha = alpha;
    // The working quad's four vertices are copied, so later edits to it leave the queued copy
    // unchanged.
    std::memcpy(queued + 4 * queuedQuads, quad, sizeof(quad));
    // The cache draws the queue before anything else reaches the device.
    if (queuedQuads++ == 0) g_RenderStateCache->HoldQueuedQuads(this);
}

void Render2D::FlushQuads()
{
    if (queuedQuads == 0 || !g_RenderStateCache) return;
    const int quads = queuedQuads;
    // The count and the hold are cleared before submitting, so a flush entered again during the
    // submit returns at once.
    queuedQuads = 0;
    g_RenderStateCache->HoldQueuedQuads(nullptr);
    SubmitQuads(queuedTexture, queuedColour, queuedAlpha, queued, quads);
}

void Render2D::PlaceQuad(const D3DXVECTOR2& topLeft, const D3DXVECTOR2& size, bool place)
{
    // When place is false, the quad keeps its current corners.
    if (place) SetQuadCorners(topLeft, topLeft + size);
}

void Render2D::SetQuadCorners(const D3DXVECTOR2& tl, const D3DXVECTOR2& br)
{
    quad[0].x = tl.x;
    quad[0].y = tl.y;
    quad[1].x = br.x;
    quad[1].y = tl.y;
    quad[2].x = tl.x;
    quad[2].y = br.y;
    quad[3].x = br.x;
    quad[3].y = br.y;
    // z is reset to 1 for every corner, matching the depth set up by the view.
    for (QuadVertex& v : quad) v.z = 1.0f;
}

void Render2D::SetQuadFromRect(const IntRect& r)
{
    SetQuadCorners({float(r.left), float(r.top)}, {float(r.right), float(r.bottom)});
}

void Render2D::SetQuadTransformed(const Sprite* sprite, const D3DXVECTOR2& farCorner)
{
    const D3DXVECTOR2 pos = sprite->GetPosition();
    // Corners are scaled and rotated about the position plus the sprite's centre. For example,
    // position (10,10), centre (5,5) and scale 2 move corner (10,10) to (5,5).
    const D3DXVECTOR2 pivot = pos + sprite->GetCentre();
    const D3DXVECTOR2 corners[4] = {pos, {farCorner.x, pos.y}, {pos.x, farCorner.y}, farCorner};
    const float rotation = sprite->GetRotation();
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR2 d = corners[i] - pivot;
        d.x *= sprite->GetScale().x;
        d.y *= sprite->GetScale().y;
        if (rotation != 0) d = Vector2Rotate(d, rotation);
        quad[i].x = d.x + pivot.x;
        quad[i].y = d.y + pivot.y;
        quad[i].z = 1.0f;
    }
}

void Render2D::ResetQuadUV()
{
    quad[0].u = 0;
    quad[0].v = 0;
    quad[1].u = 1;
    quad[1].v = 0;
    quad[2].u = 0;
    quad[2].v = 1;
    quad[3].u = 1;
    quad[3].v = 1;
}

void Render2D::SetQuadUVScale(const D3DXVECTOR2& a, const D3DXVECTOR2& b)
{
    // UVs cover the sprite's part of its texture. For example, a 100-wide sprite in a 128-wide
    // texture gives u of 0.78125.
    const float u = a.x / b.x, v = a.y / b.y;
    quad[0].u = 0;
    quad[0].v = 0;
    quad[1].u = u;
    quad[1].v = 0;
    quad[2].u = 0;
    quad[2].v = v;
    quad[3].u = u;
    quad[3].v = v;
}

void Render2D::SetQuadUVFromRect(const IntRect& s, const D3DXVECTOR2& size)
{
    // Texel edges become UVs. For example, left 32 in a 256-wide texture gives 0.125.
    const float l = float(s.left) / size.x, r = float(s.right) / size.x;
    const float t = float(s.top) / size.y, b = float(s.bottom) / size.y;
    quad[0].u = l;
    quad[0].v = t;
    quad[1].u = r;
    quad[1].v = t;
    quad[2].u = l;
    quad[2].v = b;
    quad[3].u = r;
    quad[3].v = b;
}

void Render2D::SetQuadUVMovie(int videoWidth, int videoHeight, int textureWidth, int textureHeight)
{
    // Only the video's part of the texture is mapped, and v runs opposite to ResetQuadUV, so the
    // frame is flipped vertically.
    const float u = float(videoWidth) / float(textureWidth), v = float(videoHeight) / float(textureHeight);
    quad[0].u = 0;
    quad[0].v = v;
    quad[1].u = u;
    quad[1].v = v;
    quad[2].u = 0;
    quad[2].v = 0;
    quad[3].u = u;
    quad[3].v = 0;
}

// ---------------------------------------------------------------------------
// Items

void Render2D::DrawSprite(Texture* t)
{
    // Nothing is drawn without a texture or with no alpha.
    if (!t || !t->GetD3DTexture() || t->GetAlpha() <= 0) return;
    SetQuadCorners(t->GetPosition(), t->GetPosition() + t->GetTextureSize());
    ResetQuadUV();
    DrawQuad(t->GetD3DTexture(), t->GetColor(), t->GetAlpha());
}

void Render2D::DrawSpriteSource(Texture* t, const IntRect& s)
{
    if (!t || !t->GetD3DTexture() || t->GetAlpha() <= 0) return;
    // The quad is the source rect's size at the texture's position, with no scaling.
    SetQuadCorners(t->GetPosition(), t->GetPosition() + D3DXVECTOR2(float(s.right - s.left), float(s.bottom - s.top)));
    SetQuadUVFromRect(s, t->GetTextureSize());
    DrawQuad(t->GetD3DTexture(), t->GetColor(), t->GetAlpha());
}

void Render2D::DrawSpriteTransformed(Sprite* sp)
{
    if (!sp || !sp->GetD3DTexture() || sp->GetAlpha() <= 0) return;
    SetQuadTransformed(sp, sp->GetPosition() + sp->GetSizeAsVector());
    SetQuadUVScale(sp->GetSizeAsVector(), sp->GetTextureSize());
    DrawQuad(sp->GetD3DTexture(), sp->GetColor(), sp->GetAlpha());
}

bool Render2D::SetQuadSpriteSource(Sprite* sp, const IntRect& s)
{
    if (!sp || !sp->GetD3DTexture() || sp->GetAlpha() <= 0) return false;
    SetQuadTransformed(sp, sp->GetPosition() + D3DXVECTOR2(float(s.right - s.left), float(s.bottom - s.top)));
    SetQuadUVFromRect(s, sp->GetTextureSize());
    return true;
}

void Render2D::DrawSpriteSourceTransformed(Sprite* sp, const IntRect& s)
{
    if (SetQuadSpriteSource(sp, s)) DrawQuad(sp->GetD3DTexture(), sp->GetColor(), sp->GetAlpha());
}

void Render2D::QueueSpriteSourceTransformed(Sprite* sp, const IntRect& s)
{
    if (SetQuadSpriteSource(sp, s)) QueueQuad(sp->GetD3DTexture(), sp->GetColor(), sp->GetAlpha());
}

void Render2D::DrawSpriteRect(Texture* sp, const IntRect& s, const D3DXVECTOR2& position)
{
    if (!sp) return;
    SetQuadCorners(position, position + D3DXVECTOR2(float(s.right - s.left), float(s.bottom - s.top)));
    SetQuadUVFromRect(s, sp->GetTextureSize());
    DrawQuad(sp->GetD3DTexture(), sp->GetColor(), sp->GetAlpha());
}

void Render2D::DrawSpriteScaled(Texture* sp, const IntRect& s, const D3DXVECTOR2& position, const D3DXVECTOR2& scale)
{
    if (!sp) return;
    SetQuadScaled(sp, s, position, scale);
    DrawQuad(sp->GetD3DTexture(), sp->GetColor(), sp->GetAlpha());
}

void Render2D::SetQuadScaled(Texture* sp, const IntRect& s, const D3DXVECTOR2& position, const D3DXVECTOR2& scale)
{
    const D3DXVECTOR2 size(float(s.right - s.left) * scale.x, float(s.bottom - s.top) * scale.y);
    SetQuadCorners(position, position + size);
    SetQuadUVFromRect(s, sp->GetTextureSize());
}

bool Render2D::DrawMovie(Movie* movie, const D3DXVECTOR2& position, const D3DXVECTOR2& size, const D3DXVECTOR3& colour,
                         float alpha)
{
    if (!movie) return false;
    // The streaming thread never touches the device: the newest frame reaches
    // the texture here, on the main thread, right before it is drawn (after
    // the quads queued before it, which may show the frame before).
    FlushQuads();
    movie->UpdateTexture();
    if (!movie->GetTexture()) return false;
    SetQuadCorners(position, position + size);
    SetQuadUVMovie(movie->GetVideoWidth(), movie->GetVideoHeight(), movie->GetTextureWidth(),
                   movie->GetTextureHeight());
    DrawQuad(movie->GetTexture(), colour, alpha);
    return true;
}

void Render2D::DrawSolidRect(const IntRect& rect, const D3DXVECTOR3& colour, float alpha)
{
    SetQuadFromRect(rect);
    ResetQuadUV();
    // With no texture, the quad shows only the material tint and alpha.
    DrawQuad(nullptr, colour, alpha);
}

void Render2D::DrawRenderTexture(RenderTexture* t, const D3DXVECTOR2& position, float alpha)
{
    if (!t || !t->GetD3DTexture()) return;
    // The quad takes the image's stored width and height, untinted.
    SetQuadCorners(position, position + D3DXVECTOR2(float(t->GetImageInfo().width), float(t->GetImageInfo().height)));
    ResetQuadUV();
    DrawQuad(static_cast<IDirect3DBaseTexture8*>(t->GetD3DTexture()), kWhite, alpha);
}

void Render2D::DrawRenderTextureRect(RenderTexture* t, const D3DXVECTOR2& topLeft, const D3DXVECTOR2& size, float alpha)
{
    if (!t || !t->GetD3DTexture()) return;
    SetQuadCorners(topLeft, topLeft + size);
    ResetQuadUV();
    DrawQuad(static_cast<IDirect3DBaseTexture8*>(t->GetD3DTexture()), kWhite, alpha);
}

void Render2D::DrawFrame(Texture* sprite, const IntRect& S, const IntRect& D, unsigned border, bool hollow)
{
    if (!sprite) return;
    // Only the sprite's position and D's size are used; D's position plays no part.
    const float px = sprite->GetPosition().x, py = sprite->GetPosition().y;
    const int dw = D.right - D.left, dh = D.bottom - D.top;
    const int sw = S.right - S.left, sh = S.bottom - S.top, sl = S.left, st = S.top;
    if (border == 0) {
        // With no border, the whole source is stretched over the destination.
        DrawSpriteScaled(sprite, S, {px, py}, {float(dw) / float(sw), float(dh) / float(sh)});
        return;
    }
    const int b = int(border);
    // Each stretched piece takes one texel more of the source than lies
    // between its borders and is scaled to fill exactly the destination's middle.
    const float kx = float(dw - 2 * b) / float(sw - 2 * b + 1), ky = float(dh - 2 * b) / float(sh - 2 * b + 1);
    const float fb = float(b);
    // The pieces share the texture and tint: one draw of them all, in this order.
    IDirect3DBaseTexture8* texture = sprite->GetD3DTexture();
    const D3DXVECTOR3 colour = sprite->GetColor();
    const float alpha = sprite->GetAlpha();
    const auto piece = [&](const IntRect& source, const D3DXVECTOR2& position, const D3DXVECTOR2& scale) {
        SetQuadScaled(sprite, source, position, scale);
        QueueQuad(texture, colour, alpha);
    };
    // A hollow frame leaves out the centre. The rest are the top, bottom, left and right edges,
    // then the four corners, all at scale 1 along their border.
    if (!hollow) piece(MakeRect(sl + b, st + b, sl + sw - b + 1, st + sh - b + 1), {px + fb, py + fb}, {kx, ky});
    piece(MakeRect(sl + b, st, sl + sw - b + 1, st + b), {px + fb, py}, {kx, 1});
    piece(MakeRect(sl + b, st + sh - b, sl + sw - b + 1, st + sh), {px + fb, py + float(dh - b)}, {kx, 1});
    piece(MakeRect(sl, st + b, sl + b, st + sh - b + 1), {px, py + fb}, {1, ky});
    piece(MakeRect(sl + sw - b, st + b, sl + sw, st + sh - b + 1), {px + float(dw - b), py + fb}, {1, ky});
    piece(MakeRect(sl, st, sl + b, st + b), {px, py}, {1, 1});
    piece(MakeRect(sl, st + sh - b, sl + b, st + sh), {px, py + float(dh - b)}, {1, 1});
    piece(MakeRect(sl + sw - b, st, sl + sw, st + b), {px + float(dw - b), py}, {1, 1});
    piece(MakeRect(sl + sw - b, st + sh - b, sl + sw, st + sh), {px + float(dw - b), py + float(dh - b)}, {1, 1});
    // Every piece is queued and none drawn directly, so the frame goes out in as few draws as the
    // queue allows.
    EndQueuedItem();
}
