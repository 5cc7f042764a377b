// The physics side of mesh projectors: their capsule sensors, and what the
// world hands them of the objects and triangles the sensors touch.
#include "physics/ProjectorSensor.h"

#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "physics/TriMeshData.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MeshProjector.h"
#include "scene/SceneImports.h"

namespace {

// Triangle fields are filled only when the object's first shape is a triangle mesh; for any other
// object they keep the ProjectorTarget defaults.
ProjectorTarget Describe(PhysicsObject* object)
{
    ProjectorTarget t;
    t.object = object;
    t.owner = object->GetOwner();
    t.mode = object->GetMode();
    t.category = object->GetCategory();
    const GeomInfo* first = object->GetGeomInfo(0);
    if (first && first->triMesh) {
        const TriMeshData& mesh = *first->triMesh;
        t.triMesh = &mesh;
        t.faces = mesh.GetFaces();
        t.triangleCount = mesh.GetTriangleCount();
        t.vertices = mesh.GetVertices();
        t.vertexCount = mesh.GetVertexCount();
    }
    return t;
}

// CreateSensor stores the projector in user-data slot 0; a null sensor or an empty slot gives
// null.
MeshProjector* ProjectorOf(PhysicsObject* sensor)
{
    void** slot = sensor ? sensor->GetUserDataSlot(0) : nullptr;
    return slot ? static_cast<MeshProjector*>(*slot) : nullptr;
}

// A sensor never makes a contact joint; it only gathers.
bool OnSensorContact(PhysicsObject* sensor, PhysicsObject* other, dContact& contact)
{
    MeshProjector* projector = ProjectorOf(sensor);
    if (!projector || !other) return false;
    // The sensor of another projector is nothing to project on.
    if (other->GetMode() == kBodySensor) return false;
    // The world passes the sensor first whichever geom it was, because it calls the callback's own
    // object first. Returning false either way means no contact joint is made, so the sensor never
    // pushes the other body.
    projector->OnObjectContact(Describe(other), GetContactPosition(contact));
    return false;
}

// Installed as the world's onContact hook; the projector arrives untyped and is cast back here.
void OnTriangles(void* projector, PhysicsObject* object, const int* triangles, int count)
{
    if (!projector || !object) return;
    static_cast<MeshProjector*>(projector)->OnContact(Describe(object), triangles, count);
}

// Runs through the clearContacts hook at the start of every step, before collision, so each
// projector gathers only that step's contacts.
void ClearAll()
{
    if (!g_MeshManager) return;
    for (int i = 0; i < g_MeshManager->GetProjectorCount(); ++i) g_MeshManager->GetProjector(i)->ClearClipBuffers();
}

PhysicsObject* CreateSensor(MeshKV* mesh, MeshProjector* projector, const D3DXVECTOR3& offset, float radius,
                            float length)
{
    // With no world there is nothing to collide against, and callers get null.
    if (!g_PhysicsWorld || !g_PhysicsWorld->HasWorld()) return nullptr;
    auto* sensor = new PhysicsObject(mesh);
    sensor->GetBodyInfo()->mode = kBodySensor;
    // Never moved by forces: a sphere's mass only keeps ODE content, and it
    // stays positive for a flat mesh whose box has no height.
    sensor->GetBodyInfo()->massShape = kMassSphere;
    // The capsule is shape 0, the index that PlaceShape and SetCapsule address.
    GeomInfo capsule;
    capsule.type = kGeomCapsule;
    capsule.position = offset;
    capsule.size = {radius, length, 0};
    sensor->AddGeomInfo(capsule);
    sensor->SetUserData(0, projector);
    sensor->SetContactCallback(OnSensorContact);
    sensor->CreateSensorBody();
    return sensor;
}

void DestroySensor(PhysicsObject* sensor) { delete sensor; }

// AddSensor does not check for duplicates, so filing twice lists the sensor twice; one removal
// erases every copy.
void FileSensor(PhysicsObject* sensor, bool on)
{
    if (!g_PhysicsWorld) return;
    if (on)
        g_PhysicsWorld->AddSensor(sensor);
    else
        g_PhysicsWorld->RemoveSensor(sensor);
}

bool HasBody(const PhysicsObject* sensor) { return sensor->GetBody() != nullptr; }

void PlaceBody(PhysicsObject* sensor, const D3DXVECTOR3& position, const D3DXQUATERNION& orientation)
{
    sensor->SetPosition(position);
    sensor->SetOrientation(orientation);
}

void PlaceShape(PhysicsObject* sensor, const D3DXVECTOR3& offset, const D3DXQUATERNION& orientation)
{
    sensor->SetGeomPosition(0, offset, true);
    sensor->SetGeomOrientation(0, orientation, true);
}

void SetCapsule(PhysicsObject* sensor, float radius, float length) { sensor->SetCapsuleParams(0, radius, length); }

}  // namespace

// The hooks the world uses by default; ProjectorSensorHooks returns the same pair so a test that
// swapped them in can put these back.
ProjectorHooks g_ProjectorHooks{ClearAll, OnTriangles};

ProjectorHooks ProjectorSensorHooks() { return {ClearAll, OnTriangles}; }

// The sensor operations handed to the projector code.
ProjectorPhysicsOps PhysicsProjectorOps()
{
    ProjectorPhysicsOps ops;
    ops.createSensor = CreateSensor;
    ops.destroySensor = DestroySensor;
    ops.fileSensor = FileSensor;
    ops.hasBody = HasBody;
    ops.placeBody = PlaceBody;
    ops.placeShape = PlaceShape;
    ops.setCapsule = SetCapsule;
    return ops;
}
