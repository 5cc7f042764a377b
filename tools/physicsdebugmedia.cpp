#include "physicsdebugmedia.h"

#include <cmath>
#include <utility>
#include <vector>

#include "render/MeshMaterial.h"
#include "scene/MeshBuilder.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kSegments = 16;

// Unlit apart from the emissive colour the display sets on each draw.
MeshMaterial Plain()
{
    MeshMaterial m;
    m.SetDiffuseRGB(0, 0, 0);
    m.SetAmbientRGB(0, 0, 0);
    return m;
}

bool Save(MeshBuilder& b, const std::filesystem::path& path)
{
    b.SetVertexColours(false);
    b.EndMaterial(Plain());
    return b.Save(path.string().c_str());
}

// A surface of revolution about z through rings of (z, radius, normal z,
// normal radial), each ring joined to the next.
bool WriteRevolved(const std::filesystem::path& path, const std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>>& rings)
{
    MeshBuilder b;
    std::vector<int> previous;
    for (const auto& [shape, normal] : rings) {
        std::vector<int> ring;
        for (int s = 0; s <= kSegments; ++s) {
            const float a = 2 * kPi * float(s) / kSegments;
            const float c = std::cos(a), sn = std::sin(a);
            ring.push_back(b.AddVertex({shape.y * c, shape.y * sn, shape.x}, {normal.y * c, normal.y * sn, normal.x},
                                       0xFFFFFFFF, {float(s) / kSegments, 0}));
        }
        if (!previous.empty())
            for (int s = 0; s < kSegments; ++s) {
                b.AddTriangle(previous[size_t(s)], ring[size_t(s)], ring[size_t(s) + 1]);
                b.AddTriangle(previous[size_t(s)], ring[size_t(s) + 1], previous[size_t(s) + 1]);
            }
        previous = std::move(ring);
    }
    return Save(b, path);
}

// Rings of the unit sphere from polar angle `from` to `to` (0 is +z).
std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> SphereRings(float from, float to, int steps)
{
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> rings;
    for (int i = 0; i <= steps; ++i) {
        const float t = from + (to - from) * float(i) / float(steps);
        const D3DXVECTOR2 p{std::cos(t), std::sin(t)};
        rings.push_back({p, p});
    }
    return rings;
}

// The unit cube around the origin.
bool WriteBox(const std::filesystem::path& path)
{
    MeshBuilder b;
    for (int f = 0; f < 6; ++f) b.AddCubeFace(f);
    return Save(b, path);
}

}  // namespace

// Unit sizes: the display scales the sphere and caps by the radius, the box
// by its side lengths and the capsule middle (z from -1 to 1) by the radius
// and half the length. The top cap bulges toward -z, the bottom one toward +z.
bool WritePhysicsDebugMeshes(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    bool ok = WriteRevolved(folder / "colPrimSphere.kmf", SphereRings(0, kPi, 8));
    ok = ok && WriteBox(folder / "colPrimBox.kmf");
    ok = ok && WriteRevolved(folder / "colPrimCapsuleM.kmf", {{{1, 1}, {0, 1}}, {{-1, 1}, {0, 1}}});
    ok = ok && WriteRevolved(folder / "colPrimCapsuleT.kmf", SphereRings(kPi / 2, kPi, 4));
    ok = ok && WriteRevolved(folder / "colPrimCapsuleB.kmf", SphereRings(0, kPi / 2, 4));
    return ok;
}
