/*
 * Uploads one TriMeshData's positions and 16-bit faces into managed buffers from
 * g_RenderStateCache and draws them as a translucent emissive triangle list. SetData rebuilds only
 * when the pointer changes. Build always releases first, so the renderer holds at most one pair of
 * buffers. Render saves the fill, cull and blend states, sets its own, draws, then restores them.
 */
#include "physics/TriMeshRenderer.h"

#include <cstring>

#include "physics/TriMeshData.h"
#include "render/RenderStateCache.h"

namespace {

constexpr DWORD kFormat = D3DFVF_XYZ | D3DFVF_NORMAL;
// 24 bytes hold three position floats and three normal floats, matching kFormat.
constexpr UINT kStride = 24;

}  // namespace

TriMeshRenderer::TriMeshRenderer(const TriMeshData* meshData)
{
    if (meshData) SetData(meshData);
}

TriMeshRenderer::~TriMeshRenderer() { Release(); }

void TriMeshRenderer::Release()
{
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

void TriMeshRenderer::SetData(const TriMeshData* meshData)
{
    // The same pointer is ignored. If its contents change, Build must be called directly.
    if (meshData == data) return;
    data = meshData;
    if (data)
        Build(data);
    else
        Release();
}

void TriMeshRenderer::Build(const TriMeshData* meshData)
{
    Release();
    // The counts are kept even if buffer creation later fails. Render still checks the buffers
    // themselves.
    triangleCount = meshData ? meshData->GetTriangleCount() : 0;
    vertexCount = meshData ? meshData->GetVertexCount() : 0;
    if (vertexCount == 0 || !g_RenderStateCache) return;
    vertexBuffer = g_RenderStateCache->CreateVertexBuffer(UINT(vertexCount) * kStride, 0, kFormat, D3DPOOL_MANAGED);
    BYTE* bytes = nullptr;
    if (vertexBuffer && SUCCEEDED(g_RenderStateCache->LockVertexBuffer(vertexBuffer, 0, 0, &bytes, 0)) && bytes) {
        const float* positions = meshData->GetVertices();
        for (int i = 0; i < vertexCount; ++i) {
            // The normal is left at zero.
            const float vertex[6] = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2], 0, 0, 0};
            std::memcpy(bytes + size_t(i) * kStride, vertex, kStride);
        }
        vertexBuffer->Unlock();
    }
    indexBuffer = g_RenderStateCache->CreateIndexBuffer(UINT(triangleCount) * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    bytes = nullptr;
    // With no triangles the index buffer is never locked or filled, and Render draws nothing.
    if (indexBuffer && triangleCount > 0 &&
        SUCCEEDED(g_RenderStateCache->LockIndexBuffer(indexBuffer, 0, 0, &bytes, 0)) && bytes) {
        std::memcpy(bytes, meshData->GetFaces(), size_t(triangleCount) * 6);
        indexBuffer->Unlock();
    }
}

void TriMeshRenderer::Render(const D3DXVECTOR3& colour, float alpha, const D3DXMATRIX& world)
{
    // Nothing is drawn without both buffers, at least one triangle, data and a cache.
    if (!vertexBuffer || !indexBuffer || triangleCount == 0 || !data || !g_RenderStateCache) return;
    RenderStateCache& c = *g_RenderStateCache;
    const DWORD fill = c.GetFillMode();
    c.SetFillMode(D3DFILL_SOLID);
    const DWORD cull = c.GetCullMode();
    c.SetCullMode(D3DCULL_CCW);
    // Blended like the primitive meshes, so the display stays translucent
    // whatever the pass drew before it.
    const DWORD blend = c.GetRenderState(D3DRS_ALPHABLENDENABLE);
    const DWORD source = c.GetRenderState(D3DRS_SRCBLEND), dest = c.GetRenderState(D3DRS_DESTBLEND);
    c.SetAlphaBlendEnable(1);
    c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    c.SetMaterialEmissiveVec(colour, alpha);
    c.SetWorldTransform(&world);
    // All four texture stages are cleared so no texture left by an earlier draw tints the mesh.
    for (DWORD stage = 0; stage < 4; ++stage) c.SetTexture(stage, nullptr);
    c.SetFVF(kFormat);
    c.SetIndices(indexBuffer);
    c.SetStreamSource(vertexBuffer, kStride);
    c.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(vertexCount), 0, UINT(triangleCount));
    // The saved fill, cull and blend states are restored in reverse so later draws see the pass's
    // own settings.
    c.SetFillMode(fill);
    c.SetCullMode(cull);
    c.SetAlphaBlendEnable(blend);
    c.SetBlend(source, dest);
}
