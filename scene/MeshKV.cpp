/*
 * Builds, copies, places, draws, picks and saves mesh nodes. A load either clones a registered
 * node of the same file, sharing its MeshSharedParts through the shared_ptr, or reads the file
 * into fresh default parts while g_LoadingChain records the file being read. Each node owns its
 * materials, bounds, skin, tag points, projectors, physics, extra textures and shadow volume, and
 * ReleaseParts tears these down in a fixed order. UpdateWorldMatrix stores the world matrix, moves
 * the bounds and clears the dirty bits that Render uses to decide when to re-run frustum culling
 * before Draw hands the node to g_MeshDrawer.
 */
#include "scene/MeshKV.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <strings.h>

#include "core/Math.h"
#include "core/Geometry.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"
#include "core/FileNames.h"
#include "core/Messages.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshDraw.h"
#include "scene/MeshManager.h"
#include "scene/MeshPhysics.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "scene/SceneImports.h"

MeshKV::MeshKV(Scene* scene_, const char* file, const char* folder, MediaArchive* archive, bool unique)
    : RenderObject(scene_, kTypeMesh)
{
    // Load runs before Add, so FindByFileName inside Load cannot return this node itself. The node
    // registers even when the file did not load.
    Load(file, folder, archive, unique);
    if (g_MeshManager) g_MeshManager->Add(this);
}

MeshKV::MeshKV(const MeshKV& source) : MeshKV(source, source.scene) {}

MeshKV::MeshKV(const MeshKV& source, Scene* scene_) : RenderObject(scene_, kTypeMesh)
{
    CloneFrom(source);
    if (g_MeshManager) g_MeshManager->Add(this);
}

MeshKV::MeshKV() : RenderObject(nullptr, kTypeMesh)
{
    // UpdateWorldMatrix needs the bounds that CreateDefaultParts has just made.
    CreateDefaultParts();
    UpdateWorldMatrix(nullptr);
}

MeshKV::~MeshKV()
{
    // Parts go before the manager entry, so the shadow-volume handling in ReleaseParts still runs
    // while the node is registered.
    ReleaseParts();
    // Always asked: while the manager clears, this clears the node's entry so
    // an owned shadow volume is not deleted a second time.
    if (g_MeshManager) g_MeshManager->Remove(this);
}

void MeshKV::CreateDefaultParts()
{
    shared = std::make_shared<MeshSharedParts>(this);
    bounds = NewNodeRecord<BoundingVolume>();
}

void MeshKV::ReleaseParts()
{
    while (!projectors.empty()) RemoveProjector(int(projectors.size()) - 1);
    ReleaseMeshPhysics(this, physics);
    if (g_TextureEffectsManager) g_TextureEffectsManager->RemoveLiveViewMesh(this);
    DeleteNodeRecord(bounds);
    bounds = nullptr;
    delete tagPoints;
    tagPoints = nullptr;
    delete skin;
    skin = nullptr;
    for (RenderTexture* t : extraTextures) delete t;
    extraTextures.clear();
    missingExtraTextures.clear();
    missingShadowVolume.clear();
    materials.clear();
    raw = MeshRawSections();
    // The last node of the load frees the geometry, render state and stages.
    shared.reset();
    if (shadowVolume) {
        MeshKV* owned = shadowVolume;
        // The field is nulled before the delete, so the shadow volume's own ReleaseParts finds its
        // owner's pointer already cleared.
        shadowVolume = nullptr;
        if (g_SceneHost && g_SceneHost->GetScene()) g_SceneHost->GetScene()->RemoveShadowVolume(owned);
        delete owned;
    }
    // A shadow volume deleted before its mesh (the registry deletes in
    // registration order, and it registered first) leaves its mesh first.
    if (parent && parent->GetType() == kTypeMesh) {
        // The kind check guarantees the parent is a MeshKV.
        auto* owner = static_cast<MeshKV*>(parent);
        if (owner->shadowVolume == this) owner->shadowVolume = nullptr;
    }
}

void MeshKV::ResetToEmpty()
{
    ReleaseParts();
    // Fresh shared parts and bounds keep every accessor usable on an empty node, and the cleared
    // path leaves it with no name.
    CreateDefaultParts();
    filePath = FilePath();
}

namespace {
// File-name parts of the meshes being read, outermost first: a shadow volume
// naming one of them would load without end.
std::vector<std::string> g_LoadingChain;
}  // namespace

bool IsMeshBeingLoaded(const char* file)
{
    // Names are compared case-insensitively by file-name part: while a.kmf reads b.kmf as its
    // shadow volume, the chain holds "a" and "b", so a shadow volume naming a.kmf is refused. Any
    // name is refused once eight meshes are being read.
    char part[260];
    GetFileNamePart(part, file);
    for (const std::string& name : g_LoadingChain)
        if (strcasecmp(name.c_str(), part) == 0) return true;
    return g_LoadingChain.size() >= kMaxLoadingDepth;
}

void MeshKV::Load(const char* file, const char* folder, MediaArchive* archive, bool unique)
{
    if (!unique && g_MeshManager) {
        if (MeshKV* found = g_MeshManager->FindByFileName(file)) {
            // A clone needs no default parts, because CloneFrom supplies both the shared parts and
            // the bounds.
            CloneFrom(*found);
            filePath.SetLoaded(1);
            return;
        }
    }
    CreateDefaultParts();
    std::unique_ptr<MemoryFile> data = OpenMediaFile(file, folder, archive, kMissingMesh, &filePath);
    // A file that cannot be opened leaves the default parts and a path not marked loaded.
    if (!data) return;
    char part[260];
    GetFileNamePart(part, file ? file : "");
    // The entry is pushed before ReadFile so that shadow-volume loads nested inside it see this
    // file, and popped right after.
    g_LoadingChain.emplace_back(part);
    const NamedFilesFolder beside(file, filePath);
    const int result = ReadFile(*data, folder, archive, false, unique);
    g_LoadingChain.pop_back();
    // Only bad data empties the node; kMeshReadBufferFailed still counts as loaded.
    if (result == kMeshReadBadData) {
        // A damaged file counts as missing: an empty, usable node.
        ResetToEmpty();
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingMesh, file);
        return;
    }
    filePath.SetLoaded(1);
}

void MeshKV::CloneFrom(const MeshKV& source)
{
    CopyFrom(source);
    if (source.effect && g_SceneImports.effects.restoreTargets) g_SceneImports.effects.restoreTargets(source.effect);
    position = source.position;
    orientation = source.orientation;
    scale = source.scale;
    kind = source.kind;
    // Only the reference is copied: geometry, render state and stages are the source's own objects
    // from here on.
    shared = source.shared;
    materials = source.materials;
    // Each clone gets its own pool copy of the bounds, since the bounds follow its own world
    // matrix.
    bounds = NewNodeRecord<BoundingVolume>(*source.bounds);
    world = source.world;
    filePath = source.filePath;
    cloneIndex = LowestFreeCloneIndex();
    // The skin first: the copied tag points attach to its bones.
    if (source.skin) skin = new MeshSkin(*source.skin, this);
    if (source.tagPoints) tagPoints = new MeshTagPoints(this, *source.tagPoints);
    raw = source.raw;
    physics = CopyMeshPhysics(this, source.physics);
    // Each projector is copied and filed through AddProjector, as a new one would be.
    for (const MeshProjector* p : source.projectors) AddProjector(new MeshProjector(this, *p));
    if (source.shadowVolume) {
        // The shadow volume is cloned as a child of this node, so its own parent check in
        // ReleaseParts finds this node.
        shadowVolume = new MeshKV(*source.shadowVolume);
        shadowVolume->SetParent(this);
    }
    missingShadowVolume = source.missingShadowVolume;
    // Null entries stay null so indices still line up with missingExtraTextures.
    for (RenderTexture* t : source.extraTextures) extraTextures.push_back(t ? new RenderTexture(*t) : nullptr);
    missingExtraTextures = source.missingExtraTextures;
    // Physics is built last, after placement, world matrix and collision data have been copied.
    BuildMeshPhysics(this);
}

int32_t MeshKV::LowestFreeCloneIndex() const
{
    ScratchVector<MeshKV*> clones;
    // Without a manager the list is empty and the lowest free index of no clones is returned.
    if (g_MeshManager) g_MeshManager->CollectClones(this, *clones, false);
    return LowestFreeCloneIndexOf(*clones);
}

D3DXVECTOR3* MeshKV::GetPosition(D3DXVECTOR3* out, bool worldSpace) const
{
    *out = worldSpace && parent ? MatrixGetTranslation(world) : position;
    return out;
}

D3DXQUATERNION* MeshKV::GetOrientation(D3DXQUATERNION* out, bool worldSpace) const
{
    *out = worldSpace && parent ? QuaternionFromMatrix(world) : orientation;
    return out;
}

void MeshKV::UpdateWorldMatrix(D3DXMATRIX* out)
{
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &orientation);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    // D3DX uses row vectors, so points are scaled, then rotated, then translated.
    const D3DXMATRIX local = s * r * t;
    // Bounds follow the matrix computed, whether it is stored or handed out.
    D3DXMATRIX computed;
    FinishWorldMatrix(local, out ? out : &computed);
    const D3DXMATRIX& m = out ? *out : computed;
    // A caller-supplied matrix leaves the stored world matrix and dirty bits alone, but the bounds
    // still move to it.
    if (!out) {
        world = m;
        // Projectors read the dirty bits before they are cleared.
        for (MeshProjector* p : projectors) p->PlaceSensor();
        MarkClean();
    }
    if (kind == 0)
        bounds->Transform(m);
    else if (kind == 1)
        bounds->TransformAndCast(m, scene ? scene->GetSettings()->lightDirection : D3DXVECTOR3{0, -1, 0});
    // The shadow volume recomputes its own matrix at its next render.
    if (shadowVolume) shadowVolume->AddDirtyFlags(kDirtyParent);
}

void MeshKV::SetModified(bool modified, bool force)
{
    // SaveAs passes force, so the flag is written even when it already matches.
    if (bool(filePath.IsModified()) == modified && !force) return;
    filePath.SetModified(modified ? 1 : 0);
}

void MeshKV::UpdateEditorLabel()
{
    char title[300];
    // For example "ship.kmf* (Mesh)" while there are unsaved changes.
    std::snprintf(title, sizeof title, IsModified() ? "%s* (Mesh)" : "%s (Mesh)", filePath.GetFileName());
    SetMainWindowTitle(title);
}

bool MeshKV::Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit)
{
    const bool boxHit = IntersectBounds(origin, direction, hit);
    if (!boxHit || !precise) return boxHit;
    const MeshGeometry& g = shared->geometry;
    if (!g.HasVertexBuffer()) return false;
    // The ray moves into mesh space, so triangles are tested as stored. The direction uses the
    // normal transform, so no translation is applied to it.
    const D3DXMATRIX inverse = MatrixInverse(world);
    const D3DXVECTOR3 localOrigin = VectorTransformCoord(origin, inverse);
    const D3DXVECTOR3 localDirection = VectorTransformNormal(direction, inverse);
    float nearest = std::numeric_limits<float>::max();
    D3DXVECTOR3 kept{0, 0, 0};
    bool any = false;
    for (int i = 0; i < g.GetTriangleCount(); ++i) {
        D3DXVECTOR3 tri[3];
        g.GetTriangle(i, tri);
        D3DXVECTOR3 point;
        if (!RayTriangleIntersectFront(tri[0], tri[1], tri[2], localOrigin, localDirection, &point)) continue;
        // The local ray is an affine image of the world ray, so the nearest point in local units
        // is also the nearest in world units.
        const float d = VectorLength(point - localOrigin);
        if (d < nearest) {
            nearest = d;
            kept = point;
            any = true;
        }
    }
    if (any && hit) *hit = VectorTransformCoord(kept, world);
    return any;
}

void MeshKV::Render(uint32_t flags)
{
    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    // Re-culling is needed when the view moved or the node itself is dirty. The dirty test reads
    // the bits before UpdateWorldMatrix clears them.
    const bool recull = (camera && camera->IsViewChanged()) || dirty != 0;
    if (dirty) UpdateWorldMatrix(nullptr);
    if (flags & kRenderReflection) {
        // Reflection passes test reflection visibility and leave the frustum result alone.
        if (visible && g_TextureEffectsManager && g_TextureEffectsManager->IsVisibleInReflection(*bounds)) Draw(flags);
        return;
    }
    if (camera && recull) bounds->TestFrustum(camera->GetFrustum());
    if (visible && (bounds->IsInView() || (flags & kRenderNoCull))) Draw(flags);
}

void MeshKV::Draw(uint32_t flags)
{
    if (GetAlpha() <= 0.0f || !shared->geometry.HasVertexBuffer()) return;
    if (g_MeshDrawer) g_MeshDrawer(this, flags);
}

void MeshKV::DrawWithStageTexture(RenderTexture* texture, float alpha)
{
    // Stage 0 is shared, so clones drawn meanwhile would see the swapped texture until it is
    // restored.
    RenderTexture* old = shared->stages[0].texture;
    const float oldAlpha = GetAlpha();
    shared->stages[0].texture = texture;
    SetAlpha(alpha);
    Draw(0);
    SetAlpha(oldAlpha);
    shared->stages[0].texture = old;
}

void MeshKV::Update(float dt)
{
    if (skin) skin->Update(dt);
    // Camera-view and mirror stages are filled by the drawing side while in view.
    for (int i = 0; i < 4 && shared->stages[i].texture; ++i)
        if (g_SceneImports.updateMeshStage && shared->stages[i].texture->GetViewMode() != kViewNone)
            g_SceneImports.updateMeshStage(this, i);
    for (MeshProjector* p : projectors) p->Update(dt);
    UpdateEffect(dt);
}

void MeshKV::SetAlpha(float a)
{
    if (materials.empty()) return;
    // Clamped to the range 0 to 1, so 1.5 is stored as 1. A node without materials keeps its alpha
    // of 1.
    materials[0].material.Diffuse.a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

void MeshKV::SetScale(const D3DXVECTOR3& s)
{
    scale = s;
    // The matrix and bounds follow at the next Render or UpdateWorldMatrix.
    dirty |= kDirtyScale;
}

void MeshKV::SetStageTexture(int i, RenderTexture* texture, bool deleteOld)
{
    if (i < 0 || i > 3) return;
    // The old texture is not deleted when the same texture is stored again. Stages are shared, so
    // every clone sees the change.
    if (deleteOld && shared->stages[i].texture != texture) delete shared->stages[i].texture;
    shared->stages[i].texture = texture;
    // Clearing the missing name makes a save write the new texture rather than the name of a file
    // that failed to load.
    shared->missingTextures[i].clear();
}

void MeshKV::AddStageTexture(RenderTexture* texture)
{
    // When all four stages are full, the texture is not stored.
    for (int i = 0; i < 4; ++i)
        if (!shared->stages[i].texture) {
            shared->stages[i].texture = texture;
            shared->missingTextures[i].clear();
            return;
        }
}

int MeshKV::CountStageTextures() const
{
    int n = 0;
    while (n < 4 && shared->stages[n].texture) ++n;
    return n;
}

RenderTexture* MeshKV::GetExtraTexture(int i) const
{
    // Indices start at 1: i=1 reads entry 0, and 0 or anything past the size gives null.
    if (i < 1 || size_t(i) > extraTextures.size()) return nullptr;
    return extraTextures[size_t(i - 1)];
}

void MeshKV::SetExtraTexture(int i, RenderTexture* texture)
{
    if (i < 1) return;
    // Only a non-null texture grows the list: on an empty list, SetExtraTexture(3, t) makes three
    // entries, t at index 2. A null beyond the end does nothing.
    if (texture && extraTextures.size() < size_t(i)) extraTextures.resize(size_t(i), nullptr);
    if (size_t(i) > extraTextures.size()) return;
    extraTextures[size_t(i - 1)] = texture;
    if (size_t(i) <= missingExtraTextures.size()) missingExtraTextures[size_t(i - 1)].clear();
}

float MeshKV::GetScreenSize(const D3DXVECTOR3& eye, float fov, float layoutWidth) const
{
    // The angle the bounding sphere subtends, as a share of the field of view, in pixels: radius 1
    // at distance 1 gives atan(1)=0.785, and with fov 1.571 and width 800 the answer is 400. It
    // uses the local position.
    return layoutWidth * std::atan(bounds->radius / VectorLength(eye - position)) / fov;
}

void MeshKV::FlipTextureCoordinates(bool flipU, bool flipV, int channel)
{
    if (!flipU && !flipV) return;
    MeshGeometry& g = shared->geometry;
    const VertexElement* e = g.FindElement(DECLUSAGE_TEXCOORD, channel);
    // A channel of -1 matches any usage index. An element whose two floats would cross the stride
    // is refused.
    if (!e || e->offset + 8 > g.GetVertexStride()) return;
    const size_t stride = size_t(g.GetVertexStride());
    for (size_t at = e->offset; at + 8 <= g.vertices.size(); at += stride) {
        float uv[2];
        // memcpy reads the floats without relying on their alignment inside the byte vector.
        std::memcpy(uv, &g.vertices[at], 8);
        if (flipU) uv[0] = 1.0f - uv[0];
        if (flipV) uv[1] = 1.0f - uv[1];
        std::memcpy(&g.vertices[at], uv, 8);
    }
    // The geometry is shared, so clones flip too, and their device vertex buffer is rebuilt.
    g.MarkVerticesChanged();
}

void MeshKV::SetShadowVolume(MeshKV* mesh)
{
    if (shadowVolume && g_SceneHost && g_SceneHost->GetScene())
        g_SceneHost->GetScene()->RemoveShadowVolume(shadowVolume);
    // The node takes the mesh, which ReleaseParts later deletes, and drops the remembered missing
    // name.
    shadowVolume = mesh;
    missingShadowVolume.clear();
}

void MeshKV::MakeDeviceBuffers()
{
    GetGeometry()->GetDeviceVertexBuffer();
    GetGeometry()->GetDeviceIndexBuffer();
    // Recurses so that a shadow volume's own shadow volume is covered as well.
    if (shadowVolume) shadowVolume->MakeDeviceBuffers();
}

void MeshKV::SetTagPoints(MeshTagPoints* points)
{
    delete tagPoints;
    tagPoints = points;
}

void MeshKV::SetSkin(MeshSkin* newSkin)
{
    // Deleting the skin just passed in would leave a dangling pointer.
    if (newSkin == skin) return;
    // Attached tag points move to the new skin's bones before the old ones go.
    if (tagPoints) tagPoints->AttachToSkin(newSkin);
    delete skin;
    skin = newSkin;
}

void MeshKV::OnLostDevice()
{
    if (skin) skin->OnLostDevice();
}

void MeshKV::OnResetDevice()
{
    if (skin) skin->OnResetDevice();
}

bool MeshKV::SaveAs(const char* fileName)
{
    // The file holds the bind pose, not the current animated pose.
    if (skin) skin->ResetToBindPose();
    if (!WriteFile(fileName)) {
        char text[400];
        std::snprintf(text, sizeof text, "Unable to save the mesh file %s", fileName ? fileName : "");
        ShowError(text);
        return false;
    }
    // This node is saved by now, so only modified descendants, their shadow volumes and this
    // node's own shadow volume are saved after it.
    SetModified(false, true);
    std::vector<RenderObject*> descendants;
    GetHierarchy(descendants, false);
    for (RenderObject* node : descendants) {
        if (node->IsModified()) node->Save();
        if (node->GetType() == kTypeMesh) {
            MeshKV* shadow = static_cast<MeshKV*>(node)->GetShadowVolume();
            if (shadow && shadow->IsModified()) shadow->Save();
        }
    }
    if (shadowVolume && shadowVolume->IsModified()) shadowVolume->Save();
    return true;
}

bool MeshKV::WriteFile(const char* fileName) const
{
    if (!fileName || !*fileName) return false;
    std::vector<uint8_t> bytes;
    Write(bytes);
    return WriteWholeFile(fileName, bytes.data(), bytes.size());
}

bool MeshSpheresOverlap(const MeshKV& a, const MeshKV& b)
{
    const BoundingVolume* va = a.GetBoundingVolume();
    const BoundingVolume* vb = b.GetBoundingVolume();
    if (!va || !vb) return false;
    return SpheresOverlap(a.GetPositionValue(false) + va->centre, va->radius, b.GetPositionValue(false) + vb->centre,
                          vb->radius);
}

float* MeshKV::GetChannelFloat(int channel)
{
    // Channels 0 to 2 are position x, y and z. Channels 3 to 5 all return the quaternion's first
    // component. Channels 6 to 8 are scale.
    if (channel >= 0 && channel <= 2) return Component(position, channel);
    if (channel >= 3 && channel <= 5) return &orientation.x;
    if (channel >= 6 && channel <= 8) return Component(scale, channel - 6);
    if (channel >= 9 && channel <= 18) {
        if (materials.empty()) return nullptr;
        D3DMATERIAL8& m = materials[0].material;
        if (channel == 9) return &m.Diffuse.a;
        D3DCOLORVALUE& c = channel <= 12 ? m.Diffuse : channel <= 15 ? m.Specular : m.Emissive;
        // For example, channel 14 selects specular, and (14-10)%3 = 1 gives green.
        const int i = (channel - 10) % 3;
        return i == 0 ? &c.r : i == 1 ? &c.g : &c.b;
    }
    // The stage 0 offset is shared, so animating it moves the texture on every clone.
    if (channel == 19 || channel == 20) return &shared->stages[0].offset[channel - 19];
    return nullptr;
}

void MeshKV::AddProjector(MeshProjector* projector)
{
    if (!projector) return;
    projectors.push_back(projector);
    // The sensor is filed with the physics world only when the import hook is set.
    if (projector->GetSensor() && g_SceneImports.projectorPhysics.fileSensor)
        g_SceneImports.projectorPhysics.fileSensor(projector->GetSensor(), true);
    if (g_MeshManager) g_MeshManager->AddProjector(projector);
}

void MeshKV::RemoveProjector(int i)
{
    if (i < 0 || i >= int(projectors.size())) return;
    MeshProjector* projector = projectors[size_t(i)];
    if (projector->GetSensor() && g_SceneImports.projectorPhysics.fileSensor)
        g_SceneImports.projectorPhysics.fileSensor(projector->GetSensor(), false);
    // While the manager is clearing, it removes its own entries, so the projector is deleted
    // without asking it.
    if (g_MeshManager && !g_MeshManager->IsClearing()) g_MeshManager->RemoveProjector(projector);
    delete projector;
    projectors.erase(projectors.begin() + i);
}
