/*
 * Builds and checks the collision triangle mesh, and answers ODE's triangle-mesh callbacks. Set is
 * the single gate: it checks the counts, the face indices and the coordinate range, then stores
 * the positions, the 16-bit faces and the widened index array. Read parses the binary payload and
 * Write emits the same layout. BuildFromMesh copies render positions, merges equal ones, remaps
 * the faces and hands the result to Set. Each loader clears first, so a failed load leaves the
 * mesh empty.
 */
#include "physics/TriMeshData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/MemoryFile.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "scene/MeshKV.h"

namespace {
template <typename T>
void AppendRaw(std::vector<uint8_t>& out, const T* data, size_t count)
{
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + count * sizeof(T));
}

// Bits of a coordinate with -0 taken as 0, so equal floats give equal keys.
uint32_t KeyBits(float f)
{
    if (f == 0.0f) f = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionKeyHash {
    size_t operator()(const PositionKey& k) const
    {
        return (size_t(k.x) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.y) * 0xC2B2AE3D27D4EB4Full) ^ k.z;
    }
};
}  // namespace

void TriMeshData::Clear()
{
    vertices.clear();
    faces.clear();
    indices.clear();
}

bool TriMeshData::Set(std::vector<float> positions, std::vector<uint16_t> newFaces)
{
    Clear();
    const size_t count = positions.size() / 3;
    // kMaxVertices is 65536, so once this check passes, every valid vertex index from 0 to 65535
    // fits in a uint16_t face.
    if (positions.size() % 3 || newFaces.size() % 3 || count > size_t(kMaxVertices)) return false;
    for (uint16_t f : newFaces)
        if (f >= count) return false;
    // The negated comparison also rejects NaN, because any comparison with NaN is false.
    for (float c : positions)
        if (!(std::fabs(c) <= kMaxCollisionExtent)) return false;
    vertices = std::move(positions);
    faces = std::move(newFaces);
    indices.assign(faces.begin(), faces.end());
    // Only the ODE array is doubled: one stored triangle gives GetTriangleCount 1 and
    // GetIndexTriangleCount 2.
    if (faces.size() == 3) indices.insert(indices.end(), faces.begin(), faces.end());
    return true;
}

bool TriMeshData::Read(MemoryFile& file)
{
    Clear();
    if (file.GetRemaining() < 8) return false;
    int32_t vertexCount = 0, triangleCount = 0;
    file.ReadInt32(&vertexCount);
    file.ReadInt32(&triangleCount);
    // The counts are widened to 64 bits before multiplying, so large counts cannot overflow. For
    // example, 2 vertices and 1 triangle need 2*12 + 1*6 = 30 bytes after the header.
    const int64_t bytes = int64_t(uint32_t(vertexCount)) * 12 + int64_t(uint32_t(triangleCount)) * 6;
    if (vertexCount < 0 || triangleCount < 0 || vertexCount > kMaxVertices || bytes > file.GetRemaining()) return false;
    std::vector<float> positions(size_t(vertexCount) * 3);
    std::vector<uint16_t> newFaces(size_t(triangleCount) * 3);
    file.Read(positions.data(), vertexCount * 12);
    file.Read(newFaces.data(), triangleCount * 6);
    return Set(std::move(positions), std::move(newFaces));
}

void TriMeshData::Write(std::vector<uint8_t>& out) const
{
    // This is the layout Read expects: two int32 counts, then 12 bytes per vertex and 6 per
    // triangle. The doubled ODE copy is never written.
    const int32_t counts[2] = {GetVertexCount(), GetTriangleCount()};
    AppendRaw(out, counts, 2);
    AppendRaw(out, vertices.data(), vertices.size());
    AppendRaw(out, faces.data(), faces.size());
}

bool TriMeshData::BuildFromMesh(const MeshKV& mesh)
{
    Clear();
    const MeshGeometry* geometry = mesh.GetGeometry();
    if (!geometry) return true;
    std::vector<D3DXVECTOR3> positions;
    if (geometry->HasVertexBuffer()) {
        const int stride = geometry->GetVertexStride();
        const int64_t count = geometry->GetVertexCount();
        // Each vertex's position is taken from its first 12 bytes. If the stride or buffer size is
        // too small, positions stay empty, and any indexed face then fails the check in the face
        // loop.
        if (stride >= 12 && count > 0 && int64_t(geometry->vertices.size()) >= count * stride) {
            positions.resize(size_t(count));
            for (int64_t i = 0; i < count; ++i)
                std::memcpy(&positions[size_t(i)], geometry->vertices.data() + i * stride, 12);
        }
    }
    std::vector<uint16_t> renderFaces;
    if (geometry->HasIndexBuffer()) {
        // The range is clipped to both the declared triangle count and the real index count, then
        // trimmed to whole triangles. For example, 5 triangles with 14 indices gives min(15, 14) =
        // 14, trimmed to 12, which is 4 triangles.
        const size_t count = std::min(size_t(std::max(geometry->GetTriangleCount(), 0)) * 3, geometry->indices.size());
        renderFaces.assign(geometry->indices.begin(), geometry->indices.begin() + ptrdiff_t(count - count % 3));
    } else {
        // A plain triangle list; a last, incomplete triangle is left out.
        for (size_t first = 0; first + 2 < positions.size() && first + 2 <= 0xFFFF; first += 3)
            for (size_t k = 0; k < 3; ++k) renderFaces.push_back(uint16_t(first + k));
    }
    // Merge exactly equal positions (0 and -0 alike; a NaN equals nothing),
    // keeping the first occurrence's order.
    std::vector<float> distinct;
    std::vector<uint32_t> remap(positions.size());
    std::unordered_map<PositionKey, uint32_t, PositionKeyHash> seen;
    for (size_t i = 0; i < positions.size(); ++i) {
        const D3DXVECTOR3& p = positions[i];
        // A coordinate that differs from itself is NaN. Such a vertex is never merged, and Set
        // later rejects the whole mesh because of it.
        const bool comparable = p.x == p.x && p.y == p.y && p.z == p.z;
        const PositionKey key{KeyBits(p.x), KeyBits(p.y), KeyBits(p.z)};
        if (comparable) {
            if (auto found = seen.find(key); found != seen.end()) {
                remap[i] = found->second;
                continue;
            }
        }
        // Each new position takes the next distinct index. For example, positions A, B, A give
        // remap 0, 1, 0 and two distinct vertices.
        remap[i] = uint32_t(distinct.size() / 3);
        if (comparable) seen.emplace(key, remap[i]);
        distinct.insert(distinct.end(), {p.x, p.y, p.z});
    }
    // This check comes before the remapped indices are narrowed to uint16_t, so every narrowed
    // value fits.
    if (distinct.size() / 3 > size_t(kMaxVertices)) return false;
    std::vector<uint16_t> newFaces;
    newFaces.reserve(renderFaces.size());
    for (uint16_t f : renderFaces) {
        // A face past the geometry's positions would read beyond remap, so the build fails
        // instead.
        if (f >= positions.size()) return false;
        newFaces.push_back(uint16_t(remap[f]));
    }
    return Set(std::move(distinct), std::move(newFaces));
}

// Returning 1 keeps every triangle for collision.
int TriMeshCallback(dGeomID, dGeomID, int) { return 1; }

int TriMeshRayCallback(dGeomID, dGeomID, int, dReal, dReal) { return 1; }

void TriMeshArrayCallback(dGeomID triMesh, dGeomID other, const int* triangles, int count)
{
    auto* sensor = static_cast<PhysicsObject*>(dGeomGetData(other));
    auto* meshObject = static_cast<PhysicsObject*>(dGeomGetData(triMesh));
    // The other geom must belong to a sensor-mode object. The mesh geom's data is the object that
    // owns the triangles.
    if (!sensor || !meshObject || sensor->GetMode() != kBodySensor) return;
    if (!g_ProjectorHooks.onContact) return;
    // Only triangles of the mesh: the copy of a lone triangle is left out.
    int limit = 0;
    dTriMeshDataID data = dGeomTriMeshGetTriMeshDataID(triMesh);
    // This finds the triangle count of the GeomInfo whose ODE data is this geom's. If none
    // matches, limit stays 0 and nothing is reported. For a lone triangle, ODE indices 0 and 1
    // give limit 1, so only 0 passes.
    for (int i = 0; i < meshObject->GetGeomInfoCount(); ++i) {
        const GeomInfo* info = meshObject->GetGeomInfo(i);
        if (info->odeTriMesh == data && info->triMesh) limit = info->triMesh->GetTriangleCount();
    }
    std::vector<int> touched;
    for (int i = 0; i < count; ++i)
        if (triangles[i] >= 0 && triangles[i] < limit) touched.push_back(triangles[i]);
    if (!touched.empty())
        g_ProjectorHooks.onContact(*sensor->GetUserDataSlot(0), meshObject, touched.data(), int(touched.size()));
}
