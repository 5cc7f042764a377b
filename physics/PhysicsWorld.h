// PhysicsWorld: the rigid-body world of the game over ODE. It owns the ODE
// world, the one space holding every object's transform geoms and the joint
// group of each step's contacts; it lists the physics objects by mode
// without owning them, runs one fixed step per frame tick, decides every
// contact (the object's own callback, else the category-pair table, else the
// default surface while the simulation runs) and defers the destruction of
// ODE objects released while a step runs. Created as the last engine
// singleton; the scene host steps it and switches its simulation with the
// test mode.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include <ode/ode.h>

#include "core/MathTypes.h"
#include "physics/PhysicsObject.h"

class MeshKV;
class RenderObject;
class Scene;
class TriMeshRenderer;

// The physics step at time scale 1: 0.016667 as a float, a little longer
// than the main loop's frame step.
inline constexpr float kPhysicsStep = std::bit_cast<float>(0x3C88893Bu);

// The default contact surface: bounce only, mu and bounce the products of
// both objects' friction and restitution. Accepts.
bool DefaultContactSurface(PhysicsObject* first, PhysicsObject* second, dContact& contact);
// Refuses: the pair passes through each other.
bool NoContact(PhysicsObject* first, PhysicsObject* second, dContact& contact);
D3DXVECTOR3 GetContactPosition(const dContact& contact);
D3DXVECTOR3 GetContactNormal(const dContact& contact);
// Boxes of six floats, maximum corner first; touching counts.
bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b);

// What the world asks of mesh projectors: empty their contacts before each
// step, and take the triangles a sensor touches. The sensor code's functions
// unless a test puts its own in place (ProjectorSensorHooks gives them back).
struct ProjectorHooks {
    void (*clearContacts)() = nullptr;
    void (*onContact)(void* projector, PhysicsObject* triMeshObject, const int* triangles, int count) = nullptr;
};
extern ProjectorHooks g_ProjectorHooks;

class PhysicsWorld {
public:
    struct StartState {
        PhysicsObject* object;
        D3DXVECTOR3 position;
        D3DXQUATERNION orientation;
        float alpha;
    };
    // A node taken out of its parent's transform while the simulation runs.
    struct ChildInit {
        RenderObject* node;
        RenderObject* parent;
        D3DXVECTOR3 position;
        D3DXQUATERNION orientation;
    };

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    bool Create();
    void DestroyWorld();
    bool HasWorld() const { return world != nullptr; }
    dWorldID GetWorld() const { return world; }
    dSpaceID GetSpace() const { return space; }

    // One step when tick says this pass is a tick of the frame timer (the
    // caller knows); dt is not used: a step always lasts the fixed length.
    void Step(float dt, bool tick);

    // Called once at the end of every step that ran, after its contacts and
    // its integration, while the step still defers: what it frees is
    // destroyed, and what it makes is built, as the step closes. The pair
    // callbacks' owner plays there what its contacts decided. One at a time;
    // null takes it away.
    using StepEndHandler = void (*)(void* user);
    void SetStepEndHandler(StepEndHandler handler, void* user);
    bool HasStepEndHandler(void* user) const { return stepEnd && stepEndUser == user; }

    static void SetPairCallback(int categoryA, int categoryB, ContactCallback fn);
    static bool FindPairCallback(int categoryA, int categoryB, int* index);
    static void ClearPairCallbacks();

    void SetSimulation(bool on);
    bool IsSimulating() const { return simulation; }
    bool IsStepping() const { return stepping; }
    void DetachNode(RenderObject* node);
    void ReattachNode(const ChildInit& record);
    void CopyBodyToNode(PhysicsObject* object);
    void CaptureStartState();
    void RestoreStartState();
    void SetGravity(float g);
    float GetGravity() const { return gravity; }
    void SetPaused(bool on) { paused = on; }
    bool IsPaused() const { return paused; }
    void SetTimeScale(float scale) { timeScale = scale; }
    float GetTimeScale() const { return timeScale; }
    void DestroyAllJoints();
    void AddSensor(PhysicsObject* sensor);
    void RemoveSensor(PhysicsObject* sensor);
    void CollectObjects(std::vector<PhysicsObject*>& out) const;
    // Index in the dynamic list of the first object whose node the ray hits,
    // or -1; the plane goes through the hit, facing the camera.
    int PickDynamicObject(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXPLANE* plane) const;
    void UpdateKinematic(PhysicsObject*) {}

    // The list of a mode (1 static, 2 kinematic, 3 dynamic, 4 sensors).
    std::vector<PhysicsObject*>& GetList(int mode);
    void File(PhysicsObject* object, int mode);
    void Unfile(PhysicsObject* object, int mode);
    bool IsFiled(const PhysicsObject* object, int mode) const;
    // A destroyed object leaves every record that names it: other objects'
    // contacts, start states and detached nodes of its node.
    void ForgetObject(PhysicsObject* object);
    // A node about to be deleted: detached-node records of it or of its
    // parent are put back first, so no record outlives its nodes.
    void ForgetNode(RenderObject* node);
    // Puts back the detached nodes whose parent is that node.
    void ReattachChildrenOf(RenderObject* parent);
    const std::vector<ChildInit>& GetDetached() const { return detached; }

    // The debug display: every shape as a translucent blue primitive. The
    // five primitive meshes are loaded once as nodes of the scene; the
    // triangle-mesh renderers are rebuilt on each load, so objects added
    // later show their triangle meshes from the next load on.
    void LoadDebugMeshes(Scene* scene);
    void DrawDebug();
    // The counter pairs triangle-mesh shapes with the renderers in load order.
    void DrawObjectDebug(PhysicsObject* object, int& triMeshCounter);
    enum DebugMesh {
        kDebugSphere,
        kDebugBox,
        kDebugCapsuleMiddle,
        kDebugCapsuleTop,
        kDebugCapsuleBottom,
        kDebugMeshCount
    };
    MeshKV* GetDebugMesh(int which) const { return debugMeshes[which]; }
    int GetTriMeshRendererCount() const { return int(triMeshRenderers.size()); }

    void DeferJoint(dJointID j) { deferredJoints.push_back(j); }
    void DeferGeom(dGeomID g) { deferredGeoms.push_back(g); }
    // The triangles stay alive with the ODE data that points into them.
    void DeferTriMeshData(dTriMeshDataID d, std::shared_ptr<const TriMeshData> mesh)
    {
        deferredTriMeshData.push_back(d);
        deferredMeshes.push_back(std::move(mesh));
    }
    // A node made inside a contact callback is built after the step.
    void QueueBuild(RenderObject* node) { pendingBuilds.push_back(node); }
    void AddDetached(const ChildInit& record) { detached.push_back(record); }
    void DeferBody(dBodyID b) { deferredBodies.push_back(b); }
    bool HasDeferred() const
    {
        return !deferredJoints.empty() || !deferredGeoms.empty() || !deferredTriMeshData.empty() ||
            !deferredBodies.empty();
    }

private:
    static void NearCallback(void* data, dGeomID geom1, dGeomID geom2);
    void Collide(dGeomID geom1, dGeomID geom2);
    void DestroyDeferred();
    void StopIfLost(PhysicsObject* object);
    void ReleaseDebugMeshes();

    std::vector<PhysicsObject*> staticObjects;
    std::vector<PhysicsObject*> kinematicObjects;
    std::vector<PhysicsObject*> dynamicObjects;
    std::vector<PhysicsObject*> sensors;
    std::vector<StartState> startStates;
    std::vector<ChildInit> detached;
    bool paused = false;
    bool simulation = false;
    float timeScale = 1.0f;
    float gravity = 9.8f;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
    dContactGeom scratch[64];
    bool stepping = false;
    StepEndHandler stepEnd = nullptr;
    void* stepEndUser = nullptr;
    std::vector<dJointID> deferredJoints;
    std::vector<dGeomID> deferredGeoms;
    std::vector<dTriMeshDataID> deferredTriMeshData;
    std::vector<dBodyID> deferredBodies;
    std::vector<std::shared_ptr<const TriMeshData>> deferredMeshes;
    std::vector<RenderObject*> pendingBuilds;
    std::vector<RenderObject*> buildingNow;  // the builds of the step just ended
    MeshKV* debugMeshes[kDebugMeshCount] = {};
    std::vector<std::unique_ptr<TriMeshRenderer>> triMeshRenderers;
};

// The world while it exists, else null: code that may run after shutdown
// (an object destroyed with its mesh) tests it first.
extern PhysicsWorld* g_PhysicsWorld;
