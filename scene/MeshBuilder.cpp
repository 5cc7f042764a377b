/*
 * Collects vertices, 16-bit triangle indices and material ranges in the order they are added.
 * Build packs the vertices into a 36-byte layout (with colour) or a 32-byte layout, then fills a
 * MeshKV's geometry, materials and bounds and names it. Save builds with the path's file-name part
 * and writes the mesh to that path.
 */
#include "scene/MeshBuilder.h"

#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "core/FileNames.h"
#include "scene/MeshKV.h"

int MeshBuilder::AddVertex(const D3DXVECTOR3& position, const D3DXVECTOR3& normal, D3DCOLOR colour,
                           const D3DXVECTOR2& uv)
{
    vertices.push_back({position, normal, colour, uv});
    return int(vertices.size()) - 1;
}

void MeshBuilder::AddTriangle(int a, int b, int c)
{
    // Each index is kept as 16 bits, so only vertices 0..65535 can be addressed.
    indices.push_back(uint16_t(a));
    indices.push_back(uint16_t(b));
    indices.push_back(uint16_t(c));
}

void MeshBuilder::AddCubeFace(int f, D3DCOLOR colour)
{
    static const D3DXVECTOR3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const D3DXVECTOR3 z = normals[f];
    // For the ±y faces, +y would lie parallel to the normal, so +z serves as up.
    const D3DXVECTOR3 up = std::fabs(z.y) > 0.5f ? D3DXVECTOR3{0, 0, 1} : D3DXVECTOR3{0, 1, 0};
    // right = cross(up, z). For face 0, z = (0,0,-1) and up = (0,1,0) give right = (-1,0,0).
    const D3DXVECTOR3 right{up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x};
    // The face's centre sits half a unit out along its normal, so the cube spans -0.5..0.5 on each
    // axis.
    const D3DXVECTOR3 c = z * 0.5f;
    // Corners a, b, d and e run bottom-left, top-left, top-right, bottom-right in the right/up
    // frame, with v growing downwards.
    const int a = AddVertex(c - right * 0.5f - up * 0.5f, z, colour, {0, 1});
    const int b = AddVertex(c - right * 0.5f + up * 0.5f, z, colour, {0, 0});
    const int d = AddVertex(c + right * 0.5f + up * 0.5f, z, colour, {1, 0});
    const int e = AddVertex(c + right * 0.5f - up * 0.5f, z, colour, {1, 1});
    AddTriangle(a, d, b);
    AddTriangle(a, e, d);
}

void MeshBuilder::AddOctahedron(float radius)
{
    const D3DXVECTOR3 tips[6] = {{radius, 0, 0},  {-radius, 0, 0}, {0, radius, 0},
                                 {0, -radius, 0}, {0, 0, radius},  {0, 0, -radius}};
    int first = -1;
    for (const D3DXVECTOR3& tip : tips) {
        const int index = AddVertex(tip, VectorNormalize(tip));
        if (first < 0) first = index;
    }
    // One triangle per octant: each picks one of the two x tips, one of the two y tips and one of
    // the two z tips, 2 × 2 × 2 = 8 in all.
    for (int x : {0, 1})
        for (int y : {2, 3})
            for (int z : {4, 5}) AddTriangle(first + x, first + y, first + z);
}

void MeshBuilder::EndMaterial(const MeshMaterial& material)
{
    MeshMaterial m = material;
    m.startIndex = uint32_t(materialStart);
    // startIndex counts indices, not triangles. With 12 indices before this range and 30 now, the
    // material gets start 12 and 6 triangles.
    m.primitiveCount = uint32_t((indices.size() - materialStart) / 3);
    materials.push_back(m);
    materialStart = indices.size();
}

std::unique_ptr<MeshKV> MeshBuilder::Build(const char* name) const
{
    auto mesh = std::make_unique<MeshKV>();
    MeshGeometry& g = *mesh->GetGeometry();
    static const VertexElement kColoured[] = {
        {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
        {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
        {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
        {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
        VERTEX_ELEMENT_END,
    };
    static const VertexElement kPlain[] = {
        {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
        {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
        {0, 24, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
        VERTEX_ELEMENT_END,
    };
    if (withColours)
        std::memcpy(g.header.elements, kColoured, sizeof kColoured);
    else
        std::memcpy(g.header.elements, kPlain, sizeof kPlain);
    g.formatIndex = g_ShaderManager ? g_ShaderManager->FindVertexFormat(g.header.elements, 0) : -1;
    const size_t stride = withColours ? sizeof(Vertex) : sizeof(Vertex) - 4;
    std::vector<uint8_t> bytes(vertices.size() * stride);
    for (size_t i = 0; i < vertices.size(); ++i) {
        uint8_t* out = bytes.data() + i * stride;
        const Vertex& v = vertices[i];
        std::memcpy(out, &v.position, 12);
        std::memcpy(out + 12, &v.normal, 12);
        if (withColours) std::memcpy(out + 24, &v.colour, 4);
        // The uv always takes the last 8 bytes, at offset 28 with colours and 24 without, which
        // matches the two element tables.
        std::memcpy(out + stride - 8, &v.uv, 8);
    }
    g.Set(int(vertices.size()), int(indices.size() / 3), int(stride), std::move(bytes), indices, true);

    NodeList<MeshMaterial>& list = mesh->GetMaterials();
    list.assign(materials.begin(), materials.end());
    // The default material covers every triangle from the start.
    if (list.empty()) {
        MeshMaterial m;
        m.primitiveCount = uint32_t(indices.size() / 3);
        list.push_back(m);
    }

    BoundingVolume& b = *mesh->GetBoundingVolume();
    if (!vertices.empty()) {
        // Seeding with the first vertex keeps the box tight; an empty builder leaves the volume as
        // it was.
        b.box.maximum = b.box.minimum = vertices[0].position;
        for (const Vertex& v : vertices) {
            b.box.maximum = {std::fmax(b.box.maximum.x, v.position.x), std::fmax(b.box.maximum.y, v.position.y),
                             std::fmax(b.box.maximum.z, v.position.z)};
            b.box.minimum = {std::fmin(b.box.minimum.x, v.position.x), std::fmin(b.box.minimum.y, v.position.y),
                             std::fmin(b.box.minimum.z, v.position.z)};
        }
        b.centre = (b.box.maximum + b.box.minimum) * 0.5f;
        b.radius = 0;
        // The radius is the distance from the box centre to the farthest vertex. For
        // AddOctahedron(r) alone, the centre is the origin and the radius is r.
        for (const Vertex& v : vertices) b.radius = std::fmax(b.radius, VectorLength(v.position - b.centre));
    }
    mesh->GetAssetName().Set(name, nullptr);
    mesh->GetAssetName().SetLoaded(1);
    mesh->UpdateWorldMatrix(nullptr);
    return mesh;
}

bool MeshBuilder::Save(const char* path) const
{
    char name[260];
    GetFileNamePart(name, path);
    return Build(name)->WriteFile(path);
}
