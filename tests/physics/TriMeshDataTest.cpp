/*
 * Tests TriMeshData, the collision mesh built from a rendered mesh or read from a byte payload.
 * BuildFromMesh merges render vertices with exactly equal positions into one corner and points
 * each triangle at those corners. Read and Write move two 32-bit counts, 12 bytes of floats per
 * vertex and three 16-bit indices per triangle, and a read then write gives back the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../scene/MeshTestSupport.h"
#include "core/MemoryFile.h"
#include "physics/TriMeshData.h"
#include "scene/MeshBuilder.h"

namespace {

using TriMeshDataTest = MeshFixture;

// The face list of the first n triangles.
std::vector<int> Faces(const TriMeshData& mesh)
{
    // Widens each face index to int so the result compares against a literal list.
    return std::vector<int>(mesh.GetFaces(), mesh.GetFaces() + mesh.GetTriangleCount() * 3);
}

}  // namespace

TEST_F(TriMeshDataTest, ACubeOfTwentyFourRenderVerticesBecomesEightCorners)
{
    std::unique_ptr<MeshKV> cube = Cube().Build("cube");
    ASSERT_EQ(cube->GetGeometry()->GetVertexCount(), 24);
    TriMeshData mesh;
    // The 24 render vertices share only 8 positions, so merging leaves 8 corners under the same 12
    // triangles.
    ASSERT_TRUE(mesh.BuildFromMesh(*cube));
    EXPECT_EQ(mesh.GetVertexCount(), 8);
    EXPECT_EQ(mesh.GetTriangleCount(), 12);
    // Every triangle still spans three distinct corners of the unit cube.
    for (int t = 0; t < 12; ++t) {
        const dTriIndex* i = mesh.GetIndices() + 3 * t;
        EXPECT_TRUE(i[0] != i[1] && i[1] != i[2] && i[0] != i[2]);
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(i[k], 8u);
            EXPECT_EQ(i[k], mesh.GetFaces()[3 * t + k]);
            // Each corner of a unit cube centred on the origin is 0.5 from it on every axis.
            for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(std::fabs(mesh.GetVertices()[3 * i[k] + axis]), 0.5f);
        }
    }
}

TEST_F(TriMeshDataTest, OnlyExactlyEqualPositionsMerge)
{
    MeshBuilder b;
    // Without an index list the vertices are a plain triangle list.
    for (D3DXVECTOR3 p : {D3DXVECTOR3{0, 0, 0}, D3DXVECTOR3{0, 0, 0.000001f}, D3DXVECTOR3{1, 0, 0},
                          D3DXVECTOR3{-0.0f, 0, 0}, D3DXVECTOR3{1, 0, 0}, D3DXVECTOR3{0, 1, 0}})
        b.AddVertex(p, {0, 0, 1});
    std::unique_ptr<MeshKV> node = b.Build("loose");
    MeshGeometry* g = node->GetGeometry();
    g->Set(6, 2, g->GetVertexStride(), g->vertices, {}, false);
    TriMeshData mesh;
    ASSERT_TRUE(mesh.BuildFromMesh(*node));
    // Trace: 0 and -0 compare equal, as do the two (1, 0, 0), while the 0.000001 offset stays
    // apart; six vertices map to 0, 1, 2, 0, 2, 3.
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(Faces(mesh), (std::vector<int>{0, 1, 2, 0, 2, 3}));
}

TEST(TriMeshPayload, ReadsCountsVerticesAndWideIndices)
{
    const int vertices = 40001;
    std::vector<uint8_t> bytes;
    const int32_t counts[2] = {vertices, 1};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(counts), reinterpret_cast<const uint8_t*>(counts) + 8);
    // The vertex floats are left zero; only the counts and indices matter here.
    bytes.resize(bytes.size() + size_t(vertices) * 12);
    const uint16_t face[3] = {40000, 0, 1};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(face), reinterpret_cast<const uint8_t*>(face) + 6);
    auto* data = new uint8_t[bytes.size()];
    std::memcpy(data, bytes.data(), bytes.size());
    MemoryFile file(data, int(bytes.size()));
    TriMeshData mesh;
    ASSERT_TRUE(mesh.Read(file));
    // 40000 lies above the signed 16-bit range, so this checks the index is read unsigned.
    EXPECT_EQ(mesh.GetIndices()[0], 40000u);
    // The read consumed every byte of the payload.
    EXPECT_FALSE(file.HasData());
    std::vector<uint8_t> written;
    mesh.Write(written);
    EXPECT_EQ(written, bytes);

    // An empty mesh is its 8 bytes of counts.
    TriMeshData empty;
    std::vector<uint8_t> eight;
    empty.Write(eight);
    EXPECT_EQ(eight.size(), 8u);
}
