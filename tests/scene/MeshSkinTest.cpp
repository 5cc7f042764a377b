/*
 * Tests for the mesh skin. They check that the binary section writes and reads back to the same
 * skin and bytes, and that the older text form reads to that same skin. They also check the rules
 * for adding and removing animations, the loop flag, name lookup, and the refusal of damaged
 * sections while the geometry stays usable and the section bytes are saved unchanged. Further
 * tests cover the sharing of weights and keys between loaded copies and clones, and exporting and
 * importing a single animation between skeletons whose bone names match. The fixture builds the
 * arm mesh of the support header with its skin; helpers save it, or splice a given section in
 * before the end marker.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "MeshTestSupport.h"
#include "SkinTestSupport.h"
#include "scene/MeshSkin.h"

using namespace skintest;

namespace {

void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

std::unique_ptr<MeshKV> LoadUnique(const std::string& path)
{
    return std::make_unique<MeshKV>(nullptr, path.c_str(), nullptr, nullptr, true);
}

// The 16 floats of a D3DXMATRIX are contiguous from _11, so they are indexed as a flat array.
void ExpectSameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, const char* what)
{
    for (int e = 0; e < 16; ++e) EXPECT_FLOAT_EQ((&a._11)[e], (&b._11)[e]) << what << " element " << e;
}

// Compares bones, weights, animation records and then each bone's key list for each animation; an
// ASSERT failure leaves only this helper, not the calling test.
void ExpectSameSkin(const MeshSkin& a, const MeshSkin& b)
{
    ASSERT_EQ(a.GetBoneCount(), b.GetBoneCount());
    for (int i = 0; i < a.GetBoneCount(); ++i) {
        EXPECT_STREQ(a.GetBone(i).name, b.GetBone(i).name);
        EXPECT_EQ(a.GetBone(i).parent, b.GetBone(i).parent);
        ExpectSameMatrix(a.GetBone(i).bind.matrix, b.GetBone(i).bind.matrix, "bind");
    }
    ASSERT_EQ(a.GetWeights().size(), b.GetWeights().size());
    for (size_t v = 0; v < a.GetWeights().size(); ++v) {
        const SkinVertexWeights &wa = a.GetWeights()[v], &wb = b.GetWeights()[v];
        ASSERT_EQ(wa.count, wb.count) << v;
        for (int k = 0; k < wa.count; ++k) {
            EXPECT_EQ(wa.bone[k], wb.bone[k]);
            EXPECT_FLOAT_EQ(wa.weight[k], wb.weight[k]);
        }
    }
    ASSERT_EQ(a.GetAnimationCount(), b.GetAnimationCount());
    for (int n = 0; n < a.GetAnimationCount(); ++n) {
        const SkinAnimation &ra = a.GetAnimation(n), &rb = b.GetAnimation(n);
        EXPECT_STREQ(ra.name, rb.name);
        EXPECT_EQ(ra.loop, rb.loop);
        EXPECT_FLOAT_EQ(ra.speed, rb.speed);
        EXPECT_FLOAT_EQ(ra.blendTime, rb.blendTime);
        EXPECT_EQ(ra.timeMode, rb.timeMode);
        EXPECT_DOUBLE_EQ(ra.length, rb.length);
        for (int i = 0; i < a.GetBoneCount(); ++i) {
            const std::vector<BoneKey>& ka = *a.GetBone(i).keys[size_t(n)];
            const std::vector<BoneKey>& kb = *b.GetBone(i).keys[size_t(n)];
            ASSERT_EQ(ka.size(), kb.size());
            for (size_t k = 0; k < ka.size(); ++k) {
                EXPECT_FLOAT_EQ(ka[k].time, kb[k].time);
                ExpectSameMatrix(ka[k].matrix, kb[k].matrix, "key");
            }
        }
    }
}

// Each element is printed with a leading space and %.9g; nine significant digits are enough to
// read a float back to the same value.
std::string Matrix(const D3DXMATRIX& m)
{
    std::string s;
    for (int e = 0; e < 16; ++e) {
        char n[32];
        std::snprintf(n, sizeof n, " %.9g", double((&m._11)[e]));
        s += n;
    }
    return s;
}

// The arm skin of SkinTestSupport.h in the older text form, spaced freely.
std::string ArmSkinAsText(const MeshSkin& skin)
{
    // Each bone_verts line is an influence count followed by bone and weight pairs, giving 2, 1, 1
    // and 0 pairs for the four vertices.
    std::string s = "skin_data 0 {\r\n bone_names {\r\n  0 \"root\"\r\n  1 \"arm\"\r\n }\r\n";
    s += " bone_hierarchy {\r\n 0 2 0 1\r\n }\r\n bone_inits {\r\n";
    for (int i = 0; i < 2; ++i) s += "  " + std::to_string(i) + Matrix(skin.GetBone(i).bind.matrix) + "\r\n";
    s += " }\r\n bone_verts {\r\n 2 0 0.5 1 0.5\r\n 1 1 1\r\n 1 0 0.3\r\n 0\r\n }\r\n";
    s += " animation_data 3 {\r\n";
    for (int n = 0; n < skin.GetAnimationCount(); ++n) {
        const SkinAnimation& r = skin.GetAnimation(n);
        char header[200];
        // Each animation header is its quoted name, loop flag, speed, blend time and time mode;
        // after it come, for each bone, its index and key count, then one time and matrix per key.
        std::snprintf(header, sizeof header, "  \"%s\" %d %.9g %.9g %d key_data {\r\n", r.name, r.loop, double(r.speed),
                      double(r.blendTime), r.timeMode);
        s += header;
        for (int i = 0; i < 2; ++i) {
            const std::vector<BoneKey>& keys = *skin.GetBone(i).keys[size_t(n)];
            s += "   " + std::to_string(i) + " " + std::to_string(keys.size()) + "\r\n";
            for (const BoneKey& k : keys) s += "    " + std::to_string(k.time) + Matrix(k.matrix) + "\r\n";
        }
        s += "  }\r\n";
    }
    s += " }\r\n}\r\n";
    return s;
}

class MeshSkinTest : public MeshFixture {
protected:
    // Every test starts from a freshly built arm mesh with its skin, and skin points at that skin.
    void SetUp() override
    {
        MeshFixture::SetUp();
        built = ArmBuilder().Build("arm.kmf");
        skin = AddArmSkin(*built);
    }
    // The arm mesh file with its skin, returned as bytes.
    std::vector<uint8_t> SaveArm(const std::string& name)
    {
        EXPECT_TRUE(built->WriteFile(Path(name).c_str()));
        return ReadBytes(Path(name));
    }
    // The arm mesh without a skin, then the section given.
    std::string SaveArmWithSection(const std::string& name, const std::string& section)
    {
        // The plain arm file has no skin; its trailing "end_file\r\n" (10 bytes) is cut so the
        // section can come before a new end marker.
        std::vector<uint8_t> bytes = ReadBytes(Path(SavePlain(name)));
        bytes.resize(bytes.size() - std::strlen("end_file\r\n"));
        Append(bytes, section + "end_file\r\n");
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    // This returns the bare name, so callers wrap it in Path.
    std::string SavePlain(const std::string& name)
    {
        EXPECT_TRUE(ArmBuilder().Save(Path(name).c_str()));
        return name;
    }

    std::unique_ptr<MeshKV> built;
    MeshSkin* skin = nullptr;
};

TEST_F(MeshSkinTest, BinaryFormWritesAndReadsBackTheSameSkin)
{
    ASSERT_EQ(skin->GetAnimationCount(), 3);
    const std::vector<uint8_t> bytes = SaveArm("arm.kmf");
    auto mesh = LoadUnique(Path("arm.kmf"));
    ASSERT_NE(mesh->GetSkin(), nullptr);
    ExpectSameSkin(*skin, *mesh->GetSkin());
    // Bone 0 lists itself as its own first child; reading that back keeps its parent at 0.
    EXPECT_EQ(mesh->GetSkin()->GetBone(0).parent, 0);
    EXPECT_EQ(mesh->GetSkin()->GetBone(1).parent, 0);
    std::vector<uint8_t> again;
    mesh->Write(again);
    // Writing the loaded mesh must reproduce the saved file exactly, and loading it must log
    // nothing missing.
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

TEST_F(MeshSkinTest, OlderTextFormReadsToTheSameSkin)
{
    auto mesh = LoadUnique(SaveArmWithSection("text.kmf", ArmSkinAsText(*skin)));
    ASSERT_NE(mesh->GetSkin(), nullptr);
    ExpectSameSkin(*skin, *mesh->GetSkin());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

TEST_F(MeshSkinTest, LengthIsTheLatestLastKeyOfAnyBone)
{
    std::vector<std::vector<BoneKey>> keys = ArmKeys(0, 1);
    // Bone 1's last key moves to 2.5, beyond bone 0's last key, so the length becomes the largest
    // last-key time over the bones.
    keys[1][1].time = 2.5f;
    ASSERT_TRUE(skin->AddAnimation(Record("late"), keys));
    EXPECT_DOUBLE_EQ(skin->GetAnimation(3).length, 2.5);
    // Lists that break the skin's rules are refused and change nothing.
    keys = ArmKeys(0, 1);
    // Bone 1 now has one key fewer than bone 0, which is refused, as is a list with keys for only
    // one of the two bones.
    keys[1].pop_back();
    EXPECT_FALSE(skin->AddAnimation(Record("short"), keys));
    EXPECT_FALSE(skin->AddAnimation(Record("one bone"), {ArmKeys(0, 1)[0]}));
    // 3 + the one accepted "late" animation = 4.
    EXPECT_EQ(skin->GetAnimationCount(), 4);
}

TEST_F(MeshSkinTest, TheFirstAnimationsLoopFlagDecidesOnlyAmongSeveral)
{
    // With three animations, loop 0 on the first makes the loaded skin not loop.
    skin->GetAnimation(0).loop = 0;
    SaveArm("three.kmf");
    EXPECT_FALSE(LoadUnique(Path("three.kmf"))->GetSkin()->IsLooping());
    // Deleting index 2 before 1 keeps each index valid; with one animation left the loaded skin
    // loops even though its loop flag is still 0.
    skin->DeleteAnimation(2);
    skin->DeleteAnimation(1);
    SaveArm("one.kmf");
    EXPECT_TRUE(LoadUnique(Path("one.kmf"))->GetSkin()->IsLooping());
}

TEST_F(MeshSkinTest, NamesAreFoundIgnoringCase)
{
    EXPECT_EQ(skin->FindBone("ARM"), &skin->GetBone(1));
    EXPECT_EQ(skin->FindBone("leg"), nullptr);
    // FindAnimation returns an index, or -1 when no name matches.
    EXPECT_EQ(skin->FindAnimation("Swing"), 2);
    EXPECT_EQ(skin->FindAnimation("walk"), -1);
}

// Each case breaks one rule of a good binary skin section; the mesh must
// load without a skin, with one missing-file record.
struct SkinDamage {
    const char* name;
    const char* after;  // the damage lands this many bytes after this text
    size_t offset;
    // This is written as one 4-byte int over the bytes at that place.
    int32_t value;
};

const SkinDamage kSkinDamages[] = {
    {"hierarchy child beyond the bones", "bone_hierarchy {\r\n", 8, 5},
    {"hierarchy count huge", "bone_hierarchy {\r\n", 0, 0x7FFFFFFF},
    {"weight bone beyond the bones", "bone_verts {\r\n", 24, 2},
    {"weight bone negative", "bone_verts {\r\n", 20, -1},
    {"animation name length negative", "animation_data 3 {\r\n", 0, -5},
    {"key entry of an unknown bone", "key_data {\r\n", 0, 9},
    {"one key only", "key_data {\r\n", 4, 1},
    {"more keys than bone 0", "key_data {\r\n", 8 + 2 * 68 + 4, 3},
    {"a bone listed twice", "key_data {\r\n", 8 + 2 * 68, 0},
    {"key count huge", "key_data {\r\n", 4, 0x7FFFFFFF},
    {"key count negative", "key_data {\r\n", 4, -2},
};

TEST_F(MeshSkinTest, BrokenSkinsAreRefusedAndTheMeshStaysUsable)
{
    const std::vector<uint8_t> good = SaveArm("good.kmf");
    for (const SkinDamage& d : kSkinDamages) {
        std::vector<uint8_t> bytes = good;
        const std::string after = d.after;
        // If the text is missing, search returns end and at equals the size, so the assertion
        // below also catches that.
        const size_t at = size_t(std::search(bytes.begin(), bytes.end(), after.begin(), after.end()) - bytes.begin());
        ASSERT_LT(at + after.size() + d.offset + 4, bytes.size()) << d.name;
        std::memcpy(&bytes[at + after.size() + d.offset], &d.value, 4);
        WriteBytes(Path("bad.kmf"), bytes);
        const int before = g_MissingFileLog->GetCount();
        auto mesh = LoadUnique(Path("bad.kmf"));
        // Each damaged file loads without a skin, keeps its 4-vertex geometry and logs exactly one
        // record of kind kMissingMesh.
        EXPECT_EQ(mesh->GetSkin(), nullptr) << d.name;
        EXPECT_TRUE(mesh->GetGeometry()->HasVertexBuffer()) << d.name;
        EXPECT_EQ(mesh->GetGeometry()->GetVertexCount(), 4) << d.name;
        ASSERT_EQ(g_MissingFileLog->GetCount(), before + 1) << d.name;
        EXPECT_EQ(g_MissingFileLog->GetRecord(before).kind, kMissingMesh);
        // A save keeps the refused section's bytes in their place.
        std::vector<uint8_t> written;
        mesh->Write(written);
        // The written mesh must equal the damaged bytes, so the refused section is carried through
        // unchanged.
        EXPECT_EQ(written, bytes) << d.name;
    }
    // The text form: more than four influences; no weights at all.
    std::string text = ArmSkinAsText(*skin);
    // The second vertex's count changes from 1 to 5, which is more than four influences.
    text.replace(text.find(" 1 1 1\r\n"), 8, " 5 1 1\r\n");
    std::string unweighted = ArmSkinAsText(*skin);
    const size_t verts = unweighted.find(" bone_verts");
    // Everything from " bone_verts" up to " animation_data" is erased, so the section has no
    // weights.
    unweighted.erase(verts, unweighted.find(" animation_data") - verts);
    for (const std::string& section : {text, unweighted}) {
        auto mesh = LoadUnique(SaveArmWithSection("text.kmf", section));
        EXPECT_EQ(mesh->GetSkin(), nullptr);
        EXPECT_TRUE(mesh->GetGeometry()->HasVertexBuffer());
        std::vector<uint8_t> written;
        mesh->Write(written);
        EXPECT_EQ(written, ReadBytes(Path("text.kmf")));
    }
}

TEST_F(MeshSkinTest, RemovingAnAnimationKeepsTheCurrentOneCurrent)
{
    skin->PlayAnimation(2, false, nullptr);
    // Playing index 2 and deleting index 0 shifts the current animation to 1, and each bone's key
    // lists shrink to 2.
    skin->DeleteAnimation(0);
    EXPECT_EQ(skin->GetState().animation, 1);
    EXPECT_STREQ(skin->GetAnimation(1).name, "swing");
    EXPECT_EQ(skin->GetBone(1).keys.size(), 2u);
    // An index beyond the animations is ignored.
    skin->DeleteAnimation(7);
    EXPECT_EQ(skin->GetAnimationCount(), 2);
}

TEST_F(MeshSkinTest, AnUpdateRemovesEveryIdleFlaggedAnimationEvenSideBySide)
{
    skin->PlayAnimation(2, false, nullptr);
    skin->GetAnimation(0).flags = kAnimationRemoveWhenIdle;
    skin->GetAnimation(1).flags = kAnimationRemoveWhenIdle;
    // Both flagged entries sit next to each other and both go in one update; the playing swing
    // becomes index 0.
    skin->Update(Tick());
    ASSERT_EQ(skin->GetAnimationCount(), 1);
    EXPECT_STREQ(skin->GetAnimation(0).name, "swing");
    EXPECT_EQ(skin->GetState().animation, 0);
    // The animation playing is never removed.
    skin->GetAnimation(0).flags = kAnimationRemoveWhenIdle;
    // The playing animation keeps its entry although it is flagged.
    skin->Update(Tick());
    EXPECT_EQ(skin->GetAnimationCount(), 1);
}

TEST_F(MeshSkinTest, ClonesShareKeysThatLiveUntilTheLastHolderLetsGo)
{
    SaveArm("shared.kmf");
    const std::string path = Path("shared.kmf");
    auto* source = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
    auto* a = new MeshKV(nullptr, path.c_str(), nullptr, nullptr, false);
    auto* b = new MeshKV(*source);
    ASSERT_NE(a->GetSkin(), nullptr);
    // Two loads of the same file get distinct skins that still share one weights vector, and the
    // source reports 2 sharers.
    ASSERT_NE(a->GetSkin(), source->GetSkin());
    EXPECT_EQ(source->GetSkin()->GetShareCount(), 2);
    EXPECT_EQ(&a->GetSkin()->GetWeights(), &source->GetSkin()->GetWeights());
    // The weak pointer shows how long bone 1's swing keys live, independent of any skin's
    // animation list.
    std::weak_ptr<const std::vector<BoneKey>> swing = source->GetSkin()->GetBone(1).keys[2];

    // A clone drops the swing and flags "turn" for removal; the others play on.
    a->GetSkin()->DeleteAnimation(2);
    b->GetSkin()->PlayAnimation(2, false, nullptr);
    b->GetSkin()->GetAnimation(1).flags = kAnimationRemoveWhenIdle;
    source->GetSkin()->PlayAnimation(2, false, nullptr);
    // After 30 ticks: a has dropped the swing, b has dropped the idle "turn", and the source keeps
    // all 3 and turns kQuarterTurn per unit of time.
    for (int t = 0; t < 30; ++t)
        for (MeshKV* m : {source, a, b}) m->Update(Tick());
    EXPECT_EQ(a->GetSkin()->GetAnimationCount(), 2);
    EXPECT_EQ(b->GetSkin()->GetAnimationCount(), 2);
    EXPECT_EQ(source->GetSkin()->GetAnimationCount(), 3);
    EXPECT_NEAR(ArmAngle(*source->GetSkin()), kQuarterTurn * 30 * Tick(), 1e-4f);

    delete source;
    for (int t = 0; t < 30; ++t)
        for (MeshKV* m : {a, b}) m->Update(Tick());
    // Deleting the source does not disturb b, which reaches 60 ticks of turning.
    EXPECT_NEAR(ArmAngle(*b->GetSkin()), kQuarterTurn * 60 * Tick(), 1e-4f);
    // The swing keys outlive the source because b still holds them; a dropped them, so deleting b
    // frees them.
    EXPECT_FALSE(swing.expired());
    delete b;
    EXPECT_TRUE(swing.expired());
    // With the other sharers gone, a has a share count of 0.
    EXPECT_EQ(a->GetSkin()->GetShareCount(), 0);
    delete a;
}

TEST_F(MeshSkinTest, AnimationFilesCarryOneAnimationBetweenMatchingSkeletons)
{
    const std::string file = Path("swing.kan");
    skin->ExportAnimation(2, file.c_str());
    // Index 3 is past the three animations, so no file is written.
    skin->ExportAnimation(3, Path("none.kan").c_str());
    EXPECT_FALSE(std::filesystem::exists(Path("none.kan")));

    auto other = ArmBuilder().Build("other.kmf");
    MeshSkin* target = AddArmSkin(*other);
    // Deleting the swing and then importing it appends it again at index 2, so the two skins
    // compare equal and animate to the same angle.
    target->DeleteAnimation(2);
    ASSERT_TRUE(target->ImportAnimation(file.c_str(), nullptr));
    ExpectSameSkin(*skin, *target);
    target->PlayAnimation(2, false, nullptr);
    skin->PlayAnimation(2, false, nullptr);
    for (int t = 0; t < 20; ++t) {
        target->Update(Tick());
        skin->Update(Tick());
    }
    EXPECT_NEAR(ArmAngle(*target), ArmAngle(*skin), 1e-6f);

    SkinAnimationInfo info;
    // The file's animation record and its bone names are read into info.
    target->ReadAnimationInfo(file.c_str(), nullptr, &info);
    EXPECT_STREQ(info.animation.name, "swing");
    EXPECT_DOUBLE_EQ(info.animation.length, 1.0);
    ASSERT_EQ(info.boneNames.size(), 2u);
    EXPECT_STREQ(info.boneNames[1].CStr(), "arm");

    // The name check is exact: a skeleton named in other letter case takes nothing.
    auto upper = ArmBuilder().Build("upper.kmf");
    auto* renamed = new MeshSkin(upper.get());
    upper->SetSkin(renamed);
    renamed->AddBone("ROOT", 0, IdentityMatrix());
    renamed->AddBone("ARM", 0, Translation(1, 0, 0));
    EXPECT_FALSE(renamed->ImportAnimation(file.c_str(), nullptr));
    EXPECT_EQ(renamed->GetAnimationCount(), 0);
    // A missing file and a file beginning with another section's keyword are both refused, leaving
    // the target's 3 animations.
    EXPECT_FALSE(target->ImportAnimation(Path("missing.kan").c_str(), nullptr));
    WriteBytes(Path("other.kan"), {'m', 'e', 's', 'h', '_', 'd', 'a', 't', 'a'});
    EXPECT_FALSE(target->ImportAnimation(Path("other.kan").c_str(), nullptr));
    EXPECT_EQ(target->GetAnimationCount(), 3);
}

}  // namespace
