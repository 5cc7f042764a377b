// FlatMesh: flat-shaded triangles for the media generators. Every triangle
// has its own three vertices carrying the face normal, so low-poly shapes
// show their facets; each triangle is wound to face the side it is told
// to.
#pragma once

#include <filesystem>
#include <memory>

#include "core/MathTypes.h"
#include "render/MeshMaterial.h"
#include "scene/MeshBuilder.h"

class MeshKV;

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

class FlatMesh {
public:
    // Without vertex colours the materials alone colour the mesh.
    explicit FlatMesh(bool vertexColours = false) { builder.SetVertexColours(vertexColours); }
    // Its front faces the side `outward` points to; a degenerate triangle is dropped.
    void Triangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, const D3DXVECTOR3& outward);
    // Faces away from the point given (the centre of a roughly convex part).
    void TriangleAwayFrom(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& centre);
    // One textured vertex (for quads that show a picture).
    int TexturedVertex(const D3DXVECTOR3& p, const D3DXVECTOR3& n, const D3DXVECTOR2& uv)
    {
        return builder.AddVertex(p, n, 0xFFFFFFFF, uv);
    }
    void AddIndexedTriangle(int a, int b, int c) { builder.AddTriangle(a, b, c); }
    // The triangles since the last material get this one.
    void EndMaterial(const MeshMaterial& m) { builder.EndMaterial(m); }
    // Diffuse and ambient in one colour.
    void EndMaterial(float r, float g, float b);
    int VertexCount() const { return builder.GetVertexCount(); }
    int TriangleCount() const { return builder.GetTriangleCount(); }
    std::unique_ptr<MeshKV> Build(const char* name) const { return builder.Build(name); }
    bool Save(const std::filesystem::path& path) const { return builder.Save(path.string().c_str()); }

private:
    MeshBuilder builder;
};
