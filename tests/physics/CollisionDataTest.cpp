/*
 * Tests the writer and reader of a mesh's collision section: a full section must read back and
 * rewrite to identical bytes, a default body block must have a fixed layout, and damaged sections
 * must be refused. Sections are either written by WriteCollisionData or assembled byte by byte
 * with Bytes and Put, in host byte order. Every read goes through ReadSection, which takes the
 * leading keyword token off first. FullData supplies a section with a body, both kinds of geometry
 * and a joint, so one round trip covers every block kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "physics/CollisionData.h"

namespace {

// Copies the string's characters as raw bytes, with no terminator, so keywords and line ends can
// be spliced between binary fields.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Appends exactly sizeof(T) bytes of the value as it sits in memory, with no padding, so
// consecutive Puts pack fields back to back.
template <typename T>
void Put(std::vector<uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Reads a section whose keyword was already consumed, as the mesh reader does.
bool ReadSection(const std::vector<uint8_t>& bytes, CollisionData& out, int* consumed = nullptr)
{
    // The reader works on a heap copy wrapped in a MemoryFile that is told only the data's own
    // length.
    auto* copy = new uint8_t[bytes.size() + 1];
    std::memcpy(copy, bytes.data(), bytes.size());
    MemoryFile file(copy, int(bytes.size()));
    char keyword[64];
    file.ReadToken(keyword, sizeof keyword);
    const bool ok = ReadCollisionData(file, out);
    // The offset of the cursor from the data's start, which a test compares against the written
    // length to see where reading stopped; it is set whether or not reading succeeded.
    if (consumed) *consumed = int(file.GetCursor() - file.GetData());
    return ok;
}

CollisionData FullData()
{
    CollisionData data;
    data.body = std::make_shared<BodyInfo>();
    data.body->mode = kBodyDynamic;
    data.body->category = 5;
    data.body->massShape = kMassCapsule;
    data.body->friction = 0.25f;
    data.body->reserved[0] = 0xDEADBEEF;
    GeomInfo mesh;
    mesh.type = kGeomTriMesh;
    mesh.position = {1, 2, 3};
    auto tri = std::make_shared<TriMeshData>();
    // A face holding 13 10 and a brace byte: only sizes can find the block's end.
    std::vector<float> positions(3 * 32200, 0.0f);
    positions[3] = 1.0f;
    positions[7] = 1.0f;
    // Both odd indices must stay below the 32200 vertices: 0x0A0D is 2573 and 0x7D7D is 32125. In
    // little-endian order they are written as the bytes 13 10 and as two brace bytes.
    EXPECT_TRUE(tri->Set(positions, {0, 1, 2, 0x0A0D, 0x7D7D, 2}));
    mesh.triMesh = tri;
    GeomInfo capsule;
    capsule.type = kGeomCapsule;
    capsule.orientation = {0, 0.70710677f, 0, 0.70710677f};
    capsule.size = {0.5f, 2.0f, 0.0f};
    data.geoms = {mesh, capsule};
    JointInfo joint;
    joint.type = kJointHinge;
    joint.anchor = {0, 1, 0};
    joint.childIndex = 2;
    joint.limits = true;
    joint.highStop = 0.5f;
    joint.lowStop = -0.25f;
    joint.suspensionCfm = 0.125f;
    data.joints = {joint};
    return data;
}

}  // namespace

TEST(CollisionData, WrittenSectionReadsBackToTheSameBytes)
{
    std::vector<uint8_t> first;
    WriteCollisionData(FullData(), first);
    first.insert(first.end(), {'n', 'e', 'x', 't'});

    CollisionData read;
    int consumed = 0;
    ASSERT_TRUE(ReadSection(first, read, &consumed));
    // The reader stops right after the section's closing brace.
    EXPECT_EQ(std::string(first.begin() + consumed, first.end()), "\r\nnext");
    ASSERT_EQ(read.geoms.size(), 2u);
    ASSERT_EQ(read.joints.size(), 1u);
    // The joint's floats follow the limits byte unaligned.
    EXPECT_TRUE(read.joints[0].limits);
    EXPECT_EQ(read.joints[0].highStop, 0.5f);
    EXPECT_EQ(read.joints[0].lowStop, -0.25f);
    EXPECT_EQ(read.joints[0].suspensionCfm, 0.125f);
    EXPECT_EQ(read.body->reserved[0], 0xDEADBEEFu);
    // FullData never sets sync, yet it reads back true.
    EXPECT_TRUE(read.body->sync);
    ASSERT_NE(read.geoms[0].triMesh, nullptr);
    EXPECT_EQ(read.geoms[0].triMesh->GetIndices()[3], 0x0A0Du);
    EXPECT_EQ(read.geoms[0].triMesh->GetFaces()[4], 0x7D7D);
    // The capsule carries no triangle data, and none is invented on reading.
    EXPECT_EQ(read.geoms[1].triMesh, nullptr);

    std::vector<uint8_t> second;
    WriteCollisionData(read, second);
    // Dropping the four marker bytes leaves exactly the first write, which the second write must
    // match byte for byte.
    first.resize(first.size() - 4);
    EXPECT_EQ(second, first);
}

TEST(CollisionData, LayoutOfABodyBlock)
{
    CollisionData data;
    data.body = std::make_shared<BodyInfo>();
    std::vector<uint8_t> out;
    WriteCollisionData(data, out);
    const std::string head = "collision_data {\r\n\t$bodyInfo {\r\n";
    // A default body's payload is 44 bytes: three 32-bit ints, six floats and two more ints, as
    // the body helper in the damaged-section test also builds it.
    ASSERT_EQ(out.size(), head.size() + 44 + std::string("\r\n\t}\r\n}\r\n").size());
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(head.size())), head);
    float friction = 0;
    // Friction is the first float, after the three leading ints at offsets 0, 4 and 8. A default
    // BodyInfo has friction 1.0.
    std::memcpy(&friction, out.data() + head.size() + 12, 4);
    EXPECT_EQ(friction, 1.0f);
}

// Only the one CR LF after a block's brace is skipped; a payload's own first
// bytes are read as they are, also when they are 13 10. Here they make the
// mode 0x0A0D, which no body has: the section is refused, where a reader that
// skipped them would take the bytes after them for a valid block of mode 0.
TEST(CollisionData, APayloadIsReadFromItsFirstByteEvenWhenThatStartsALineEnd)
{
    // The same default body is written twice: once with a valid mode, and once with a mode whose
    // first two payload bytes are CR LF.
    for (const int32_t mode : {int32_t(kBodyDynamic), int32_t(0x0A0D)}) {
        SCOPED_TRACE(mode);
        CollisionData data;
        data.body = std::make_shared<BodyInfo>();
        data.body->mode = mode;
        data.body->category = 0x30000;
        std::vector<uint8_t> bytes;
        WriteCollisionData(data, bytes);
        CollisionData read;
        if (mode == kBodyDynamic) {
            ASSERT_TRUE(ReadSection(bytes, read));
            ASSERT_NE(read.body, nullptr);
            EXPECT_EQ(read.body->mode, kBodyDynamic);
            EXPECT_EQ(read.body->category, 0x30000);
        } else {
            const std::string head = "collision_data {\r\n\t$bodyInfo {\r\n";
            // Mode 0x0A0D, stored little-endian, puts the bytes 13 10 right after the block's own
            // line end.
            ASSERT_EQ(std::string(bytes.begin() + long(head.size()), bytes.begin() + long(head.size()) + 2), "\r\n");
            EXPECT_FALSE(ReadSection(bytes, read));
        }
    }
}

// Every damaged section is refused whole, never read past its bytes.
TEST(CollisionData, DamagedSectionsAreRefused)
{
    // Builds a body block with the 44-byte payload, with the mode and mass shape at offsets 0 and
    // 8 and friction left at 1, followed by the block's closing line.
    auto body = [](int mode, int massShape) {
        std::vector<uint8_t> b = Bytes("\t$bodyInfo {\r\n");
        Put<int32_t>(b, mode);
        Put<int32_t>(b, 0);
        Put<int32_t>(b, massShape);
        for (int i = 0; i < 6; ++i) Put<float>(b, 1.0f);
        Put<int32_t>(b, 0);
        Put<int32_t>(b, 0);
        const std::string close = "\r\n\t}\r\n";
        b.insert(b.end(), close.begin(), close.end());
        return b;
    };
    // Builds a geom block of type, seven floats and three size floats. Then comes a flag, which is
    // 1 when either count is non-negative. Only then do the two counts follow, then vertexBytes
    // zero bytes, then 16-bit faces. Passing -1 for both counts writes a geom without triangle
    // data.
    auto geom = [](int type, float size, int vertices, int triangles, int vertexBytes, std::vector<uint16_t> faces) {
        std::vector<uint8_t> g = Bytes("\t$geomInfo {\r\n");
        Put<int32_t>(g, type);
        for (float v : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f}) Put<float>(g, v);
        for (int i = 0; i < 3; ++i) Put<float>(g, size);
        Put<uint32_t>(g, vertices >= 0 || triangles >= 0 ? 1u : 0u);
        if (vertices >= 0 || triangles >= 0) {
            Put<int32_t>(g, vertices);
            Put<int32_t>(g, triangles);
            g.insert(g.end(), size_t(vertexBytes), 0);
            for (uint16_t f : faces) Put<uint16_t>(g, f);
        }
        const std::string close = "\r\n\t}\r\n";
        g.insert(g.end(), close.begin(), close.end());
        return g;
    };
    // Builds a joint block whose payload is 4 + 28 + 4 + 33 = 69 bytes, with every field zero
    // except the type and the child index.
    auto joint = [](int type, int child) {
        std::vector<uint8_t> j = Bytes("\t$jointInfo {\r\n");
        Put<int32_t>(j, type);
        j.insert(j.end(), 28, 0);
        Put<int32_t>(j, child);
        j.insert(j.end(), 33, 0);
        const std::string close = "\r\n\t}\r\n";
        j.insert(j.end(), close.begin(), close.end());
        return j;
    };
    // With closed unset, the section lacks its final brace. Otherwise the brace is the section's
    // last byte, with no line end after it.
    auto section = [](std::vector<std::vector<uint8_t>> blocks, bool closed = true) {
        std::vector<uint8_t> s = Bytes("collision_data {\r\n");
        for (auto& b : blocks) s.insert(s.end(), b.begin(), b.end());
        if (closed) s.push_back('}');
        return s;
    };
    const std::vector<uint8_t> goodBody = body(kBodyStatic, kMassBox);
    // One byte short of the 44 a body payload needs, and nothing follows it.
    std::vector<uint8_t> cutBody = Bytes("collision_data {\r\n\t$bodyInfo {\r\n");
    cutBody.insert(cutBody.end(), 43, 1);
    const float nan = std::nanf("");

    // Triangle cases: 1000 vertices need 12000 bytes, but only 12 are given. 0x40000000 triangles
    // need 0x40000000 × 3 × 2 bytes of faces, more than 32 bits can count. Three vertices take 36
    // bytes, so index 3 is past the last vertex.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no body record", section({geom(kGeomBox, 1, -1, -1, 0, {})})},
        {"empty section", section({})},
        {"body cut short", cutBody},
        {"mode out of range", section({body(5, kMassBox)})},
        {"mass shape out of range", section({body(kBodyDynamic, 3)})},
        {"no closing brace", section({goodBody}, false)},
        {"geom type out of range", section({goodBody, geom(4, 1, -1, -1, 0, {})})},
        {"negative size", section({goodBody, geom(kGeomBox, -1, -1, -1, 0, {})})},
        {"size not a number", section({goodBody, geom(kGeomSphere, nan, -1, -1, 0, {})})},
        {"size beyond the extent", section({goodBody, geom(kGeomBox, 2e6f, -1, -1, 0, {})})},
        {"vertices beyond the data", section({goodBody, geom(kGeomTriMesh, 1, 1000, 0, 12, {})})},
        {"triangles beyond the data", section({goodBody, geom(kGeomTriMesh, 1, 3, 0x40000000, 36, {0, 1, 2})})},
        {"negative vertex count", section({goodBody, geom(kGeomTriMesh, 1, -3, 1, 0, {0, 0, 0})})},
        {"face beyond the vertices", section({goodBody, geom(kGeomTriMesh, 1, 3, 1, 36, {0, 1, 3})})},
        {"joint type out of range", section({goodBody, joint(5, -1)})},
        {"child index below -1", section({goodBody, joint(kJointBall, -2)})},
    };
    for (const Case& c : cases) {
        CollisionData read;
        EXPECT_FALSE(ReadSection(c.bytes, read)) << c.name;
    }
    CollisionData read;
    // The same helpers with valid values are accepted: a trimesh face within its three vertices
    // and a joint with child 0. So each refusal above comes from its one damaged field alone.
    EXPECT_TRUE(
        ReadSection(section({goodBody, geom(kGeomTriMesh, 1, 3, 1, 36, {0, 1, 2}), joint(kJointHinge2, 0)}), read));
}
