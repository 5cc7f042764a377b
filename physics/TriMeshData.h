// TriMeshData: the collision triangle mesh of a triangle-mesh shape: distinct
// vertex positions and the triangles that index them, with 16-bit faces (as
// stored in the mesh file, and for projectors and drawing) and the same
// indices widened to 32 bits (the array handed to ODE). Read from the
// "collision_data" section or built from a mesh node's render geometry with
// equal positions merged. Immutable once made.
#pragma once

#include <cstdint>
#include <vector>

#include <ode/ode.h>

class MemoryFile;
class MeshKV;

class TriMeshData {
public:
    // 16-bit faces can name at most this many vertices.
    static constexpr int kMaxVertices = 65536;

    TriMeshData() = default;

    // The payload: vertex count, triangle count, positions, 16-bit faces.
    // False (and empty) when a count asks for more bytes than there are or a
    // face names a vertex that does not exist.
    bool Read(MemoryFile& file);
    void Write(std::vector<uint8_t>& out) const;
    // Positions merged where all three coordinates compare equal; false (and
    // empty) when more than kMaxVertices distinct positions remain or a face
    // names a vertex the geometry does not have.
    bool BuildFromMesh(const MeshKV& mesh);
    // Takes positions (three floats each) and faces; false when they disagree
    // or a coordinate is not finite or beyond the collision extent.
    bool Set(std::vector<float> positions, std::vector<uint16_t> faces);

    int GetVertexCount() const { return int(vertices.size() / 3); }
    int GetTriangleCount() const { return int(faces.size() / 3); }
    const float* GetVertices() const { return vertices.data(); }
    // Three 32-bit indices per triangle: what ODE is given.
    const dTriIndex* GetIndices() const { return indices.data(); }
    // Triangles in that array: a single triangle is given twice, as ODE's
    // tree colliders fail on a tree of one triangle. Callbacks drop the copy.
    int GetIndexTriangleCount() const { return int(indices.size() / 3); }
    // Three 16-bit indices per triangle (triangle t at 3t): the stored form.
    const uint16_t* GetFaces() const { return faces.data(); }

private:
    void Clear();

    std::vector<float> vertices;
    std::vector<uint16_t> faces;
    std::vector<dTriIndex> indices;
};

// The callbacks of the triangle-mesh geoms of static, kinematic and sensor
// objects. Every triangle is accepted; the array callback hands the touched
// triangles to a projector when the other geom is its sensor.
int TriMeshCallback(dGeomID triMesh, dGeomID other, int triangle);
void TriMeshArrayCallback(dGeomID triMesh, dGeomID other, const int* triangles, int count);
int TriMeshRayCallback(dGeomID triMesh, dGeomID ray, int triangle, dReal u, dReal v);
