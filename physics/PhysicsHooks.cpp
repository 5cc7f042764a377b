// The seam the scene graph reaches its mesh nodes' physics objects through.
#include "core/MemoryFile.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "physics/ProjectorSensor.h"
#include "scene/MeshKV.h"
#include "scene/MeshPhysics.h"

namespace {
// Reads one collision section into a new object for owner; when the read fails it returns null, so
// the node is left without physics.
PhysicsObject* ReadObject(MeshKV* owner, MemoryFile& file)
{
    CollisionData data;
    if (!ReadCollisionData(file, data)) return nullptr;
    return new PhysicsObject(owner, std::move(data));
}

PhysicsObject* CopyObject(MeshKV* owner, const PhysicsObject* source) { return new PhysicsObject(owner, *source); }

void DestroyObject(PhysicsObject* object) { delete object; }

void WriteObject(const PhysicsObject* object, std::vector<uint8_t>& out)
{
    // An object whose mode is kBodyNone appends nothing, so out stays unchanged.
    if (object->GetMode() != kBodyNone) object->Write(out);
}

void BuildObject(MeshKV* node) { PhysicsObject::BuildHierarchy(node, true); }

void ForgetNode(MeshKV* node)
{
    if (g_PhysicsWorld) g_PhysicsWorld->ForgetNode(node);
}
}  // namespace

// Fills every slot of g_MeshPhysicsOps so mesh nodes reach physics only through these functions;
// the projector's hooks are installed in the same call.
void InstallPhysicsHooks()
{
    g_MeshPhysicsOps.read = ReadObject;
    g_MeshPhysicsOps.copy = CopyObject;
    g_MeshPhysicsOps.destroy = DestroyObject;
    g_MeshPhysicsOps.write = WriteObject;
    g_MeshPhysicsOps.buildHierarchy = BuildObject;
    g_MeshPhysicsOps.forgetNode = ForgetNode;
    InstallProjectorHooks();
}
