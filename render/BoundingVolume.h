// BoundingVolume: the bounding sphere and axis-aligned box of a scene object,
// once in its own space (stored in mesh, particle-system and spline files as a
// 40-byte record) and once in world space (kept up to date by the owner when
// it moves), plus whether the last frustum test left it in view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <vector>

#include "core/Math.h"
#include "core/MathTypes.h"

class MemoryFile;

class BoundingVolume {
public:
    // Centre (12 bytes), radius (4), box maximum and minimum (24): little-endian floats.
    static constexpr size_t kStoredSize = 40;
    // How far a cast volume reaches along its direction.
    static constexpr float kCastLength = 150.0f;

    // Everything zero and out of view.
    BoundingVolume() = default;
    BoundingVolume(const BoundingVolume&) = default;
    BoundingVolume& operator=(const BoundingVolume&) = default;

    // World centre and box for this world matrix. The radius is not scaled.
    void Transform(const D3DXMATRIX& world);
    // As Transform, but the world box also covers the box swept along the
    // direction (shadow volumes), and the world sphere is taken from that box.
    void TransformAndCast(const D3DXMATRIX& world, const D3DXVECTOR3& direction);
    // Sphere first; the box decides only for a sphere that straddles a plane.
    // Stores and returns the in-view flag.
    bool TestFrustum(const Frustum& frustum);
    bool IsInView() const { return inView; }

    // The stored form; the world part and the flag are never stored.
    std::array<uint8_t, kStoredSize> StoredBytes() const;
    void Write(std::ostream& out) const;
    bool WriteFile(FILE* file) const;
    void AppendTo(std::vector<uint8_t>& out) const;
    // Read the object-space part only. A short read fills the missing bytes
    // with zeros, as the memory file does; the byte form says whether all 40 were there.
    void Read(MemoryFile& file);
    bool Read(const uint8_t* data, size_t size);

    D3DXVECTOR3 centre;
    float radius = 0;
    BoundingBox box;
    D3DXVECTOR3 worldCentre;
    float worldRadius = 0;
    BoundingBox worldBox;
    bool inView = false;
};
