#include "scene/MeshPhysics.h"

#include "core/MissingFileLog.h"
#include "scene/MeshKV.h"

MeshPhysicsOps g_MeshPhysicsOps;

PhysicsObject* CopyMeshPhysics(MeshKV* node, const PhysicsObject* source)
{
    return source && g_MeshPhysicsOps.copy ? g_MeshPhysicsOps.copy(node, source) : nullptr;
}

void ReleaseMeshPhysics(MeshKV* node, PhysicsObject*& physics)
{
    if (g_MeshPhysicsOps.forgetNode) g_MeshPhysicsOps.forgetNode(node);
    if (physics && g_MeshPhysicsOps.destroy) g_MeshPhysicsOps.destroy(physics);
    physics = nullptr;
}

void BuildMeshPhysics(MeshKV* node)
{
    if (node->GetPhysicsObject() && !node->GetParent() && g_MeshPhysicsOps.buildHierarchy)
        g_MeshPhysicsOps.buildHierarchy(node);
}

bool ReadMeshPhysics(MeshKV* node, MemoryFile& file, PhysicsObject*& physics)
{
    if (!g_MeshPhysicsOps.read) return false;
    if (physics && g_MeshPhysicsOps.destroy) g_MeshPhysicsOps.destroy(physics);
    physics = g_MeshPhysicsOps.read(node, file);
    // A damaged section leaves the mesh without physics, and says so.
    if (!physics && g_MissingFileLog) g_MissingFileLog->Add(kMissingCollisionData, node->GetAssetName().GetFileName());
    return true;
}

void WriteMeshPhysics(const PhysicsObject* physics, std::vector<uint8_t>& out)
{
    if (physics && g_MeshPhysicsOps.write) g_MeshPhysicsOps.write(physics, out);
}

void MeshKV::SetPhysicsObject(PhysicsObject* object)
{
    if (physics == object) return;
    if (physics && g_MeshPhysicsOps.destroy) g_MeshPhysicsOps.destroy(physics);
    physics = object;
}
