/*
 * Reads and writes the collision_data section. Each record is a keyword, a "{" with CR LF, a
 * fixed-size raw payload and a closing brace. ReadCollisionData walks tokens and hands each
 * keyword to its record's Read. Read takes exactly kPayloadSize bytes through OpenBlock, decodes
 * them with PayloadReader, passes the brace with CloseBlock and then checks ranges. Each Write
 * appends the same fields in the same order, so Read's and Write's field order must match and add
 * up to kPayloadSize.
 */
#include "physics/CollisionData.h"

#include <cmath>
#include <cstring>

#include "core/MemoryFile.h"
#include "physics/OdeMemory.h"

namespace {

void AppendText(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

template <typename T>
void AppendValue(std::vector<uint8_t>& out, const T& value)
{
    // Copies the value's bytes as they lie in memory, so a vector goes out as its floats in member
    // order.
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Reads fields one after another out of a payload; the payload's size was
// checked before, so every read is inside it.
class PayloadReader {
public:
    explicit PayloadReader(const uint8_t* data) : p(data) {}
    template <typename T>
    T Get()
    {
        T value;
        // memcpy instead of a cast: the joint payload puts floats at unaligned offsets after its
        // one-byte limits flag.
        std::memcpy(&value, p, sizeof value);
        p += sizeof value;
        return value;
    }
    // The elements of a braced list are evaluated left to right, so x, y and z are taken in stream
    // order.
    D3DXVECTOR3 Vector() { return {Get<float>(), Get<float>(), Get<float>()}; }
    D3DXQUATERNION Quaternion() { return {Get<float>(), Get<float>(), Get<float>(), Get<float>()}; }

private:
    const uint8_t* p;
};

bool Bounded(float f) { return std::fabs(f) <= kMaxCollisionExtent; }  // false for NaN too
bool BoundedVector(const D3DXVECTOR3& v) { return Bounded(v.x) && Bounded(v.y) && Bounded(v.z); }
bool Finite(const D3DXQUATERNION& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Past the block's opening brace (and a CR LF right after it): the payload
// starts there. Null when fewer than size bytes follow.
const uint8_t* OpenBlock(MemoryFile& file, int size)
{
    file.SkipPast('{', true);
    // The whole fixed payload must be present before any field is read.
    if (file.GetRemaining() < size) return nullptr;
    const uint8_t* payload = file.GetCursor();
    // The cursor moves past the payload so that CloseBlock searches only after it.
    file.Skip(size);
    return payload;
}

// Past the closing brace and a CR LF right after it; false when there is none.
bool CloseBlock(MemoryFile& file)
{
    const uint8_t* c = file.GetCursor();
    const int left = file.GetRemaining();
    // With no brace left, the rest of the file is consumed, so the caller's HasData loop ends.
    if (!std::memchr(c, '}', size_t(left))) {
        file.Skip(left);
        return false;
    }
    file.SkipPast('}', true);
    return true;
}

void OpenWrite(std::vector<uint8_t>& out, const char* keyword)
{
    AppendText(out, "\t");
    AppendText(out, keyword);
    AppendText(out, " {\r\n");
}

void CloseWrite(std::vector<uint8_t>& out) { AppendText(out, "\r\n\t}\r\n"); }

}  // namespace

void* BodyInfo::operator new(size_t size) { return AllocatePhysicsRecord(size); }

void BodyInfo::operator delete(void* block) { FreePhysicsRecord(block); }

// Built with new rather than make_shared: make_shared would allocate the record inside its control
// block and bypass BodyInfo's pool operator new, while this form also frees it through the class
// operator delete.
std::shared_ptr<BodyInfo> NewBodyInfo() { return std::shared_ptr<BodyInfo>(new BodyInfo); }

bool BodyInfo::Read(MemoryFile& file)
{
    const uint8_t* data = OpenBlock(file, kPayloadSize);
    if (!data) return false;
    PayloadReader r(data);
    mode = r.Get<int32_t>();
    category = r.Get<int32_t>();
    massShape = r.Get<int32_t>();
    friction = r.Get<float>();
    restitution = r.Get<float>();
    density = r.Get<float>();
    linearDamping = r.Get<float>();
    angularDamping = r.Get<float>();
    autoDisableThreshold = r.Get<float>();
    // Layout: three int32s (12 bytes), six floats (24) and two uint32s (8) add up to kPayloadSize
    // 44.
    reserved[0] = r.Get<uint32_t>();
    reserved[1] = r.Get<uint32_t>();
    // sync is not in the payload and is reset to true on every read.
    sync = true;
    // The fields are already assigned when this or a later check fails, and the cursor is past the
    // block either way.
    if (!CloseBlock(file)) return false;
    const float values[] = {friction, restitution, density, linearDamping, angularDamping, autoDisableThreshold};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    // Only mode (0 to 4) and mass shape (0 to 2) are range-checked; category and the reserved
    // words pass as read.
    return mode >= kBodyNone && mode <= kBodySensor && massShape >= kMassBox && massShape <= kMassCapsule;
}

void BodyInfo::Write(std::vector<uint8_t>& out) const
{
    OpenWrite(out, "$bodyInfo");
    AppendValue(out, mode);
    AppendValue(out, category);
    AppendValue(out, massShape);
    AppendValue(out, friction);
    AppendValue(out, restitution);
    AppendValue(out, density);
    AppendValue(out, linearDamping);
    AppendValue(out, angularDamping);
    AppendValue(out, autoDisableThreshold);
    AppendValue(out, reserved[0]);
    AppendValue(out, reserved[1]);
    CloseWrite(out);
}

bool GeomInfo::Read(MemoryFile& file)
{
    const uint8_t* data = OpenBlock(file, kPayloadSize);
    if (!data) return false;
    PayloadReader r(data);
    type = r.Get<int32_t>();
    position = r.Vector();
    orientation = r.Quaternion();
    size = r.Vector();
    // Layout: 4 + 12 + 16 + 12 + 4 bytes make kPayloadSize 48; any nonzero flag means a mesh block
    // follows.
    const uint32_t hasMesh = r.Get<uint32_t>();
    // Any mesh from an earlier read is dropped, and the ODE handle, which is never stored, is
    // cleared.
    triMesh.reset();
    odeTriMesh = nullptr;
    if (hasMesh) {
        auto mesh = std::make_shared<TriMeshData>();
        // The mesh block lies after the payload and before this record's closing brace, matching
        // where Write puts it.
        if (!mesh->Read(file)) return false;
        triMesh = std::move(mesh);
    }
    if (!CloseBlock(file)) return false;
    // ODE refuses negative or non-finite sizes with a fatal error.
    return type >= kGeomBox && type <= kGeomTriMesh && BoundedVector(position) && Finite(orientation) &&
        BoundedVector(size) && size.x >= 0 && size.y >= 0 && size.z >= 0;
}

void GeomInfo::Write(std::vector<uint8_t>& out) const
{
    OpenWrite(out, "$geomInfo");
    AppendValue(out, type);
    AppendValue(out, position);
    AppendValue(out, orientation);
    AppendValue(out, size);
    AppendValue(out, uint32_t(triMesh ? 1 : 0));
    if (triMesh) triMesh->Write(out);
    CloseWrite(out);
}

bool JointInfo::Read(MemoryFile& file)
{
    const uint8_t* data = OpenBlock(file, kPayloadSize);
    if (!data) return false;
    PayloadReader r(data);
    type = r.Get<int32_t>();
    anchor = r.Vector();
    orientation = r.Quaternion();
    childIndex = r.Get<int32_t>();
    bounce = r.Get<float>();
    cfm = r.Get<float>();
    // Any nonzero byte counts as true; layout 4 + 12 + 16 + 4 + 8 + 1 + 24 makes kPayloadSize 69.
    limits = r.Get<uint8_t>() != 0;
    highStop = r.Get<float>();
    lowStop = r.Get<float>();
    stopErp = r.Get<float>();
    stopCfm = r.Get<float>();
    suspensionErp = r.Get<float>();
    suspensionCfm = r.Get<float>();
    if (!CloseBlock(file)) return false;
    const float values[] = {bounce, cfm, highStop, lowStop, stopErp, stopCfm, suspensionErp, suspensionCfm};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    // childIndex may be -1, its default, or any larger value; the default stops of plus and minus
    // the largest float are finite and pass the check above.
    return type >= kJointBall && type <= kJointHinge2 && childIndex >= -1 && BoundedVector(anchor) &&
        Finite(orientation);
}

void JointInfo::Write(std::vector<uint8_t>& out) const
{
    OpenWrite(out, "$jointInfo");
    AppendValue(out, type);
    AppendValue(out, anchor);
    AppendValue(out, orientation);
    AppendValue(out, childIndex);
    AppendValue(out, bounce);
    AppendValue(out, cfm);
    AppendValue(out, uint8_t(limits ? 1 : 0));
    AppendValue(out, highStop);
    AppendValue(out, lowStop);
    AppendValue(out, stopErp);
    AppendValue(out, stopCfm);
    AppendValue(out, suspensionErp);
    AppendValue(out, suspensionCfm);
    CloseWrite(out);
}

bool ReadCollisionData(MemoryFile& file, CollisionData& out)
{
    // Starts empty so that nothing from an earlier use mixes in; on failure, out keeps the records
    // read before the failing one.
    out = CollisionData();
    file.SkipPast('{', true);
    char token[256];
    while (file.HasData()) {
        // Tokens other than the three keywords and "}" are passed over and the loop goes on to the
        // next token.
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) {
            // A section without a body record describes nothing that can be built.
            return out.body != nullptr;
        }
        if (std::strcmp(token, "$bodyInfo") == 0) {
            auto body = NewBodyInfo();
            if (!body->Read(file)) return false;
            // A later body record replaces an earlier one.
            out.body = std::move(body);
        } else if (std::strcmp(token, "$geomInfo") == 0) {
            GeomInfo geom;
            if (!geom.Read(file)) return false;
            out.geoms.push_back(std::move(geom));
        } else if (std::strcmp(token, "$jointInfo") == 0) {
            JointInfo joint;
            if (!joint.Read(file)) return false;
            out.joints.push_back(joint);
        }
    }
    // The data ran out before the section's closing brace.
    return false;
}

void WriteCollisionData(const CollisionData& data, std::vector<uint8_t>& out)
{
    AppendText(out, "collision_data {\r\n");
    // Written body first, then geoms, then joints; reading accepts the records in any order.
    if (data.body) data.body->Write(out);
    for (const GeomInfo& g : data.geoms) g.Write(out);
    for (const JointInfo& j : data.joints) j.Write(out);
    AppendText(out, "}\r\n");
}
