// Mesh projectors over a ground through the physics world and the real
// offscreen device: what the sensor touched is redrawn with the texture.
#include <cmath>
#include <fstream>

#include "PhysicsFixture.h"
#include "core/D3DXMath.h"
#include "physics/TriMeshData.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "scene/MeshProjector.h"

namespace {

constexpr int kSize = 128;
constexpr uint8_t kBlue[3] = {0, 0, 255};

// A ground of 1 x 1 cells from -5 to 5 in x and z at y = 0, two triangles a cell.
std::shared_ptr<TriMeshData> GridMesh()
{
    std::vector<float> positions;
    std::vector<uint16_t> faces;
    for (int z = -5; z <= 5; ++z)
        for (int x = -5; x <= 5; ++x) positions.insert(positions.end(), {float(x), 0.0f, float(z)});
    for (int z = 0; z < 10; ++z)
        for (int x = 0; x < 10; ++x) {
            const uint16_t a = uint16_t(z * 11 + x), b = uint16_t(a + 1), c = uint16_t(a + 11), d = uint16_t(a + 12);
            faces.insert(faces.end(), {a, c, d, a, d, b});
        }
    auto mesh = std::make_shared<TriMeshData>();
    EXPECT_TRUE(mesh->Set(positions, faces));
    return mesh;
}

// An uncompressed 32-bit 4 x 4 TGA: its left half opaque white, its right half clear.
void WriteHalfTga(const std::string& path)
{
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = 4;
    s[14] = 4;
    s[16] = 32;
    s[17] = 0x28;
    for (int i = 0; i < 16; ++i) {
        const char a = i % 4 < 2 ? char(255) : char(0);
        s += {char(255), char(255), char(255), a};
    }
    std::ofstream(path, std::ios::binary) << s;
}

}  // namespace

class ProjectorRenderTest : public PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        ASSERT_NE(device, nullptr);
        renderStateCache.emplace(g_RenderStateCache, device);
        shaderManager.emplace(g_ShaderManager);
        // The camera space is the world (identity view); the projection looks
        // straight down on the ground from 10 units up.
        D3DXMATRIX look, lens;
        const D3DXVECTOR3 eye{0, 10, 0}, at{0, 0, 0}, up{0, 0, 1};
        D3DXMatrixLookAtLH(&look, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&lens, 3.14159265f / 3, 1.0f, 1.0f, 100.0f);
        screenMatrix = look * lens;
        const D3DXMATRIX identity = IdentityMatrix();
        g_RenderStateCache->SetViewTransform(&identity);
        g_RenderStateCache->SetProjectionTransform(&screenMatrix);
        g_RenderStateCache->SetAmbient(0);
        g_RenderStateCache->SetCullMode(D3DCULL_NONE);
        g_RenderStateCache->SetZEnable(0);

        ground = MakeNode(kBodyStatic, kGeomTriMesh, {0, 0, 0}, {0, 0, 0});
        ground->GetPhysicsObject()->GetGeomInfo(0)->triMesh = GridMesh();
        PhysicsObject::BuildHierarchy(ground, true);
        WriteHalfTga(Path("spot.tga"));
    }
    void TearDown() override
    {
        nodes.clear();
        shaderManager.reset();
        renderStateCache.reset();
        PhysicsFixture::TearDown();
    }

    // A node of bounding radius 1 at a position, holding a downward red
    // projector of radius 0.7. Its texture spans 3 units; seen from above
    // with up along +z, the opaque left half of the image falls on the side
    // toward +x.
    MeshProjector* MakeProjector(MeshKV* node, const D3DXVECTOR3& position)
    {
        node->GetBoundingVolume()->radius = 1;
        node->GetBoundingVolume()->box = {{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}};
        node->SetPosition(position);
        node->UpdateWorldMatrix(nullptr);
        auto* texture = new RenderTexture(Path("spot.tga").c_str(), nullptr, nullptr, 0, 0, 0);
        EXPECT_NE(texture->GetD3DTexture(), nullptr);
        auto* projector = new MeshProjector(node, 1, 1, 0, 0, texture, nullptr);
        projector->SetRadius(0.7f);
        projector->SetColour({1, 0, 0});
        projector->SetAlpha(1);
        node->AddProjector(projector);
        node->AddDirtyFlags(kDirtyPosition);
        node->UpdateWorldMatrix(nullptr);
        EXPECT_NE(projector->GetSensor(), nullptr);
        return projector;
    }
    MeshKV* NewNode()
    {
        nodes.emplace_back(new MeshKV());
        return nodes.back().get();
    }

    // The frame after one physics step, every projector drawn.
    void DrawFrame()
    {
        World().Step(0, true);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1, 0);
        for (int i = 0; i < g_MeshManager->GetProjectorCount(); ++i) g_MeshManager->GetProjector(i)->Render();
        int w = 0, h = 0;
        pixels.clear();
        device->ReadBackBuffer(pixels, w, h);
    }
    // The pixel showing a point of the ground.
    const uint8_t* At(float x, float z)
    {
        D3DXVECTOR4 p{x, 0, z, 1}, s;
        D3DXVec4Transform(&s, &p, &screenMatrix);
        const int px = int((s.x / s.w + 1) * 0.5f * kSize), py = int((1 - s.y / s.w) * 0.5f * kSize);
        return &pixels[(size_t(py) * kSize + size_t(px)) * 4];
    }
    void ExpectColour(float x, float z, const uint8_t (&rgb)[3])
    {
        SCOPED_TRACE(::testing::Message() << "ground at " << x << ", " << z);
        const uint8_t* p = At(x, z);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], rgb[i], 6) << "channel " << i;
    }

    OffscreenDevice screen{kSize, kSize};
    GraphicsDevice* device = screen.Device();
    D3DXMATRIX screenMatrix;
    MeshKV* ground = nullptr;
    std::optional<ScopedSingleton<RenderStateCache>> renderStateCache;
    std::optional<ScopedSingleton<ShaderManager>> shaderManager;
    std::vector<uint8_t> pixels;
};

TEST_F(ProjectorRenderTest, OnlyTheTouchedTrianglesTakeTheProjectionWhichFadesWithItsAlpha)
{
    MeshProjector* projector = MakeProjector(NewNode(), {0, 5, 0});
    DrawFrame();
    ASSERT_EQ(projector->GetClipCount(), 1);
    EXPECT_EQ(projector->GetClipBuffer(0).count, 8);  // the four cells around the axis
    const uint8_t red[3] = {255, 0, 0};
    ExpectColour(0.6f, 0.5f, red);
    ExpectColour(0.6f, -0.3f, red);
    // The clear half of the image.
    ExpectColour(-0.6f, 0.5f, kBlue);
    ExpectColour(-0.6f, -0.3f, kBlue);
    // Inside the opaque half of the image, but on cells the sensor does not reach.
    ExpectColour(1.25f, 0.25f, kBlue);
    ExpectColour(0.25f, -1.3f, kBlue);
    ExpectColour(3.5f, 3.5f, kBlue);

    projector->SetAlpha(0.5f);
    DrawFrame();
    const uint8_t half[3] = {128, 0, 127};
    ExpectColour(0.5f, 0.5f, half);
    projector->SetAlpha(0);
    DrawFrame();
    ExpectColour(0.5f, 0.5f, kBlue);
}

TEST_F(ProjectorRenderTest, TheProjectionFollowsTheProjectorAndItsParent)
{
    MeshKV* node = NewNode();
    MeshProjector* projector = MakeProjector(node, {0, 5, 0});
    node->SetPosition({3, 5, 3});
    node->UpdateWorldMatrix(nullptr);
    DrawFrame();
    const uint8_t red[3] = {255, 0, 0};
    ExpectColour(3.6f, 3.5f, red);
    ExpectColour(3.6f, 2.6f, red);
    ExpectColour(2.4f, 3.5f, kBlue);
    ExpectColour(0.5f, 0.5f, kBlue);
    ASSERT_EQ(projector->GetClipCount(), 1);

    // A child 5 units above a parent at (-3, 0, -2) projects where it is in the world.
    MeshKV* parent = NewNode();
    parent->SetPosition({-3, 0, -2});
    parent->UpdateWorldMatrix(nullptr);
    MeshKV* child = NewNode();
    child->SetParent(parent);
    MakeProjector(child, {0, 5, 0});
    DrawFrame();
    ExpectColour(-2.4f, -1.5f, red);
    ExpectColour(-2.4f, -2.5f, red);
    ExpectColour(-3.6f, -2.5f, kBlue);
    ExpectColour(0.5f, 0.5f, kBlue);
    ExpectColour(3.6f, 3.5f, red);
    child->SetParent(nullptr);
}

// The default media: the drone's soft round shadow falls on the generated
// ground, darkest under the drone and fading toward its rim.
TEST_F(ProjectorRenderTest, TheMediaDroneCastsASoftShadowOnTheMediaGround)
{
    const std::string scenes = std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media/Scenes";
    auto* mediaGround = new MeshKV(nullptr, "VTGround.kmf", scenes.c_str(), nullptr, true);
    nodes.emplace_back(mediaGround);
    auto* drone = new MeshKV(nullptr, "VTShadowDrone.kmf", scenes.c_str(), nullptr, true);
    nodes.emplace_back(drone);
    ASSERT_TRUE(mediaGround->GetAssetName().IsLoaded());
    ASSERT_TRUE(drone->GetAssetName().IsLoaded());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
    ASSERT_NE(mediaGround->GetPhysicsObject(), nullptr);
    ASSERT_EQ(drone->GetProjectorCount(), 1);
    MeshProjector* shadow = drone->GetProjector(0);
    ASSERT_NE(shadow->GetTexture(), nullptr);
    EXPECT_NE(shadow->GetTexture()->GetD3DTexture(), nullptr);
    EXPECT_NE(shadow->GetSensor(), nullptr);
    // The fixture's own ground leaves: only the media ground is under the drone.
    DeleteNode(ground);
    drone->SetPosition({2, 3, -2});
    drone->UpdateWorldMatrix(nullptr);
    DrawFrame();
    ASSERT_EQ(shadow->GetClipCount(), 1);
    EXPECT_EQ(shadow->GetClipBuffer(0).owner, mediaGround);
    const int centre = At(2.0f, -2.0f)[2], rim = At(2.7f, -2.0f)[2];
    EXPECT_LT(centre, 90);  // three quarters dark
    EXPECT_GT(rim, centre + 20);
    EXPECT_EQ(At(-2.0f, 2.0f)[2], 255);
}
