/*
 * Computes world-space bounds from the stored object-space sphere and box, tests them against a
 * view frustum, and converts the object-space part to and from its 40-byte record. TestFrustum
 * reads only the world fields, so it must follow the latest Transform or TransformAndCast. Every
 * writer goes through StoredBytes, and the stream reader goes through the byte reader, so all
 * forms share one layout.
 */
#include "render/BoundingVolume.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>

#include "core/Geometry.h"
#include "core/MemoryFile.h"

static_assert(std::endian::native == std::endian::little, "stored records are little-endian");
static_assert(offsetof(BoundingVolume, radius) == 12 && offsetof(BoundingVolume, box) == 16);
static_assert(offsetof(BoundingVolume, worldCentre) == BoundingVolume::kStoredSize);

namespace {

// The box must already hold a real point before it is widened, which is why both transforms seed
// it from the first corner.
void Widen(BoundingBox& b, const D3DXVECTOR3& p)
{
    D3DXVec3Maximize(&b.maximum, &b.maximum, &p);
    D3DXVec3Minimize(&b.minimum, &b.minimum, &p);
}

}  // namespace

void BoundingVolume::Transform(const D3DXMATRIX& world)
{
    worldCentre = VectorTransformNormal(centre, world) + MatrixGetTranslation(world);
    worldRadius = radius;
    // The eight transformed corners are bounded afresh, so rotation enlarges the box: a ±1 box
    // turned 45° about Y spans ±1.414 in X.
    Box8 corners;
    BoxCorners(box, corners);
    worldBox.maximum = worldBox.minimum = VectorTransformCoord(corners[0], world);
    for (int i = 1; i < 8; ++i) Widen(worldBox, VectorTransformCoord(corners[i], world));
}

void BoundingVolume::TransformAndCast(const D3DXMATRIX& world, const D3DXVECTOR3& direction)
{
    Box8 corners;
    BoxCorners(box, corners);
    // Each corner and its swept copy widen the box, so it holds both end boxes and the sweep
    // between them.
    const D3DXVECTOR3 sweep = direction * kCastLength;
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 p = VectorTransformCoord(corners[i], world);
        if (i == 0)
            worldBox.maximum = worldBox.minimum = p;
        else
            Widen(worldBox, p);
        Widen(worldBox, p + sweep);
    }
    worldCentre = worldBox.GetCenter();
    // The radius is the box's half-diagonal: a box from (0,0,0) to (2,2,2) gives centre (1,1,1)
    // and radius 1.732.
    worldRadius = VectorLength(worldBox.maximum - worldCentre);
}

bool BoundingVolume::TestFrustum(const Frustum& frustum)
{
    const int sphere = frustum.TestSphere(worldCentre, worldRadius);
    // Below zero counts as in view and above zero as out; zero leaves the decision to the box,
    // where a result below 1 passes.
    if (sphere < 0)
        inView = true;
    else if (sphere == 0)
        inView = frustum.TestBox(worldBox) < 1;
    else
        inView = false;
    return inView;
}

std::array<uint8_t, BoundingVolume::kStoredSize> BoundingVolume::StoredBytes() const
{
    std::array<uint8_t, kStoredSize> bytes;
    std::memcpy(bytes.data(), &centre, 12);
    std::memcpy(bytes.data() + 12, &radius, 4);
    std::memcpy(bytes.data() + 16, &box, 24);
    return bytes;
}

void BoundingVolume::Write(std::ostream& out) const
{
    const auto bytes = StoredBytes();
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool BoundingVolume::WriteFile(FILE* file) const
{
    if (!file) return false;
    const auto bytes = StoredBytes();
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

void BoundingVolume::AppendTo(std::vector<uint8_t>& out) const
{
    const auto bytes = StoredBytes();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

bool BoundingVolume::Read(const uint8_t* data, size_t size)
{
    // Zeroed first. With 20 bytes, centre, radius and 4 bytes of the box are filled, the rest
    // stays zero, and the answer is false; bytes past 40 are ignored.
    uint8_t bytes[kStoredSize] = {};
    const size_t take = data ? std::min(size, kStoredSize) : 0;
    if (take) std::memcpy(bytes, data, take);
    std::memcpy(&centre, bytes, 12);
    std::memcpy(&radius, bytes + 12, 4);
    std::memcpy(&box, bytes + 16, 24);
    return take == kStoredSize;
}

void BoundingVolume::Read(MemoryFile& file)
{
    uint8_t bytes[kStoredSize];
    file.Read(bytes, int(kStoredSize));
    Read(bytes, kStoredSize);
}
