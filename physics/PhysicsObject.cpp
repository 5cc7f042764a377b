/*
 * Builds and tears down the ODE side of a mesh node's physics object. BuildHierarchy files each
 * mesh object with the world by mode, and CreateBody makes a pooled body, sets its mass from the
 * node's bounds, places it at the node and adds one transform geom wrapping one shape per shape
 * record; joints follow while the simulation runs. DestroyODE undoes this and hands the ODE
 * objects to the world to free later when it is stepping. Clones share the body record through
 * sharedBody, while shape and joint records and ODE handles belong to each object. The remaining
 * accessors act on the body or shape when one exists and otherwise return zero, null or the node's
 * pose.
 */
#include "physics/PhysicsObject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "core/Math.h"
#include "core/ScratchVector.h"
#include "physics/OdeMemory.h"
#include "physics/OdeSupport.h"
#include "physics/PhysicsWorld.h"
#include "platform/Paths.h"
#include "scene/MeshKV.h"

// The layout the step counts on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct PhysicsObjectLayout {
    // Fails the build when the members up to and including collision no longer fit in the first 64
    // bytes, for example after a field is added in front of it.
    static_assert(offsetof(PhysicsObject, collision) + sizeof(bool) <= 64);
};
#pragma GCC diagnostic pop

namespace {
// Static and kinematic bodies are this dense, so contacts barely move them.
constexpr float kImmovableDensity = 1e10f;
// An impulse is spread over one frame of the main loop (1/60 as a float).
constexpr float kFrameStep = std::bit_cast<float>(0x3C888888u);

// Null when there is no world object or its ODE world is gone; every caller that makes ODE objects
// needs both.
PhysicsWorld* LiveWorld() { return g_PhysicsWorld && g_PhysicsWorld->HasWorld() ? g_PhysicsWorld : nullptr; }

// A null pointer from ODE becomes the zero vector.
D3DXVECTOR3 BodyVector(const dReal* v) { return v ? FromOde(v) : D3DXVECTOR3{0, 0, 0}; }

// A body whose own records (its velocity averages) lie in the physics pool.
dBodyID CreateOdeBody(dWorldID world)
{
    const OdeBlocksScope pooled;
    return dBodyCreate(world);
}
}  // namespace

void* PhysicsObject::operator new(size_t size) { return AllocatePhysicsRecord(size); }

void PhysicsObject::operator delete(void* block) { FreePhysicsRecord(block); }

// Delegates with a fresh body record, so the new object shares it with nobody.
PhysicsObject::PhysicsObject(MeshKV* owner_) : PhysicsObject(owner_, NewBodyInfo()) {}

// Members initialise in declaration order and bodyInfo is declared before sharedBody, so
// body_.get() is read before body_ is moved; declaring sharedBody first would leave bodyInfo null.
PhysicsObject::PhysicsObject(MeshKV* owner_, std::shared_ptr<BodyInfo> body_)
    : owner(owner_), bodyInfo(body_.get()), sharedBody(std::move(body_))
{}

// The clone gets no body, contacts, geoms or joints and starts with filedMode kBodyNone, so it is
// unfiled until built.
PhysicsObject::PhysicsObject(MeshKV* owner_, const PhysicsObject& source)
    : owner(owner_),
      bodyInfo(source.bodyInfo),
      callback(source.callback),
      collision(source.collision),
      sharedBody(source.sharedBody),
      geomInfos(source.geomInfos),
      jointInfos(source.jointInfos)
{
    // The copied records still hold the source's ODE trimesh data; clearing it keeps both objects
    // from destroying the same data in DestroyODE.
    for (GeomInfo& g : geomInfos) g.odeTriMesh = nullptr;
    std::copy(std::begin(source.userData), std::end(source.userData), userData);
}

// A section with a body record supplies it; otherwise a default one is made.
PhysicsObject::PhysicsObject(MeshKV* owner_, CollisionData data)
    : PhysicsObject(owner_, data.body ? std::move(data.body) : NewBodyInfo())
{
    geomInfos.assign(data.geoms.begin(), data.geoms.end());
    jointInfos.assign(data.joints.begin(), data.joints.end());
}

PhysicsObject::~PhysicsObject()
{
    // DestroyODE unfiles the object and frees or defers its ODE objects before the world is told
    // to forget it.
    DestroyODE(true);
    if (g_PhysicsWorld) g_PhysicsWorld->ForgetObject(this);
}

// Only the records are written, the body record by its shared pointer; no ODE handle is stored.
void PhysicsObject::Write(std::vector<uint8_t>& out) const
{
    CollisionData data;
    data.body = sharedBody;
    data.geoms.assign(geomInfos.begin(), geomInfos.end());
    data.joints.assign(jointInfos.begin(), jointInfos.end());
    WriteCollisionData(data, out);
}

void PhysicsObject::BuildHierarchy(RenderObject* node, bool withDescendants)
{
    PhysicsWorld* world = LiveWorld();
    if (!world || !node) return;
    // Adding geoms to the space while it is being collided is not allowed:
    // a node made inside a contact callback is built after the step.
    if (world->IsStepping()) {
        world->QueueBuild(node);
        return;
    }
    ScratchVector<RenderObject*> nodes;
    if (withDescendants)
        node->GetHierarchy(*nodes, true);
    else
        nodes->push_back(node);
    // Gets every mesh object found, including ones already built, so each gets its CreateJoints
    // call; CreateJoints itself returns when joints exist.
    ScratchVector<PhysicsObject*> built;
    for (RenderObject* n : *nodes) {
        if (n->GetType() != kTypeMesh) continue;
        PhysicsObject* object = static_cast<MeshKV*>(n)->GetPhysicsObject();
        if (!object) continue;
        built->push_back(object);
        // Built once: a second build must not file the object twice.
        if (object->body || object->filedMode != kBodyNone) continue;
        const int mode = object->GetMode();
        // Modes outside kBodyStatic..kBodyDynamic get no body, though the object stays in built.
        if (mode < kBodyStatic || mode > kBodyDynamic) continue;
        world->File(object, mode);
        object->CreateBody(mode);
    }
    // Joints are made only after every body in the hierarchy exists, so a joint to a child mesh
    // finds that child's body.
    if (world->IsSimulating())
        for (PhysicsObject* object : *built) object->CreateJoints();
}

void PhysicsObject::CreateBody(int mode)
{
    PhysicsWorld* world = LiveWorld();
    // A second call on an object that already has a body does nothing.
    if (!world || body) return;
    // The mode goes into the shared record, so every clone sees it.
    bodyInfo->mode = mode;
    body = CreateOdeBody(world->GetWorld());
    dBodySetData(body, this);
    if (mode == kBodyDynamic) {
        dBodySetAutoDisableLinearThreshold(body, bodyInfo->autoDisableThreshold);
        dBodySetAutoDisableAngularThreshold(body, bodyInfo->autoDisableThreshold);
    }
    // Static and kinematic bodies get kImmovableDensity whatever density the record holds.
    UpdateMass(mode == kBodyDynamic ? bodyInfo->density : kImmovableDensity);
    PlaceBodyAtNode();
    // Only dynamic bodies fall, and only while the simulation runs.
    dBodySetGravityMode(body, mode == kBodyDynamic && world->IsSimulating() ? 1 : 0);
    // Static and kinematic shapes get the triangle-mesh callbacks; dynamic ones do not.
    CreateGeoms(mode != kBodyDynamic);
}

void PhysicsObject::CreateSensorBody()
{
    PhysicsWorld* world = LiveWorld();
    if (!world || body) return;
    // No mode is stored and no auto-disable threshold set, unlike CreateBody.
    body = CreateOdeBody(world->GetWorld());
    dBodySetData(body, this);
    UpdateMass(kImmovableDensity);
    // A sensor never takes its node out of the parent's transform: its
    // projector places it from the node's world matrix.
    if (owner) {
        SetPosition(owner->GetPositionValue(false));
        SetOrientation(owner->GetOrientationValue(false));
    }
    dBodySetGravityMode(body, 0);
    CreateGeoms(true);
}

// A child mesh built while the simulation runs leaves its parent's transform
// first, so its local pose is its world pose.
void PhysicsObject::PlaceBodyAtNode()
{
    PhysicsWorld* world = g_PhysicsWorld;
    if (!owner) return;
    RenderObject* parent = owner->GetParent();
    if (parent && parent->GetType() == kTypeMesh && world->IsSimulating()) {
        // Records the node, its parent and its local pose before the detach changes them.
        world->AddDetached({owner, parent, owner->GetPositionValue(false), owner->GetOrientationValue(false)});
        world->DetachNode(owner);
    }
    // Read after the detach, so for a detached child this is already its world pose.
    SetPosition(owner->GetPositionValue(false));
    SetOrientation(owner->GetOrientationValue(false));
}

void PhysicsObject::CreateGeoms(bool withCallbacks)
{
    PhysicsWorld* world = g_PhysicsWorld;
    for (GeomInfo& info : geomInfos) {
        // One transform geom per record lives in the world's space; the shape inside it is made
        // with no space.
        dGeomID transform = CreateTransformGeom(world->GetSpace());
        dGeomSetData(transform, this);
        dGeomID shape = nullptr;
        switch (info.type) {
        case kGeomBox: shape = dCreateBox(nullptr, info.size.x, info.size.y, info.size.z); break;
        case kGeomSphere: shape = dCreateSphere(nullptr, info.size.x); break;
        case kGeomCapsule: shape = dCreateCapsule(nullptr, info.size.x, info.size.y); break;
        default:
            if (info.triMesh && info.triMesh->GetTriangleCount() > 0) {
                const TriMeshData& mesh = *info.triMesh;
                info.odeTriMesh = dGeomTriMeshDataCreate();
                // Strides of 12 bytes mean three packed 32-bit values per vertex and per triangle;
                // 100 triangles give 300 indices.
                dGeomTriMeshDataBuildSingle(info.odeTriMesh, mesh.GetVertices(), 12, mesh.GetVertexCount(),
                                            mesh.GetIndices(), mesh.GetIndexTriangleCount() * 3, 12);
                shape = withCallbacks ? dCreateTriMesh(nullptr, info.odeTriMesh, TriMeshCallback, TriMeshArrayCallback,
                                                       TriMeshRayCallback)
                                      : dCreateTriMesh(nullptr, info.odeTriMesh, nullptr, nullptr, nullptr);
            } else {
                // A triangle-mesh shape without triangles: a placeholder that
                // keeps the shape list parallel to the records and never collides.
                shape = dCreateSphere(nullptr, 0);
                dGeomDisable(transform);
            }
            break;
        }
        // Pushed in geomInfos order, so index i names the same record, shape and transform in all
        // three lists, which the indexed accessors rely on.
        shapeGeoms.push_back(shape);
        transformGeoms.push_back(transform);
        dVector3 p;
        ToOde(info.position, p);
        // The shape's offset and turn are relative to its transform geom, which follows the body.
        dGeomSetPosition(shape, p[0], p[1], p[2]);
        dQuaternion q;
        ToOde(info.orientation, q);
        dGeomSetQuaternion(shape, q);
        dGeomSetData(shape, this);
        SetTransformGeom(transform, shape);
        dGeomSetBody(transform, body);
    }
}

// Mass comes from the owner's bounding volume; a box of extent 2, 1, 1 at density 1000 weighs
// 2000. Without owner or bounds every extent is zero, so the fallback below applies.
void PhysicsObject::UpdateMass(float density)
{
    if (!body) return;
    dMass mass;
    dMassSetZero(&mass);
    const BoundingVolume* bounds = owner ? owner->GetBoundingVolume() : nullptr;
    const D3DXVECTOR3 extent = bounds ? bounds->box.maximum - bounds->box.minimum : D3DXVECTOR3{0, 0, 0};
    const float radius = bounds ? bounds->radius : 0.0f;
    switch (bodyInfo->massShape) {
    case kMassBox: dMassSetBox(&mass, density, extent.x, extent.y, extent.z); break;
    case kMassSphere: dMassSetSphere(&mass, density, radius); break;
    case kMassCapsule:
        // ODE's capsule shapes lie along their z axis; the mass lies the same way.
        dMassSetCapsule(&mass, density, 3, radius, std::max(extent.z, 0.0f));
        break;
    // Any other shape leaves the mass zero, which the check below replaces.
    default: break;
    }
    if (!IsUsableMass(mass)) {
        // ODE stops the program on a body without a positive mass.
        std::fprintf(stderr, "%s: physics: %s has no usable mass (shape %d, density %g); a small one is used\n",
                     PlatformProgramName(), owner ? owner->GetName() : "object", bodyInfo->massShape, double(density));
        dMassSetZero(&mass);
        // A sphere of radius 0.1 at the given density, or at density 1 when that is not positive
        // or not finite.
        dMassSetSphere(&mass, density > 0 && std::isfinite(density) ? density : 1.0f, 0.1);
    }
    dBodySetMass(body, &mass);
}

void PhysicsObject::CreateJoints()
{
    PhysicsWorld* world = LiveWorld();
    // Made once per simulation run.
    if (!world || jointInfos.empty() || !joints.empty()) return;
    for (const JointInfo& info : jointInfos) {
        // A static object's side of the joint is the world, given as null.
        dBodyID self = filedMode == kBodyStatic ? nullptr : body;
        dBodyID other = nullptr;
        // childIndex names a child of the owner; -1 or an index out of range leaves the other side
        // null.
        if (info.childIndex != -1 && owner && info.childIndex >= 0 && info.childIndex < owner->GetChildCount()) {
            RenderObject* child = owner->GetChild(info.childIndex);
            if (child && child->GetType() == kTypeMesh) {
                PhysicsObject* object = static_cast<MeshKV*>(child)->GetPhysicsObject();
                // A static child, or one without a body, also joins as the world.
                if (object && object->body && object->filedMode != kBodyStatic) other = object->body;
            }
        }
        if (!self && !other) return;
        // Both sides being the same body leaves a joint to the world.
        if (self == other) other = nullptr;
        // ODE refuses a hinge2 joint held by one body alone.
        if (info.type == kJointHinge2 && (!self || !other)) continue;
        dJointID joint = nullptr;
        switch (info.type) {
        case kJointBall: joint = dJointCreateBall(world->GetWorld(), nullptr); break;
        case kJointHinge: joint = dJointCreateHinge(world->GetWorld(), nullptr); break;
        case kJointSlider: joint = dJointCreateSlider(world->GetWorld(), nullptr); break;
        case kJointUniversal: joint = dJointCreateUniversal(world->GetWorld(), nullptr); break;
        default: joint = dJointCreateHinge2(world->GetWorld(), nullptr); break;
        }
        // Skipped records mean joints can be shorter than jointInfos, so joints[i] need not belong
        // to jointInfos[i].
        joints.push_back(joint);
        // With no own body the other one is attached first, the world second.
        if (!self)
            dJointAttach(joint, other, nullptr);
        else
            dJointAttach(joint, self, other);
        dJointSetData(joint, this);
        // The anchor is stored in node space and moved to world space by the owner's world matrix.
        const D3DXVECTOR3 anchor = LocalToWorld(info.anchor);
        // Unit axes: ODE stops on a zero-length one.
        const D3DXQUATERNION turn = UnitQuaternion(info.orientation);
        // axis1 is the record's y axis turned by its orientation, axis2 its x axis.
        const D3DXVECTOR3 axis1 = RotateVectorByQuaternion({0, 1, 0}, turn);
        const D3DXVECTOR3 axis2 = RotateVectorByQuaternion({1, 0, 0}, turn);
        // Bounce and CFM are always set; the stops and their ERP and CFM only when the record has
        // limits.
        auto params = [&](void (*set)(dJointID, int, dReal)) {
            set(joint, dParamBounce, info.bounce);
            set(joint, dParamCFM, info.cfm);
            if (!info.limits) return;
            set(joint, dParamHiStop, info.highStop);
            set(joint, dParamLoStop, info.lowStop);
            set(joint, dParamStopERP, info.stopErp);
            set(joint, dParamStopCFM, info.stopCfm);
        };
        switch (info.type) {
        case kJointBall: dJointSetBallAnchor(joint, anchor.x, anchor.y, anchor.z); break;
        case kJointHinge:
            dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetHingeAxis(joint, axis1.x, axis1.y, axis1.z);
            params(dJointSetHingeParam);
            break;
        case kJointSlider:
            dJointSetSliderAxis(joint, axis1.x, axis1.y, axis1.z);
            params(dJointSetSliderParam);
            break;
        case kJointUniversal:
            dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
            dJointSetUniversalAxis1(joint, axis1.x, axis1.y, axis1.z);
            dJointSetUniversalAxis2(joint, axis2.x, axis2.y, axis2.z);
            params(dJointSetUniversalParam);
            break;
        default:
            dJointSetHinge2Anchor(joint, anchor.x, anchor.y, anchor.z);
            SetHinge2Axes(joint, axis1, axis2);
            dJointSetHinge2Param(joint, dParamBounce, info.bounce);
            dJointSetHinge2Param(joint, dParamCFM, info.cfm);
            // The first axis is always locked.
            dJointSetHinge2Param(joint, dParamLoStop, 0);
            dJointSetHinge2Param(joint, dParamHiStop, 0);
            // Hinge2 uses the suspension values in place of the stop ERP and CFM.
            dJointSetHinge2Param(joint, dParamSuspensionERP, info.suspensionErp);
            dJointSetHinge2Param(joint, dParamSuspensionCFM, info.suspensionCfm);
            break;
        }
    }
}

void PhysicsObject::DestroyJoints()
{
    PhysicsWorld* world = LiveWorld();
    if (world) {
        for (dJointID& joint : joints) {
            if (!joint) continue;
            if (world->IsStepping())
                world->DeferJoint(joint);
            else
                dJointDestroy(joint);
            joint = nullptr;
        }
    }
    // Without a live world the handles are only dropped.
    joints.clear();
}

void PhysicsObject::DestroyODE(bool restoreChildren)
{
    PhysicsWorld* world = g_PhysicsWorld;
    if (world) {
        // Children are reattached only for an object with joint records.
        if (restoreChildren && !jointInfos.empty()) world->ReattachChildrenOf(owner);
        world->Unfile(this, filedMode);
    }
    // Reset so BuildHierarchy's once-only check lets the object be built again.
    filedMode = kBodyNone;
    // After shutdown the world took every ODE object with it.
    if (world && world->HasWorld()) {
        // Chosen once, so every object of this call is freed the same way.
        const bool defer = world->IsStepping();
        DestroyJoints();
        for (size_t i = 0; i < transformGeoms.size(); ++i) {
            dGeomID transform = transformGeoms[i];
            if (!transform) continue;
            if (defer) {
                // The rest of the collision pass must skip this object's geoms.
                dGeomSetData(transform, nullptr);
                if (shapeGeoms[i]) dGeomSetData(shapeGeoms[i], nullptr);
                world->DeferGeom(transform);
            } else {
                dGeomDestroy(transform);
            }
        }
        for (GeomInfo& info : geomInfos) {
            if (!info.odeTriMesh) continue;
            // ODE's trimesh data points into the mesh's arrays, which is why the shared mesh goes
            // with it.
            if (defer)
                world->DeferTriMeshData(info.odeTriMesh, info.triMesh);
            else
                dGeomTriMeshDataDestroy(info.odeTriMesh);
            info.odeTriMesh = nullptr;
        }
        if (body) {
            // Cleared so a deferred body no longer leads back to this object.
            dBodySetData(body, nullptr);
            if (defer)
                world->DeferBody(body);
            else
                dBodyDestroy(body);
        }
    }
    transformGeoms.clear();
    shapeGeoms.clear();
    joints.clear();
    // Out of the dynamic list, nothing would clear these records any more.
    contacts.clear();
    // Set last, so CreateBody and CreateSensorBody can run again.
    body = nullptr;
}

void PhysicsObject::SetMode(int mode)
{
    // The list a mode is filed under; modes outside the range map to kBodyNone.
    const int filed = mode >= kBodyStatic && mode <= kBodyDynamic ? mode : kBodyNone;
    // A clone may share a mode it is not filed under yet.
    if (bodyInfo->mode == mode && filedMode == filed) return;
    DestroyODE(true);
    bodyInfo->mode = mode;
    // Already-built descendants are skipped by the once-only check.
    BuildHierarchy(owner, true);
}

void PhysicsObject::ApplyDamping()
{
    if (!body) return;
    // v less d along v, or nothing where that would turn it round.
    auto damped = [](const dReal* current, float d) {
        const D3DXVECTOR3 v = FromOde(current);
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const D3DXVECTOR3 n = len > 0 ? v / len : D3DXVECTOR3(0, 0, 0);
        const D3DXVECTOR3 w = v - n * d;
        return w.x * v.x + w.y * v.y + w.z * v.z > 0.0f ? w : D3DXVECTOR3(0, 0, 0);
    };
    const float linear = bodyInfo->linearDamping, angular = bodyInfo->angularDamping;
    // A damping of zero leaves that velocity untouched.
    const D3DXVECTOR3 l = linear != 0.0f ? damped(dBodyGetLinearVel(body), linear) : D3DXVECTOR3{};
    const D3DXVECTOR3 a = angular != 0.0f ? damped(dBodyGetAngularVel(body), angular) : D3DXVECTOR3{};
    if (linear != 0.0f) dBodySetLinearVel(body, l.x, l.y, l.z);
    if (angular != 0.0f) dBodySetAngularVel(body, a.x, a.y, a.z);
}

void PhysicsObject::SetUserData(int slot, void* pointer)
{
    // Slots outside 0..kUserDataSlots-1 are ignored.
    if (slot >= 0 && slot < kUserDataSlots) userData[slot] = pointer;
}

void** PhysicsObject::GetUserDataSlot(int slot)
{
    return slot >= 0 && slot < kUserDataSlots ? &userData[slot] : nullptr;
}

GeomInfo* PhysicsObject::GetGeomInfo(int i)
{
    return i >= 0 && i < int(geomInfos.size()) ? &geomInfos[size_t(i)] : nullptr;
}

void PhysicsObject::AddGeomInfo(const GeomInfo& info)
{
    geomInfos.push_back(info);
    // The new record has no ODE data; its shape appears only at the next build.
    geomInfos.back().odeTriMesh = nullptr;
}

const TriMeshData* PhysicsObject::GetTriMeshData() const
{
    // The first record with a triangle mesh, null when none has one.
    for (const GeomInfo& g : geomInfos)
        if (g.triMesh) return g.triMesh.get();
    return nullptr;
}

JointInfo* PhysicsObject::GetJointInfo(int i)
{
    return i >= 0 && i < int(jointInfos.size()) ? &jointInfos[size_t(i)] : nullptr;
}

dGeomID PhysicsObject::GetShapeGeom(int i) const
{
    return i >= 0 && i < int(shapeGeoms.size()) ? shapeGeoms[size_t(i)] : nullptr;
}

void PhysicsObject::SetShapeGeom(int i, dGeomID geom)
{
    if (i >= 0 && i < int(shapeGeoms.size())) shapeGeoms[size_t(i)] = geom;
}

dGeomID PhysicsObject::GetTransformGeom(int i) const
{
    return i >= 0 && i < int(transformGeoms.size()) ? transformGeoms[size_t(i)] : nullptr;
}

dJointID PhysicsObject::GetJoint(int i) const { return i >= 0 && i < int(joints.size()) ? joints[size_t(i)] : nullptr; }

void PhysicsObject::SetJoint(int i, dJointID joint)
{
    if (i >= 0 && i < int(joints.size())) joints[size_t(i)] = joint;
}

// With store false only the live shape moves; true also updates the record, so a rebuild or Write
// keeps the change.
void PhysicsObject::SetGeomPosition(int i, const D3DXVECTOR3& p, bool store)
{
    if (dGeomID shape = GetShapeGeom(i)) dGeomSetPosition(shape, p.x, p.y, p.z);
    if (store && i >= 0 && i < int(geomInfos.size())) geomInfos[size_t(i)].position = p;
}

void PhysicsObject::SetGeomOrientation(int i, const D3DXQUATERNION& q, bool store)
{
    if (dGeomID shape = GetShapeGeom(i)) {
        dQuaternion o;
        ToOde(q, o);
        dGeomSetQuaternion(shape, o);
    }
    if (store && i >= 0 && i < int(geomInfos.size())) geomInfos[size_t(i)].orientation = q;
}

void PhysicsObject::SetSphereRadius(int i, float radius)
{
    dGeomID shape = GetShapeGeom(i);
    GeomInfo* info = GetGeomInfo(i);
    // An unbuilt object changes nothing, not even the record; a negative or NaN radius fails the
    // test.
    if (!shape || !info || info->type != kGeomSphere || !(radius >= 0) || !std::isfinite(radius)) return;
    dGeomSphereSetRadius(shape, radius);
    info->size.x = radius;
}

void PhysicsObject::SetBoxLengths(int i, const D3DXVECTOR3& l)
{
    dGeomID shape = GetShapeGeom(i);
    GeomInfo* info = GetGeomInfo(i);
    // A negative or NaN length on any axis rejects the whole call.
    if (!shape || !info || info->type != kGeomBox || !(l.x >= 0 && l.y >= 0 && l.z >= 0)) return;
    dGeomBoxSetLengths(shape, l.x, l.y, l.z);
    info->size = l;
}

void PhysicsObject::SetCapsuleParams(int i, float radius, float length)
{
    dGeomID shape = GetShapeGeom(i);
    GeomInfo* info = GetGeomInfo(i);
    if (!shape || !info || info->type != kGeomCapsule || !(radius >= 0 && length >= 0)) return;
    dGeomCapsuleSetParams(shape, radius, length);
    info->size.x = radius;
    info->size.y = length;
}

D3DXVECTOR3 PhysicsObject::GetPosition() const
{
    if (body) return FromOde(dBodyGetPosition(body));
    // Without a body the node's own pose is returned.
    return owner ? owner->GetPositionValue(false) : D3DXVECTOR3{0, 0, 0};
}

D3DXQUATERNION PhysicsObject::GetOrientation() const
{
    if (body) return FromOdeQuaternion(dBodyGetQuaternion(body));
    return owner ? owner->GetOrientationValue(false) : D3DXQUATERNION{0, 0, 0, 1};
}

void PhysicsObject::SetPosition(const D3DXVECTOR3& p)
{
    // Setters do nothing without a body.
    if (body) dBodySetPosition(body, p.x, p.y, p.z);
}

void PhysicsObject::SetOrientation(const D3DXQUATERNION& q)
{
    if (!body) return;
    dQuaternion o;
    ToOde(q, o);
    dBodySetQuaternion(body, o);
}

D3DXVECTOR3 PhysicsObject::GetLinearVelocity() const
{
    return body ? BodyVector(dBodyGetLinearVel(body)) : D3DXVECTOR3{0, 0, 0};
}
D3DXVECTOR3 PhysicsObject::GetAngularVelocity() const
{
    return body ? BodyVector(dBodyGetAngularVel(body)) : D3DXVECTOR3{0, 0, 0};
}
void PhysicsObject::SetLinearVelocity(const D3DXVECTOR3& v)
{
    if (body) dBodySetLinearVel(body, v.x, v.y, v.z);
}
void PhysicsObject::SetAngularVelocity(const D3DXVECTOR3& v)
{
    if (body) dBodySetAngularVel(body, v.x, v.y, v.z);
}
void PhysicsObject::AddForce(const D3DXVECTOR3& f)
{
    if (body) dBodyAddForce(body, f.x, f.y, f.z);
}
void PhysicsObject::AddTorque(const D3DXVECTOR3& t)
{
    if (body) dBodyAddTorque(body, t.x, t.y, t.z);
}
void PhysicsObject::AddForceAtPosition(const D3DXVECTOR3& f, const D3DXVECTOR3& p)
{
    if (body) dBodyAddForceAtPos(body, f.x, f.y, f.z, p.x, p.y, p.z);
}
void PhysicsObject::AddForceAtRelPosition(const D3DXVECTOR3& f, const D3DXVECTOR3& p)
{
    if (body) dBodyAddForceAtRelPos(body, f.x, f.y, f.z, p.x, p.y, p.z);
}
// The force is the impulse divided by the frame step, so over one step of that length it changes
// momentum by the impulse.
void PhysicsObject::AddImpulse(const D3DXVECTOR3& impulse) { AddForce(impulse / kFrameStep); }
void PhysicsObject::AddAngularImpulse(const D3DXVECTOR3& impulse) { AddTorque(impulse / kFrameStep); }
D3DXVECTOR3 PhysicsObject::GetForce() const { return body ? BodyVector(dBodyGetForce(body)) : D3DXVECTOR3{0, 0, 0}; }
D3DXVECTOR3 PhysicsObject::GetTorque() const { return body ? BodyVector(dBodyGetTorque(body)) : D3DXVECTOR3{0, 0, 0}; }
void PhysicsObject::SetForce(const D3DXVECTOR3& f)
{
    if (body) dBodySetForce(body, f.x, f.y, f.z);
}
void PhysicsObject::SetTorque(const D3DXVECTOR3& t)
{
    if (body) dBodySetTorque(body, t.x, t.y, t.z);
}

D3DXVECTOR3 PhysicsObject::GetRelPointVelocity(const D3DXVECTOR3& p) const
{
    if (!body) return {0, 0, 0};
    dVector3 v;
    // The point is given in body coordinates; ODE returns its velocity in world coordinates.
    dBodyGetRelPointVel(body, p.x, p.y, p.z, v);
    return FromOde(v);
}

void PhysicsObject::SetEnabled(bool on)
{
    if (!body) return;
    if (on)
        dBodyEnable(body);
    else
        dBodyDisable(body);
    // Each shape is switched with the body; the transform geoms are left as they are.
    for (dGeomID shape : shapeGeoms) {
        if (!shape) continue;
        if (on)
            dGeomEnable(shape);
        else
            dGeomDisable(shape);
    }
}

D3DXVECTOR3 PhysicsObject::LocalToWorld(const D3DXVECTOR3& point) const
{
    // Without an owner the point comes back unchanged.
    return owner ? VectorTransformCoord(point, owner->GetWorldMatrix()) : point;
}

D3DXVECTOR3 PhysicsObject::SumContactNormals(bool normalise) const
{
    if (contacts.empty()) return {0, 1, 0};
    D3DXVECTOR3 sum{0, 0, 0};
    for (const PhysicsContact& c : contacts) sum += FromOde(c.geometry.normal);
    // Normals (0, 1, 0) and (1, 0, 0) sum to (1, 1, 0), about (0.707, 0.707, 0) normalised.
    return normalise ? VectorNormalize(sum) : sum;
}
