/*
 * Each triangle gets its normal from a cross product. Triangles of near-zero area are dropped, and
 * the winding is flipped so the normal agrees with the outward hint. Each of the three new
 * vertices carries that normal, and TriangleAwayFrom takes its hint from a centre point.
 */
#include "flatmesh.h"

#include <utility>

#include "core/Math.h"
#include "scene/MeshKV.h"

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void FlatMesh::Triangle(D3DXVECTOR3 a, D3DXVECTOR3 b, D3DXVECTOR3 c, const D3DXVECTOR3& outward)
{
    D3DXVECTOR3 n = Cross(b - a, c - a);
    if (!(VectorLength(n) > 1e-7f)) return;
    // A negative dot product means the normal points against outward; swapping b and c reverses
    // both the winding and the normal.
    if (n.x * outward.x + n.y * outward.y + n.z * outward.z < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = VectorNormalize(n);
    const int i = builder.AddVertex(a, n);
    const int j = builder.AddVertex(b, n);
    const int k = builder.AddVertex(c, n);
    builder.AddTriangle(i, j, k);
}

void FlatMesh::TriangleAwayFrom(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                                const D3DXVECTOR3& centre)
{
    Triangle(a, b, c, (a + b + c) * (1.0f / 3.0f) - centre);
}

void FlatMesh::EndMaterial(float r, float g, float b)
{
    MeshMaterial m;
    m.SetDiffuseRGB(r, g, b);
    m.SetAmbientRGB(r, g, b);
    builder.EndMaterial(m);
}
