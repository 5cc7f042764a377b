#include <memory>

#include "PhysicsFixture.h"
#include "core/D3DXMath.h"
#include "physics/TriMeshRenderer.h"
#include "platform/OffscreenDevice.h"
#include "tools/physicsdebugmedia.h"

namespace {

constexpr int kSize = 128;
constexpr D3DCOLOR kGrey = 0xFF646464;  // 100, 100, 100

struct Rgb {
    int r, g, b;
};

// The debug display on an offscreen device: the camera at (10, 1, -10) looks
// at (10, 1, 0), one white light shines along +z, and the primitive meshes
// come from the media generator in a "KVMeshes" folder under the test's
// current folder.
class PhysicsDebugDrawTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        ASSERT_NE(device, nullptr);
        litView.emplace(device, D3DXVECTOR3{10, 1, -10}, D3DXVECTOR3{10, 1, 0});
        ASSERT_TRUE(WritePhysicsDebugMeshes(dir / "KVMeshes"));
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        nodes.clear();
        physicsWorld.reset();  // before the device goes: it owns the meshes and buffers
        litView.reset();
        PhysicsFixture::TearDown();
    }

    void Frame()
    {
        ASSERT_TRUE(DrawAndReadFrame(device, kGrey, pixels, [&] { World().DrawDebug(); }));
    }
    Rgb At(int x, int y) const
    {
        const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // The grey behind shows through a quarter-strength blue.
    static bool IsTranslucentBlue(const Rgb& p)
    {
        return p.r == p.g && p.r > 30 && p.r < 95 && p.b > p.r + 40 && p.b < 200;
    }
    static bool IsBackground(const Rgb& p) { return p.r == 100 && p.g == 100 && p.b == 100; }

    // A dynamic body at (10, 0, 0) with one shape offset by (0, 1, 0).
    PhysicsObject* OffsetBody(int type, const D3DXVECTOR3& size, const D3DXQUATERNION& rotation = {0, 0, 0, 1})
    {
        MeshKV* node = MakeNode(kBodyDynamic, type, size, {10, 0, 0});
        GeomInfo* geom = node->GetPhysicsObject()->GetGeomInfo(0);
        geom->position = {0, 1, 0};
        geom->orientation = rotation;
        if (type == kGeomTriMesh) {
            auto square = std::make_shared<TriMeshData>();
            EXPECT_TRUE(square->Set({-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0}, {0, 1, 2, 0, 2, 3}));
            geom->triMesh = square;
            node->GetPhysicsObject()->GetBodyInfo()->mode = kBodyStatic;
        }
        PhysicsObject::BuildHierarchy(node, true);
        return node->GetPhysicsObject();
    }

    OffscreenDevice screen{kSize, kSize};
    GraphicsDevice* device = screen.Device();
    std::vector<uint8_t> pixels;
    std::filesystem::path previous;
    std::optional<LitView> litView;
};

}  // namespace

// Every shape is centred on (10, 1, 0), the middle pixel (64, 64); without
// the offset none would reach it. Near faces: the box (2, 1, 4) spans about
// 38 x 19 pixels, the sphere of radius 1 and the square of side 2 about 31,
// the upright capsule (radius 0.5, length 2) about 12 x 48.
TEST_F(PhysicsDebugDrawTest, EveryShapeDrawsTranslucentBlueAtItsOffsetFromTheBody)
{
    const D3DXQUATERNION alongY{-0.70710678f, 0, 0, 0.70710678f};  // the capsule's z axis turned to point up
    struct Case {
        const char* name;
        int type;
        D3DXVECTOR3 size;
        D3DXQUATERNION rotation;
        int insideX, insideY, outsideX, outsideY;
    } cases[] = {
        {"box", kGeomBox, {2, 1, 4}, {0, 0, 0, 1}, 64, 56, 64, 40},
        {"sphere", kGeomSphere, {1, 0, 0}, {0, 0, 0, 1}, 64, 56, 64, 40},
        {"capsule", kGeomCapsule, {0.5f, 2, 0}, alongY, 64, 46, 90, 64},
        {"trimesh", kGeomTriMesh, {0, 0, 0}, {0, 0, 0, 1}, 64, 56, 64, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsObject* object = OffsetBody(c.type, c.size, c.rotation);
        World().LoadDebugMeshes(nullptr);
        Frame();
        EXPECT_TRUE(IsTranslucentBlue(At(64, 64))) << At(64, 64).r << " " << At(64, 64).g << " " << At(64, 64).b;
        EXPECT_TRUE(IsTranslucentBlue(At(c.insideX, c.insideY)));
        EXPECT_TRUE(IsBackground(At(c.outsideX, c.outsideY)));
        DeleteNode(object->GetOwner());
    }
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
}

TEST_F(PhysicsDebugDrawTest, AMissingPrimitiveMeshLeavesOnlyItsShapesUndrawn)
{
    for (const char* name : {"colPrimBox.kmf", "colPrimCapsuleT.kmf"}) std::filesystem::remove(dir / "KVMeshes" / name);
    World().LoadDebugMeshes(nullptr);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 2);
    struct Case {
        int type;
        D3DXVECTOR3 size;
        bool drawn;
    } cases[] = {{kGeomSphere, {1, 0, 0}, true}, {kGeomBox, {2, 1, 4}, false}, {kGeomCapsule, {0.5f, 2, 0}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PhysicsObject* object = OffsetBody(c.type, c.size);
        Frame();
        EXPECT_EQ(IsTranslucentBlue(At(64, 64)), c.drawn);
        EXPECT_EQ(IsBackground(At(64, 64)), !c.drawn);
        DeleteNode(object->GetOwner());
    }
}

// Renderers pair with triangle-mesh shapes in load order: a shape added
// after the load is not drawn until the next load.
TEST_F(PhysicsDebugDrawTest, TriangleMeshesDrawFromTheLoadAfterTheyWereAdded)
{
    World().LoadDebugMeshes(nullptr);
    OffsetBody(kGeomTriMesh, {0, 0, 0});
    Frame();
    EXPECT_TRUE(IsBackground(At(64, 64)));
    World().LoadDebugMeshes(nullptr);
    EXPECT_EQ(World().GetTriMeshRendererCount(), 1);
    Frame();
    EXPECT_TRUE(IsTranslucentBlue(At(64, 64)));
}

TEST_F(PhysicsDebugDrawTest, ARendererWithoutVerticesHasNoBuffersAndDrawsNothing)
{
    const TriMeshData empty;
    TriMeshRenderer renderer(&empty);
    EXPECT_FALSE(renderer.HasBuffers());
    auto square = std::make_shared<TriMeshData>();
    ASSERT_TRUE(square->Set({-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0}, {0, 1, 2, 0, 2, 3}));
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 1, 0);
    for (const TriMeshData* data : std::vector<const TriMeshData*>{&empty, square.get()}) {
        renderer.SetData(data);
        ASSERT_TRUE(DrawAndReadFrame(device, kGrey, pixels, [&] { renderer.Render({0, 0, 1}, 0.25f, world); }));
        EXPECT_EQ(renderer.HasBuffers(), data == square.get());
        EXPECT_EQ(IsTranslucentBlue(At(64, 64)), data == square.get());
    }
    renderer.SetData(nullptr);
    EXPECT_FALSE(renderer.HasBuffers());
}
