// The physics description of a mesh node as stored in its mesh file's
// "collision_data" section: one body record, the shape records (each maybe
// with a collision triangle mesh) and the joint records, in a text frame of
// keywords and braces around raw little-endian payloads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <ode/ode.h>

#include "core/MathTypes.h"
#include "physics/TriMeshData.h"

class MemoryFile;

// The largest coordinate or size a collision shape may have: ODE's hash
// space stops on bounds beyond its integer grid.
inline constexpr float kMaxCollisionExtent = 1e6f;

enum BodyMode : int32_t { kBodyNone = 0, kBodyStatic = 1, kBodyKinematic = 2, kBodyDynamic = 3, kBodySensor = 4 };
enum MassShape : int32_t { kMassBox = 0, kMassSphere = 1, kMassCapsule = 2 };
enum GeomType : int32_t { kGeomBox = 0, kGeomSphere = 1, kGeomCapsule = 2, kGeomTriMesh = 3 };
enum JointType : int32_t { kJointBall = 0, kJointHinge = 1, kJointSlider = 2, kJointUniversal = 3, kJointHinge2 = 4 };

// The body of a physics object; clones share one.
struct BodyInfo {
    static constexpr int kPayloadSize = 44;

    // Records live next to the physics objects (physics/OdeMemory.h); see
    // NewBodyInfo.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t mode = kBodyNone;
    int32_t category = 0;
    int32_t massShape = kMassBox;
    float friction = 1.0f;
    float restitution = 0.5f;
    float density = 1.0f;
    float linearDamping = 0.01f;
    float angularDamping = 0.01f;
    float autoDisableThreshold = 0.01f;
    uint32_t reserved[2] = {};
    // Not stored: whether steps copy the body to the node and damp it.
    bool sync = true;

    // The block from just after its keyword; false when it is cut short or
    // holds a mode or mass shape out of range, or a value that is not finite.
    bool Read(MemoryFile& file);
    void Write(std::vector<uint8_t>& out) const;
};

// A default body record, shared the way the records are.
std::shared_ptr<BodyInfo> NewBodyInfo();

// One collision shape, placed in the body's frame.
struct GeomInfo {
    static constexpr int kPayloadSize = 48;

    int32_t type = kGeomBox;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    // Box: side lengths. Sphere: x radius. Capsule: x radius, y length of the
    // cylinder part (along the shape's z axis).
    D3DXVECTOR3 size{1, 1, 1};
    // Shared by the copies of clones.
    std::shared_ptr<const TriMeshData> triMesh;
    // Made with the geom, never stored.
    dTriMeshDataID odeTriMesh = nullptr;

    bool Read(MemoryFile& file);
    void Write(std::vector<uint8_t>& out) const;
};

// One joint from the owner to one of its child nodes.
struct JointInfo {
    static constexpr int kPayloadSize = 69;  // the floats after the limits byte are not aligned

    int32_t type = kJointBall;
    D3DXVECTOR3 anchor{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    int32_t childIndex = -1;
    float bounce = 0.0f;
    float cfm = 0.00001f;
    bool limits = false;
    float highStop = 3.4028235e38f;
    float lowStop = -3.4028235e38f;
    float stopErp = 0.2f;
    float stopCfm = 0.00001f;
    float suspensionErp = 0.2f;
    float suspensionCfm = 0.00001f;

    bool Read(MemoryFile& file);
    void Write(std::vector<uint8_t>& out) const;
};

// The records of one section.
struct CollisionData {
    std::shared_ptr<BodyInfo> body;
    std::vector<GeomInfo> geoms;
    std::vector<JointInfo> joints;
};

// Reads the section from just after its keyword to just after its closing
// brace. False for a damaged section: a block cut short or out of range, no
// closing brace, or no body record.
bool ReadCollisionData(MemoryFile& file, CollisionData& out);
void WriteCollisionData(const CollisionData& data, std::vector<uint8_t>& out);
