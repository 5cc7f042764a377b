/*
 * Tests for tag points. A point on a bone follows the bone's animation both in world space and in
 * a given node's space. An unattached point follows the mesh's position and turn but not its
 * scale. Bone attachments are stored by bone name and reattach through the file only when the skin
 * is there. A clone's points follow the clone's own skin after the source is gone.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "MeshTestSupport.h"
#include "core/Math.h"
#include "SkinTestSupport.h"
#include "scene/MeshSkin.h"
#include "scene/MeshTagPoints.h"

using namespace skintest;

namespace {

// The arm mesh at (10, 0, 0) with "Hand" one unit along the arm bone and
// "Mark" unattached at (0, 0, 1).
class MeshTagPointsTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        built = ArmBuilder().Build("tagged.kmf");
        MeshSkin* skin = AddArmSkin(*built);
        auto* points = new MeshTagPoints(built.get());
        TagPoint hand;
        std::strcpy(hand.name, "Hand");
        hand.position = {1, 0, 0};
        // The point holds the bone found by name; "Mark" leaves bone unset and reads as
        // unattached.
        hand.bone = skin->FindBone("arm");
        hand.value = 3;
        points->Add(hand);
        TagPoint mark;
        std::strcpy(mark.name, "Mark");
        mark.position = {0, 0, 1};
        points->Add(mark);
        built->SetTagPoints(points);
        built->SetPosition({10, 0, 0});
        // The world matrix is updated after positioning so that world positions include the offset
        // (10, 0, 0).
        built->UpdateWorldMatrix(nullptr);
    }
    static void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
    // Where "Hand" is, in the mesh's space, with the arm turned by the angle.
    static D3DXVECTOR3 HandAt(float angle) { return {1 + std::cos(angle), 0, -std::sin(angle)}; }

    std::unique_ptr<MeshKV> built;
};

TEST_F(MeshTagPointsTest, APointOnABoneFollowsItAsItAnimates)
{
    MeshTagPoints& points = *built->GetTagPoints();
    ExpectNear(points.GetWorldPosition(0), D3DXVECTOR3{10, 0, 0} + HandAt(0));
    built->GetSkin()->PlayAnimation(2, false, nullptr);
    for (int t = 0; t < 30; ++t) built->Update(Tick());
    const float angle = kQuarterTurn * 30 * Tick();
    ExpectNear(points.GetWorldPosition(0), D3DXVECTOR3{10, 0, 0} + HandAt(angle));
    // Passing the mesh itself as the node gives mesh-space coordinates, without the (10, 0, 0)
    // offset.
    ExpectNear(points.TransformPosition(0, built.get()), HandAt(angle));
    // The point's forward axis turns with the bone.
    ExpectNear(points.GetWorldDirection(0), {std::sin(angle), 0, std::cos(angle)});
    // An unattached point goes through the node given.
    ExpectNear(points.TransformPosition(1, built.get()), {10, 0, 1});
}

TEST_F(MeshTagPointsTest, AnUnattachedPointTurnsWithTheMeshButIgnoresItsScale)
{
    // A quarter turn about y takes the mesh's forward axis (0, 0, 1) to (1, 0, 0).
    built->SetOrientation(QuaternionFromAngles({kPi / 2, 0, 0}));
    built->SetScale({3, 3, 3});
    built->UpdateWorldMatrix(nullptr);
    const MeshTagPoints& points = *built->GetTagPoints();
    // Mark's (0, 0, 1) turns to (1, 0, 0) and is added to 10, giving 11; applying the scale of 3
    // would give 13.
    ExpectNear(points.GetWorldPosition(1), {11, 0, 0});
    ExpectNear(points.GetWorldDirection(1), {1, 0, 0});
}

TEST_F(MeshTagPointsTest, BoneNamesAreKeptThroughTheFile)
{
    ASSERT_TRUE(built->WriteFile(Path("tagged.kmf").c_str()));
    auto mesh = std::make_unique<MeshKV>(nullptr, Path("tagged.kmf").c_str(), nullptr, nullptr, true);
    ASSERT_NE(mesh->GetTagPoints(), nullptr);
    const TagPoint& hand = mesh->GetTagPoints()->GetAt(0);
    EXPECT_EQ(hand.bone, mesh->GetSkin()->FindBone("arm"));
    EXPECT_EQ(hand.value, 3);
    EXPECT_EQ(mesh->GetTagPoints()->GetAt(1).bone, nullptr);
    std::vector<uint8_t> first, second;
    built->Write(first);
    mesh->Write(second);
    EXPECT_EQ(first, second);

    // Without the skin section the stored bone name finds no bone: the point
    // reads unattached and is written back without it.
    std::vector<uint8_t> bytes = ReadBytes(Path("tagged.kmf"));
    const std::string skinStart = "skin_data", tagStart = "tagpoint_data";
    const auto from = std::search(bytes.begin(), bytes.end(), skinStart.begin(), skinStart.end());
    const auto to = std::search(bytes.begin(), bytes.end(), tagStart.begin(), tagStart.end());
    // Erasing from "skin_data" up to "tagpoint_data" removes the skin section and relies on it
    // coming before the tag points.
    bytes.erase(from, to);
    WriteBytes(Path("bare.kmf"), bytes);
    auto bare = std::make_unique<MeshKV>(nullptr, Path("bare.kmf").c_str(), nullptr, nullptr, true);
    ASSERT_NE(bare->GetTagPoints(), nullptr);
    EXPECT_EQ(bare->GetTagPoints()->GetAt(0).bone, nullptr);
    std::vector<uint8_t> tags;
    bare->GetTagPoints()->Write(tags);
    const std::string arm = "arm";
    // The rewritten tags contain no "arm" text, so the unmatched bone name is not kept.
    EXPECT_EQ(std::search(tags.begin(), tags.end(), arm.begin(), arm.end()), tags.end());
}

TEST_F(MeshTagPointsTest, ACloneFollowsItsOwnSkinAfterTheSourceIsGone)
{
    ASSERT_TRUE(built->WriteFile(Path("tagged.kmf").c_str()));
    auto* source = new MeshKV(nullptr, Path("tagged.kmf").c_str(), nullptr, nullptr, false);
    auto* clone = new MeshKV(*source);
    ASSERT_NE(clone->GetSkin(), source->GetSkin());
    EXPECT_EQ(clone->GetTagPoints()->GetAt(0).bone, clone->GetSkin()->FindBone("arm"));
    clone->GetSkin()->PlayAnimation(1, false, nullptr);
    // The clone's point is checked after the source is deleted, so it must rely on the clone's own
    // skin.
    delete source;
    clone->Update(Tick());
    ExpectNear(clone->GetTagPoints()->TransformPosition(0, clone), HandAt(kQuarterTurn));
    delete clone;
}

}  // namespace
