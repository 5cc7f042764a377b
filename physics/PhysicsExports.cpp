/*
 * Adapts PhysicsObject and PhysicsWorld to the scene graph's MeshPhysicsOps table. Each small
 * function wraps one constructor, delete, Write, BuildHierarchy or world call, and PhysicsMeshOps
 * fills the table with them.
 */
#include "physics/PhysicsExports.h"

#include "core/MemoryFile.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/MeshKV.h"

namespace {
PhysicsObject* ReadObject(MeshKV* owner, MemoryFile& file)
{
    CollisionData data;
    // A damaged section gives null, so the node gets no physics object.
    if (!ReadCollisionData(file, data)) return nullptr;
    return new PhysicsObject(owner, std::move(data));
}

PhysicsObject* CopyObject(MeshKV* owner, const PhysicsObject* source) { return new PhysicsObject(owner, *source); }

void DestroyObject(PhysicsObject* object) { delete object; }

void WriteObject(const PhysicsObject* object, std::vector<uint8_t>& out)
{
    // An object in mode kBodyNone writes nothing.
    if (object->GetMode() != kBodyNone) object->Write(out);
}

void BuildObject(MeshKV* node) { PhysicsObject::BuildHierarchy(node, true); }

void ForgetNode(MeshKV* node)
{
    // Without a world there is nothing to tell, and the call does nothing.
    if (g_PhysicsWorld) g_PhysicsWorld->ForgetNode(node);
}
}  // namespace

MeshPhysicsOps PhysicsMeshOps()
{
    MeshPhysicsOps ops;
    ops.read = ReadObject;
    ops.copy = CopyObject;
    ops.destroy = DestroyObject;
    ops.write = WriteObject;
    ops.buildHierarchy = BuildObject;
    ops.forgetNode = ForgetNode;
    return ops;
}
