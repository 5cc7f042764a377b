/*
 * Builds and edits a skin's data: bones with bind poses, per-vertex weights and keyframe
 * animations, with lookups by name. A clone holds the source's Shared record, so weights set
 * through any skin reach every skin of that load. Bones, animation records and playback state are
 * the clone's own. Bones must all be added before animations, since each animation appends one key
 * list to every existing bone, keeping those lists in step with the animation records.
 */
#include "scene/MeshSkin.h"

#include <algorithm>
#include <cstring>

#include "core/Math.h"
#include "core/EngineString.h"
#include "scene/MeshKV.h"

// Runs only when the last skin holding this record goes, so the effect buffer outlives every
// clone.
MeshSkin::Shared::~Shared()
{
    if (effectBuffer) effectBuffer->Release();
}

MeshSkin::MeshSkin(MeshKV* mesh_) : mesh(mesh_), blendSource(state), shared(std::make_shared<Shared>())
{
    CaptureBindVertices();
    CreateDynamicBuffer();
}

// Bones are copied along with their key-list pointers, so the key arrays stay shared. The queue
// starts empty and the vertex buffer is the clone's own.
MeshSkin::MeshSkin(const MeshSkin& source, MeshKV* mesh_)
    : playing(source.playing),
      loop(source.loop),
      refreshPending(source.refreshPending),
      mesh(mesh_),
      state(source.state),
      blendSource(source.blendSource),
      blending(source.blending),
      blendElapsed(source.blendElapsed),
      blendDuration(source.blendDuration),
      animations(source.animations),
      bones(source.bones),
      shared(source.shared),
      palette(source.palette),
      effectPath(source.effectPath)
{
    drawSkeleton = source.drawSkeleton;
    CreateDynamicBuffer();
    // The new buffer holds the bind pose; the copied bones may not.
    poseChanged = true;
}

// Releases only this skin's buffer; the shared effect buffer goes with Shared.
MeshSkin::~MeshSkin() { ReleaseDynamicBuffer(); }

MeshBone* MeshSkin::FindBone(const char* name)
{
    if (!name) return nullptr;
    // Matching ignores case and the first match wins. The pointer is valid only until AddBone
    // grows the vector.
    for (MeshBone& b : bones)
        if (EqualsNoCase(b.name, name)) return &b;
    return nullptr;
}

int MeshSkin::FindAnimation(const char* name) const
{
    if (!name) return -1;
    for (size_t i = 0; i < animations.size(); ++i)
        if (EqualsNoCase(animations[i].name, name)) return int(i);
    return -1;
}

int MeshSkin::AddBone(const char* name, int32_t parent, const D3DXMATRIX& bind)
{
    MeshBone b;
    std::strncpy(b.name, name ? name : "", sizeof b.name - 1);
    // A parent not yet added, the bone itself included, falls back to 0: with three bones, a
    // parent of 3 or 5 gives 0.
    b.parent = parent >= 0 && size_t(parent) < bones.size() ? parent : 0;
    b.bind.time = 0;
    b.bind.matrix = bind;
    b.inverseBind = MatrixInverse(bind);
    // Identity, because current equals bind, so inverse bind times current cancels.
    b.skin = IdentityMatrix();
    b.current = bind;
    b.localPose = IdentityMatrix();
    b.position = MatrixGetTranslation(bind);
    // Every bone holds a list per animation; a bone added later has none to
    // hold, so a skin is built bones first.
    bones.push_back(b);
    return int(bones.size()) - 1;
}

bool MeshSkin::SetWeights(std::vector<SkinVertexWeights> weights)
{
    const MeshGeometry* g = mesh ? mesh->GetGeometry() : nullptr;
    // Everything is checked before the move, so a false return keeps the old weights. New weights
    // replace them for every skin sharing this data.
    if (!g || weights.size() != size_t(std::max(0, g->GetVertexCount()))) return false;
    for (const SkinVertexWeights& w : weights) {
        if (w.count < 0 || w.count > 4) return false;
        for (int k = 0; k < w.count; ++k)
            if (w.bone[k] < 0 || size_t(w.bone[k]) >= bones.size()) return false;
    }
    shared->weights = std::move(weights);
    return true;
}

bool MeshSkin::AddAnimation(const SkinAnimation& record, std::vector<std::vector<BoneKey>> keysPerBone)
{
    if (bones.empty() || keysPerBone.size() != bones.size()) return false;
    const size_t count = keysPerBone[0].size();
    if (count < 2) return false;
    for (const std::vector<BoneKey>& list : keysPerBone)
        if (list.size() != count) return false;
    // Each key's transform relative to its parent's key of the same index;
    // the root's relative to its bind pose.
    double length = 0.0;
    for (size_t b = 0; b < bones.size(); ++b) {
        std::vector<BoneKey>& list = keysPerBone[b];
        for (size_t k = 0; k < count; ++k) {
            // Only the exported matrices are read here, so a parent's list need not be derived
            // before its children's.
            const D3DXMATRIX& reference =
                b == 0 ? bones[0].bind.matrix : keysPerBone[size_t(bones[b].parent)][k].matrix;
            BoneKey& key = list[k];
            key.local = key.matrix * MatrixInverse(reference);
            key.rotation = QuaternionFromMatrix(key.local);
            key.position = MatrixGetTranslation(key.local);
        }
        // The length is the latest last-key time over all bones: lists ending at 2.0 and 3.5 give
        // 3.5.
        length = std::max(length, double(list.back().time));
    }
    for (size_t b = 0; b < bones.size(); ++b)
        bones[b].keys.push_back(std::make_shared<const std::vector<BoneKey>>(std::move(keysPerBone[b])));
    SkinAnimation kept = record;
    kept.name[sizeof kept.name - 1] = 0;
    kept.length = length;
    // The record's remove-when-idle bit is not kept.
    kept.flags = 0;
    // Only the first animation sets the playback length and speed.
    if (animations.empty()) {
        state.length = length;
        state.speed = record.speed;
    }
    animations.push_back(kept);
    return true;
}

void MeshSkin::DeleteAnimation(int index)
{
    if (index < 0 || size_t(index) >= animations.size()) return;
    // Indexes above the removed one shift down to keep naming the same animation: with the state
    // on 2, deleting 1 leaves it on 1. The removed index itself falls to the one below, clamped at
    // 0.
    if (state.animation >= index) state.animation = std::max(0, state.animation - 1);
    if (blendSource.animation >= index) blendSource.animation = std::max(0, blendSource.animation - 1);
    animations.erase(animations.begin() + index);
    // Only this skin's references go: a clone still playing the keys keeps them.
    for (MeshBone& b : bones)
        if (size_t(index) < b.keys.size()) b.keys.erase(b.keys.begin() + index);
}
