/*
 * Builds a unit cube of 36 vertices (six faces of two triangles each) in a managed vertex buffer
 * when constructed, then draws whichever of the six face textures are present around the camera.
 * Draw scales the cube to the far distance and centres it on the camera. It turns depth writes off
 * and makes the depth test always pass so that the sky lies behind everything. It saves the two
 * depth states first and puts them back at the end, even when no face is drawn.
 */
#include "render/SkyBox.h"

#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"

namespace {
// Each face's texture as it is, lit by the white emissive material.
constexpr StageStateEntry kSkyStages[] = {
    {0, D3DTSS_TEXCOORDINDEX, 0},
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_CURRENT},
    {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
};
}  // namespace

SkyBox::SkyBox(RenderStateCache& cache) : cache(cache)
{
    struct SkyVertex {
        float x, y, z, u, v;
    };
    static_assert(sizeof(SkyVertex) == 20);
    // Per face: bottom-left, top-left, top-right, bottom-right as seen from the centre.
    static const float corners[6][4][3] = {
        {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},     {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}}, {{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
    };
    // Texture coordinates stay 0.005 inside the image's edges.
    static const float uv[4][2] = {{0.005f, 0.995f}, {0.005f, 0.005f}, {0.995f, 0.005f}, {0.995f, 0.995f}};
    // Two triangles per face, bottom-left, top-left, top-right, then top-right, bottom-right,
    // bottom-left, so face f occupies vertices 6f to 6f+5.
    static const int order[6] = {0, 1, 2, 2, 3, 0};
    // 6 faces times 6 vertices at 20 bytes each is 720 bytes. On failure vertices stays null and
    // the destructor skips the release.
    vertices = cache.CreateVertexBuffer(36 * sizeof(SkyVertex), 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED);
    if (!vertices) return;
    BYTE* data = nullptr;
    if (FAILED(vertices->Lock(0, 36 * sizeof(SkyVertex), &data, 0))) return;
    auto* v = reinterpret_cast<SkyVertex*>(data);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i) {
            const int c = order[i];
            // For example, face 0 at i = 2 takes corner 2, (1, 1, 1), with texture coordinates
            // (0.995, 0.005).
            v[face * 6 + i] = {corners[face][c][0], corners[face][c][1], corners[face][c][2], uv[c][0], uv[c][1]};
        }
    vertices->Unlock();
}

SkyBox::~SkyBox()
{
    if (vertices) vertices->Release();
}

void SkyBox::DrawFace(RenderTexture* texture, int face)
{
    cache.SetTexture(0, texture);
    // Two triangles starting at the face's first vertex; face 3 starts at vertex 18.
    cache.DrawPrimitive(D3DPT_TRIANGLELIST, UINT(6 * face), 2);
}

void SkyBox::Draw(RenderTexture* const sky[6], const D3DXVECTOR3& cameraPosition, float farDistance)
{
    // Without a device, no state is read or changed.
    if (!cache.GetDevice()) return;
    RenderStateCache& c = cache;
    // The passes after the sky expect the depth state they had; the sky
    // itself draws behind everything without writing depth.
    const DWORD savedZWrite = c.GetRenderState(D3DRS_ZWRITEENABLE);
    const DWORD savedZFunc = c.GetRenderState(D3DRS_ZFUNC);
    c.SetZWriteEnable(0);
    c.SetZFunc(D3DCMP_ALWAYS);
    const DWORD fog = c.GetFogEnable();
    bool any = false;
    // Stays false when sky is null, which also keeps the face loop below from reading through a
    // null array.
    for (int i = 0; i < 6; ++i) any = any || (sky && sky[i]);
    if (any) {
        // Fog is switched off only if it was on, and switched back on afterwards.
        if (fog) c.SetFogEnable(0);
        c.SetMaterialEmissive(1, 1, 1, 1);
        c.SetStageStates(kSkyStages);
        c.SetTextureRaw(1, nullptr);
        c.SetStreamSource(vertices, 20);
        if (g_ShaderManager) g_ShaderManager->SetVertexFormat(g_ShaderManager->lightmapFormat);
        // With farDistance 1000, s is 570 and a cube corner lies 570 times the square root of 3,
        // about 987 units, from the camera.
        const float s = 0.57f * farDistance;
        // A uniform scale by s, with the translation in the last row, keeps the cube centred on
        // the camera wherever it moves.
        D3DXMATRIX m(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, cameraPosition.x, cameraPosition.y, cameraPosition.z, 1);
        c.SetWorldTransform(&m);
        for (int i = 0; i < 6; ++i)
            if (sky[i]) DrawFace(sky[i], i);
        if (fog) c.SetFogEnable(1);
    }
    c.SetZWriteEnable(savedZWrite);
    c.SetZFunc(savedZFunc);
}
