/*
 * Reads and writes a mesh's tag points and turns their stored poses into world ones. The section
 * is a text header with the count and a brace, then packed binary records: a length-prefixed name,
 * an int32 value, position, orientation, an attached flag and, when set, a length-prefixed bone
 * name. Attached points hold a pointer to a bone of the owner's skin, found by name, and read its
 * current matrix for each world pose.
 */
#include "scene/MeshTagPoints.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

namespace {

constexpr int kNameCapacity = 32;

// A stored name: int32 length, then that many bytes. Keeps the first 31
// characters and skips the rest. False for a negative length or one that
// runs past the data.
bool ReadName(MemoryFile& file, char* out)
{
    int32_t length = -1;
    // Four bytes must remain for the length field itself.
    if (file.GetSize() - int(file.GetCursor() - file.GetData()) < 4) return false;
    file.ReadInt32(&length);
    const int left = file.GetSize() - int(file.GetCursor() - file.GetData());
    if (length < 0 || length > left) return false;
    // Names past 31 bytes are cut: a length of 40 reads 31 and skips 9, leaving the cursor on the
    // next field.
    const int kept = length < kNameCapacity - 1 ? length : kNameCapacity - 1;
    // Zero filling keeps the name terminated; out must hold 32 bytes.
    std::memset(out, 0, kNameCapacity);
    file.Read(out, kept);
    file.Skip(length - kept);
    return true;
}

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

void AppendText(std::vector<uint8_t>& out, const char* text) { AppendBytes(out, text, std::strlen(text)); }

}  // namespace

MeshTagPoints::MeshTagPoints(MeshKV* owner_, MemoryFile& file) : owner(owner_)
{
    char token[256];
    file.ReadToken(token, sizeof token);
    // A count token that is not a number reads as 0.
    const long count = std::strtol(token, nullptr, 10);
    file.SkipPast('{', true);
    // Each point takes at least 40 bytes: no count larger than the bytes allow.
    const long left = file.GetSize() - long(file.GetCursor() - file.GetData());
    // Name length, value, position, orientation and flag take 4+4+12+16+4 = 40 bytes, so 400 bytes
    // left allow at most 10 points.
    if (count < 0 || count > left / 40) {
        valid = false;
        return;
    }
    for (long n = 0; n < count; ++n) {
        TagPoint p;
        if (!ReadName(file, p.name)) {
            valid = false;
            return;
        }
        file.ReadInt32(&p.value);
        file.Read(&p.position, 12);
        file.Read(&p.orientation, 16);
        int32_t attached = 0;
        file.ReadInt32(&attached);
        if (attached != 0) {
            char boneName[kNameCapacity];
            if (!ReadName(file, boneName)) {
                valid = false;
                return;
            }
            MeshSkin* skin = owner ? owner->GetSkin() : nullptr;
            // With no skin, or a bone name the skin lacks, the point is unattached and its bone
            // name is not kept, so a save writes it unattached.
            p.bone = skin ? skin->FindBone(boneName) : nullptr;
        }
        points.push_back(p);
    }
    file.SkipPast('}', true);
}

MeshTagPoints::MeshTagPoints(MeshKV* owner_, const MeshTagPoints& source) : owner(owner_), points(source.points)
{
    // The copied points still point at the source's bones until reattached here.
    AttachToSkin(owner ? owner->GetSkin() : nullptr);
}

void MeshTagPoints::AttachToSkin(MeshSkin* skin)
{
    for (TagPoint& p : points)
        if (p.bone) p.bone = skin ? skin->FindBone(p.bone->name) : nullptr;
}

void MeshTagPoints::Write(std::vector<uint8_t>& out) const
{
    // With no points, no section is written at all.
    if (points.empty()) return;
    char header[64];
    std::snprintf(header, sizeof header, "tagpoint_data %d {\r\n", int(points.size()));
    AppendText(out, header);
    for (const TagPoint& p : points) {
        // Capped at 31 so every name written fits what ReadName keeps.
        const int32_t length = int32_t(strnlen(p.name, kNameCapacity - 1));
        AppendBytes(out, &length, 4);
        AppendBytes(out, p.name, size_t(length));
        AppendBytes(out, &p.value, 4);
        AppendBytes(out, &p.position, 12);
        AppendBytes(out, &p.orientation, 16);
        const int32_t attached = p.bone ? 1 : 0;
        AppendBytes(out, &attached, 4);
        if (p.bone) {
            const int32_t boneLength = int32_t(strnlen(p.bone->name, kNameCapacity - 1));
            AppendBytes(out, &boneLength, 4);
            AppendBytes(out, p.bone->name, size_t(boneLength));
        }
    }
    AppendText(out, "\r\n}\r\n");
}

TagPoint* MeshTagPoints::FindByName(const char* name)
{
    int i = 0;
    return FindIndexByName(name, i) ? &points[size_t(i)] : nullptr;
}

bool MeshTagPoints::FindIndexByName(const char* name, int& index) const
{
    for (size_t i = 0; i < points.size(); ++i)
        if (strcasecmp(points[i].name, name) == 0) {
            index = int(i);
            return true;
        }
    return false;
}

// An attached point's bone pose is in the mesh's space; the mesh's world
// position and orientation carry it into the world like any other point.
D3DXVECTOR3 MeshTagPoints::GetWorldPosition(int i) const
{
    const TagPoint& p = points[size_t(i)];
    // Only the owner's rotation and translation apply, not its scale: an unattached (1,0,0) on an
    // unturned owner at (5,0,0) gives (6,0,0).
    const D3DXVECTOR3 local = p.bone ? VectorTransformCoord(p.position, p.bone->current) : p.position;
    D3DXQUATERNION q;
    D3DXVECTOR3 origin;
    owner->GetOrientation(&q, true);
    owner->GetPosition(&origin, true);
    return RotateVectorByQuaternion(local, q) + origin;
}

D3DXQUATERNION MeshTagPoints::GetWorldOrientation(int i) const
{
    const TagPoint& p = points[size_t(i)];
    // The owner's turn as its position uses it: the quaternion of a scaled
    // world matrix is no rotation, and a scaled mesh aimed its points wrong.
    D3DXQUATERNION q;
    owner->GetOrientation(&q, true);
    // Composed in the order point, bone, owner.
    if (p.bone) return p.orientation * QuaternionFromMatrix(p.bone->current) * q;
    return p.orientation * q;
}

D3DXVECTOR3 MeshTagPoints::GetWorldDirection(int i) const
{
    // The point's +z axis; with no turn anywhere this is (0,0,1).
    return RotateVectorByQuaternion({0, 0, 1}, GetWorldOrientation(i));
}

D3DXVECTOR3 MeshTagPoints::TransformPosition(int i, const MeshKV* node) const
{
    const TagPoint& p = points[size_t(i)];
    // An attached point ignores node and stays in mesh space. An unattached one goes through the
    // full world matrix, scale included, unlike GetWorldPosition.
    if (p.bone) return VectorTransformCoord(p.position, p.bone->current);
    return node ? VectorTransformCoord(p.position, node->GetWorldMatrix()) : p.position;
}
