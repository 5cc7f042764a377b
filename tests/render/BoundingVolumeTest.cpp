/*
 * Tests a BoundingVolume's object-space centre, radius and box, the world copies that Transform
 * and TransformAndCast derive from them, the frustum test that sets the in-view flag, and the
 * ten-float record it writes and reads. Each world check follows a Transform call, since the world
 * fields are only compared after one. Volumes are built by setting fields directly, and expected
 * records are raw float bytes, so written output is compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/D3DXMath.h"
#include "core/MemoryFile.h"
#include "render/BoundingVolume.h"
#include "tests/core/MathTestUtil.h"

namespace {

BoundingVolume Volume(const D3DXVECTOR3& centre, float radius, const BoundingBox& box)
{
    BoundingVolume v;
    v.centre = centre;
    v.radius = radius;
    v.box = box;
    return v;
}

// Copies the floats' host-order bytes, four per float, so ten values give a 40-byte record to
// compare against.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

}  // namespace

// A fresh volume's world centre and both box corners all land on the translation row (_41, _42,
// _43), whatever the rotation, with a zero world radius.
TEST(BoundingVolume, FreshVolumeCollapsesToTheTranslation)
{
    BoundingVolume v;
    EXPECT_FALSE(v.IsInView());
    D3DXMATRIX world;
    D3DXMatrixRotationYawPitchRoll(&world, 0.3f, 0.2f, 0.1f);
    world._41 = 4;
    world._42 = -5;
    world._43 = 6;
    v.Transform(world);
    EXPECT_TRUE(VecNear(v.worldCentre, {4, -5, 6}));
    EXPECT_EQ(v.worldRadius, 0);
    EXPECT_TRUE(VecNear(v.worldBox.maximum, {4, -5, 6}));
    EXPECT_TRUE(VecNear(v.worldBox.minimum, {4, -5, 6}));
}

TEST(BoundingVolume, TransformMovesTheBoxButNeverScalesTheRadius)
{
    BoundingVolume v = Volume({1, 0, 0}, 1, {{2, 1, 1}, {0, -1, -1}});
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    // Scale 2 then move 10 along x: centre (1,0,0) becomes (12,0,0), maximum (2,1,1) becomes
    // (14,2,2) and minimum (0,-1,-1) becomes (10,-2,-2), while the radius stays 1.
    v.Transform(scale * move);
    EXPECT_TRUE(VecNear(v.worldCentre, {12, 0, 0}));
    EXPECT_EQ(v.worldRadius, 1);
    EXPECT_TRUE(VecNear(v.worldBox.maximum, {14, 2, 2}));
    EXPECT_TRUE(VecNear(v.worldBox.minimum, {10, -2, -2}));

    // A quarter turn of yaw takes (x, y, z) to (z, y, -x).
    D3DXMATRIX yaw;
    D3DXMatrixRotationY(&yaw, 3.14159265f / 2);
    // The world part is recomputed from the object box rather than from the last world box: x in
    // [0,2] turns into z in [-2,0], and z in [-1,1] into x in [-1,1].
    v.Transform(yaw);
    EXPECT_TRUE(VecNear(v.worldCentre, {0, 0, -1}));
    EXPECT_TRUE(VecNear(v.worldBox.maximum, {1, 1, 0}));
    EXPECT_TRUE(VecNear(v.worldBox.minimum, {-1, -1, -2}));
    // The object-space part stays as it was.
    EXPECT_EQ(v.box, (BoundingBox{{2, 1, 1}, {0, -1, -1}}));
}

TEST(BoundingVolume, CastSweepsTheBoxAlongTheDirection)
{
    BoundingVolume plain = Volume({0, 0, 0}, 0.1f, {{1, 2, 3}, {-1, 0, 1}});
    BoundingVolume cast = plain;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 5, 0, 0);
    plain.Transform(world);
    // With a zero direction the box matches Transform's, (6,2,3) to (4,0,1); the centre (5,1,2) is
    // its midpoint and the radius sqrt(3) is half its diagonal.
    cast.TransformAndCast(world, {0, 0, 0});
    EXPECT_EQ(cast.worldBox, plain.worldBox);
    // Centre and radius come from the box, not the sphere.
    EXPECT_TRUE(VecNear(cast.worldCentre, {5, 1, 2}));
    EXPECT_NEAR(cast.worldRadius, std::sqrt(3.0f), 1e-6f);

    // Casting down y stretches the minimum from 0 to -150, so the centre's y is (2 + -150) / 2 =
    // -74.
    cast.TransformAndCast(world, {0, -1, 0});
    EXPECT_TRUE(VecNear(cast.worldBox.maximum, {6, 2, 3}));
    EXPECT_TRUE(VecNear(cast.worldBox.minimum, {4, -150, 1}));
    EXPECT_TRUE(VecNear(cast.worldCentre, {5, -74, 2}));
}

TEST(BoundingVolume, FrustumTestSetsTheInViewFlag)
{
    const Frustum f = UnitBoxFrustum();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    struct Case {
        const char* what;
        BoundingVolume v;
        D3DXMATRIX world;
        bool want;
    };
    D3DXMATRIX scaled;
    D3DXMatrixScaling(&scaled, 2, 2, 2);
    scaled._41 = -2.6f;
    scaled._43 = 0.5f;
    // The first case shows a sphere wholly inside settles the answer even with a far box. The
    // third shows a sphere wholly outside rejects even when the scaled box reaches in. The last
    // three straddle, so the box decides.
    const Case cases[] = {
        {"sphere inside; the box is not asked", Volume({0, 0, 0.5f}, 0.2f, {{9, 9, 9}, {8, 8, 8}}), identity, true},
        {"sphere outside one plane", Volume({0, 0, 3}, 0.5f, {{0.5f, 0.5f, 1}, {-0.5f, -0.5f, 0}}), identity, false},
        {"scaled box reaches in, unscaled sphere is out", Volume({0, 0, 0}, 0.5f, {{1, 1, 1}, {-1, -1, -1}}), scaled,
         false},
        {"sphere straddles, box outside the left plane",
         Volume({-1, 0, 0.5f}, 0.5f, {{-1.1f, 0.5f, 0.6f}, {-1.4f, -0.5f, 0.4f}}), identity, false},
        {"sphere straddles, box straddles", Volume({-1, 0, 0.5f}, 0.5f, {{-0.5f, 0.5f, 1}, {-1.5f, -0.5f, 0}}),
         identity, true},
        {"sphere straddles, box inside", Volume({-1, 0, 0.5f}, 0.5f, {{-0.5f, 0.5f, 0.9f}, {-0.9f, -0.5f, 0.1f}}),
         identity, true},
    };
    for (const Case& c : cases) {
        BoundingVolume v = c.v;
        // The flag starts opposite to the wanted answer, so a pass shows TestFrustum wrote it.
        v.inView = !c.want;
        v.Transform(c.world);
        EXPECT_EQ(v.TestFrustum(f), c.want) << c.what;
        EXPECT_EQ(v.IsInView(), c.want) << c.what;
    }
}

TEST(BoundingVolume, StoredRecordRoundTripsAndLeavesTheWorldPartAlone)
{
    const BoundingVolume v = Volume({1.5f, -2, 3}, 4.25f, {{5, 6, 7}, {-5, -6, -7}});
    // Record order: centre xyz, radius, box maximum xyz, box minimum xyz.
    const std::vector<uint8_t> want = Floats({1.5f, -2, 3, 4.25f, 5, 6, 7, -5, -6, -7});

    std::ostringstream stream;
    v.Write(stream);
    const std::string written = stream.str();
    ASSERT_EQ(written.size(), BoundingVolume::kStoredSize);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), want);

    std::vector<uint8_t> appended;
    v.AppendTo(appended);
    EXPECT_EQ(appended, want);

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(v.WriteFile(file));
    std::rewind(file);
    // The buffer is larger than the record, so extra bytes written to the file would show in the
    // size read back.
    std::vector<uint8_t> fromFile(64);
    fromFile.resize(std::fread(fromFile.data(), 1, fromFile.size(), file));
    std::fclose(file);
    EXPECT_EQ(fromFile, want);

    BoundingVolume back;
    // World fields and the flag are preset to show Read leaves them untouched.
    back.worldCentre = {9, 9, 9};
    back.worldRadius = 7;
    back.inView = true;
    EXPECT_TRUE(back.Read(want.data(), want.size()));
    EXPECT_EQ(back.centre, v.centre);
    EXPECT_EQ(back.radius, v.radius);
    EXPECT_EQ(back.box, v.box);
    EXPECT_EQ(back.worldCentre, D3DXVECTOR3(9, 9, 9));
    EXPECT_EQ(back.worldRadius, 7);
    EXPECT_TRUE(back.inView);
    std::vector<uint8_t> again;
    back.AppendTo(again);
    EXPECT_EQ(again, want);

    // Through the memory file, as the mesh reader does, with data after the record.
    std::vector<uint8_t> withTail = want;
    // The trailing byte checks that Read takes exactly the record and leaves the memory file
    // positioned just after it.
    withTail.push_back('X');
    auto* owned = new uint8_t[withTail.size()];
    std::memcpy(owned, withTail.data(), withTail.size());
    MemoryFile memory(owned, int(withTail.size()));
    BoundingVolume fromMemory;
    fromMemory.Read(memory);
    EXPECT_EQ(fromMemory.box, v.box);
    char next = 0;
    memory.Read(&next, 1);
    EXPECT_EQ(next, 'X');
}

TEST(BoundingVolume, ShortRecordReadsZerosForTheMissingBytes)
{
    // Five floats are only 20 of the 40 bytes: Read reports failure, keeps centre and radius, and
    // zeroes the box.
    const std::vector<uint8_t> bytes = Floats({1, 2, 3, 4, 5});
    BoundingVolume v = Volume({9, 9, 9}, 9, {{9, 9, 9}, {9, 9, 9}});
    EXPECT_FALSE(v.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(v.centre, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(v.radius, 4);
    EXPECT_EQ(v.box, (BoundingBox{{5, 0, 0}, {0, 0, 0}}));
    // A null source with a nonzero length also fails, and zeroes the fields it would have read.
    EXPECT_FALSE(v.Read(nullptr, 40));
    EXPECT_EQ(v.radius, 0);
}
