// MeshTagPoints: the named places on a mesh (gun muzzles, exhausts, effect
// anchors), each with a position and orientation in the mesh's space. The
// game asks for their world pose every frame; the mesh file stores them in
// its "tagpoint_data" section. A point attached to a bone of the mesh's skin
// follows the bone as it animates; one whose bone is not known is unattached.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "core/MathTypes.h"
#include "scene/NodeMemory.h"

class MemoryFile;
class MeshKV;
class MeshSkin;
struct MeshBone;

struct TagPoint {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    MeshBone* bone = nullptr;
    int32_t value = 0;
    char name[32] = {};
};

// Kept with the nodes (scene/NodeMemory.h), as are their points: a clone
// made in play takes nothing from the heap.
class MeshTagPoints : public MadeInNodeMemory<MeshTagPoints> {
public:
    explicit MeshTagPoints(MeshKV* owner) : owner(owner) {}
    // Reads the section from just after its keyword. False when the section
    // does not fit in the bytes there; the points read so far stay.
    MeshTagPoints(MeshKV* owner, MemoryFile& file);
    // A copy for a clone: attached points follow the bones of the same name
    // in the clone's own skin.
    MeshTagPoints(MeshKV* owner, const MeshTagPoints& source);
    // Moves every attached point onto the bone of the same name in the skin
    // given (unattached when it has none).
    void AttachToSkin(MeshSkin* skin);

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
    // Through the bone's current matrix when attached, else through the node's world matrix.
    D3DXVECTOR3 TransformPosition(int i, const MeshKV* node) const;

private:
    MeshKV* owner;
    NodeList<TagPoint> points;
    bool valid = true;
};
