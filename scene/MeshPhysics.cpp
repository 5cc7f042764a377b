/*
 * Forwards a mesh node's physics work to the operations in g_SceneImports.meshPhysics, checking
 * each one before use. With none installed, copying yields null, releasing only clears the
 * pointer, building and writing do nothing, and reading returns false.
 */
#include "scene/MeshPhysics.h"

#include "core/MissingFileLog.h"
#include "scene/MeshKV.h"
#include "scene/SceneImports.h"

PhysicsObject* CopyMeshPhysics(MeshKV* node, const PhysicsObject* source)
{
    return source && g_SceneImports.meshPhysics.copy ? g_SceneImports.meshPhysics.copy(node, source) : nullptr;
}

void ReleaseMeshPhysics(MeshKV* node, PhysicsObject*& physics)
{
    if (g_SceneImports.meshPhysics.forgetNode) g_SceneImports.meshPhysics.forgetNode(node);
    if (physics && g_SceneImports.meshPhysics.destroy) g_SceneImports.meshPhysics.destroy(physics);
    // The caller's pointer is cleared even when no destroy operation exists, so the node stops
    // referring to the object.
    physics = nullptr;
}

void BuildMeshPhysics(MeshKV* node)
{
    if (node->GetPhysicsObject() && !node->GetParent() && g_SceneImports.meshPhysics.buildHierarchy)
        g_SceneImports.meshPhysics.buildHierarchy(node);
}

bool ReadMeshPhysics(MeshKV* node, MemoryFile& file, PhysicsObject*& physics)
{
    if (!g_SceneImports.meshPhysics.read) return false;
    // The old object goes before reading, so a section that fails to read leaves the node with no
    // object at all.
    if (physics && g_SceneImports.meshPhysics.destroy) g_SceneImports.meshPhysics.destroy(physics);
    physics = g_SceneImports.meshPhysics.read(node, file);
    // A damaged section leaves the mesh without physics, and says so.
    if (!physics && g_MissingFileLog) g_MissingFileLog->Add(kMissingCollisionData, node->GetAssetName().GetFileName());
    return true;
}

void WriteMeshPhysics(const PhysicsObject* physics, std::vector<uint8_t>& out)
{
    if (physics && g_SceneImports.meshPhysics.write) g_SceneImports.meshPhysics.write(physics, out);
}

void MeshKV::SetPhysicsObject(PhysicsObject* object)
{
    if (physics == object) return;
    if (physics && g_SceneImports.meshPhysics.destroy) g_SceneImports.meshPhysics.destroy(physics);
    physics = object;
}
