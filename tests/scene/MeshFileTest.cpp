/*
 * Builds mesh files byte by byte on top of a saved cube and checks how MeshKV reads, rewrites and
 * rejects them. Small helpers append text and raw values in host byte order, strip the trailing
 * end marker so sections can be added, and assemble binary later sections whose payloads are full
 * of brace bytes and keywords. The tests round-trip every section and feed in a table of damaged
 * files, each of which must yield an empty mesh and exactly one missing-file record. Other tests
 * cut a file at every seventh byte, and follow the texture, shadow-volume, live-view and
 * failed-save paths through the global managers the fixture provides.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "MeshTestSupport.h"
#include "core/MemoryFile.h"
#include "platform/MessageBox.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "scene/MeshProjector.h"
#include "scene/MeshSkin.h"
#include "scene/MeshTagPoints.h"

namespace {

// Appends the characters with no terminator, so section headers land in the file exactly as
// written.
void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }
template <typename T>
void AppendValue(std::vector<uint8_t>& out, T value)
{
    // Copies the value's object bytes as they lie in memory, so multi-byte values go in host byte
    // order with nothing added between calls.
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Drops the last ten bytes, the length of "end_file\r\n", so more sections can be appended before
// a new end marker. The bytes are not compared, so the caller must pass a file that really ends
// with that marker.
std::vector<uint8_t> WithoutEnd(std::vector<uint8_t> bytes)
{
    const std::string end = "end_file\r\n";
    bytes.resize(bytes.size() - end.size());
    return bytes;
}

// The later sections, with binary payloads that hold braces and keywords, so
// only a reader that knows their sizes finds the end.
std::vector<uint8_t> LaterSections(int vertexCount)
{
    std::vector<uint8_t> s;
    // The three collision payloads are 44, 98 and 69 bytes. The first is eleven 32-bit words. The
    // second is eleven floats, twelve 32-bit words and three 16-bit values. The third is a run of
    // brace characters.
    Append(s, "collision_data {\r\n\t$bodyInfo {\r\n");
    for (int i = 0; i < 11; ++i) AppendValue<uint32_t>(s, 0x7D7D7D7D);  // "}}}}"
    Append(s, "\r\n\t}\r\n\t$geomInfo {\r\n");
    for (int i = 0; i < 11; ++i) AppendValue<float>(s, 1.0f);
    AppendValue<uint32_t>(s, 1);
    AppendValue<uint32_t>(s, 3);
    AppendValue<uint32_t>(s, 1);
    for (int i = 0; i < 9; ++i) AppendValue<uint32_t>(s, 0x7D7D7D7D);
    AppendValue<uint16_t>(s, 0x7D7D);
    AppendValue<uint16_t>(s, 1);
    AppendValue<uint16_t>(s, 2);
    Append(s, "\r\n\t}\r\n\t$jointInfo {\r\n");
    Append(s, std::string(69, '}'));
    Append(s, "\r\n\t}\r\n}\r\n");

    // Bone names are text lines; the hierarchy after them is four 32-bit integers, 16 bytes.
    Append(s, "skin_data 1 {\r\n\tbone_names {\r\n\t\t0\t\"root\"\r\n\t\t1\t\"arm\"\r\n\t}\r\n\tbone_hierarchy {\r\n");
    AppendValue<int32_t>(s, 2);
    AppendValue<int32_t>(s, 0);
    AppendValue<int32_t>(s, 1);
    AppendValue<int32_t>(s, 0);
    Append(s, "\r\n\t}\r\n\tbone_inits {\r\n");
    // Two bones at 68 bytes each give 136 bytes of initial data, all brace characters.
    Append(s, std::string(2 * 68, '}'));
    Append(s, "\r\n\t}\r\n\tbone_verts {\r\n");
    // One influence per vertex; the unused entries hold brace bytes.
    for (int v = 0; v < vertexCount; ++v) {
        // Each vertex record is 36 bytes: a count of 1, a weight of 1.0, 12 filler bytes, bone 0,
        // then 12 more filler bytes. Both callers pass 24, so the section holds 864 bytes.
        AppendValue<int32_t>(s, 1);
        AppendValue<float>(s, 1.0f);
        Append(s, std::string(12, '}'));
        AppendValue<int32_t>(s, 0);
        Append(s, std::string(12, '}'));
    }
    // The animation block sits inside skin_data: a length-prefixed name (4, then "walk"), then a
    // 1, two floats and a 0.
    Append(s, "\r\n\t}\r\n\t\tanimation_data 1 {\r\n");
    AppendValue<int32_t>(s, 4);
    Append(s, "walk");
    AppendValue<int32_t>(s, 1);
    AppendValue<float>(s, 1.0f);
    AppendValue<float>(s, 0.0f);
    AppendValue<int32_t>(s, 0);
    Append(s, "\t\tkey_data {\r\n");
    // Each of the two bones gets its index, a key count of 2 and two 68-byte keys.
    for (int bone = 0; bone < 2; ++bone) {
        AppendValue<int32_t>(s, bone);
        AppendValue<int32_t>(s, 2);
        Append(s, std::string(2 * 68, '}'));
    }
    Append(s, "\t\t}\r\n\t}\r\n}\r\n");

    // The tag-point bytes come from MeshTagPoints' own writer, so they are whatever it emits for
    // this one point; no owning mesh is involved.
    TagPoint gun;
    std::strcpy(gun.name, "Gun");
    gun.value = 7;
    gun.position = {0, 0.5f, 1};
    MeshTagPoints points(nullptr);
    points.Add(gun);
    points.Write(s);

    // A projector of a file texture (kind 1), its name ending in a zero.
    Append(s, "projected_data {\r\n");
    // The 104-byte fixed block is all braces except the four bytes at offset 12 and the single
    // byte at 75.
    std::string fixed(104, '}');
    const int32_t fileKind = 1;
    std::memcpy(&fixed[12], &fileKind, 4);
    fixed[75] = 0;
    Append(s, fixed);
    // A length of 8 followed by the eight characters of "end_file" puts the end keyword inside a
    // payload. A reader that scanned for the keyword instead of counting bytes would stop here.
    AppendValue<int32_t>(s, 8);
    Append(s, "end_file");
    AppendValue<int32_t>(s, 0);
    Append(s, "\r\n}\r\n");
    return s;
}

// The last argument is true, the form the tests use for a load that reads the file again instead
// of cloning a mesh already registered under that name.
std::unique_ptr<MeshKV> LoadUnique(const std::string& path)
{
    return std::make_unique<MeshKV>(nullptr, path.c_str(), nullptr, nullptr, true);
}

using MeshFileTest = MeshFixture;

// The cube is saved with 2 as SaveCube's second argument, matching the two materials expected
// below. A texture section and all later sections are then appended before a fresh end marker.
TEST_F(MeshFileTest, EverySectionWritesBackByteForByte)
{
    std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube("full.kmf", 2)));
    // Two texture lines; the second, for stage 2, carries the 5 that
    // GetTextureStage(2)->record.source must return.
    Append(file, "texture_data 2 {\r\n\t0 0 \"sys\" 1 3 1\r\n\t2 5 \"sys\" 2 4 0\r\n}\r\n");
    const std::vector<uint8_t> later = LaterSections(24);
    file.insert(file.end(), later.begin(), later.end());
    Append(file, "end_file\r\n");
    WriteBytes(Path("full.kmf"), file);

    auto mesh = LoadUnique(Path("full.kmf"));
    ASSERT_TRUE(mesh->GetAssetName().IsLoaded());
    EXPECT_EQ(mesh->GetMaterialCount(), 2);
    EXPECT_EQ(mesh->GetGeometry()->GetTriangleCount(), 12);
    ASSERT_NE(mesh->GetTagPoints(), nullptr);
    EXPECT_EQ(mesh->GetTagPoints()->GetAt(0).value, 7);
    EXPECT_EQ(mesh->CountStageTextures(), 1);
    EXPECT_EQ(mesh->GetTextureStage(2)->record.source, 5u);

    // The writer lays the texture section where it belongs (before the
    // vertices), so compare the rewrite with its own rewrite and each
    // section with the one read.
    std::vector<uint8_t> first;
    mesh->Write(first);
    WriteBytes(Path("again.kmf"), first);
    auto again = LoadUnique(Path("again.kmf"));
    std::vector<uint8_t> second;
    again->Write(second);
    EXPECT_EQ(first, second);
    ASSERT_EQ(mesh->GetProjectorCount(), 1);
    // Collision bytes are kept raw, while skin, tag points and projector are regenerated by their
    // own writers. Joined in file order, they must rebuild exactly the bytes LaterSections
    // produced.
    const auto& raw = again->GetRawSections();
    std::vector<uint8_t> rawJoined = raw.collision;
    ASSERT_NE(again->GetSkin(), nullptr);
    again->GetSkin()->Write(rawJoined);
    std::vector<uint8_t> tags;
    again->GetTagPoints()->Write(tags);
    rawJoined.insert(rawJoined.end(), tags.begin(), tags.end());
    again->GetProjector(0)->Write(rawJoined);
    EXPECT_EQ(rawJoined, later);
}

// A cube saved without textures must write back identically, and no empty texture section may be
// added.
TEST_F(MeshFileTest, PlainMeshRewritesIdenticallyWithoutTextureSection)
{
    const std::vector<uint8_t> original = ReadBytes(SaveCube("plain.kmf"));
    auto mesh = LoadUnique(Path("plain.kmf"));
    std::vector<uint8_t> out;
    mesh->Write(out);
    EXPECT_EQ(out, original);
    const std::string text(original.begin(), original.end());
    EXPECT_EQ(text.find("texture_data"), std::string::npos);
}

// The orientation {0,0,0,2} has length 2, so reading w back as 1 shows the quaternion was scaled
// to unit length on load. Position and render pass come back unchanged.
TEST_F(MeshFileTest, MatrixIsNormalisedAndRenderPassComesBack)
{
    auto built = Cube().Build("moved.kmf");
    built->SetRenderPass(3);
    built->SetPosition({1, 2, 3});
    built->SetOrientation({0, 0, 0, 2});
    ASSERT_TRUE(built->WriteFile(Path("moved.kmf").c_str()));
    auto mesh = LoadUnique(Path("moved.kmf"));
    EXPECT_EQ(mesh->GetRenderPass(), 3);
    EXPECT_EQ(mesh->GetPositionValue(false), (D3DXVECTOR3{1, 2, 3}));
    EXPECT_FLOAT_EQ(mesh->GetOrientationValue(false).w, 1.0f);
}

// Each case damages a good cube file; the mesh must come out empty, usable
// and logged as missing.
struct Damage {
    // Streamed into each failing expectation so the broken case can be told apart.
    const char* name;
    // Edits a copy of the good file's bytes in place.
    void (*apply)(std::vector<uint8_t>& bytes);
};

// Returns the offset of the first match, or bytes.size() when the text is absent; the damage cases
// search only for markers the cube file holds.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& text)
{
    auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return size_t(it - bytes.begin());
}
// Overwrites four existing bytes in host order; at + 4 must not exceed the size.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t v) { std::memcpy(&bytes[at], &v, 4); }
// Start of the mesh header payload, since "mesh_data {\r\n" is 13 bytes. As their names say, the
// damage cases treat offsets 0, 4 and 8 from here as vertex count, triangle count and stride.
size_t HeaderAt(const std::vector<uint8_t>& b) { return Find(b, "mesh_data {\r\n") + 13; }
void InsertBefore(std::vector<uint8_t>& b, const char* where, const std::vector<uint8_t>& t)
{
    // Inserting shifts every later byte, so any offset found before the insert no longer points at
    // the same data.
    b.insert(b.begin() + long(Find(b, where)), t.begin(), t.end());
}
// A one-point tag section whose name length is the given value.
std::vector<uint8_t> TagSectionWithNameLength(int32_t length)
{
    // Only 40 zero bytes follow the length and no name bytes, so the length value alone decides
    // how the section is read.
    std::vector<uint8_t> t;
    Append(t, "tagpoint_data 1 {\r\n");
    AppendValue<int32_t>(t, length);
    t.resize(t.size() + 40);
    return t;
}
// A one-point tag section whose point is attached to a bone whose name length is the given value.
std::vector<uint8_t> TagSectionWithBoneNameLength(int32_t length)
{
    // A valid one-character name "a" and 32 zero bytes come first, so the reader gets as far as
    // the bone name length before anything is wrong.
    std::vector<uint8_t> t;
    Append(t, "tagpoint_data 1 {\r\n");
    AppendValue<int32_t>(t, 1);
    Append(t, "a");
    t.resize(t.size() + 32);
    AppendValue<int32_t>(t, 1);
    AppendValue<int32_t>(t, length);
    t.resize(t.size() + 40);
    return t;
}
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Every case starts from a fresh copy of the good cube; offsets are counted from markers found in
// that copy.
const Damage kDamages[] = {
    {"huge vertex count", [](auto& b) { PutInt(b, HeaderAt(b), 0x7FFFFFFF); }},
    {"negative vertex count", [](auto& b) { PutInt(b, HeaderAt(b), -5); }},
    {"stride past the data", [](auto& b) { PutInt(b, HeaderAt(b) + 8, 4000); }},
    {"tiny stride", [](auto& b) { PutInt(b, HeaderAt(b) + 8, 4); }},
    {"huge triangle count", [](auto& b) { PutInt(b, HeaderAt(b) + 4, 0x40000000); }},
    {"negative triangle count", [](auto& b) { PutInt(b, HeaderAt(b) + 4, -1); }},
    {"index beyond the vertices",
     [](auto& b) {
         // 14 is the length of "index_data {\r\n", so these are the first two bytes of the index
         // payload.
         const size_t at = Find(b, "index_data {\r\n") + 14;
         b[at] = 0xFF;
         b[at + 1] = 0x7F;
     }},
    {"material range beyond the indices", [](auto& b) { PutInt(b, Find(b, "material_data {\r\n") + 17 + 72, 1000); }},
    {"texture count huge", [](auto& b) { InsertBefore(b, "vertex_data", Text("texture_data 99999999 {\r\n")); }},
    {"tag point name length negative", [](auto& b) { InsertBefore(b, "end_file", TagSectionWithNameLength(-3)); }},
    {"tag point name length huge", [](auto& b) { InsertBefore(b, "end_file", TagSectionWithNameLength(0x7FFFFFF0)); }},
    {"tag point bone name length negative",
     [](auto& b) { InsertBefore(b, "end_file", TagSectionWithBoneNameLength(-4)); }},
    {"tag point count huge", [](auto& b) { InsertBefore(b, "end_file", Text("tagpoint_data 2000000000 {\r\n")); }},
    // Files that are no mesh file at all, or only part of one.
    {"an OBJ text file", [](auto& b) { b = Text("# cube\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nend_file\n"); }},
    {"a PNG image",
     [](auto& b) {
         // The explicit length of 29 is needed because the literal holds zero bytes, which would
         // otherwise end the string early.
         b = Text(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x08\x06\0\0\0", 29));
         // Padded out to 80 bytes with brace bytes.
         b.resize(80, 0x7D);
     }},
    {"no bytes", [](auto& b) { b.clear(); }},
    {"only its end", [](auto& b) { b = Text("end_file\r\n"); }},
    {"the first half", [](auto& b) { b.resize(b.size() / 2); }},
    {"cut inside the header", [](auto& b) { b.resize(HeaderAt(b) + 100); }},
    {"cut before its end", [](auto& b) { b.resize(Find(b, "end_file")); }},
    {"a header four bytes short",
     [](auto& b) { b.erase(b.begin() + long(HeaderAt(b)) + 340, b.begin() + long(HeaderAt(b)) + 344); }},
    {"a material one byte long",
     [](auto& b) { b.insert(b.begin() + long(Find(b, "material_data {\r\n")) + 17, 1, 0); }},
    {"a matrix cut short",
     [](auto& b) {
         // 15 is the length of "matrix_data {\r\n", so the first four payload bytes are removed
         // and everything after shifts down by four.
         b.erase(b.begin() + long(Find(b, "matrix_data {\r\n")) + 15,
                 b.begin() + long(Find(b, "matrix_data {\r\n")) + 19);
     }},
    {"more vertices than the header says", [](auto& b) { PutInt(b, HeaderAt(b), 23); }},
};

TEST_F(MeshFileTest, DamagedFilesGiveAnEmptyUsableMeshAndAMissingRecord)
{
    // The undamaged file is checked first, so each failure below comes from its damage alone.
    const std::vector<uint8_t> good = ReadBytes(SaveCube("good.kmf"));
    {
        // Undamaged, the same file reads whole and logs nothing.
        auto mesh = LoadUnique(Path("good.kmf"));
        EXPECT_TRUE(mesh->GetAssetName().IsLoaded());
        EXPECT_EQ(mesh->GetGeometry()->GetTriangleCount(), 12);
        EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    }
    for (const Damage& d : kDamages) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        WriteBytes(Path("bad.kmf"), bytes);
        // The count is taken per case, so exactly one new record is required for each damaged
        // file.
        const int before = g_MissingFileLog->GetCount();
        auto mesh = LoadUnique(Path("bad.kmf"));
        EXPECT_FALSE(mesh->GetAssetName().IsLoaded()) << d.name;
        EXPECT_FALSE(mesh->GetGeometry()->HasVertexBuffer()) << d.name;
        ASSERT_EQ(g_MissingFileLog->GetCount(), before + 1) << d.name;
        EXPECT_EQ(g_MissingFileLog->GetRecord(before).kind, kMissingMesh);
        // The empty mesh must still accept a world-matrix update and a ray test with no vertex
        // buffer, and the ray, aimed along +z from z -5, must miss.
        mesh->UpdateWorldMatrix(nullptr);
        EXPECT_FALSE(mesh->Intersect({0, 0, -5}, {0, 0, 1}, true, nullptr)) << d.name;
        // A damaged load is never found again as a source of clones.
        EXPECT_EQ(g_MeshManager->FindByFileName("bad.kmf"), nullptr) << d.name;
    }
}

// Loads every prefix whose length is a multiple of seven below the full size (0, 7, 14 and so on).
// None of them ends with the end marker. Any prefix that still builds a vertex buffer must hold
// exactly vertex count times stride bytes.
TEST_F(MeshFileTest, EveryTruncationLoadsSafely)
{
    std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube("cut.kmf", 2)));
    const std::vector<uint8_t> later = LaterSections(24);
    file.insert(file.end(), later.begin(), later.end());
    for (size_t n = 0; n < file.size(); n += 7) {
        WriteBytes(Path("cut.kmf"), std::vector<uint8_t>(file.begin(), file.begin() + long(n)));
        auto mesh = LoadUnique(Path("cut.kmf"));
        const MeshGeometry* g = mesh->GetGeometry();
        if (g->HasVertexBuffer()) {
            EXPECT_EQ(g->vertices.size(), size_t(g->GetVertexCount()) * size_t(g->GetVertexStride())) << n;
        }
    }
}

// Quoted names that run to the end of the file without a closing quote must yield no texture and
// no shadow volume.
TEST_F(MeshFileTest, NameWithoutTerminatorAtTheEndIsHarmless)
{
    std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube("open.kmf")));
    Append(file, "texture_data 1 {\r\n\t0 0 \"never-ends");
    WriteBytes(Path("open.kmf"), file);
    auto mesh = LoadUnique(Path("open.kmf"));
    EXPECT_EQ(mesh->CountStageTextures(), 0);
    // This is appended after the still-open texture text, so the second load meets both
    // unterminated names.
    Append(file, "\r\nshadow_vol_data {\r\n\t\"also-open");
    WriteBytes(Path("open.kmf"), file);
    auto again = LoadUnique(Path("open.kmf"));
    EXPECT_EQ(again->GetShadowVolume(), nullptr);
}

// self.kmf names SELF.kmf, which differs only in case, and must not load itself as its own shadow.
// a and b name each other, so a loads b as its shadow volume and b stops there instead of loading
// a again.
TEST_F(MeshFileTest, ShadowVolumesNamingTheirOwnChainStop)
{
    // Rewrites the named cube with a shadow section and a fresh end marker.
    auto withShadow = [&](const char* name, const char* shadow) {
        std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube(name)));
        Append(file, std::string("shadow_vol_data {\r\n\t\"") + shadow + "\"\r\n}\r\nend_file\r\n");
        WriteBytes(Path(name), file);
    };
    withShadow("self.kmf", "SELF.kmf");
    withShadow("a.kmf", "b.kmf");
    withShadow("b.kmf", "a.kmf");
    MeshKV* self = new MeshKV(nullptr, Path("self.kmf").c_str(), dir.c_str(), nullptr, false);
    EXPECT_TRUE(self->GetAssetName().IsLoaded());
    EXPECT_EQ(self->GetShadowVolume(), nullptr);

    MeshKV* a = new MeshKV(nullptr, Path("a.kmf").c_str(), dir.c_str(), nullptr, false);
    ASSERT_NE(a->GetShadowVolume(), nullptr);
    MeshKV* b = a->GetShadowVolume();
    EXPECT_EQ(b->GetKind(), 1);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(b->GetShadowVolume(), nullptr);
    // Shutdown deletes each registered mesh once, the owned shadow volume included.
    EXPECT_EQ(g_MeshManager->GetCount(), 3);
}

// The first section names stage 1 twice and stage 0 once, and the second names stage 0 again. Of
// the four entries, only three textures stay registered. All of them go when the mesh is destroyed
// at the end of the block.
TEST_F(MeshFileTest, TextureSectionOverStagesFreesTheTexturesItReplaces)
{
    std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube("tex.kmf")));
    Append(file, "texture_data 3 {\r\n\t1 0 \"sys\" 1 2 0\r\n\t1 0 \"sys\" 2 2 0\r\n\t0 1 \"sys\" 1 1 0\r\n}\r\n");
    Append(file, "texture_data 1 {\r\n\t0 0 \"sys\" 1 1 0\r\n}\r\nend_file\r\n");
    WriteBytes(Path("tex.kmf"), file);
    {
        auto mesh = LoadUnique(Path("tex.kmf"));
        EXPECT_EQ(mesh->GetTextureStage(1)->texture->GetViewMode(), 2);
        // Stage 0 named twice: the second goes to material 1.
        EXPECT_NE(mesh->GetExtraTexture(1), nullptr);
        EXPECT_EQ(g_TextureEffectsManager->GetTextureCount(), 3);
    }
    EXPECT_EQ(g_TextureEffectsManager->GetTextureCount(), 0);
}

// The texture entry registers the mesh with the texture-effects manager, and destroying the mesh
// must remove that registration.
TEST_F(MeshFileTest, LiveViewEntriesRegisterTheMeshUntilItGoes)
{
    std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube("screen.kmf")));
    Append(file, "texture_data 1 {\r\n\t0 0 \"sys\" 3 4 1\r\n}\r\nend_file\r\n");
    WriteBytes(Path("screen.kmf"), file);
    auto mesh = LoadUnique(Path("screen.kmf"));
    EXPECT_EQ(g_TextureEffectsManager->GetLiveViewCount(), 1);
    mesh.reset();
    EXPECT_EQ(g_TextureEffectsManager->GetLiveViewCount(), 0);
}

// The textures and shadow volume a mesh loaded, as "stage:name" ("x1" for
// material 1's stage-0 texture, "s" for the shadow volume), in file order.
std::string LoadedMedia(const MeshKV& mesh)
{
    // Each entry ends with a space except the shadow entry, which comes last, as the expected
    // strings in the test below show.
    std::string out;
    // Only stages 0 to 3 and extra materials 1 to 3 are read.
    for (int i = 0; i < 4; ++i)
        if (const RenderTexture* t = mesh.GetTextureStage(i)->texture)
            out += std::to_string(i) + ":" + t->GetFilePath().GetFileName() + " ";
    for (int i = 1; i <= 3; ++i)
        if (const RenderTexture* t = mesh.GetExtraTexture(i))
            out += "x" + std::to_string(i) + ":" + t->GetFilePath().GetFileName() + " ";
    if (const MeshKV* shadow = mesh.GetShadowVolume()) out += std::string("s:") + shadow->GetAssetName().GetFileName();
    return out;
}

// A mesh whose textures or shadow volume are missing when it is opened is
// written (here by a clone, which shares the stages) with every name as the
// file held it, in its place: the file comes back byte for byte. Once the
// files are there, the saved mesh loads them all.
TEST_F(MeshFileTest, TexturesAndShadowVolumesWhoseFilesAreMissingKeepTheirNamesThroughASave)
{
    const struct {
        const char* textures;  // the texture section, ahead of the vertices
        const char* shadow;  // the shadow-volume section, after the indices
        std::vector<std::string> there;  // files there from the start
        std::vector<std::string> missing;  // files put back after the save
        const char* loaded;  // LoadedMedia of the saved mesh then
    } cases[] = {
        // Every stage texture missing; the second stage-0 line is material 1's.
        {"texture_data 3 {\r\n\t0 0 \"Maps\\hull.tga\"\r\n\t0 0 \"decal.tga\"\r\n\t1 0 \"glow.tga\"\r\n}\r\n",
         "",
         {},
         {"Maps/hull.tga", "decal.tga", "glow.tga"},
         "0:hull.tga 1:glow.tga x1:decal.tga "},
        // Material 1's texture missing between two that load.
        {"texture_data 3 {\r\n\t0 0 \"hull.tga\"\r\n\t0 0 \"decal.tga\"\r\n\t0 0 \"paint.tga\"\r\n}\r\n",
         "",
         {"hull.tga", "paint.tga"},
         {"decal.tga"},
         "0:hull.tga x1:decal.tga x2:paint.tga "},
        // Material 0's missing, material 1's loading (and drawn on material 0 meanwhile).
        {"texture_data 2 {\r\n\t0 0 \"hull.tga\"\r\n\t0 0 \"paint.tga\"\r\n}\r\n",
         "",
         {"paint.tga"},
         {"hull.tga"},
         "0:hull.tga x1:paint.tga "},
        // A stage texture and the shadow volume's mesh missing.
        {"texture_data 1 {\r\n\t3 0 \"Maps\\env.tga\"\r\n}\r\n",
         "shadow_vol_data {\r\n\t\"shadow.kmf\"\r\n}\r\n",
         {},
         {"Maps/env.tga", "shadow.kmf"},
         "3:env.tga s:shadow.kmf"},
    };
    // A new file name per case stops the clone below from joining a mesh left from an earlier
    // case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textures);
        const std::string name = "m" + std::to_string(n++) + ".kmf";
        // Every media file is removed first, so only the case's "there" files exist, each a
        // three-byte placeholder.
        std::filesystem::remove_all(dir / "Maps");
        for (const char* file : {"hull.tga", "decal.tga", "glow.tga", "paint.tga", "shadow.kmf"})
            std::filesystem::remove(dir / file);
        for (const std::string& file : c.there) WriteBytes(Path(file), {'t', 'g', 'a'});
        std::vector<uint8_t> file = WithoutEnd(ReadBytes(SaveCube(name, 2)));
        InsertBefore(file, "vertex_data", Text(c.textures));
        Append(file, c.shadow);
        Append(file, "end_file\r\n");
        WriteBytes(Path(name), file);

        // The first load is unique; the non-unique load then joins it as a clone, as the equal
        // clone counters show. Releasing the first leaves the clone to save through the shared
        // stages.
        auto opened = std::make_unique<MeshKV>(nullptr, Path(name).c_str(), dir.c_str(), nullptr, true);
        ASSERT_TRUE(opened->GetAssetName().IsLoaded());
        auto clone = std::make_unique<MeshKV>(nullptr, Path(name).c_str(), dir.c_str(), nullptr, false);
        ASSERT_EQ(clone->GetCloneCounter(), opened->GetCloneCounter());
        opened.reset();
        ASSERT_TRUE(clone->SaveAs(Path("saved.kmf").c_str()));
        const std::vector<uint8_t> written = ReadBytes(Path("saved.kmf"));
        // Compared as strings so a mismatch prints as readable text.
        EXPECT_EQ(std::string(written.begin(), written.end()), std::string(file.begin(), file.end()));
        clone.reset();

        // The missing files are created now: meshes through SaveCube, textures as placeholders,
        // with folders such as Maps made first. The name written with a backslash in the file is
        // then found under that folder.
        for (const std::string& missing : c.missing) {
            std::filesystem::create_directories((dir / missing).parent_path());
            if (missing.ends_with(".kmf"))
                SaveCube(missing);
            else
                WriteBytes(Path(missing), {'t', 'g', 'a'});
        }
        // Loading the saved copy must add no missing-file record and must pick up every named
        // file.
        const int records = g_MissingFileLog->GetCount();
        auto saved = std::make_unique<MeshKV>(nullptr, Path("saved.kmf").c_str(), dir.c_str(), nullptr, true);
        EXPECT_EQ(g_MissingFileLog->GetCount(), records);
        EXPECT_EQ(LoadedMedia(*saved), c.loaded);
    }
}

int g_boxes = 0;
// Counts calls in place of the message box; 1 is the value handed back to the caller.
int CountBox(const char*, const char*, unsigned)
{
    ++g_boxes;
    return 1;
}

// Saving into a folder that does not exist must show one message and leave the mesh modified. A
// later save to a good path clears the flag and writes the cube's bytes unchanged.
TEST_F(MeshFileTest, SavingWhereNoFileCanBeMadeIsReportedAndStaysModified)
{
    auto mesh = LoadUnique(SaveCube("keep.kmf"));
    mesh->SetModified(true, false);
    SetMessageBoxHandler(CountBox);
    g_boxes = 0;
    mesh->SaveAs(Path("no-such-folder/keep.kmf").c_str());
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_TRUE(mesh->IsModified());
    mesh->SaveAs(Path("copy.kmf").c_str());
    EXPECT_FALSE(mesh->IsModified());
    EXPECT_EQ(ReadBytes(Path("copy.kmf")), ReadBytes(Path("keep.kmf")));
}

}  // namespace
