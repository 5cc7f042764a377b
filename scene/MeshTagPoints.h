// MeshTagPoints: the named places on a mesh (gun muzzles, exhausts, effect
// anchors), each with a position and orientation in the mesh's space. The
// game asks for their world pose every frame; the mesh file stores them in
// its "tagpoint_data" section. Bone attachment comes with skinned meshes; a
// point whose bone is not known is unattached.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "core/MathTypes.h"

class MemoryFile;
class MeshKV;
struct MeshBone;

struct TagPoint {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    MeshBone* bone = nullptr;
    int32_t value = 0;
    char name[32] = {};
};

class MeshTagPoints {
public:
    explicit MeshTagPoints(MeshKV* owner) : owner(owner) {}
    // Reads the section from just after its keyword. False when the section
    // does not fit in the bytes there; the points read so far stay.
    MeshTagPoints(MeshKV* owner, MemoryFile& file);
    // A copy for a clone.
    MeshTagPoints(MeshKV* owner, const MeshTagPoints& source);

    bool IsValid() const { return valid; }
    void Write(std::vector<uint8_t>& out) const;

    int GetCount() const { return int(points.size()); }
    TagPoint& GetAt(int i) { return points[size_t(i)]; }
    const TagPoint& GetAt(int i) const { return points[size_t(i)]; }
    void Add(const TagPoint& point) { points.push_back(point); }
    TagPoint* FindByName(const char* name);
    bool FindIndexByName(const char* name, int& index) const;

    D3DXVECTOR3 GetWorldPosition(int i) const;
    D3DXQUATERNION GetWorldOrientation(int i) const;
    D3DXVECTOR3 GetWorldDirection(int i) const;

private:
    MeshKV* owner;
    std::vector<TagPoint> points;
    bool valid = true;
};
