/*
 * Holds a scene's two node lists and runs its update and draw passes over them, along with the
 * shadow volumes, environment, numbering among scenes and undo of settings. Update walks each list
 * once per pass and remembers which nodes have work, so later passes visit only those nodes. Any
 * change to a list goes through BeforeListChange, which bumps listVersion and, during a walk,
 * copies the part not yet walked into updateSnapshot. Deletions queued during a walk wait until
 * both lists are walked. Render sets up the camera and environment, draws the sky and hooks, then
 * draws the opaque and transparent lists, using the stencil path when visible shadow volumes and a
 * first light exist.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <cstdio>

#include "audio/SoundEffect.h"
#include "core/Math.h"
#include "core/Numbers.h"
#include "core/Messages.h"
#include "render/BoundingVolume.h"
#include "scene/CameraKV.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/SceneImports.h"
#include "scene/RenderObject.h"
#include "scene/SceneDevice.h"
#include "scene/SceneHost.h"
#include "scene/SceneManager.h"
#include "scene/SoundNode.h"
#include "scene/UndoRecord.h"

namespace {

// How far ahead of a pass its nodes are asked from memory.
constexpr size_t kPrefetchAhead = 16;

// Pass counters shared by every scene; zero means no pass is running, and then every Update or
// Render call runs.
uint64_t s_updatePass = 0;
uint64_t s_renderPass = 0;

// Removes only the first match; false when the node is not listed.
bool EraseFirst(std::vector<RenderObject*>& list, const RenderObject* node)
{
    auto it = std::find(list.begin(), list.end(), node);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Aspect for a camera the scene makes itself: the host's layout first, then the global camera's,
// else 4:3.
float DefaultAspect()
{
    if (g_SceneHost) return g_SceneHost->GetLayoutAspect();
    if (g_CameraKV) return g_CameraKV->GetAspect();
    return 4.0f / 3.0f;
}

}  // namespace

SceneSettings::SceneSettings() : lightDirection(VectorNormalize({1, -1, 1})) {}

void SceneSettings::SetTimeScale(float v) { timeScale = ClampFloat(v, 0.0f, 1.0f); }

bool TransparentOrder(const RenderObject* a, const RenderObject* b)
{
    if (a->GetRenderPass() != b->GetRenderPass()) return a->GetRenderPass() < b->GetRenderPass();
    return a->GetSortDistance() > b->GetSortDistance();
}

Scene::Scene(CameraKV* camera_)
{
    // The manager's count is read before Register adds this scene, so a new scene takes the next
    // number and the first scene gets 0, the active one.
    index = g_SceneManager ? uint32_t(g_SceneManager->GetCount()) : 0;
    if (camera_) {
        camera = camera_;
    } else {
        camera = new CameraKV(this, DefaultAspect());
        // Only a camera made here is deleted by the destructor; a passed camera stays the
        // caller's.
        ownsCamera = 1;
    }
    Register();
}

Scene::Scene(const char* file, const char* folder, CameraKV* camera_, MediaArchive* archive, LoadProgress* progress)
    : Scene(camera_)
{
    Load(file, folder, camera_, archive, progress);
}

// The copy shares the source's camera without owning it (ownsCamera stays 0), so deleting the copy
// leaves the camera alone.
Scene::Scene(const Scene& source)
{
    index = g_SceneManager ? uint32_t(g_SceneManager->GetCount()) : 0;
    beforeHook = source.beforeHook;
    midHook = source.midHook;
    afterHook = source.afterHook;
    // Particle systems are cloned by their own library, meshes by the scene's
    // mesh cloner; other kinds are not carried.
    auto clone = [this](const RenderObject* node) -> RenderObject* {
        if (node->GetType() == kTypeParticles)
            return g_SceneImports.particles.clone ? g_SceneImports.particles.clone(this, node) : nullptr;
        return g_SceneImports.cloneMesh ? g_SceneImports.cloneMesh(this, node) : nullptr;
    };
    // A node the clone lambda cannot copy (null) is left out, so the copy's lists can be shorter
    // than the source's.
    for (RenderObject* node : source.opaqueObjects)
        if (RenderObject* copy = clone(node)) opaqueObjects.push_back(copy);
    for (RenderObject* node : source.transparentObjects)
        if (RenderObject* copy = clone(node)) transparentObjects.push_back(copy);
    camera = source.camera;
    filePath = source.filePath;
    Register();
}

void Scene::Register()
{
    if (g_SceneManager) g_SceneManager->Add(this);
}

Scene::~Scene()
{
    // Nodes may unlink from each other while they go; take each list first.
    std::vector<RenderObject*> list;
    // Swapping empties the member first, so a node that looks up or unlinks from this scene while
    // it is being deleted sees an empty list.
    list.swap(opaqueObjects);
    for (RenderObject*& node : list) {
        delete node;
        node = nullptr;
    }
    list.clear();
    list.swap(transparentObjects);
    for (RenderObject*& node : list) {
        delete node;
        node = nullptr;
    }
    for (RenderObject* node : pendingDeletions) delete node;
    pendingDeletions.clear();
    // Volumes still listed belong to meshes elsewhere: they delete them.
    shadowVolumes.clear();
    shadowInView.clear();
    visibleShadowVolumes.clear();
    if (cutScenes && g_SceneImports.cutScenes.destroy) g_SceneImports.cutScenes.destroy(cutScenes);
    cutScenes = nullptr;
    if (ownsCamera) delete camera;
    camera = nullptr;
    for (RenderTexture*& t : settings.skyTextures) {
        SceneDeviceDeleteTexture(t);
        t = nullptr;
    }
    SceneDeviceDeleteTexture(settings.specularTexture);
    SceneDeviceDeleteCubeTexture(settings.reflectionTexture);
    if (g_LightList) g_LightList->ForgetScene(this);
    // Renumbering is skipped while the manager is busy; Remove returning false also skips it.
    if (g_SceneManager && !g_SceneManager->IsBusy() && g_SceneManager->Remove(this))
        g_SceneManager->RenumberAfter(index);
}

bool Scene::RemoveRenderObject(RenderObject* node)
{
    BeforeListChange(opaqueObjects);
    return EraseFirst(opaqueObjects, node);
}

bool Scene::RemoveTransparentObject(RenderObject* node)
{
    BeforeListChange(transparentObjects);
    return EraseFirst(transparentObjects, node);
}

void Scene::KeepRestOfWalk()
{
    // The current node is being updated right now, so the copy starts at walkIndex + 1; clearing
    // walkedList stops the in-place walk, and WalkForUpdate then updates the copy.
    updateSnapshot.assign(walkedList->begin() + std::ptrdiff_t(walkIndex + 1), walkedList->end());
    walkedList = nullptr;
}

void Scene::AddShadowVolume(RenderObject* mesh)
{
    shadowVolumes.push_back(mesh);
    // shadowInView stays index-parallel to shadowVolumes; a new volume starts as not in view until
    // PrepareShadowVolumes tests it.
    shadowInView.push_back(0);
}

bool Scene::DropShadowVolume(RenderObject* mesh)
{
    auto it = std::find(shadowVolumes.begin(), shadowVolumes.end(), mesh);
    if (it == shadowVolumes.end()) return false;
    // The flag is erased at the volume's index before the volume itself, which keeps the two lists
    // aligned.
    shadowInView.erase(shadowInView.begin() + (it - shadowVolumes.begin()));
    shadowVolumes.erase(it);
    EraseFirst(visibleShadowVolumes, mesh);
    return true;
}

bool Scene::RemoveShadowVolume(RenderObject* mesh)
{
    if (DropShadowVolume(mesh)) return true;
    // Its mesh is about to delete it: a volume listed in another scene than
    // the one asked must not stay there to be drawn after it is gone.
    bool found = false;
    // Stops at the first other scene that listed the volume.
    if (g_SceneManager)
        for (int i = 0; i < g_SceneManager->GetCount() && !found; ++i)
            found = g_SceneManager->GetScene(i)->DropShadowVolume(mesh);
    return found;
}

bool Scene::RemoveObject(RenderObject* node) { return RemoveRenderObject(node) || RemoveTransparentObject(node); }

RenderObject* Scene::FindRenderObject(const char* name, int cloneIndex) const
{
    // Opaque nodes are searched before transparent ones; a null name on either side never matches,
    // and names compare without case.
    for (const auto* list : {&opaqueObjects, &transparentObjects})
        for (RenderObject* node : *list) {
            const char* nodeName = node->GetName();
            if (nodeName && name && EqualsNoCase(nodeName, name) &&
                (cloneIndex == -1 || node->GetCloneIndex() == cloneIndex))
                return node;
        }
    return nullptr;
}

void Scene::CollectByType(int type, std::vector<RenderObject*>& out) const
{
    for (const auto* list : {&opaqueObjects, &transparentObjects})
        for (RenderObject* node : *list)
            if (node->GetType() == type) out.push_back(node);
}

void Scene::MakeMeshDeviceBuffers() const
{
    // A generic lambda receives itself as self so it can recurse into every child level.
    const auto make = [](const auto& self, RenderObject* node) -> void {
        if (node->GetType() == kTypeMesh) static_cast<MeshKV*>(node)->MakeDeviceBuffers();
        for (int i = 0; i < node->GetChildCount(); ++i) self(self, node->GetChild(i));
    };
    for (const auto* list : {&opaqueObjects, &transparentObjects})
        for (RenderObject* node : *list) make(make, node);
}

void Scene::RemoveByType(int type)
{
    auto ofType = [type](const RenderObject* n) { return n->GetType() == type; };
    BeforeListChange(opaqueObjects);
    BeforeListChange(transparentObjects);
    // Nodes are only taken off, not deleted; BeforeListChange came first so a walk in progress
    // keeps its rest.
    std::erase_if(opaqueObjects, ofType);
    std::erase_if(transparentObjects, ofType);
}

void Scene::Clear(bool deleteNodes)
{
    BeforeListChange(opaqueObjects);
    BeforeListChange(transparentObjects);
    std::vector<RenderObject*> all;
    all.swap(opaqueObjects);
    all.insert(all.end(), transparentObjects.begin(), transparentObjects.end());
    transparentObjects.clear();
    // Kept scene-file lines are dropped along with the nodes, as the header states.
    keptLines.Clear();
    if (deleteNodes)
        for (RenderObject* node : all) delete node;
}

bool Scene::ContainsOpaque(const RenderObject* node) const
{
    return std::find(opaqueObjects.begin(), opaqueObjects.end(), node) != opaqueObjects.end();
}

bool Scene::ContainsTransparent(const RenderObject* node) const
{
    return std::find(transparentObjects.begin(), transparentObjects.end(), node) != transparentObjects.end();
}

void Scene::StartUpdatePass() { ++s_updatePass; }
void Scene::StartRenderPass() { ++s_renderPass; }
// Resetting both counters to 0 makes every later Update and Render call run again.
void Scene::EndPasses() { s_updatePass = s_renderPass = 0; }

void Scene::SetHooks(SceneCallback before, SceneCallback mid, SceneCallback after)
{
    beforeHook = before;
    midHook = mid;
    afterHook = after;
}

void Scene::Update(float dt)
{
    if (s_updatePass) {
        // Within one pass a second call on the same scene returns at once.
        if (lastUpdatePass == s_updatePass) return;
        lastUpdatePass = s_updatePass;
    }
    const float scaled = dt * settings.timeScale;
    // Every node listed when the pass begins is updated once, in order, even
    // when a node takes itself off its list (and queues itself for deletion)
    // inside its own update. The list is walked in place; a change to it
    // during the walk first keeps the rest of it (KeepRestOfWalk), and the
    // walk goes on over that copy. Nothing is deleted before the pass ends.
    WalkForUpdate(opaqueObjects, opaqueWork, scaled);
    WalkForUpdate(transparentObjects, transparentWork, scaled);

    if (!pendingDeletions.empty()) {
        // A deletion may queue another, for the next update; both lists keep
        // their storage.
        deleting.swap(pendingDeletions);
        for (RenderObject* node : deleting) {
            if (g_SceneHost) g_SceneHost->ForgetNode(node);
            delete node;
        }
        deleting.clear();
    }

    // Sorting bumps listVersion, so the transparent list's busy notes are rebuilt by a whole walk
    // on the next update.
    if (!transparentObjects.empty()) SortTransparent();

    // The cut-scene set advances with unscaled dt, and only while getState reports 2.
    if (cutScenes && g_SceneImports.cutScenes.getState && g_SceneImports.cutScenes.getState(cutScenes) == 2 &&
        g_SceneImports.cutScenes.update)
        g_SceneImports.cutScenes.update(cutScenes, dt);
}

void Scene::WalkForUpdate(const std::vector<RenderObject*>& list, UpdateWork& work, float dt)
{
    walkedList = &list;
    size_t from = 0;
    // Fast path, taken only when neither the list nor any node's work changed since the last whole
    // walk.
    if (work.listVersion == listVersion && work.workVersion == RenderObject::GetUpdateWorkVersion()) {
        // Only the nodes with work are visited: the update of the others does
        // nothing, and most nodes of a big scene are such.
        const std::vector<uint32_t>& busy = work.busy;
        size_t k = 0;
        for (; k < busy.size(); ++k) {
            if (k + kPrefetchAhead < busy.size()) list[busy[k + kPrefetchAhead]]->PrefetchForUpdate();
            walkIndex = busy[k];
            list[walkIndex]->UpdateForTick(dt);
            // Leaves the fast path when a node changed the list (walkedList was nulled) or changed
            // the work version.
            if (!walkedList || RenderObject::GetUpdateWorkVersion() != work.workVersion) break;
        }
        // Done, or the list changed (the rest is kept for the walk), or a
        // node may have gained work: the rest is then walked node by node.
        from = k == busy.size() || !walkedList ? list.size() : walkIndex + 1;
    } else {
        work.busy.clear();
        // Marks the notes invalid until a whole walk completes and records them again.
        work.listVersion = UINT64_MAX;
    }
    // A whole walk also notes which nodes have work, for the next passes.
    const bool noting = from == 0;
    const uint64_t version = RenderObject::GetUpdateWorkVersion();
    for (walkIndex = from; walkedList && walkIndex < list.size(); ++walkIndex) {
        if (walkIndex + kPrefetchAhead < list.size()) list[walkIndex + kPrefetchAhead]->PrefetchForUpdate();
        RenderObject* node = list[walkIndex];
        // A node is noted as busy before its update runs, using its idle state at that moment.
        if (noting && !node->IsIdleInUpdate()) work.busy.push_back(uint32_t(walkIndex));
        node->UpdateForTick(dt);
    }
    // Notes are kept only when the walk ran to the end with no list change and no node changed the
    // work version during it.
    if (noting && walkedList && RenderObject::GetUpdateWorkVersion() == version) {
        work.listVersion = listVersion;
        work.workVersion = version;
    }
    walkedList = nullptr;
    // The snapshot is walked after the in-place walk; walkedList is already null, so a list change
    // here does not take another snapshot.
    for (size_t i = 0; i < updateSnapshot.size(); ++i) updateSnapshot[i]->UpdateForTick(dt);
    updateSnapshot.clear();
}

void Scene::SortTransparent()
{
    // The order may change: the list's notes of update work no longer hold.
    ++listVersion;
    // Without a camera, distances are measured from the origin.
    const D3DXVECTOR3 eye = camera ? camera->GetPosition() : D3DXVECTOR3{0, 0, 0};
    for (RenderObject* node : transparentObjects) {
        const D3DXVECTOR3 d = node->GetPositionValue(true) - eye;
        // Squared distance keeps the same order as the true distance without a square root; for
        // example, an offset of (3, 4, 0) gives 25.
        node->SetSortDistance(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    std::sort(transparentObjects.begin(), transparentObjects.end(), TransparentOrder);
}

void Scene::Render(uint32_t flags, SceneCallback before, SceneCallback mid, SceneCallback after)
{
    // A reflection pass skips the once-per-pass guard, so a texture pass can draw the same scene
    // again within one pass.
    if (s_renderPass && !(flags & kRenderReflection)) {
        if (lastRenderPass == s_renderPass) return;
        lastRenderPass = s_renderPass;
    }
    // A pass into a texture has set its own view and projection; the scene's
    // camera must not overwrite them.
    if (camera && !(flags & kRenderReflection)) camera->Update(0);
    ApplyEnvironment(flags);
    SceneDeviceDrawSkybox(this);
    if (beforeHook) beforeHook(this);
    if (before) before(this);

    // Volume visibility is computed before the light check, so GetVisibleShadowVolumeCount is
    // current even when no first light exists.
    if (!shadowVolumes.empty()) PrepareShadowVolumes();

    // The stencil path lights the scene through its first light; a scene
    // without one is drawn normally.
    LightKV* firstLight = g_LightList ? g_LightList->GetInScene(this, 0) : nullptr;
    if (!shadowVolumes.empty() && !visibleShadowVolumes.empty() && firstLight) {
        const bool wasOn = firstLight->IsOn();
        // First the opaque list is drawn without the first light. The volumes then mark the
        // stencil, and the opaque list is drawn again with flag kRenderStencilLit between
        // Begin/EndStencilLit. In this path the mid and after hooks and callbacks are not called.
        firstLight->SetEnabled(false);
        RenderOpaque(flags);
        firstLight->SetEnabled(wasOn);
        RenderShadowVolumes();
        SceneDeviceBeginStencilLit();
        RenderOpaque(flags | kRenderStencilLit);
        SceneDeviceEndStencilLit();
        RenderTransparent(flags);
        return;
    }
    RenderOpaque(flags);
    if (midHook) midHook(this);
    if (mid) mid(this);
    RenderTransparent(flags);
    if (afterHook) afterHook(this);
    if (after) after(this);
}

void Scene::RenderOpaque(uint32_t flags) { RenderList(opaqueObjects, flags); }

void Scene::RenderTransparent(uint32_t flags) { RenderList(transparentObjects, flags); }

void Scene::RenderList(const std::vector<RenderObject*>& list, uint32_t flags)
{
    // The size is read again after every node: a node may change the list.
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + 2 * kPrefetchAhead < list.size()) list[i + 2 * kPrefetchAhead]->PrefetchFirstLine();
        if (i + kPrefetchAhead < list.size()) list[i + kPrefetchAhead]->PrefetchForDraw();
        list[i]->Render(flags);
    }
}

void Scene::PrepareShadowVolumes()
{
    visibleShadowVolumes.clear();
    const bool viewChanged = camera && camera->IsViewChanged();
    for (size_t i = 0; i < shadowVolumes.size(); ++i) {
        RenderObject* volume = shadowVolumes[i];
        // A volume is retested against the frustum only when the camera's view changed or the
        // volume itself is dirty. Otherwise it keeps its last answer in shadowInView.
        const bool retest = viewChanged || volume->GetDirtyFlags() != 0;
        const RenderObject* owner = volume->GetParent();
        // A dirty owner rebuilds the volume's world matrix but does not by itself force a retest.
        if (volume->GetDirtyFlags() || (owner && owner->GetDirtyFlags())) volume->UpdateWorldMatrix(nullptr);
        if (retest && camera) {
            BoundingBox box;
            volume->GetBoundingBox(box);
            BoundingVolume bounds;
            bounds.centre = box.GetCenter();
            bounds.radius = volume->GetBoundingRadius();
            bounds.box = box;
            // The bounds are moved into world space and stretched along the light direction, so a
            // volume whose shadow reaches into view counts as visible.
            bounds.TransformAndCast(*volume->GetWorldMatrixPtr(), settings.lightDirection);
            shadowInView[i] = bounds.TestFrustum(camera->GetFrustum()) ? 1 : 0;
        }
        if (shadowInView[i]) visibleShadowVolumes.push_back(volume);
    }
}

void Scene::RenderShadowVolumes()
{
    SceneDeviceClearStencil();
    SceneDeviceBeginShadowVolumes();
    // Volumes are drawn through their shader effect; none is loaded in this
    // program, so the stencil stays clear.
}

void Scene::RenderProjectors()
{
    if (!g_MeshManager) return;
    SceneDeviceSetDepthTestLessEqual();
    for (int i = 0; i < g_MeshManager->GetProjectorCount(); ++i) g_MeshManager->GetProjector(i)->Render();
}

void Scene::ApplyEnvironment(uint32_t flags)
{
    // Ambient colour is set only when the reflection bit is among the flags.
    if (flags & kRenderReflection) SceneDeviceSetAmbient(settings.ambientColor);
    SceneDeviceSetFog(settings.fog.enabled ? &settings.fog : nullptr);
    if (g_LightList) g_LightList->ApplyScene(this);
}

void Scene::ApplyEnvironmentIfActive()
{
    // Only scene 0 applies its environment here, with every flag bit set, so the ambient branch
    // also runs.
    if (index == 0) ApplyEnvironment(0xffffffffu);
}

bool Scene::Load(const char* file, const char* folder, CameraKV* camera_, MediaArchive* archive, LoadProgress* progress)
{
    // False when no scene-file loader is installed.
    if (!g_SceneImports.loadSceneFile) return false;
    return g_SceneImports.loadSceneFile(this, file, folder, camera_, archive, progress);
}

void Scene::SetIndex(uint32_t n)
{
    const uint32_t old = index;
    if (n == old) return;
    // Renumber so that indices stay unique: the scenes between the new and
    // the old place move one step toward the old one.
    if (g_SceneManager) {
        for (int i = 0; i < g_SceneManager->GetCount(); ++i) {
            Scene* other = g_SceneManager->GetScene(i);
            if (other == this) continue;
            const uint32_t k = other->index;
            // Example with old = 3, n = 1: scenes numbered 1 and 2 become 2 and 3, and this one
            // becomes 1. With old = 1, n = 4: scenes 2, 3 and 4 become 1, 2 and 3.
            if (n < old && k >= n && k < old)
                other->index = k + 1;
            else if (n > old && k > old && k <= n)
                other->index = k - 1;
        }
    }
    index = n;
}

void Scene::SetModified(bool modified, bool force)
{
    // Unchanged state returns early unless force is set. The label is refreshed only when a host
    // exists.
    if (uint8_t(modified) == filePath.IsModified() && !force) return;
    filePath.SetModified(modified ? 1 : 0);
    if (g_SceneHost) UpdateEditorLabel();
}

void Scene::UpdateEditorLabel()
{
    char title[400];
    // snprintf cuts the title at 399 characters plus the terminator.
    std::snprintf(title, sizeof title, filePath.IsModified() ? "%s* (Scene)" : "%s (Scene)", filePath.GetFileName());
    SetMainWindowTitle(title);
}

void Scene::SetSoundVolume(float v)
{
    // Sound nodes apply the master volume on their next update.
    settings.soundVolume = ClampFloat(v, 0.0f, 1.0f);
    // Only the opaque list is scanned for sound nodes.
    for (RenderObject* node : opaqueObjects)
        if (node->GetType() == kTypeSoundNode) static_cast<SoundNode*>(node)->SetSoundFlags(kSoundApplySceneVolume);
}

void Scene::SetCutScene(CutSceneSet* set, bool deleteOld)
{
    // The old set is destroyed only when asked, when it differs from the new one, and when a
    // destroy function is installed.
    if (deleteOld && cutScenes && cutScenes != set && g_SceneImports.cutScenes.destroy)
        g_SceneImports.cutScenes.destroy(cutScenes);
    cutScenes = set;
    keptLines.hasCutScene = false;
    keptLines.cutSceneFile.clear();
}

void Scene::ApplyUndoAction(const UndoRecord* record, bool redo)
{
    if (!record) return;
    // The redo side applies the after values, the undo side the before values. Colours come
    // inline; floats and bytes are read through the pointer, with 0 when it is null.
    const uint32_t inlineValue = uint32_t(redo ? record->afterValue : record->beforeValue);
    void* ptr = redo ? record->afterData : record->beforeData;
    const int code = record->code;
    auto asFloat = [ptr]() { return ptr ? *static_cast<float*>(ptr) : 0.0f; };
    auto asByte = [ptr]() { return ptr ? *static_cast<uint8_t*>(ptr) : uint8_t(0); };
    // Codes 50 to 55 select sky slots 0 to 5, for example code 53 sets skyTextures[3]. Camera
    // codes are ignored when the scene has no camera, and unknown codes do nothing.
    if (code >= 50 && code <= 55)
        settings.skyTextures[code - 50] = static_cast<RenderTexture*>(ptr);
    else if (code == 56)
        settings.specularTexture = static_cast<RenderTexture*>(ptr);
    else if (code == 57)
        settings.reflectionTexture = static_cast<CubeTexture*>(ptr);
    else if (code == 58)
        settings.ambientColor = inlineValue;
    else if (code == 59)
        settings.backgroundColor = inlineValue;
    else if (code == 60)
        settings.fog.enabled = asByte();
    else if (code == 61)
        settings.fog.rangeFog = asByte();
    else if (code == 62)
        settings.fog.colour = inlineValue;
    else if (code == 63)
        settings.fog.nearDistance = asFloat();
    else if (code == 64)
        settings.fog.farDistance = asFloat();
    else if (code == 65 && camera)
        camera->SetFOV(asFloat());
    else if (code == 66 && camera)
        camera->SetNear(asFloat());
    else if (code == 67 && camera)
        camera->SetFar(asFloat());
}
