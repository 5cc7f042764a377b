// MeshPhysics: the seam through which a mesh node holds its physics object.
// The physics library sits above the scene graph, so the node keeps the
// object as an opaque pointer and reaches it through these operations,
// which the physics library provides (SceneImports.meshPhysics). Without them a
// mesh keeps its "collision_data" section as bytes and writes them back.
#pragma once

#include <cstdint>
#include <vector>

class MemoryFile;
class MeshKV;
class PhysicsObject;

// What the mesh node does with its object through the seam.
PhysicsObject* CopyMeshPhysics(MeshKV* node, const PhysicsObject* source);
void ReleaseMeshPhysics(MeshKV* node, PhysicsObject*& physics);
// For a node without parent that has an object, when the world exists.
void BuildMeshPhysics(MeshKV* node);
// Replaces the node's object with one read from the section; false (nothing
// read) while no physics is installed.
bool ReadMeshPhysics(MeshKV* node, MemoryFile& file, PhysicsObject*& physics);
void WriteMeshPhysics(const PhysicsObject* physics, std::vector<uint8_t>& out);
