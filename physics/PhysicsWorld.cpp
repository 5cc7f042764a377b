#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "physics/OdeSupport.h"
#include "physics/TriMeshRenderer.h"
#include "platform/Paths.h"
#include "platform/ScratchHeap.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/SceneHost.h"

PhysicsWorld* g_PhysicsWorld = nullptr;

namespace {
struct ColPairCallback {
    int64_t key;
    ContactCallback callback;
};
// Callbacks by unordered pair of collision categories, in insertion order.
std::vector<ColPairCallback> g_PairCallbackTable;

bool FiniteContact(const dContactGeom& g)
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(g.normal[i]) || !std::isfinite(g.pos[i])) return false;
    return std::isfinite(g.depth);
}

// Unique for categories below 1000; wide, so no category from a file overflows it.
int64_t PairKey(int a, int b) { return int64_t(std::min(a, b)) * 1000 + std::max(a, b); }

template <typename T>
void EraseValue(std::vector<T>& list, const T& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// The per-body passes of a step read each object and what it points at (its
// body record, its node, its ODE body). Objects made over a game lie anywhere
// on the heap: a pass asks the memory for the object 2 * kAhead ahead, then
// for what `ahead` names of the one kAhead ahead, so that the memory works
// on several bodies at once instead of one after the other.
constexpr size_t kAhead = 8;

// Contact records a dynamic object has room for from its filing on: a body
// in a game touches a few others at a time (a sphere pair gives one contact).
constexpr size_t kContactRecordsReserved = 8;

template <typename Ahead, typename Visit>
void WalkAhead(const std::vector<PhysicsObject*>& list, Ahead ahead, Visit visit)
{
    // The size is read again after every object, as the plain loop did.
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + 2 * kAhead < list.size()) __builtin_prefetch(list[i + 2 * kAhead]);
        if (i + kAhead < list.size()) ahead(list[i + kAhead]);
        visit(list[i]);
    }
}
}  // namespace

bool DefaultContactSurface(PhysicsObject* first, PhysicsObject* second, dContact& contact)
{
    contact.surface.mode = dContactBounce;
    contact.surface.mu = dReal(first->GetFriction() * second->GetFriction());
    contact.surface.bounce = dReal(first->GetRestitution() * second->GetRestitution());
    contact.surface.bounce_vel = 0;
    return true;
}

bool NoContact(PhysicsObject*, PhysicsObject*, dContact&) { return false; }

D3DXVECTOR3 GetContactPosition(const dContact& contact) { return FromOde(contact.geom.pos); }

D3DXVECTOR3 GetContactNormal(const dContact& contact) { return FromOde(contact.geom.normal); }

bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b)
{
    if (a.maximum.x < b.minimum.x || b.maximum.x < a.minimum.x) return false;
    if (a.maximum.y < b.minimum.y || b.maximum.y < a.minimum.y) return false;
    if (a.maximum.z < b.minimum.z || b.maximum.z < a.minimum.z) return false;
    return true;
}

PhysicsWorld::PhysicsWorld()
{
    AcquireOde();
    Create();
}

PhysicsWorld::~PhysicsWorld()
{
    DestroyWorld();
    ReleaseOde();
    ReleaseDebugMeshes();
}

bool PhysicsWorld::Create()
{
    // The stepper reorders its constraints with ODE's own generator, one for
    // the whole process: each world starts it from the same seed, so two runs
    // of one game step alike.
    dRandSetSeed(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -gravity, 0);
    dWorldSetAutoDisableFlag(world, 1);
    dWorldSetAutoDisableLinearThreshold(world, 0.01);
    dWorldSetAutoDisableAngularThreshold(world, 0.01);
    dWorldSetAutoDisableSteps(world, 10);
    dWorldSetAutoDisableTime(world, 0);
    space = dHashSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);
    return true;
}

void PhysicsWorld::DestroyWorld()
{
    if (world) {
        // Objects that outlive the world must not keep handles the world
        // takes with it (their triangle-mesh data would leak too).
        for (int mode : {kBodyStatic, kBodyKinematic, kBodyDynamic})
            while (!GetList(mode).empty()) GetList(mode).back()->DestroyODE(false);
        for (PhysicsObject* sensor : std::vector<PhysicsObject*>(sensors)) sensor->DestroyODE(false);
        dJointGroupDestroy(contactGroup);
        dSpaceDestroy(space);
        dWorldDestroy(world);
        world = nullptr;
        space = nullptr;
        contactGroup = nullptr;
    }
    staticObjects.clear();
    kinematicObjects.clear();
    dynamicObjects.clear();
    sensors.clear();
}

std::vector<PhysicsObject*>& PhysicsWorld::GetList(int mode)
{
    switch (mode) {
    case kBodyStatic: return staticObjects;
    case kBodyKinematic: return kinematicObjects;
    case kBodyDynamic: return dynamicObjects;
    default: return sensors;
    }
}

void PhysicsWorld::File(PhysicsObject* object, int mode)
{
    if (mode < kBodyStatic || mode > kBodyDynamic || object->filedMode != kBodyNone) return;
    GetList(mode).push_back(object);
    object->filedMode = mode;
    // Room for a usual step's contact records, made with the object rather
    // than in the step where it first touches something; the records keep
    // their room from step to step.
    if (mode == kBodyDynamic) object->contacts.reserve(kContactRecordsReserved);
}

void PhysicsWorld::Unfile(PhysicsObject* object, int mode)
{
    if (mode < kBodyStatic || mode > kBodyDynamic) return;
    EraseValue(GetList(mode), object);
    if (object->filedMode == mode) object->filedMode = kBodyNone;
}

bool PhysicsWorld::IsFiled(const PhysicsObject* object, int mode) const
{
    auto& list = const_cast<PhysicsWorld*>(this)->GetList(mode);
    return std::find(list.begin(), list.end(), object) != list.end();
}

void PhysicsWorld::ForgetObject(PhysicsObject* object)
{
    for (PhysicsObject* d : dynamicObjects)
        for (PhysicsContact& c : d->contacts)
            if (c.other == object) c.other = nullptr;
    std::erase_if(startStates, [&](const StartState& s) { return s.object == object; });
    EraseValue(sensors, object);
}

void PhysicsWorld::ForgetNode(RenderObject* node)
{
    EraseValue(pendingBuilds, node);
    std::vector<ChildInit> kept;
    for (const ChildInit& record : detached) {
        if (record.node == node) {
            // Back in its parent, so the node leaves the parent's list when deleted.
            node->SetParent(record.parent);
        } else if (record.parent != node) {
            kept.push_back(record);
        }
        // A detached child of a deleted parent already moves in world space.
    }
    detached.swap(kept);
}

void PhysicsWorld::ReattachChildrenOf(RenderObject* parent)
{
    std::vector<ChildInit> kept;
    std::vector<ChildInit> records;
    records.swap(detached);
    for (const ChildInit& record : records) {
        if (record.parent == parent)
            ReattachNode(record);
        else
            kept.push_back(record);
    }
    // Reattaching can record nothing new, but keep any that arrived.
    kept.insert(kept.end(), detached.begin(), detached.end());
    detached.swap(kept);
}

void PhysicsWorld::Step(float, bool tick)
{
    if (paused || !tick || !world) return;
    // ODE stops the program on a step that is not positive: a time scale of
    // 0 (the game sets it when the window loses focus) steps nothing.
    const float length = timeScale * kPhysicsStep;
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    for (PhysicsObject* k : kinematicObjects) {
        UpdateKinematic(k);
        StopIfLost(k);
    }
    WalkAhead(
        dynamicObjects, [](const PhysicsObject* d) { __builtin_prefetch(d->body); },
        [this](PhysicsObject* d) {
            d->contacts.clear();
            StopIfLost(d);
        });
    if (g_ProjectorHooks.clearContacts) g_ProjectorHooks.clearContacts();
    stepping = true;
    try {
        {
            // The broad phase's own blocks, made and freed within the call.
            const ScratchHeapScope scratch;
            dSpaceCollide(space, this, NearCallback);
        }
        dWorldQuickStep(world, length);
    } catch (const std::exception&) {
        // An ODE fault was logged; the step is dropped.
    }
    dJointGroupEmpty(contactGroup);
    if (stepEnd) stepEnd(stepEndUser);
    stepping = false;
    DestroyDeferred();
    if (!pendingBuilds.empty()) {
        // Swapped with the list of the last builds, so both keep their room;
        // what these builds queue waits for the next step.
        buildingNow.swap(pendingBuilds);
        for (RenderObject* node : buildingNow) PhysicsObject::BuildHierarchy(node, true);
        buildingNow.clear();
    }
    if (simulation)
        WalkAhead(
            dynamicObjects,
            [](const PhysicsObject* d) {
                __builtin_prefetch(d->bodyInfo);
                if (d->owner) d->owner->PrefetchPose();
            },
            [this](PhysicsObject* d) { CopyBodyToNode(d); });
}

// ODE stops the program on a body whose pose or speed is not a number, or
// whose shapes lie beyond its collision grid: such a body (flown off, or
// poisoned by the game) is disabled and stops colliding instead.
void PhysicsWorld::StopIfLost(PhysicsObject* object)
{
    dBodyID body = object->body;
    if (!body || !dBodyIsEnabled(body)) return;
    const dReal* values[] = {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)};
    bool lost = false;
    for (const dReal* v : values)
        for (int i = 0; i < 3; ++i) lost |= !(std::fabs(v[i]) <= kMaxCollisionExtent);
    const dReal* q = dBodyGetQuaternion(body);
    for (int i = 0; i < 4; ++i) lost |= !std::isfinite(q[i]);
    if (!lost) return;
    std::fprintf(stderr, "%s: physics: %s left the world; it stops\n", PlatformProgramName(),
                 object->owner ? object->owner->GetName() : "an object");
    dBodyDisable(body);
    for (dGeomID transform : object->transformGeoms)
        if (transform) dGeomDisable(transform);
}

void PhysicsWorld::DestroyDeferred()
{
    for (dJointID j : deferredJoints) dJointDestroy(j);
    deferredJoints.clear();
    for (dGeomID g : deferredGeoms) dGeomDestroy(g);
    deferredGeoms.clear();
    for (dTriMeshDataID d : deferredTriMeshData) dGeomTriMeshDataDestroy(d);
    deferredTriMeshData.clear();
    deferredMeshes.clear();
    for (dBodyID b : deferredBodies) dBodyDestroy(b);
    deferredBodies.clear();
}

void PhysicsWorld::NearCallback(void* data, dGeomID geom1, dGeomID geom2)
{
    if (dGeomIsSpace(geom1) || dGeomIsSpace(geom2)) {
        dSpaceCollide2(geom1, geom2, data, NearCallback);
        if (dGeomIsSpace(geom1)) dSpaceCollide(reinterpret_cast<dSpaceID>(geom1), data, NearCallback);
        if (dGeomIsSpace(geom2)) dSpaceCollide(reinterpret_cast<dSpaceID>(geom2), data, NearCallback);
        return;
    }
    // The engine's blocks (contact records, what callbacks make) live on.
    const ScratchHeapPause ownBlocks;
    static_cast<PhysicsWorld*>(data)->Collide(geom1, geom2);
}

void PhysicsWorld::Collide(dGeomID geom1, dGeomID geom2)
{
    // Geoms of an object destroyed earlier in this step are skipped before
    // ODE reads them: their triangle meshes may be gone.
    {
        auto* a = static_cast<PhysicsObject*>(dGeomGetData(geom1));
        auto* b = static_cast<PhysicsObject*>(dGeomGetData(geom2));
        if (!a || !b || a == b || !a->collision || !b->collision) return;
        // On their way while ODE computes the contacts.
        a->PrefetchForContact();
        b->PrefetchForContact();
    }
    const int n = dCollide(geom1, geom2, 64, scratch, int(sizeof(dContactGeom)));
    dContact contact{};
    for (int i = 0; i < n; ++i) {
        contact.geom = scratch[i];
        // A contact ODE could not compute (coincident triangles) carries NaN;
        // a joint made of it would poison both bodies.
        if (!FiniteContact(contact.geom)) continue;
        auto* first = static_cast<PhysicsObject*>(dGeomGetData(geom1));
        auto* second = static_cast<PhysicsObject*>(dGeomGetData(geom2));
        if (!first || !second) continue;
        if (first == second || !first->collision || !second->collision) continue;
        bool accepted;
        int index = 0;
        if (first->callback) {
            accepted = first->callback(first, second, contact);
        } else if (second->callback) {
            accepted = second->callback(second, first, contact);
        } else if (FindPairCallback(first->GetCategory(), second->GetCategory(), &index)) {
            accepted = g_PairCallbackTable[size_t(index)].callback(first, second, contact);
        } else {
            if (!simulation) return;
            accepted = DefaultContactSurface(first, second, contact);
        }
        if (!accepted) continue;
        // A callback that destroyed either side has no joint to make.
        if (dGeomGetData(geom1) != first || dGeomGetData(geom2) != second) continue;
        if (first->filedMode == kBodyDynamic) first->contacts.push_back({second, contact.geom});
        if (second->filedMode == kBodyDynamic) second->contacts.push_back({first, contact.geom});
        dJointID joint = dJointCreateContact(world, contactGroup, &contact);
        dBodyID body1 = first->filedMode == kBodyStatic ? nullptr : dGeomGetBody(geom1);
        dBodyID body2 = second->filedMode == kBodyStatic ? nullptr : dGeomGetBody(geom2);
        if (body1 == body2) body2 = nullptr;
        dJointAttach(joint, body1, body2);
    }
}

void PhysicsWorld::SetStepEndHandler(StepEndHandler handler, void* user)
{
    stepEnd = handler;
    stepEndUser = handler ? user : nullptr;
}

void PhysicsWorld::SetPairCallback(int a, int b, ContactCallback fn)
{
    int index = 0;
    if (FindPairCallback(a, b, &index)) {
        if (fn)
            g_PairCallbackTable[size_t(index)].callback = fn;
        else
            g_PairCallbackTable.erase(g_PairCallbackTable.begin() + index);
    } else if (fn) {
        g_PairCallbackTable.push_back({PairKey(a, b), fn});
    }
}

bool PhysicsWorld::FindPairCallback(int a, int b, int* index)
{
    const int64_t key = PairKey(a, b);
    for (size_t i = 0; i < g_PairCallbackTable.size(); ++i) {
        if (g_PairCallbackTable[i].key != key) continue;
        if (index) *index = int(i);
        return true;
    }
    return false;
}

void PhysicsWorld::ClearPairCallbacks() { g_PairCallbackTable.clear(); }

void PhysicsWorld::SetSimulation(bool on)
{
    simulation = on;
    if (on) {
        for (size_t i = 0; i < dynamicObjects.size(); ++i) {
            PhysicsObject* object = dynamicObjects[i];
            if (object->body) {
                dBodySetGravityMode(object->body, 1);
                dBodyEnable(object->body);
            }
            RenderObject* node = object->owner;
            if (node && node->GetParent()) {
                detached.push_back(
                    {node, node->GetParent(), node->GetPositionValue(false), node->GetOrientationValue(false)});
                DetachNode(node);
            }
        }
        std::vector<PhysicsObject*> all;
        CollectObjects(all);
        for (PhysicsObject* object : all) object->CreateJoints();
    } else {
        for (PhysicsObject* object : dynamicObjects) {
            if (!object->body) continue;
            dBodySetGravityMode(object->body, 0);
            dBodyDisable(object->body);
        }
        DestroyAllJoints();
        std::vector<ChildInit> records;
        records.swap(detached);
        for (const ChildInit& record : records) ReattachNode(record);
    }
}

void PhysicsWorld::DetachNode(RenderObject* node)
{
    if (!node || !node->GetParent()) return;
    node->UpdateWorldMatrix(nullptr);
    const D3DXMATRIX m = node->GetWorldMatrix();
    const D3DXVECTOR3 position = MatrixGetTranslation(m);
    const D3DXQUATERNION orientation = QuaternionFromMatrix(m);
    node->SetPosition(position);
    node->SetOrientation(orientation);
    if (node->GetType() == kTypeMesh) {
        if (PhysicsObject* object = static_cast<MeshKV*>(node)->GetPhysicsObject()) {
            object->SetPosition(position);
            object->SetOrientation(orientation);
        }
    }
    // The parent's list keeps the node, so joints find their children by index.
    node->SetParent(nullptr);
    node->AddDirtyFlags(kDirtyParent);
    node->UpdateWorldMatrix(nullptr);
}

void PhysicsWorld::ReattachNode(const ChildInit& record)
{
    if (!record.node || !record.parent) return;
    record.node->SetPosition(record.position);
    record.node->SetOrientation(record.orientation);
    record.node->SetParent(record.parent);
    record.node->AddDirtyFlags(kDirtyParent);
    record.node->UpdateWorldMatrix(nullptr);
}

void PhysicsWorld::CopyBodyToNode(PhysicsObject* object)
{
    dBodyID body = object->body;
    if (!object->bodyInfo->sync || !body || !object->owner) return;
    object->owner->SetOrientation(FromOdeQuaternion(dBodyGetQuaternion(body)));
    object->owner->SetPosition(FromOde(dBodyGetPosition(body)));
    if (object->IsEnabled()) object->ApplyDamping();
}

void PhysicsWorld::CaptureStartState()
{
    startStates.clear();
    for (PhysicsObject* object : dynamicObjects) {
        MeshKV* node = object->owner;
        if (!node) continue;
        StartState s{object, node->GetPositionValue(false), node->GetOrientationValue(false), node->GetAlpha()};
        startStates.push_back(s);
        object->SetPosition(s.position);
        object->SetOrientation(s.orientation);
    }
}

void PhysicsWorld::RestoreStartState()
{
    // Records are found by object: objects made dynamic after the capture
    // have none and are left alone.
    for (PhysicsObject* object : dynamicObjects) {
        auto found = std::find_if(startStates.begin(), startStates.end(),
                                  [&](const StartState& s) { return s.object == object; });
        MeshKV* node = object->owner;
        if (found == startStates.end() || !node) continue;
        if (!node->GetParent()) {
            node->SetPosition(found->position);
            node->SetOrientation(found->orientation);
            object->SetPosition(found->position);
            object->SetOrientation(found->orientation);
            object->SetLinearVelocity({0, 0, 0});
            object->SetAngularVelocity({0, 0, 0});
        }
        node->SetAlpha(found->alpha);
    }
}

void PhysicsWorld::SetGravity(float g)
{
    gravity = g;
    if (world) dWorldSetGravity(world, 0, -g, 0);
}

void PhysicsWorld::DestroyAllJoints()
{
    for (int mode : {kBodyStatic, kBodyKinematic, kBodyDynamic})
        for (PhysicsObject* object : GetList(mode)) object->DestroyJoints();
}

void PhysicsWorld::AddSensor(PhysicsObject* sensor)
{
    if (sensor) sensors.push_back(sensor);
}

void PhysicsWorld::RemoveSensor(PhysicsObject* sensor) { EraseValue(sensors, sensor); }

void PhysicsWorld::CollectObjects(std::vector<PhysicsObject*>& out) const
{
    out.insert(out.end(), staticObjects.begin(), staticObjects.end());
    out.insert(out.end(), kinematicObjects.begin(), kinematicObjects.end());
    out.insert(out.end(), dynamicObjects.begin(), dynamicObjects.end());
}

int PhysicsWorld::PickDynamicObject(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXPLANE* plane) const
{
    if (!g_SceneHost) return -1;
    for (size_t i = 0; i < dynamicObjects.size(); ++i) {
        MeshKV* node = dynamicObjects[i]->owner;
        D3DXVECTOR3 hit;
        if (!node || !node->Intersect(origin, direction, false, &hit)) continue;
        if (plane) {
            const D3DXVECTOR3 normal = g_CameraKV ? -g_CameraKV->GetLook() : D3DXVECTOR3{0, 0, -1};
            D3DXPlaneFromPointNormal(plane, &hit, &normal);
        }
        return int(i);
    }
    return -1;
}
