// PhysicsObject: the physics side of one mesh node: its collision records
// (body, shapes, joints; clones share the body record and the triangle
// meshes) and the ODE objects made from them: one body, one transform geom
// with one shape per shape record, one joint per joint record. The mesh node
// owns it; the world lists it by the mode it was filed under.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ode/ode.h>

#include "core/MathTypes.h"
#include "physics/CollisionData.h"
#include "physics/OdeMemory.h"

class MeshKV;
class MemoryFile;
class PhysicsObject;
class RenderObject;

// Decides one contact: (this object, the other, the contact with its
// geometry filled); true makes a contact joint, and then the surface must
// have been filled.
using ContactCallback = bool (*)(PhysicsObject* first, PhysicsObject* second, dContact& contact);

// A contact of the current step, kept by dynamic objects. The other object
// becomes null when it is destroyed before the record is read.
struct PhysicsContact {
    PhysicsObject* other = nullptr;
    dContactGeom geometry{};
};

class alignas(64) PhysicsObject {
public:
    static constexpr int kUserDataSlots = 8;

    // A default body record, nothing else.
    explicit PhysicsObject(MeshKV* owner);
    // Objects live in the physics pool, next to their ODE bodies and shapes
    // (physics/OdeMemory.h).
    static void* operator new(size_t size);
    static void operator delete(void* block);
    // Shares the source's body record and triangle meshes; own copies of the
    // shape and joint records; no ODE objects yet.
    PhysicsObject(MeshKV* owner, const PhysicsObject& source);
    // From the records of a "collision_data" section.
    PhysicsObject(MeshKV* owner, CollisionData data);
    ~PhysicsObject();
    PhysicsObject(const PhysicsObject&) = delete;
    PhysicsObject& operator=(const PhysicsObject&) = delete;

    // The section as the mesh file stores it.
    void Write(std::vector<uint8_t>& out) const;

    // Files the node (and with descendants every mesh below it) with the
    // world by mode and makes the bodies; joints too while the simulation
    // runs. Objects already built are left as they are.
    static void BuildHierarchy(RenderObject* node, bool withDescendants);
    void CreateBody(int mode);
    // For a projector's sensor: very heavy, no gravity, triangle meshes with
    // their callbacks; filed by the projector, not by mode.
    void CreateSensorBody();
    void UpdateMass(float density);
    void CreateJoints();
    void DestroyJoints();
    // Leaves the world and frees (or, while it steps, defers) every ODE object.
    void DestroyODE(bool restoreChildren);
    void SetMode(int mode);
    void ApplyDamping();

    MeshKV* GetOwner() const { return owner; }
    BodyInfo* GetBodyInfo() const { return bodyInfo; }
    dBodyID GetBody() const { return body; }
    int GetMode() const { return bodyInfo->mode; }
    int GetBodyMode() const { return GetMode(); }
    // The world list the object sits in (0: none); a clone may have changed
    // the shared mode since.
    int GetFiledMode() const { return filedMode; }
    int GetCategory() const { return bodyInfo->category; }
    float GetFriction() const { return bodyInfo->friction; }
    float GetRestitution() const { return bodyInfo->restitution; }
    float GetDensity() const { return bodyInfo->density; }
    float GetAutoDisableThreshold() const { return bodyInfo->autoDisableThreshold; }
    void SetLinearDamping(float d) { bodyInfo->linearDamping = d; }
    void SetAngularDamping(float d) { bodyInfo->angularDamping = d; }
    bool GetCollision() const { return collision; }
    void SetCollision(bool on) { collision = on; }
    void SetUserData(int slot, void* pointer);
    void** GetUserDataSlot(int slot);
    ContactCallback GetContactCallback() const { return callback; }
    void SetContactCallback(ContactCallback fn) { callback = fn; }

    int GetGeomInfoCount() const { return int(geomInfos.size()); }
    GeomInfo* GetGeomInfo(int i);
    void AddGeomInfo(const GeomInfo& info);
    const TriMeshData* GetTriMeshData() const;
    int GetJointInfoCount() const { return int(jointInfos.size()); }
    JointInfo* GetJointInfo(int i);
    void AddJointInfo(const JointInfo& info) { jointInfos.push_back(info); }
    dGeomID GetShapeGeom(int i) const;
    void SetShapeGeom(int i, dGeomID geom);
    dGeomID GetTransformGeom(int i) const;
    dJointID GetJoint(int i) const;
    void SetJoint(int i, dJointID joint);
    int GetJointCount() const { return int(joints.size()); }
    void SetGeomPosition(int i, const D3DXVECTOR3& p, bool store);
    void SetGeomOrientation(int i, const D3DXQUATERNION& q, bool store);
    void SetSphereRadius(int i, float radius);
    void SetBoxLengths(int i, const D3DXVECTOR3& lengths);
    void SetCapsuleParams(int i, float radius, float length);

    D3DXVECTOR3 GetPosition() const;
    D3DXQUATERNION GetOrientation() const;
    void SetPosition(const D3DXVECTOR3& p);
    void SetOrientation(const D3DXQUATERNION& q);
    D3DXVECTOR3 GetLinearVelocity() const;
    D3DXVECTOR3 GetAngularVelocity() const;
    void SetLinearVelocity(const D3DXVECTOR3& v);
    void SetAngularVelocity(const D3DXVECTOR3& v);
    void AddForce(const D3DXVECTOR3& f);
    void AddTorque(const D3DXVECTOR3& t);
    void AddForceAtPosition(const D3DXVECTOR3& f, const D3DXVECTOR3& worldPoint);
    void AddForceAtRelPosition(const D3DXVECTOR3& f, const D3DXVECTOR3& bodyPoint);
    // Spread over one frame of the main loop.
    void AddImpulse(const D3DXVECTOR3& impulse);
    void AddAngularImpulse(const D3DXVECTOR3& impulse);
    D3DXVECTOR3 GetForce() const;
    D3DXVECTOR3 GetTorque() const;
    void SetForce(const D3DXVECTOR3& f);
    void SetTorque(const D3DXVECTOR3& t);
    D3DXVECTOR3 GetRelPointVelocity(const D3DXVECTOR3& bodyPoint) const;
    bool IsEnabled() const { return body && dBodyIsEnabled(body) == 1; }
    void SetEnabled(bool on);
    D3DXVECTOR3 LocalToWorld(const D3DXVECTOR3& point) const;
    // (0, 1, 0) without contacts.
    D3DXVECTOR3 SumContactNormals(bool normalise) const;

    PhysicsList<PhysicsContact>& GetContacts() { return contacts; }
    const PhysicsList<PhysicsContact>& GetContacts() const { return contacts; }

    // Ask the memory early for what deciding a contact reads beyond the
    // object's first line: its body record and the place of its next contact
    // record.
    void PrefetchForContact() const
    {
        __builtin_prefetch(bodyInfo);
        if (!contacts.data()) return;  // no room for contact records yet
        const char* next = reinterpret_cast<const char*>(contacts.data() + contacts.size());
        __builtin_prefetch(next, 1);
        __builtin_prefetch(next + sizeof(PhysicsContact) - 1, 1);
    }

private:
    PhysicsObject(MeshKV* owner, std::shared_ptr<BodyInfo> body);
    void CreateGeoms(bool withCallbacks);
    void PlaceBodyAtNode();

    // What the world's step reads of every dynamic object, and the near
    // callback of both objects of a contact, lies in the object's first cache
    // line (see the class's alignment).
    MeshKV* owner;
    dBodyID body = nullptr;
    // The body record, owned with the clones that share it by sharedBody.
    BodyInfo* const bodyInfo;
    PhysicsList<PhysicsContact> contacts;
    ContactCallback callback = nullptr;
    int filedMode = kBodyNone;
    bool collision = true;
    const std::shared_ptr<BodyInfo> sharedBody;
    PhysicsList<GeomInfo> geomInfos;
    PhysicsList<dGeomID> shapeGeoms;
    PhysicsList<dGeomID> transformGeoms;
    PhysicsList<JointInfo> jointInfos;
    PhysicsList<dJointID> joints;
    void* userData[kUserDataSlots] = {};

    friend class PhysicsWorld;
    friend struct PhysicsObjectLayout;
};
