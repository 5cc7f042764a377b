/*
 * Draws a MeshKV with the fixed-function pipeline through the render state cache. DrawMeshOnDevice
 * sets the world matrix and, unless states are skipped, runs an optional depth prepass and applies
 * the render states and texture stages. A skinned mesh then draws itself, and a mesh with a loaded
 * effect goes to the shader manager. Any other mesh draws its triangles per material, with
 * reflection and specular-map passes blended over each range.
 */
#include "scene/MeshDraw.h"

#include "core/Math.h"
#include "platform/GLCubeTexture.h"
#include "render/CubeTexture.h"
#include "render/MeshMaterial.h"
#include "render/MeshTextureStage.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"
#include "scene/Scene.h"

// Points at DrawMeshOnDevice until something assigns another drawer.
void (*g_MeshDrawer)(MeshKV* mesh, uint32_t flags) = DrawMeshOnDevice;

namespace {

// Indexed by the depth and alpha-test modes 1..8. Entry 0 is never read, because mode 0 is handled
// before the lookup.
const DWORD kCompare[9] = {0,
                           D3DCMP_LESSEQUAL,
                           D3DCMP_GREATEREQUAL,
                           D3DCMP_LESS,
                           D3DCMP_GREATER,
                           D3DCMP_EQUAL,
                           D3DCMP_NOTEQUAL,
                           D3DCMP_ALWAYS,
                           D3DCMP_NEVER};

D3DXQUATERNION CameraOrientation(const MeshKV* mesh)
{
    // Uses the camera of the mesh's scene, or the current camera when the mesh has no scene; with
    // neither, the orientation is the identity.
    const CameraKV* camera = mesh->GetScene() ? mesh->GetScene()->GetCamera() : g_CurrentCamera;
    return camera ? camera->GetOrientation(false) : D3DXQUATERNION{0, 0, 0, 1};
}

void DisableStage(DWORD stage)
{
    RenderStateCache& c = *g_RenderStateCache;
    c.SetTexture(stage, nullptr);
    c.SetColorOp(stage, D3DTOP_DISABLE);
    c.SetAlphaOp(stage, D3DTOP_DISABLE);
}

void ApplyStages(MeshKV* mesh)
{
    // Only the camera-turned source reads the camera, so the orientation is
    // worked out once a mesh has such a stage.
    D3DXQUATERNION q{0, 0, 0, 1};
    bool haveCamera = false;
    // Stage 0 is always applied, and later stages are applied while they hold a texture. The first
    // untextured stage is disabled and ends the loop: with textures on stages 0 and 1, stage 2 is
    // disabled and stage 3 is left as it was.
    for (int i = 0; i < 4; ++i) {
        MeshTextureStage* s = mesh->GetTextureStage(i);
        if (i == 0 || s->texture) {
            if (s->record.source == 8 && !haveCamera) {
                q = CameraOrientation(mesh);
                haveCamera = true;
            }
            s->Apply(i, q);
            continue;
        }
        DisableStage(DWORD(i));
        break;
    }
}

void SetStream(MeshKV* mesh, uint32_t flags)
{
    MeshGeometry* g = mesh->GetGeometry();
    // The vertex format is skipped on request, or when the geometry has a negative formatIndex.
    if (!(flags & kRenderNoVertexFormat) && g_ShaderManager && g->formatIndex >= 0)
        g_ShaderManager->SetVertexFormat(g->formatIndex);
    g_RenderStateCache->SetStreamSource(g->GetDeviceVertexBuffer(), UINT(g->GetVertexStride()));
}

}  // namespace

// Triangles [start, start + count) of the index list, or, without an index
// buffer, the same triangles of the plain vertex list: never whatever index
// buffer happens to be bound.
void meshdraw::DrawTriangles(MeshGeometry* g, uint32_t startIndex, uint32_t count)
{
    RenderStateCache& c = *g_RenderStateCache;
    if (IDirect3DIndexBuffer8* ib = g->GetDeviceIndexBuffer()) {
        c.SetIndices(ib);
        c.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(g->GetVertexCount()), startIndex, count);
    } else if (uint64_t(startIndex) + uint64_t(count) * 3 <= uint64_t(g->GetVertexCount())) {
        c.DrawPrimitive(D3DPT_TRIANGLELIST, startIndex, count);
    }
}

namespace {

using meshdraw::DrawTriangles;

void DrawWhole(MeshGeometry* g) { DrawTriangles(g, 0, uint32_t(g->GetTriangleCount())); }

D3DMATERIAL8 DiffuseOnly(float r, float g, float b, float a)
{
    D3DMATERIAL8 m{};
    m.Diffuse = {r, g, b, a};
    return m;
}

// Stage 1 multiplies the pass's alpha by the mask texture.
constexpr StageStateEntry kMaskStages[] = {
    {1, D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
    {1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
    {1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE},   {1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
    {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}, {1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {1, D3DTSS_TEXCOORDINDEX, 0},
};

// The cube map looked up by the camera-space reflection vector, mirrored,
// its alpha the reflection strength held in the texture factor.
constexpr StageStateEntry kReflectionStages[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR},
    {0, D3DTSS_ADDRESSW, D3DTADDRESS_MIRROR},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3},
    {0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
};

// The specular map looked up by the camera-space normal, its alpha the
// highlight's amount held in the texture factor.
constexpr StageStateEntry kSpecularMapStages[] = {
    {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
    {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
    {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
    {0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    {0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL},
};

// With a mask, stage 1 multiplies alpha by the mask under an identity texture matrix, and stage 2
// ends the cascade. Without a mask, stage 1 ends it, so only stage 0 counts.
void MaskStages(RenderTexture* mask)
{
    RenderStateCache& c = *g_RenderStateCache;
    if (mask) {
        c.SetStageStates(kMaskStages);
        c.SetTextureMatrix(1, nullptr);
        c.SetTexture(1, mask);
        DisableStage(2);
    } else {
        DisableStage(1);
    }
}

bool EffectLoaded(const MeshKV* mesh)
{
    if (!g_ShaderManager) return false;
    EngineString file;
    g_ShaderManager->GetEffectFile(mesh->GetGeometry()->formatIndex, mesh->GetRenderState()->effectNumber, file);
    // An effect counts as loaded when the shader manager names a non-empty file for this format
    // and effect number.
    return file.CStr()[0] != 0;
}

}  // namespace

namespace meshdraw {

void ApplyRenderState(MeshKV* mesh, uint32_t flags)
{
    RenderStateCache& c = *g_RenderStateCache;
    const MeshRenderState& s = *mesh->GetRenderState();
    const int32_t blend = s.GetBlendMode();
    // Modes 0 and 2 blend by source alpha and mode 1 adds; any other mode keeps the cache's
    // current blend.
    if (blend == 0 || blend == 2)
        c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    else if (blend == 1)
        c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    // Depth mode 0 turns depth testing off, and modes 1..8 select a compare; any other value
    // leaves the z state as it was.
    if (s.depthMode == 0) {
        c.SetZEnable(0);
    } else if (s.depthMode >= 1 && s.depthMode <= 8) {
        c.SetZEnable(1);
        c.SetZFunc(kCompare[s.depthMode]);
    }
    // With kRenderStencilLit, the caller keeps control of depth writes.
    if (!(flags & kRenderStencilLit)) c.SetZWriteEnable(s.depthWrite == 1 ? 1 : 0);
    if (s.alphaTestMode == 0)
        c.SetAlphaTest(false, 0, D3DCMP_GREATEREQUAL);
    else if (s.alphaTestMode >= 1 && s.alphaTestMode <= 8)
        c.SetAlphaTest(true, DWORD(s.alphaRef), kCompare[s.alphaTestMode]);
    // Cull mode 0 culls counter-clockwise faces and mode 1 clockwise faces; any other mode culls
    // none.
    c.SetCullMode(s.cullMode == 0 ? D3DCULL_CCW : s.cullMode == 1 ? D3DCULL_CW : D3DCULL_NONE);
}

void DrawDepthPrepass(MeshKV* mesh)
{
    RenderStateCache& c = *g_RenderStateCache;
    c.SetMaterial(D3DMATERIAL8{});
    DisableStage(0);
    // ZERO/ONE leaves the colour buffer unchanged, so this pass writes only depth. The translucent
    // draw that follows then shows only the mesh's nearest surfaces.
    c.SetBlend(D3DBLEND_ZERO, D3DBLEND_ONE);
    c.SetZEnable(1);
    c.SetZFunc(D3DCMP_LESSEQUAL);
    c.SetZWriteEnable(1);
    SetStream(mesh, 0);
    DrawWhole(mesh->GetGeometry());
}

void DrawReflectionPass(MeshKV* mesh, CubeTexture* cube, const MeshMaterial& material, RenderTexture* mask)
{
    IDirect3DBaseTexture8* texture = cube ? cube->GetTexture() : nullptr;
    if (!texture) return;
    RenderStateCache& c = *g_RenderStateCache;
    c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    const D3DCOLORVALUE rc = material.GetReflectionColour();
    c.SetMaterial(DiffuseOnly(rc.r, rc.g, rc.b, material.GetDiffuseAlpha()));
    c.SetStageStates(kReflectionStages);
    // The strength goes in the alpha byte and the colour is white: a strength of 0.5 gives 127, so
    // 0x7FFFFFFF.
    c.SetTextureFactor((DWORD(int(material.reflectionStrength * 255.0f)) & 0xFF) << 24 | 0x00FFFFFF);
    // The view's rotation is transposed and its translation dropped. For an orthonormal view
    // rotation this is its inverse, which takes the camera-space reflection vector back to world
    // space for the cube lookup.
    D3DXMATRIX m = MatrixTranspose(c.GetViewMatrix());
    m._41 = m._42 = m._43 = 0;
    c.SetTextureMatrix(0, &m);
    c.SetTextureRaw(0, texture);
    MaskStages(mask);
    DrawTriangles(mesh->GetGeometry(), material.startIndex, material.primitiveCount);
}

void DrawSpecularMapPass(MeshKV* mesh, RenderTexture* texture, const MeshMaterial& material, RenderTexture* mask)
{
    if (!texture) return;
    Scene* scene = mesh->GetScene();
    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera) return;
    const D3DXVECTOR3 l = -scene->GetSettings()->lightDirection;
    const D3DXVECTOR3 look = camera->GetLook();
    const float d = VectorDot(l, look);
    int amount = 0;
    float ox = 0, oy = 0;
    // The highlight shows only while -L·look is below 0.25. With t = 0.25 - d, the amount ramps as
    // alpha·255·2t and is full once t exceeds 0.5, that is, once d is below -0.25. With alpha 1
    // and d = 0, t = 0.25 gives 127.
    if (d < 0.25f) {
        // cross(-L, look) in its usual orientation.
        const D3DXVECTOR3 c{l.y * look.z - l.z * look.y, l.z * look.x - l.x * look.z, l.x * look.y - l.y * look.x};
        // The cross product shifts the lookup centre away from 0.5 by a quarter of its component
        // along the camera's up (for u) and right (for v).
        ox = VectorDot(c, camera->GetUp()) * 0.25f + 0.5f;
        oy = VectorDot(c, camera->GetRight()) * 0.25f + 0.5f;
        const float t = 0.25f - d;
        const float alpha = material.GetSpecular().a;
        amount = t > 0.5f ? int(alpha * 255.0f) : int(alpha * 255.0f * 2.0f * t);
    }
    if (amount <= 0) return;
    D3DXMATRIX m = IdentityMatrix();
    // Halves the camera-space normal's x and y and moves them to (ox, oy), so a normal that points
    // straight at the camera samples that point of the map.
    m._11 = m._22 = m._33 = 0.5f;
    m._41 = ox;
    m._42 = oy;
    RenderStateCache& c = *g_RenderStateCache;
    c.SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    const D3DCOLORVALUE sc = material.GetSpecular();
    c.SetMaterial(DiffuseOnly(sc.r, sc.g, sc.b, material.GetDiffuseAlpha()));
    c.SetTextureFactor(DWORD(amount) << 24);
    c.SetStageStates(kSpecularMapStages);
    c.SetTextureMatrix(0, &m);
    c.SetTexture(0, texture);
    MaskStages(mask);
    DrawTriangles(mesh->GetGeometry(), material.startIndex, material.primitiveCount);
    // The pass left an additive destination blend; this restores the alpha-blend destination.
    c.SetDestBlend(D3DBLEND_INVSRCALPHA);
}

}  // namespace meshdraw

void DrawMeshOnDevice(MeshKV* mesh, uint32_t flags)
{
    if (!g_RenderStateCache) return;
    RenderStateCache& c = *g_RenderStateCache;
    MeshGeometry* g = mesh->GetGeometry();
    if (!g->GetDeviceVertexBuffer()) return;
    if (!(flags & kRenderNoWorld)) c.SetWorldTransform(mesh->GetWorldMatrixPtr());
    const bool states = !(flags & kRenderNoStates);
    if (states) {
        // The depth prepass runs only for a mesh whose alpha is below 1 and whose render state
        // asks for it.
        if (mesh->GetAlpha() < 1.0f && mesh->GetRenderState()->HasDepthPrepass()) meshdraw::DrawDepthPrepass(mesh);
        meshdraw::ApplyRenderState(mesh, flags);
        // Vertex colours drive diffuse when the geometry has them; otherwise the material's
        // diffuse does.
        c.SetDiffuseMaterialSource(g->HasColour() ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        ApplyStages(mesh);
    }
    // A skin draws with the states already set and gets no reflection or specular pass here.
    if (MeshSkin* skin = mesh->GetSkin()) {
        skin->Draw(flags);
        return;
    }
    // The effect path only when the effect exists; otherwise fixed function.
    if (mesh->GetRenderState()->effectNumber != 0 && !(flags & kRenderNoEffect) && EffectLoaded(mesh)) {
        g_ShaderManager->RenderWithEffect(g->formatIndex, mesh->GetRenderState()->effectNumber, mesh, 0, 0, nullptr,
                                          nullptr, nullptr);
        return;
    }
    Scene* scene = mesh->GetScene();
    SceneSettings* settings = scene ? scene->GetSettings() : nullptr;
    CubeTexture* cube = settings ? settings->reflectionTexture : nullptr;
    RenderTexture* specular = settings ? settings->specularTexture : nullptr;
    NodeList<MeshMaterial>& materials = mesh->GetMaterials();
    // With several materials, each non-empty range is drawn with its own material. From the second
    // material on, stage 0 takes the mesh's extra texture of that number.
    if (materials.size() > 1) {
        for (size_t i = 0; i < materials.size(); ++i) {
            const MeshMaterial& m = materials[i];
            if (m.primitiveCount == 0) continue;
            if (!(flags & kRenderNoMaterial)) c.SetMaterial(m.material);
            if (i >= 1) c.SetTexture(0, mesh->GetExtraTexture(int(i)));
            SetStream(mesh, flags);
            DrawTriangles(g, m.startIndex, m.primitiveCount);
            if (!states) continue;
            bool passes = false;
            if (m.reflectionStrength != 0.0f) {
                meshdraw::DrawReflectionPass(mesh, cube, m, nullptr);
                passes = true;
            }
            if (m.GetSpecular().a != 0.0f) {
                meshdraw::DrawSpecularMapPass(mesh, specular, m, nullptr);
                passes = true;
            }
            // The passes may rewrite stages 0 and 1, so the mesh's stages are applied again before
            // the next material; after the last material this is not needed.
            if (passes && i + 1 < materials.size()) ApplyStages(mesh);
        }
        return;
    }
    // With one material or none, the whole mesh is drawn in a single call, and its passes follow
    // only when there is a material.
    if (!materials.empty() && !(flags & kRenderNoMaterial)) c.SetMaterial(materials[0].material);
    SetStream(mesh, flags);
    DrawWhole(g);
    if (!states || materials.empty()) return;
    const MeshMaterial& m = materials[0];
    // The stage 0 texture doubles as the mask when the material asks for one.
    RenderTexture* stage0 = mesh->GetTextureStage(0)->texture;
    if (m.reflectionStrength != 0.0f)
        meshdraw::DrawReflectionPass(mesh, cube, m, m.ReflectionMasked() ? stage0 : nullptr);
    if (m.GetSpecular().a != 0.0f)
        meshdraw::DrawSpecularMapPass(mesh, specular, m, m.SpecularMasked() ? stage0 : nullptr);
}
