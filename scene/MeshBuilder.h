// MeshBuilder: makes a mesh in code (positions, normals, colours, texture
// coordinates, triangles and one or more materials) and saves it as a mesh
// file, for tools that generate the game's media.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "platform/WinTypes.h"
#include "render/MeshMaterial.h"

class MeshKV;

class MeshBuilder {
public:
    // Position, normal, colour (A8R8G8B8), one texture coordinate: 36 bytes.
    struct Vertex {
        D3DXVECTOR3 position;
        D3DXVECTOR3 normal;
        D3DCOLOR colour;
        D3DXVECTOR2 uv;
    };
    static_assert(sizeof(Vertex) == 36);

    // Without vertex colours the material alone colours the mesh (and the
    // vertices are 32 bytes: no colour).
    void SetVertexColours(bool on) { withColours = on; }

    // Returns the vertex's index.
    int AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, D3DCOLOR colour = 0xFFFFFFFF,
                  const D3DXVECTOR2& uv = {0, 0});
    void AddTriangle(int a, int b, int c);
    // Face f (0..5: -z, +z, -x, +x, +y, -y) of the unit cube around the
    // origin, two triangles clockwise seen from outside.
    void AddCubeFace(int f, D3DCOLOR colour = 0xFFFFFFFF);
    // The octahedron whose six tips lie on the axes at the radius: its
    // bounding radius is exactly that.
    void AddOctahedron(float radius);
    // The material draws the triangles added since the previous material
    // (or since the start). Without any material the mesh gets one white
    // material over every triangle.
    void EndMaterial(const MeshMaterial& material);
    int GetVertexCount() const { return int(vertices.size()); }
    int GetTriangleCount() const { return int(indices.size() / 3); }

    // An unregistered mesh node named `name`, with bounds around the vertices.
    std::unique_ptr<MeshKV> Build(const char* name) const;
    bool Save(const char* path) const;

private:
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<MeshMaterial> materials;
    size_t materialStart = 0;
    bool withColours = true;
};
