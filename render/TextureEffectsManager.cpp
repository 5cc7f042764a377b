/*
 * Wires the default surface operations to GL render targets and implements the manager's
 * registries as plain pointer vectors. The manager owns and deletes the registered textures on
 * destruction, and on construction it fills two pools of six surfaces, with and without depth.
 * Each update picks the nearest visible live-view mesh to draw into and scrolls every stage. It
 * keeps the reflection camera's axes and frustum and forwards device loss and reset to textures
 * and pooled surfaces.
 */
#include "render/TextureEffectsManager.h"

#include <algorithm>
#include <cmath>

#include "core/Math.h"
#include "core/FileNames.h"
#include "platform/GLRenderTarget.h"
#include "render/RenderImports.h"
#include "render/RenderStateCache.h"
#include "render/BoundingVolume.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"

TextureEffectsManager* g_TextureEffectsManager = nullptr;
TextureEffectsOps g_TextureEffectsOps;

RenderSurface* DeviceCreateSurface(int size, bool withDepth)
{
    // Null when no render-state cache exists yet.
    return g_RenderStateCache ? GLRenderTarget::Create(g_RenderStateCache->GetDevice(), size, withDepth) : nullptr;
}

void DeviceReleaseSurface(RenderSurface* surface) { delete surface; }

void DeviceSurfaceBegin(RenderSurface* surface, DeviceTexture* texture)
{
    // The surface must come from DeviceCreateSurface, since it is treated as a GL render target
    // without a check.
    static_cast<GLRenderTarget*>(surface)->Begin(texture);
}

void DeviceSurfaceEnd(RenderSurface* surface) { static_cast<GLRenderTarget*>(surface)->End(); }

// Removes only the first match, so a pointer added twice stays registered once.
template <typename T>
static void EraseFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

TextureEffectsManager::TextureEffectsManager(bool withDevice)
    : savedView(IdentityMatrix()), savedProjection(IdentityMatrix())
{
    // Without a device or a create operation every pool slot stays null, and GetSurface then
    // returns null.
    if (!withDevice || !g_TextureEffectsOps.createSurface) return;
    // Slot i holds 16 << i pixels: slot 0 is 16 and slot 5 is 512.
    for (int i = 0; i < kPoolSizes; ++i) poolWithDepth[size_t(i)] = g_TextureEffectsOps.createSurface(16 << i, true);
    for (int i = 0; i < kPoolSizes; ++i)
        poolWithoutDepth[size_t(i)] = g_TextureEffectsOps.createSurface(16 << i, false);
}

TextureEffectsManager::~TextureEffectsManager()
{
    // The list is swapped out first, so a texture whose destructor calls RemoveTexture searches an
    // empty list while the loop walks its own copy.
    clearing = true;
    std::vector<RenderTexture*> owned;
    owned.swap(textures);
    for (RenderTexture* t : owned) delete t;
    clearing = false;
    for (auto* pool : {&poolWithDepth, &poolWithoutDepth})
        for (RenderSurface*& s : *pool) {
            // The slot is nulled even when no release operation exists.
            if (s && g_TextureEffectsOps.releaseSurface) g_TextureEffectsOps.releaseSurface(s);
            s = nullptr;
        }
    // Stages outlive the manager only in tools; they must not reach it again.
    stages.clear();
}

const LiveViewRecord* TextureEffectsManager::FindNearestLiveView() const
{
    const RenderImports& ops = g_RenderImports;
    // All three scene operations are needed, otherwise no view is chosen.
    if (liveViews.empty() || !ops.meshInView || !ops.meshPosition || !ops.cameraFar) return nullptr;
    const LiveViewRecord* best = nullptr;
    // Whole units: a tie within one unit goes to the earlier record.
    int bestDistance = int(ops.cameraFar());
    for (const LiveViewRecord& r : liveViews) {
        if (!ops.meshInView(r.mesh)) continue;
        const float d = VectorLength(ops.meshPosition(r.mesh) - cameraPosition);
        // With cameraFar 1000, a view at 300.7 wins and bestDistance becomes 300; a later one at
        // 300.4 fails 300 > 300.4 and the earlier one is kept. Views beyond cameraFar are never
        // chosen.
        if (float(bestDistance) > d) {
            best = &r;
            bestDistance = int(d);
        }
    }
    return best;
}

void TextureEffectsManager::Update(float dt)
{
    if (const LiveViewRecord* best = FindNearestLiveView()) {
        const RenderImports& ops = g_RenderImports;
        RenderTexture* t = ops.meshStageTexture ? ops.meshStageTexture(best->mesh, best->stage) : nullptr;
        if (t && ops.renderView) ops.renderView(t, cameraPosition, cameraDirection);
    }
    // Stages scroll on every update, whether or not a live view was drawn.
    for (MeshTextureStage* s : stages) s->Scroll(dt);
}

void TextureEffectsManager::AddTexture(RenderTexture* texture) { textures.push_back(texture); }
void TextureEffectsManager::RemoveTexture(RenderTexture* texture) { EraseFirst(textures, texture); }

RenderTexture* TextureEffectsManager::FindByFileName(const char* file) const
{
    // A null or empty name finds nothing.
    if (!file || !*file) return nullptr;
    char part[260];
    // Only the name without its folder is compared, so two paths ending in the same file name
    // match the first registered texture.
    GetFileNamePart(part, file);
    for (RenderTexture* t : textures)
        if (t->GetFilePath().IsLoaded() && t->GetKind() == kTextureFile && t->GetFilePath().IsNamed(part)) return t;
    return nullptr;
}

void TextureEffectsManager::AddAnimatedStage(MeshTextureStage* stage) { stages.push_back(stage); }
void TextureEffectsManager::RemoveAnimatedStage(MeshTextureStage* stage) { EraseFirst(stages, stage); }

// The same mesh may be added more than once; RemoveLiveViewMesh below drops all of its records.
void TextureEffectsManager::AddLiveViewMesh(MeshKV* mesh, int stage) { liveViews.push_back({mesh, stage}); }

void TextureEffectsManager::RemoveLiveViewMesh(MeshKV* mesh)
{
    std::erase_if(liveViews, [mesh](const LiveViewRecord& r) { return r.mesh == mesh; });
}

void TextureEffectsManager::SetReflectionCamera(const D3DXVECTOR3& look, const D3DXVECTOR3* up,
                                                const D3DXVECTOR3* right)
{
    reflectionLook = look;
    reflectionUp = up ? *up : D3DXVECTOR3{0, 1, 0};
    if (right) {
        reflectionRight = *right;
    } else {
        // look x up, written out: the library's cross product takes its arguments the other way round.
        const D3DXVECTOR3& a = reflectionLook;
        const D3DXVECTOR3& b = reflectionUp;
        // With look (0, 0, 1) and up (0, 1, 0) this gives (-1, 0, 0), the default right vector.
        reflectionRight = VectorNormalize({a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
    }
}

void TextureEffectsManager::SetReflectionFrustum(const D3DXMATRIX& view, const D3DXMATRIX& projection)
{
    FrustumFromMatrix(reflectionFrustum, view * projection, true);
}

bool TextureEffectsManager::IsVisibleInReflection(BoundingVolume& bounds) const
{
    return bounds.TestFrustum(reflectionFrustum);
}

RenderSurface* TextureEffectsManager::GetSurface(int sizeIndex, bool withDepth) const
{
    // Out-of-range indices fall back to slot 0: index 7 gives the 16-pixel surface.
    if (sizeIndex < 0 || sizeIndex >= kPoolSizes) sizeIndex = 0;
    return (withDepth ? poolWithDepth : poolWithoutDepth)[size_t(sizeIndex)];
}

// The GL device keeps every texture and buffer through a reset. File
// textures keep their images; program-made ones come back empty, as a
// recreated target would: views are drawn again by the next update, a baked
// silhouette stays empty until baked again.
void TextureEffectsManager::OnLostDevice()
{
    if (g_TextureEffectsOps.surfaceLost)
        for (auto* pool : {&poolWithDepth, &poolWithoutDepth})
            for (RenderSurface* s : *pool)
                if (s) g_TextureEffectsOps.surfaceLost(s);
}

// Textures forget their images first; surfaces are reset only when a reset operation is set.
void TextureEffectsManager::OnResetDevice()
{
    for (RenderTexture* t : textures) t->ForgetImage();
    if (g_TextureEffectsOps.surfaceReset)
        for (auto* pool : {&poolWithDepth, &poolWithoutDepth})
            for (RenderSurface* s : *pool)
                if (s) g_TextureEffectsOps.surfaceReset(s);
}

void TextureEffectsManager::ReloadAll()
{
    // Holders of one file share its texture record: one load serves them all.
    std::vector<const void*> loaded;
    for (RenderTexture* t : textures) {
        if (t->GetKind() != kTextureFile) continue;
        // Files are matched by share key, so a file held by five textures is loaded once.
        if (std::find(loaded.begin(), loaded.end(), t->GetShareKey()) != loaded.end()) continue;
        loaded.push_back(t->GetShareKey());
        t->Load(0);
    }
}
