// RenderObject: the abstract scene node. Holds what every node kind shares
// (owning scene, kind code, visibility, render pass, world matrix with its
// dirty bits, the parent/child hierarchy, clone index, attached effect) and
// declares the operations through which scenes, scene files, the editor and
// the game drive any node without knowing its kind. The hierarchy links do
// not own anything: scenes own nodes through their lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "core/ScratchVector.h"
#include "core/ShareGroup.h"
#include "scene/ChildList.h"
#include "scene/NodeMemory.h"
#include "scene/SceneImports.h"

class Scene;
class EffectInstance;
class FilePath;
class RenderObject;
class MediaArchive;
struct UndoRecord;

// Kind codes; stored in scene files.
enum RenderObjectType : int32_t {
    kTypeMesh = 1,
    kTypeParticles = 2,
    kTypeSpline = 3,
    kTypeLight = 4,
    kTypeCameraNode = 5,
    kTypeSoundNode = 6,
    kTypeCamera = 7,
    // A node whose file could not be read, kept in its place (MissingNode).
    kTypeMissingNode = 8,
};

// Bits of the flags argument of RenderObject::Render and Scene::Render.
enum RenderFlags : uint32_t {
    kRenderReflection = 0x1,  // drawing into a texture or environment map
    kRenderStencilLit = 0x80,  // the lit opaque pass of the stencil shadow path
    kRenderNoCull = 0x100,
};

// Dirty bits: any non-zero value means the world matrix is stale.
enum DirtyBits : uint32_t {
    kDirtyPosition = 0x01,
    kDirtyOrientation = 0x02,
    kDirtyScale = 0x04,
    kDirtyParent = 0x08,
    kDirtyVolume = 0x10,
    kDirtyLightColour = 0x20,
    kDirtyRange = 0x40,
    kDirtyFov = 0x80,
};

// Nodes of every kind live in a pool of their own (scene/NodeMemory.h).
class alignas(64) RenderObject : public MadeInNodeMemory<RenderObject> {
public:
    RenderObject(Scene* scene, int32_t typeId);
    // Children become top-level at their current world pose; the node leaves
    // its parent's child list. It does not leave its scene's lists.
    virtual ~RenderObject();
    RenderObject(const RenderObject&) = delete;
    RenderObject& operator=(const RenderObject&) = delete;

    // The operations every kind implements, in this order.
    virtual void Render(uint32_t flags) = 0;
    virtual void Update(float dt) = 0;
    virtual const char* GetName() const = 0;
    virtual void ApplyUndoAction(const UndoRecord* record, bool redo) = 0;
    virtual D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool world) const = 0;
    virtual void SetPosition(const D3DXVECTOR3& position) = 0;
    virtual D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool world) const = 0;
    virtual void SetOrientation(const D3DXQUATERNION& orientation) = 0;
    // With out: the matrix goes there and world and dirty stay as they are.
    virtual void UpdateWorldMatrix(D3DXMATRIX* out) = 0;
    // Writes the node's asset to its own file (or the one named); false when
    // it could not be written.
    virtual bool Save() = 0;
    virtual bool SaveAs(const char* fileName) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified, bool force) = 0;
    virtual void UpdateEditorLabel() = 0;
    virtual void Apply(void* unused) = 0;
    virtual bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool precise, D3DXVECTOR3* hit) = 0;
    // Object space, maximum corner first.
    virtual void GetBoundingBox(BoundingBox& out) const = 0;
    virtual float GetBoundingRadius() const = 0;
    // The float that animated channel 0..23 drives on this kind of node, or
    // null when the kind has no such float. Rotation channels 3..5 answer the
    // orientation's first component, which effects only read as a base.
    virtual float* GetChannelFloat(int channel);
    // The file the node's asset was read from, for the kinds read from a
    // file (meshes, particle systems, splines, sound nodes); else null.
    virtual const FilePath* GetAssetFile() const { return nullptr; }

    // What the scene's update pass calls for every node. A kind whose Update
    // only advances the attached effect says so (SetUpdatesEffectOnly) and
    // declares its Update final; the advance is then made here without the
    // call, in the same place and with the same dt.
    void UpdateForTick(float dt)
    {
        if (updatesEffectOnly)
            UpdateEffect(dt);
        else
            Update(dt);
    }
    // True when UpdateForTick has nothing to do: the kind only advances an
    // effect and none is attached.
    bool IsIdleInUpdate() const { return updatesEffectOnly && !effect; }
    // Changes whenever any node's IsIdleInUpdate may have changed, so that a
    // scene may remember which of its nodes have update work.
    static uint64_t GetUpdateWorkVersion() { return updateWorkVersion; }

    // Ask the memory early for what a scene pass reads of this node: nodes
    // made in any order lie anywhere on the heap, and a pass that waited for
    // each in turn would be bound by the memory's latency. The first line
    // goes first; drawing then reads the world matrix, and the line after it
    // (the kind's pose) when the matrix is to be rebuilt.
    void PrefetchFirstLine() const { __builtin_prefetch(this); }
    void PrefetchForDraw() const
    {
        __builtin_prefetch(&world);
        // A choice of address, not a branch: which nodes are stale follows
        // no pattern, and a mispredicted branch per node costs more than the
        // second request for a line already asked for.
        const D3DXMATRIX* pose = &world + (dirty != 0);
        __builtin_prefetch(pose);
    }
    void PrefetchForUpdate() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&effect);
    }
    // For setting the pose: the dirty bits and the pose itself.
    void PrefetchPose() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&world + 1);
    }

    // By-value forms of the pose getters.
    D3DXVECTOR3 GetPositionValue(bool world) const
    {
        D3DXVECTOR3 v;
        GetPosition(&v, world);
        return v;
    }
    D3DXQUATERNION GetOrientationValue(bool world) const
    {
        D3DXQUATERNION q;
        GetOrientation(&q, world);
        return q;
    }

    // Depth-first pre-order, parents before descendants; out is not cleared.
    void GetHierarchy(std::vector<RenderObject*>& out, bool includeSelf);
    void RemoveFromParent();
    void DetachChildren();
    // Copies the base state of source (not scene, not children). A copy of a
    // child is attached to the same parent, so deleting that parent can
    // never leave the copy pointing at it.
    void CopyFrom(const RenderObject& source);

    bool IntersectBounds(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit);
    void GetBoxCorners(Box8& corners, bool world) const;

    void SetEffect(EffectInstance* effect, bool deleteOld);
    void AttachEffectByFile(const char* file, const char* folder, MediaArchive* archive, void* unused, bool loop);

    int32_t GetType() const { return typeId; }
    Scene* GetScene() const { return scene; }
    // For nodes kept outside any scene's lists (debug meshes) that outlive
    // the scene they were made for.
    void SetScene(Scene* s) { scene = s; }
    bool IsVisible() const { return visible != 0; }
    void SetVisible(bool on) { visible = on ? 1 : 0; }
    uint8_t GetRenderPass() const { return renderPass; }
    void SetRenderPass(uint8_t pass) { renderPass = pass; }
    float GetSortDistance() const { return sortDistance; }
    void SetSortDistance(float d) { sortDistance = d; }
    uint32_t GetDirtyFlags() const { return dirty; }
    void AddDirtyFlags(uint32_t bits) { dirty |= bits; }
    RenderObject* GetParent() const { return parent; }
    // Stores the pointer only: the node is not added to the parent's children
    // (a mesh's shadow volume points at its mesh this way). Whoever sets it
    // must drop the node before the parent goes.
    void SetParent(RenderObject* p) { parent = p; }
    int GetChildCount() const { return int(children.size()); }
    RenderObject* GetChild(int i) const { return children[size_t(i)]; }
    D3DXMATRIX GetWorldMatrix() const { return world; }
    // The dirty bits stay as they are.
    void SetWorldMatrix(const D3DXMATRIX& m) { world = m; }
    const D3DXMATRIX* GetWorldMatrixPtr() const { return &world; }
    EffectInstance* GetEffect() const { return effect; }
    int32_t GetCloneIndex() const { return cloneIndex; }
    void SetCloneIndex(int32_t index) { cloneIndex = index; }

protected:
    // The common setter rule: nothing when equal; else store, set the bit and
    // mark every descendant with kDirtyParent.
    template <typename T>
    void SetLocal(T& stored, const T& value, uint32_t bit)
    {
        if (stored == value) return;
        stored = value;
        dirty |= bit;
        MarkDescendants();
    }
    // The common world-matrix rule for a local matrix (S x R x T): brings
    // dirty ancestors up to date outermost first, multiplies by the parent's
    // world, marks the descendants, and stores or hands out the result.
    // Returns true when the matrix was stored. Inline, with the rare stale
    // ancestors out of line: it runs for every moved node on every tick.
    bool FinishWorldMatrix(const D3DXMATRIX& local, D3DXMATRIX* out)
    {
        const D3DXMATRIX* parentWorld = CurrentParentWorld();
        // Straight into its destination.
        D3DXMATRIX* target = out ? out : &world;
        if (parentWorld)
            D3DXMatrixMultiply(target, &local, parentWorld);
        else
            *target = local;
        return FinishStored(out);
    }
    // The parent's world matrix brought up to date, or null without a parent.
    const D3DXMATRIX* CurrentParentWorld()
    {
        if (!parent) return nullptr;
        if (parent->dirty) RefreshDirtyAncestors();
        return &parent->world;
    }
    // The rule's end once the matrix is in world or out.
    bool FinishStored(D3DXMATRIX* out)
    {
        MarkDescendants();
        if (out) return false;
        MarkClean();
        return true;
    }
    void RefreshDirtyAncestors();
    // For the constructors of kinds whose final Update is UpdateEffect alone.
    void SetUpdatesEffectOnly()
    {
        updatesEffectOnly = true;
        ++updateWorkVersion;
    }
    // Component i (0 x, 1 y, 2 z) of a vector, for the channel floats.
    static float* Component(D3DXVECTOR3& v, int i) { return i == 0 ? &v.x : i == 1 ? &v.y : &v.z; }
    // The advance every kind's Update makes for its attached effect; inline,
    // as it runs for every node on every tick and most have no effect.
    void UpdateEffect(float dt)
    {
        if (effect && g_SceneImports.effects.update) g_SceneImports.effects.update(effect, dt);
    }
    // Sets kDirtyParent on every descendant. A subtree known to be marked is
    // not walked again, so moving and rebuilding stay linear in the nodes
    // however deep the hierarchy and however many ancestors move.
    void MarkDescendants()
    {
        if (!descendantsMarked && !children.empty()) MarkSubtree();
    }
    void MarkSubtree();
    // Every write of dirty that may take kDirtyParent away goes through here:
    // the ancestors no longer have all their descendants marked.
    void MarkClean()
    {
        dirty = 0;
        if (parent && parent->descendantsMarked) ForgetMarks(parent);
    }
    // Clears the flag on node and on its flagged ancestors; the flag of a node
    // is only ever set with those of all its descendants, so the walk stops at
    // the first node without it.
    static void ForgetMarks(RenderObject* node);

    // Laid out by what the passes read, a node starting on a cache line (see
    // the class's alignment): the first line holds what drawing and marking
    // read of every node, the second the world matrix; the rest (the effect,
    // which the update pass reads only of nodes with update work, and the
    // kind's own pose) follows.
    Scene* scene;
    uint32_t dirty = kDirtyPosition;
    uint8_t visible = 1;
    uint8_t renderPass = 0;
    // Every descendant carries kDirtyParent and has this flag set too.
    bool descendantsMarked = false;
    // Set by the kind's constructor; see UpdateForTick.
    bool updatesEffectOnly = false;
    RenderObject* parent = nullptr;
    ChildList children;
    // Where the last marking walk through this node was some steps further
    // down; the walk asks the memory for it early. Only ever a hint: it may
    // be stale or point at a node since deleted, and is never followed.
    const RenderObject* markAhead = nullptr;
    D3DXMATRIX world;
    EffectInstance* effect = nullptr;
    int32_t typeId;
    float sortDistance = 0.0f;
    int32_t cloneIndex = 0;

    // Counts the changes of effect pointers and update kinds; see
    // GetUpdateWorkVersion. Main thread only, like the scene graph.
    static inline uint64_t updateWorkVersion = 0;

    friend void AttachToParent(RenderObject* parent, RenderObject* child);
    friend struct RenderObjectLayout;
};

// A node kind with a local position and orientation in the hierarchy and no
// scale: the pose slots follow the common rules, the world matrix is R x T,
// and picking uses the unit box around the node.
class PlacedObject : public RenderObject {
public:
    PlacedObject(Scene* scene, int32_t typeId, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation)
        : RenderObject(scene, typeId), position(position), orientation(orientation)
    {}
    D3DXVECTOR3* GetPosition(D3DXVECTOR3* out, bool world) const override;
    void SetPosition(const D3DXVECTOR3& p) override { SetLocal(position, p, kDirtyPosition); }
    D3DXQUATERNION* GetOrientation(D3DXQUATERNION* out, bool world) const override;
    void SetOrientation(const D3DXQUATERNION& q) override { SetLocal(orientation, q, kDirtyOrientation); }
    void UpdateWorldMatrix(D3DXMATRIX* out) override { FinishPlacedMatrix(out); }
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, bool, D3DXVECTOR3* hit) override
    {
        return IntersectBounds(origin, direction, hit);
    }
    void GetBoundingBox(BoundingBox& out) const override { out = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}; }
    float GetBoundingRadius() const override { return 1.0f; }
    float* GetChannelFloat(int channel) override;
    void ApplyUndoAction(const UndoRecord*, bool) override {}
    bool Save() override { return true; }
    bool SaveAs(const char*) override { return true; }
    bool IsModified() const override { return false; }
    void SetModified(bool, bool) override {}

protected:
    // The base part of a clone: the source's effect back at its base values
    // first, so the copy takes the un-animated pose; then the base state.
    void CloneBaseFrom(const PlacedObject& source);
    bool FinishPlacedMatrix(D3DXMATRIX* out);

    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
};

// child.parent := parent, appended to the parent's children. The world matrix
// is not compensated. A child still listed under another parent leaves that
// list first, so it is never listed twice.
void AttachToParent(RenderObject* parent, RenderObject* child);

// The clone index of a new clone is the lowest one the others do not use:
// sorted, the first gap, else their number. The list of indices is sorted in
// place.
int32_t LowestFreeCloneIndex(std::vector<int32_t>& taken);
// The same for the clone indices the given nodes hold; no allocation once
// the calling thread's scratch list has grown to the most clones seen.
template <class Node>
int32_t LowestFreeCloneIndexOf(const std::vector<Node*>& others)
{
    ScratchVector<int32_t> taken;
    for (const Node* other : others) taken->push_back(other->GetCloneIndex());
    return LowestFreeCloneIndex(*taken);
}
