/*
 * Tests for the mesh projector, in several groups. One group checks that its binary section
 * survives Write and the section-reading constructor byte for byte, that damaged sections are
 * refused, and that a mesh file holding a damaged section loads as not loaded with one
 * missing-file record. Another checks that projectors loaded with a mesh join the global mesh
 * manager and leave with it. The rest check how contacts and triangles are gathered into clip
 * buffers: by mask, up to eight objects and thirty-two triangles, judged from the mesh's world
 * position. Helpers patch fields at fixed offsets in written bytes and feed them back through a
 * memory file.
 */
#include <cstring>
#include <memory>

#include "MeshTestSupport.h"
#include "core/MemoryFile.h"
#include "scene/MeshProjector.h"

namespace {

// Overwrites sizeof(T) bytes at offset at with the raw bytes of value, in host byte order; it
// never grows the vector, so at + sizeof(T) must not pass out.size().
template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T value)
{
    std::memcpy(out.data() + at, &value, sizeof value);
}

// The section from just after its keyword, as the mesh-file reader hands it over.
std::unique_ptr<MeshProjector> ReadSection(MeshKV* mesh, std::vector<uint8_t>& bytes)
{
    // The memory file takes over a buffer of its own.
    auto* data = new uint8_t[bytes.size()];
    // Copying leaves the caller's vector untouched, so a test can still compare it with what the
    // read projector writes.
    std::memcpy(data, bytes.data(), bytes.size());
    MemoryFile file(data, int(bytes.size()));
    char keyword[64];
    // Consuming the keyword first leaves the file where the reading constructor expects to start,
    // and the check confirms that Write puts that keyword first.
    file.ReadToken(keyword, sizeof keyword);
    EXPECT_STREQ(keyword, "projected_data");
    return std::make_unique<MeshProjector>(mesh, file, nullptr, nullptr);
}

// Offsets in the section: the fixed fields start after "projected_data {" CR LF.
constexpr size_t kFields = 18, kKind = kFields + 12, kName = kFields + 44, kFirstLength = kFields + 104;

// Mask 7 and no texture to bake: gathers whatever the physics library reports.
std::unique_ptr<MeshProjector> Gatherer(MeshKV* mesh, int mode = 1)
{
    // ComputeFrame runs before the caller adds objects or reports contacts, as every gathering
    // test here needs.
    auto p = std::make_unique<MeshProjector>(mesh, 3, mode, 0, 0, nullptr, nullptr);
    p->ComputeFrame();
    return p;
}

// The id is cast straight to a pointer and serves only as a distinct identity, e.g.
// GetClipBuffer(7).object is compared with Target(8, 3).object.
ProjectorTarget Target(intptr_t id, int mode, RenderObject* owner = nullptr)
{
    ProjectorTarget t;
    t.object = reinterpret_cast<PhysicsObject*>(id);
    t.mode = mode;
    t.owner = owner;
    return t;
}

}  // namespace

class MeshProjectorTest : public MeshFixture {
protected:
    MeshKV mesh;
};

// Each pass builds a section from Write, swaps in the case's kind and names, reads it and checks
// that writing it again gives the same bytes.
TEST_F(MeshProjectorTest, SectionsReadBackAndWriteAgainByteForByte)
{
    struct Case {
        int kind;
        const char* texture;
        const char* fade;
    } cases[] = {{1, "decal.tga", ""}, {1, "decal.tga", "fade.tga"}, {3, "", ""}, {1, "", "fade.tga"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MeshProjector source(&mesh);
        source.SetMode(2);
        source.SetRadius(2.5f);
        source.SetLength(40);
        source.SetColour({0.25f, 0.5f, 1});
        source.SetAlpha(0.5f);
        source.SetMask(5);
        source.SetName("shadow");
        source.SetOffset({1, 2, 3});
        source.SetProjectorOrientation({0, 0.6f, 0, 0.8f});
        std::vector<uint8_t> bytes;
        source.Write(bytes);
        // The names as a file would hold them: the textures do not exist, and
        // the names still come back.
        std::vector<uint8_t> named(bytes.begin(), bytes.begin() + long(kFirstLength));
        // Only the bytes before the first name length are kept; the kind is overwritten and both
        // names are appended after them.
        Put<int32_t>(named, kKind, c.kind);
        // Each name is a 4-byte length and then that many characters with no terminator, so an
        // empty string adds length 0 and nothing more.
        for (const char* n : {c.texture, c.fade}) {
            const int32_t length = int32_t(std::strlen(n));
            named.insert(named.end(), reinterpret_cast<const uint8_t*>(&length),
                         reinterpret_cast<const uint8_t*>(&length) + 4);
            named.insert(named.end(), n, n + length);
        }
        // The closing "\r\n}\r\n" is exactly 5 bytes, hence tail + 5.
        const char* tail = "\r\n}\r\n";
        named.insert(named.end(), tail, tail + 5);
        auto read = ReadSection(&mesh, named);
        ASSERT_TRUE(read->IsValid());
        EXPECT_STREQ(read->GetName(), "shadow");
        EXPECT_EQ(read->GetMask(), 5);
        EXPECT_EQ(read->GetMode(), 2);
        std::vector<uint8_t> again;
        read->Write(again);
        EXPECT_EQ(again, named);
    }
}

TEST_F(MeshProjectorTest, ABakedKindWritesNoTextureName)
{
    MeshProjector p(&mesh);
    p.SetTextureKind(1, nullptr);
    std::vector<uint8_t> bytes;
    p.Write(bytes);
    // With kind patched to 0 before reading, the rewritten section must hold a zero first length
    // at kFirstLength.
    Put<int32_t>(bytes, kKind, 0);
    auto read = ReadSection(&mesh, bytes);
    ASSERT_TRUE(read->IsValid());
    std::vector<uint8_t> again;
    read->Write(again);
    // Starting at -1 means a copy that never happened cannot pass as 0.
    int32_t length = -1;
    std::memcpy(&length, again.data() + kFirstLength, 4);
    EXPECT_EQ(length, 0);
}

TEST_F(MeshProjectorTest, AStoredNameWithoutTerminatorIsCutToThirtyOneCharacters)
{
    MeshProjector p(&mesh);
    std::vector<uint8_t> bytes;
    p.Write(bytes);
    // All 32 name bytes become 'n', leaving no terminator; the reader keeps 31 of them.
    std::memset(bytes.data() + kName, 'n', 32);
    auto read = ReadSection(&mesh, bytes);
    ASSERT_TRUE(read->IsValid());
    EXPECT_EQ(std::string(read->GetName()), std::string(31, 'n'));
}

TEST_F(MeshProjectorTest, DamagedSectionsAreRefusedAndTheMeshReadsAsMissing)
{
    MeshProjector p(&mesh);
    std::vector<uint8_t> good;
    p.Write(good);
    struct Case {
        const char* what;
        int32_t firstLength;
        size_t keep;  // bytes of the section kept (0: all)
    } cases[] = {
        {"a length beyond the bytes", 4000, 0},
        {"a negative length", -8, 0},
        {"a length beyond any file name", 300, 0},
        {"the fixed fields cut short", 0, kFields + 50},
        {"the second length cut short", 0, kFirstLength + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        Put<int32_t>(bytes, kFirstLength, c.firstLength);
        // The 300 bytes inserted after the length field make the length fit the data, so only the
        // file-name limit can refuse it, unlike the 4000 case.
        if (c.firstLength == 300) bytes.insert(bytes.begin() + long(kFirstLength) + 4, 300, 'x');
        // kFirstLength + 6 keeps the first length (0), no name bytes and just 2 of the 4 bytes of
        // the second length.
        if (c.keep) bytes.resize(c.keep);
        EXPECT_FALSE(ReadSection(&mesh, bytes)->IsValid());

        // In a mesh file: logged as missing, and the node stays usable.
        std::vector<uint8_t> file = ReadBytes(SaveCube("cube.kmf"));
        // The saved cube ends with "end_file\r\n"; trimming it lets the damaged section go in
        // before a fresh end marker.
        file.resize(file.size() - std::strlen("end_file\r\n"));
        file.insert(file.end(), bytes.begin(), bytes.end());
        const char* end = "end_file\r\n";
        file.insert(file.end(), end, end + std::strlen(end));
        WriteBytes(Path("damaged.kmf"), file);
        const int logged = g_MissingFileLog->GetCount();
        MeshKV loaded(nullptr, Path("damaged.kmf").c_str(), nullptr, nullptr, true);
        // One damaged projector section makes the whole mesh read as not loaded, with no
        // projectors in it or in the manager and exactly one new missing record.
        EXPECT_FALSE(loaded.GetAssetName().IsLoaded());
        EXPECT_EQ(loaded.GetProjectorCount(), 0);
        EXPECT_EQ(g_MeshManager->GetProjectorCount(), 0);
        EXPECT_EQ(g_MissingFileLog->GetCount(), logged + 1);
        // Stepping the node shows it can still be updated after the failed load.
        loaded.Update(0.02f);
    }
}

TEST_F(MeshProjectorTest, AMeshFileBringsItsProjectorsToTheManagerAndTheyLeaveWithIt)
{
    auto built = Cube().Build("lamp.kmf");
    // The gathering constructor gives mask 7 and the default one mask 0, which the loaded copy
    // must reproduce in that order.
    built->AddProjector(new MeshProjector(built.get(), 3, 1, 0, 0, nullptr, nullptr));
    built->AddProjector(new MeshProjector(built.get()));
    ASSERT_TRUE(built->WriteFile(Path("lamp.kmf").c_str()));
    // Destroying the built mesh must take its projectors out of the manager before the file is
    // loaded.
    built.reset();
    EXPECT_EQ(g_MeshManager->GetProjectorCount(), 0);
    {
        MeshKV loaded(nullptr, Path("lamp.kmf").c_str(), nullptr, nullptr, false);
        ASSERT_EQ(loaded.GetProjectorCount(), 2);
        EXPECT_EQ(loaded.GetProjector(0)->GetMask(), 7);
        EXPECT_EQ(loaded.GetProjector(1)->GetMask(), 0);
        // Copying gives the clone two projectors of its own that point back to the clone, so the
        // manager counts 2 + 2 = 4.
        MeshKV clone(loaded);
        ASSERT_EQ(clone.GetProjectorCount(), 2);
        EXPECT_EQ(clone.GetProjector(0)->GetMesh(), &clone);
        EXPECT_EQ(g_MeshManager->GetProjectorCount(), 4);
        std::vector<uint8_t> a, b;
        loaded.Write(a);
        clone.Write(b);
        EXPECT_EQ(a, b);
    }
    // Both meshes leaving scope brings the manager count back to 0.
    EXPECT_EQ(g_MeshManager->GetProjectorCount(), 0);
}

TEST_F(MeshProjectorTest, AtMostEightObjectsAndThirtyTwoTrianglesAreKept)
{
    auto p = Gatherer(&mesh);
    // Twelve distinct ids and then id 1 again: only the first eight are kept and the repeat adds
    // nothing, so slot 7 holds id 8.
    for (int i = 1; i <= 12; ++i) p->AddObject(Target(i, 3));
    p->AddObject(Target(1, 3));
    EXPECT_EQ(p->GetClipCount(), 8);
    EXPECT_EQ(p->GetClipBuffer(7).object, Target(8, 3).object);

    // A ground of 64 triangles over 66 vertices, touched everywhere.
    std::vector<uint16_t> faces;
    // Triangle t uses vertices t, t+1 and t+2, so 64 triangles span vertices 0 to 65, which is 66
    // vertices.
    for (int t = 0; t < 64; ++t)
        for (int k = 0; k < 3; ++k) faces.push_back(uint16_t(t + k));
    std::vector<float> vertices(66 * 3, 0.0f);
    ProjectorTarget ground = Target(100, 1);
    ground.triMesh = reinterpret_cast<const TriMeshData*>(&faces);
    ground.faces = faces.data();
    ground.triangleCount = 64;
    ground.vertices = vertices.data();
    ground.vertexCount = 66;
    std::vector<int> touched;
    for (int t = 63; t >= 0; --t) touched.push_back(t);
    // Invalid numbers go in at position 3 and must be skipped without using up any of the 32
    // slots.
    touched.insert(touched.begin() + 3, {-1, 64, 1 << 30});  // numbers the mesh does not have
    // Clearing empties the eight object slots, so the ground gets a buffer of its own.
    p->ClearClipBuffers();
    p->AddTriangles(ground, touched.data(), int(touched.size()));
    ASSERT_EQ(p->GetClipCount(), 1);
    const ProjectorClipBuffer& b = p->GetClipBuffer(0);
    // The first 32 valid entries in the given order, 63 down to 32, are kept: the last is 32, its
    // third vertex is 32 + 2 = 34, and the vertices run from 32 up to 63 + 2 = 65.
    ASSERT_EQ(b.count, 32);
    EXPECT_EQ(b.triangles[0], 63);
    EXPECT_EQ(b.triangles[31], 32);
    EXPECT_EQ(b.indices[31][2], 34);
    EXPECT_EQ(b.minIndex, 32);
    EXPECT_EQ(b.maxIndex, 65);
    // One buffer per object and step; the next step finds its copy again.
    p->AddTriangles(ground, touched.data(), 2);
    EXPECT_EQ(p->GetClipCount(), 1);
    p->ClearClipBuffers();
    p->AddTriangles(ground, touched.data(), int(touched.size()));
    EXPECT_EQ(p->GetClipCount(), 1);
    EXPECT_EQ(p->GetClipBuffer(0).maxIndex, 65);

    // With the objects added again the count stays at the cap of eight, even after another ground
    // call.
    for (int i = 1; i <= 8; ++i) p->AddObject(Target(i, 3));
    p->AddTriangles(ground, touched.data(), int(touched.size()));
    EXPECT_EQ(p->GetClipCount(), 8);
}

TEST_F(MeshProjectorTest, TheMaskDecidesWhichKindsOfObjectAreGathered)
{
    // A default projector gathers nothing, even after ComputeFrame.
    MeshProjector none(&mesh);
    none.ComputeFrame();
    none.OnObjectContact(Target(1, 3), {0, -5, 0});
    EXPECT_EQ(none.GetClipCount(), 0);

    auto p = Gatherer(&mesh);
    MeshKV other;
    // Modes 1 to 3 are gathered and mode 4 is not, giving 3 buffers; the contacts at y -5 lie
    // below the mesh at the origin.
    for (int mode : {1, 2, 3}) p->OnObjectContact(Target(mode, mode, &other), {0, -5, 0});
    p->OnObjectContact(Target(4, 4, &other), {0, -5, 0});
    EXPECT_EQ(p->GetClipCount(), 3);
    // Its own mesh, the category the projectors leave out, and a static
    // triangle mesh (gathered per triangle) are not gathered as objects.
    p->ClearClipBuffers();
    p->OnObjectContact(Target(5, 3, &mesh), {0, -5, 0});
    ProjectorTarget skipped = Target(6, 3, &other);
    skipped.category = 0x100;
    p->OnObjectContact(skipped, {0, -5, 0});
    ProjectorTarget ground = Target(7, 1, &other);
    ground.triMesh = reinterpret_cast<const TriMeshData*>(&other);
    p->OnObjectContact(ground, {0, -5, 0});
    EXPECT_EQ(p->GetClipCount(), 0);
}

// The contact is judged against where the projector's mesh is in the world,
// not against its position relative to a parent.
TEST_F(MeshProjectorTest, AParentedProjectorJudgesContactsFromItsWorldPosition)
{
    MeshKV parent;
    parent.SetPosition({0, 10, 0});
    parent.UpdateWorldMatrix(nullptr);
    mesh.SetParent(&parent);
    mesh.UpdateWorldMatrix(nullptr);
    auto p = Gatherer(&mesh);
    MeshKV other;
    // The mesh's world y is 10, so y 12 is above it and y 5 below it, even though its local
    // position is the origin.
    p->OnObjectContact(Target(1, 3, &other), {0, 12, 0});  // above: behind a downward projector
    EXPECT_EQ(p->GetClipCount(), 0);
    p->OnObjectContact(Target(2, 3, &other), {0, 5, 0});
    EXPECT_EQ(p->GetClipCount(), 1);
    // This detaches the mesh before the local parent goes out of scope, because the fixture's mesh
    // lives on after the test.
    mesh.SetParent(nullptr);
}

TEST_F(MeshProjectorTest, SettingsKeepTheirBounds)
{
    MeshProjector p(&mesh);
    // Alpha is clamped into 0 to 1, a texture size of 6 comes back as 0, and the default radius
    // and length are at least 1 and 100.
    p.SetAlpha(3);
    EXPECT_EQ(p.GetAlpha(), 1.0f);
    p.SetAlpha(-1);
    EXPECT_EQ(p.GetAlpha(), 0.0f);
    p.SetTextureSize(6);
    EXPECT_EQ(p.GetTextureSize(), 0);
    EXPECT_GE(p.GetRadius(), 1.0f);
    EXPECT_GE(p.GetLength(), 100.0f);
}
