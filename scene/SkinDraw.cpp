// Drawing a skinned mesh: on the CPU path from the skin's own vertex buffer,
// material by material; on the effect path through the "Skin" format's
// effect (none is ever loaded here, so that path draws nothing); and the
// skeleton as white lines over everything.
#include <vector>

#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/MeshDraw.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

void MeshSkin::Draw(uint32_t)
{
    if (!mesh || !g_RenderStateCache) return;
    RenderStateCache& c = *g_RenderStateCache;
    MeshGeometry* g = mesh->GetGeometry();
    NodeList<MeshMaterial>& materials = mesh->GetMaterials();
    if (effectPath) {
        if (g_ShaderManager) {
            const int format = g_ShaderManager->skinFormat;
            if (materials.size() > 1)
                g_ShaderManager->RenderMeshWithEffect(format, 1, mesh, 0, 48, shared->effectBuffer, nullptr, nullptr);
            else
                g_ShaderManager->RenderWithEffect(format, 1, mesh, 0, 48, shared->effectBuffer, nullptr, nullptr);
        }
    } else {
        if (!dynamicBuffer) {
            // Made without a device (a tool's load) or lost with it: made now, in the bind pose.
            CreateDynamicBuffer();
            poseChanged = true;
        }
        if (dynamicBuffer) {
            if (poseChanged) {
                SkinOnCpu();
                poseChanged = false;
            }
            const auto stream = [&] {
                if (g_ShaderManager && g->formatIndex >= 0) g_ShaderManager->SetVertexFormat(g->formatIndex);
                c.SetStreamSource(dynamicBuffer, UINT(g->GetVertexStride()));
            };
            if (materials.size() > 1) {
                for (size_t i = 0; i < materials.size(); ++i) {
                    c.SetMaterial(materials[i].material);
                    if (i >= 1) c.SetTexture(0, mesh->GetExtraTexture(int(i)));
                    stream();
                    meshdraw::DrawTriangles(g, materials[i].startIndex, materials[i].primitiveCount);
                }
            } else {
                if (!materials.empty()) c.SetMaterial(materials[0].material);
                stream();
                meshdraw::DrawTriangles(g, 0, uint32_t(g->GetTriangleCount()));
            }
        }
    }
    if (drawSkeleton) DrawSkeleton();
}

void MeshSkin::DrawSkeleton()
{
    if (!mesh || !g_RenderStateCache || bones.size() < 2) return;
    RenderStateCache& c = *g_RenderStateCache;
    c.SetWorldTransform(mesh->GetWorldMatrixPtr());
    c.SetZFunc(D3DCMP_ALWAYS);
    c.SetColorOp(0, D3DTOP_SELECTARG1);
    c.SetColorArg1(0, D3DTA_DIFFUSE);
    c.SetColorOp(1, D3DTOP_DISABLE);
    c.SetTexture(0, nullptr);
    c.SetTexture(1, nullptr);
    D3DMATERIAL8 white{};
    white.Diffuse.a = 1.0f;
    white.Emissive = {1, 1, 1, 1};
    c.SetMaterial(white);
    c.SetDiffuseMaterialSource(D3DMCS_MATERIAL);
    std::vector<D3DXVECTOR3> lines;
    lines.reserve((bones.size() - 1) * 2);
    for (size_t i = 1; i < bones.size(); ++i) {
        lines.push_back(bones[size_t(bones[i].parent)].position);
        lines.push_back(bones[i].position);
    }
    if (g_ShaderManager && g_ShaderManager->collisionFormat >= 0)
        g_ShaderManager->SetVertexFormat(g_ShaderManager->collisionFormat);
    c.DrawPrimitiveUP(D3DPT_LINELIST, UINT(bones.size() - 1), lines.data(), 12);
}
