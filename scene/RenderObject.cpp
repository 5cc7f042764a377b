#include "scene/RenderObject.h"

#include <algorithm>
#include <new>

#include "core/Geometry.h"
#include "core/Math.h"
#include "core/MissingFileLog.h"
#include "scene/NodeMemory.h"
#include "scene/SceneImports.h"

// The layout the passes count on (the compilers the project uses lay out
// the members of a class with virtual functions in order after its vptr).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct RenderObjectLayout {
    static_assert(offsetof(RenderObject, markAhead) + sizeof(RenderObject::markAhead) <= 64);
    static_assert(offsetof(RenderObject, world) == 64);
    static_assert(offsetof(RenderObject, effect) == 128);
};
#pragma GCC diagnostic pop

RenderObject::RenderObject(Scene* scene_, int32_t typeId_) : scene(scene_), typeId(typeId_)
{
    D3DXMatrixIdentity(&world);
}

RenderObject::~RenderObject()
{
    // The node owns its instance; the effect library only lists it.
    if (effect && g_SceneImports.effects.destroy) g_SceneImports.effects.destroy(effect);
    effect = nullptr;
    DetachChildren();
    RemoveFromParent();
}

void RenderObject::GetHierarchy(std::vector<RenderObject*>& out, bool includeSelf)
{
    if (includeSelf) out.push_back(this);
    for (RenderObject* child : children)
        if (child) child->GetHierarchy(out, true);
}

void RenderObject::MarkSubtree()
{
    // Same set as GetHierarchy without self, without building the list and
    // without recursing along the last child, so a long chain needs no deep
    // stack. A child whose descendants are marked already is not entered.
    //
    // Along the path it follows, each node visited leaves itself as the hint
    // of the node kAhead steps above, and each node's hint is asked for: a
    // chain whose nodes lie anywhere in memory is then walked with kAhead
    // loads under way instead of one (enough of them to cover the memory's
    // latency at a few nanoseconds a step).
    //
    // The ring of nodes behind is not cleared first (the entries below step
    // are the ones written): most walks are a few steps long, and clearing
    // it cost more than the walk itself.
    constexpr unsigned kAhead = 32;
    RenderObject* behind[kAhead];
    unsigned step = 0;
    RenderObject* node = this;
    while (node && !node->descendantsMarked) {
        __builtin_prefetch(node->markAhead);
        RenderObject*& back = behind[step % kAhead];
        if (step >= kAhead) back->markAhead = node;
        back = node;
        ++step;
        node->descendantsMarked = true;
        RenderObject* last = nullptr;
        for (RenderObject* child : node->children) {
            if (!child) continue;
            child->dirty |= kDirtyParent;
            if (last) last->MarkDescendants();
            last = child;
        }
        node = last;
    }
}

void RenderObject::ForgetMarks(RenderObject* node)
{
    for (; node && node->descendantsMarked; node = node->parent) node->descendantsMarked = false;
}

void AttachToParent(RenderObject* parent, RenderObject* child)
{
    if (!child) return;
    if (child->parent) child->parent->children.Remove(child);
    child->parent = parent;
    if (parent) {
        // The new subtree is not known to be marked.
        RenderObject::ForgetMarks(parent);
        parent->children.push_back(child);
    }
}

void RenderObject::RemoveFromParent()
{
    if (!parent) return;
    parent->children.Remove(this);
    // Cleared in either case: a node the parent does not list would otherwise
    // keep pointing at it after the parent is gone.
    parent = nullptr;
}

void RenderObject::DetachChildren()
{
    // Take the list first: SetPosition and SetOrientation walk the children.
    ChildList list;
    children.MoveTo(list);
    for (RenderObject* child : list) {
        if (!child) continue;
        const D3DXVECTOR3 p = child->GetPositionValue(true);
        const D3DXQUATERNION q = child->GetOrientationValue(true);
        child->parent = nullptr;
        child->SetPosition(p);
        child->SetOrientation(q);
    }
}

void RenderObject::CopyFrom(const RenderObject& source)
{
    typeId = source.typeId;
    visible = source.visible;
    renderPass = source.renderPass;
    sortDistance = source.sortDistance;
    world = source.world;
    dirty = source.dirty;
    cloneIndex = source.cloneIndex;
    AttachToParent(source.parent, this);
    if (effect && g_SceneImports.effects.destroy) g_SceneImports.effects.destroy(effect);
    effect = nullptr;
    if (source.effect && g_SceneImports.effects.copy) effect = g_SceneImports.effects.copy(source.effect, this);
    ++updateWorkVersion;
}

void RenderObject::RefreshDirtyAncestors()
{
    // Collect the dirty chain above this node and bring it up to date from
    // the top, so each ancestor is built on a current parent.
    RenderObject* chain[64];
    std::vector<RenderObject*> deep;
    int count = 0;
    for (RenderObject* a = parent; a && a->dirty; a = a->parent) {
        if (count < 64)
            chain[count++] = a;
        else
            deep.push_back(a);
    }
    for (auto it = deep.rbegin(); it != deep.rend(); ++it) (*it)->UpdateWorldMatrix(nullptr);
    for (int i = count - 1; i >= 0; --i) chain[i]->UpdateWorldMatrix(nullptr);
}

D3DXVECTOR3* PlacedObject::GetPosition(D3DXVECTOR3* out, bool worldSpace) const
{
    *out = worldSpace ? MatrixGetTranslation(world) : position;
    return out;
}

D3DXQUATERNION* PlacedObject::GetOrientation(D3DXQUATERNION* out, bool worldSpace) const
{
    *out = worldSpace ? QuaternionFromMatrix(world) : orientation;
    return out;
}

bool PlacedObject::FinishPlacedMatrix(D3DXMATRIX* out)
{
    const D3DXMATRIX* parentWorld = CurrentParentWorld();
    D3DXMATRIX* target = out ? out : &world;
    *target = parentWorld ? MatrixFromPoseTimes(position, orientation, *parentWorld)
                          : MatrixFromPositionOrientation(&position, &orientation);
    return FinishStored(out);
}

void PlacedObject::CloneBaseFrom(const PlacedObject& source)
{
    if (source.effect && g_SceneImports.effects.restoreTargets) g_SceneImports.effects.restoreTargets(source.effect);
    CopyFrom(source);
    position = source.position;
    orientation = source.orientation;
}

float* RenderObject::GetChannelFloat(int) { return nullptr; }

// Position and orientation of every placed kind.
float* PlacedObject::GetChannelFloat(int channel)
{
    if (channel >= 0 && channel <= 2) return Component(position, channel);
    if (channel >= 3 && channel <= 5) return &orientation.x;
    return nullptr;
}

void RenderObject::GetBoxCorners(Box8& corners, bool worldSpace) const
{
    BoundingBox box;
    GetBoundingBox(box);
    BoxCorners(box, corners);
    if (!worldSpace) return;
    const D3DXMATRIX m = world;
    for (int i = 0; i < 8; ++i) corners[i] = VectorTransformCoord(corners[i], m);
}

bool RenderObject::IntersectBounds(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit)
{
    // Each triangle's accepted side faces into the box, so the point found is
    // where the ray leaves it; a ray starting inside hits as well.
    static const int kTriangles[12][3] = {{0, 4, 5}, {5, 1, 0}, {1, 5, 6}, {6, 2, 1}, {2, 6, 7}, {7, 3, 2},
                                          {3, 7, 4}, {4, 0, 3}, {0, 1, 2}, {2, 3, 0}, {6, 5, 4}, {4, 7, 6}};
    Box8 c;
    GetBoxCorners(c, true);
    for (const auto& t : kTriangles) {
        D3DXVECTOR3 point;
        if (RayTriangleIntersectFront(c[t[0]], c[t[1]], c[t[2]], origin, direction, &point)) {
            if (hit) *hit = point;
            return true;
        }
    }
    return false;
}

void RenderObject::SetEffect(EffectInstance* newEffect, bool deleteOld)
{
    if (deleteOld && effect && effect != newEffect && g_SceneImports.effects.destroy)
        g_SceneImports.effects.destroy(effect);
    if (effect != newEffect) ++updateWorkVersion;
    effect = newEffect;
}

void RenderObject::AttachEffectByFile(const char* file, const char* folder, MediaArchive* archive, void*, bool loop)
{
    EffectInstance* instance = g_SceneImports.effects.createFromFile
        ? g_SceneImports.effects.createFromFile(this, file, folder, archive, loop)
        : nullptr;
    if (!instance) {
        if (g_MissingFileLog) g_MissingFileLog->Add(kMissingEffect, file);
        return;
    }
    SetEffect(instance, true);
}

int32_t LowestFreeCloneIndex(std::vector<int32_t>& taken)
{
    std::sort(taken.begin(), taken.end());
    for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i] != int32_t(i)) return int32_t(i);
    return int32_t(taken.size());
}
