// MeshPhysics: the seam through which a mesh node holds its physics object.
// The physics library sits above the scene graph, so the node keeps the
// object as an opaque pointer and reaches it through these operations,
// which the physics library installs (InstallPhysicsHooks). Without them a
// mesh keeps its "collision_data" section as bytes and writes them back.
#pragma once

#include <cstdint>
#include <vector>

class MemoryFile;
class MeshKV;
class PhysicsObject;

struct MeshPhysicsOps {
    // Reads the section from just after its keyword; null when it is damaged.
    PhysicsObject* (*read)(MeshKV* owner, MemoryFile& file) = nullptr;
    // A clone's object: shares the source's descriptions, no ODE objects yet.
    PhysicsObject* (*copy)(MeshKV* owner, const PhysicsObject* source) = nullptr;
    void (*destroy)(PhysicsObject* object) = nullptr;
    // Writes the section when the object's mode is not 0.
    void (*write)(const PhysicsObject* object, std::vector<uint8_t>& out) = nullptr;
    // Builds the node and the meshes below it into the world, when it exists.
    void (*buildHierarchy)(MeshKV* node) = nullptr;
    // A node about to be deleted: the world drops what it recorded of it.
    void (*forgetNode)(MeshKV* node) = nullptr;
};
extern MeshPhysicsOps g_MeshPhysicsOps;

// What the mesh node does with its object through the seam.
PhysicsObject* CopyMeshPhysics(MeshKV* node, const PhysicsObject* source);
void ReleaseMeshPhysics(MeshKV* node, PhysicsObject*& physics);
// For a node without parent that has an object, when the world exists.
void BuildMeshPhysics(MeshKV* node);
// Replaces the node's object with one read from the section; false (nothing
// read) while no physics is installed.
bool ReadMeshPhysics(MeshKV* node, MemoryFile& file, PhysicsObject*& physics);
void WriteMeshPhysics(const PhysicsObject* physics, std::vector<uint8_t>& out);
