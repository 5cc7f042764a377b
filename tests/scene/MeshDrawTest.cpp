#include <memory>

#include "MeshTestSupport.h"
#include "core/D3DXMath.h"
#include "platform/GLRenderTarget.h"
#include "platform/GLWindow.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/MeshDraw.h"

namespace {

constexpr int kSize = 128;
constexpr D3DCOLOR kClear = 0xFF0000FF;

struct Rgb {
    int r, g, b;
};

// A lit view of the origin from (0, 0, -3) on an offscreen device.
class MeshDrawTest : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        ASSERT_NE(device, nullptr);
        g_RenderStateCache = new RenderStateCache(device);
        g_ShaderManager = new ShaderManager();
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye{0, 0, -3}, at{0, 0, 0}, up{0, 1, 0};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 0.1f, 100.0f);
        g_RenderStateCache->SetViewTransform(&view);
        g_RenderStateCache->SetProjectionTransform(&projection);
        g_RenderStateCache->SetAmbient(0);
        D3DLIGHT8 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0, 0, 1};
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
    }
    void TearDown() override
    {
        delete g_ShaderManager;
        g_ShaderManager = nullptr;
        delete g_RenderStateCache;
        g_RenderStateCache = nullptr;
        MeshFixture::TearDown();
    }

    template <typename F>
    void Frame(F draw)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        int w = 0, h = 0;
        ASSERT_TRUE(device->ReadBackBuffer(pixels, w, h));
    }
    Rgb At(int x, int y) const
    {
        const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static MeshMaterial Green()
    {
        MeshMaterial m;
        m.SetDiffuseRGB(0, 1, 0);
        m.SetAmbientRGB(0, 0, 0);
        return m;
    }
    // The unit cube without vertex colours, in the green material.
    static MeshBuilder GreenCube()
    {
        MeshBuilder b = Cube();
        b.SetVertexColours(false);
        b.EndMaterial(Green());
        return b;
    }

    OffscreenDevice screen{kSize, kSize};
    GraphicsDevice* device = screen.Device();
    std::vector<uint8_t> pixels;
};

#define EXPECT_RGB(p, R, G, B)          \
    do {                                \
        const Rgb q_ = (p);             \
        EXPECT_NEAR(q_.r, (R), 2);      \
        EXPECT_NEAR(q_.g, (G), 2);      \
        EXPECT_NEAR(q_.b, (B), 2);      \
    } while (0)

TEST_F(MeshDrawTest, LitCubeDrawsItsMaterialColourWhereItStands)
{
    auto cube = GreenCube().Build("cube.kmf");
    ASSERT_GE(cube->GetGeometry()->formatIndex, 0);
    Frame([&] { cube->Draw(0); });
    // The front face spans about 31 pixels either side of the centre.
    EXPECT_RGB(At(64, 64), 0, 255, 0);
    EXPECT_RGB(At(40, 88), 0, 255, 0);
    EXPECT_RGB(At(64, 25), 0, 0, 255);
    EXPECT_RGB(At(100, 64), 0, 0, 255);

    cube->SetPosition({1.0f, 0, 0});
    cube->UpdateWorldMatrix(nullptr);
    Frame([&] { cube->Draw(0); });
    EXPECT_RGB(At(40, 64), 0, 0, 255);
    EXPECT_RGB(At(110, 64), 0, 255, 0);
}

TEST_F(MeshDrawTest, EffectNumberWithoutALoadedEffectDrawsFixedFunction)
{
    auto cube = GreenCube().Build("cube.kmf");
    cube->GetRenderState()->effectNumber = 3;
    Frame([&] { cube->Draw(0); });
    EXPECT_RGB(At(64, 64), 0, 255, 0);
}

TEST_F(MeshDrawTest, AlphaZeroDrawsNothing)
{
    auto cube = GreenCube().Build("cube.kmf");
    cube->SetAlpha(0);
    Frame([&] { cube->Render(kRenderNoCull); });
    EXPECT_RGB(At(64, 64), 0, 0, 255);
    cube->SetAlpha(1);
    Frame([&] { cube->Render(kRenderNoCull); });
    EXPECT_RGB(At(64, 64), 0, 255, 0);
}

TEST_F(MeshDrawTest, VertexColoursColourTheMeshWhenTheFormatHasThem)
{
    MeshBuilder b = Cube();
    b.EndMaterial(Green());
    auto cube = b.Build("cube.kmf");
    Frame([&] { cube->Draw(0); });
    EXPECT_RGB(At(64, 64), 255, 0, 0);
}

TEST_F(MeshDrawTest, MeshWithoutIndicesDrawsItsOwnTriangles)
{
    auto cube = GreenCube().Build("cube.kmf");
    cube->SetPosition({-1.2f, 0, 0});
    cube->UpdateWorldMatrix(nullptr);

    // A quad as a plain triangle list, its file without an index section.
    MeshBuilder quad;
    quad.SetVertexColours(false);
    const D3DXVECTOR3 n{0, 0, -1};
    const D3DXVECTOR3 corners[6] = {{0.2f, -0.3f, 0}, {0.2f, 0.3f, 0}, {0.8f, 0.3f, 0},
                                    {0.2f, -0.3f, 0}, {0.8f, 0.3f, 0}, {0.8f, -0.3f, 0}};
    for (const D3DXVECTOR3& c : corners) quad.AddVertex(c, n);
    quad.AddTriangle(0, 1, 2);
    quad.AddTriangle(3, 4, 5);
    MeshMaterial white;
    white.SetAmbientRGB(0, 0, 0);
    quad.EndMaterial(white);
    std::vector<uint8_t> bytes;
    quad.Build("quad.kmf")->Write(bytes);
    const std::string text(bytes.begin(), bytes.end());
    const size_t from = text.find("index_data {"), to = text.find("end_file");
    bytes.erase(bytes.begin() + long(from), bytes.begin() + long(to));
    WriteBytes(Path("quad.kmf"), bytes);
    auto plain = std::make_unique<MeshKV>(nullptr, Path("quad.kmf").c_str(), nullptr, nullptr, true);
    ASSERT_TRUE(plain->GetAssetName().IsLoaded());
    ASSERT_FALSE(plain->GetGeometry()->HasIndexBuffer());
    plain->UpdateWorldMatrix(nullptr);

    // The cube leaves its index buffer bound; the quad must not use it.
    Frame([&] {
        cube->Draw(0);
        plain->Draw(0);
    });
    EXPECT_RGB(At(90, 64), 255, 255, 255);
    EXPECT_RGB(At(100, 30), 0, 0, 255);
}

TEST_F(MeshDrawTest, RenderTargetHoldsTheViewTopRowFirst)
{
    // Pools need the device, which exists only now.
    delete g_TextureEffectsManager;
    g_TextureEffectsManager = new TextureEffectsManager(true);
    ASSERT_NE(g_TextureEffectsManager->GetSurface(2, true), nullptr);

    CameraKV camera(nullptr, 1.0f);
    Scene scene(&camera);
    scene.GetSettings()->backgroundColor = kClear;
    const std::string path = Path("cube.kmf");
    ASSERT_TRUE(GreenCube().Save(path.c_str()));
    auto* cube = new MeshKV(&scene, path.c_str(), nullptr, nullptr, false);
    cube->SetPosition({0, 0.9f, 0});
    scene.AddRenderObject(cube);

    RenderTexture target(2, 0, kTextureTargetWithDepth, kViewLive, false);
    target.RenderView(&scene, {0, 0, -3}, {0, 0, 1}, 0.8f);
    std::vector<uint8_t> texels;
    int w = 0, h = 0;
    ASSERT_TRUE(GLRenderTarget::ReadTexture(target.GetD3DTexture(), texels, w, h));
    ASSERT_EQ(w, 64);
    auto texel = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
        return Rgb{texels[i], texels[i + 1], texels[i + 2]};
    };
    // The cube stands above the centre: near the top of the image, texture row 0 first.
    EXPECT_RGB(texel(32, 12), 0, 255, 0);
    EXPECT_RGB(texel(32, 56), 0, 0, 255);

    // A camera view turns the image by half a turn: the cube now stands below the centre.
    target.RenderCameraView(&scene, {0, 0, -3}, {0, 0, 1}, 2.5f);
    ASSERT_TRUE(GLRenderTarget::ReadTexture(target.GetD3DTexture(), texels, w, h));
    EXPECT_RGB(texel(32, 36), 0, 255, 0);
    EXPECT_RGB(texel(32, 27), 0, 0, 255);

    // The frame's own back buffer was not drawn into.
    Frame([] {});
    EXPECT_RGB(At(64, 20), 0, 0, 255);
    scene.RemoveObject(cube);
    delete cube;
}

TEST_F(MeshDrawTest, StageTextureScrollsByItsOffset)
{
    // Four texels across: red, red, green, green.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 1;
    tga[16] = 32;
    tga[17] = 0x28;
    for (int i = 0; i < 4; ++i) tga += std::string(i < 2 ? "\x00\x00\xff\xff" : "\x00\xff\x00\xff", 4);
    std::ofstream(Path("strip.tga"), std::ios::binary) << tga;

    MeshBuilder b;
    b.SetVertexColours(false);
    const D3DXVECTOR3 n{0, 0, -1};
    b.AddVertex({-0.5f, -0.5f, 0}, n, 0, {0, 1});
    b.AddVertex({-0.5f, 0.5f, 0}, n, 0, {0, 0});
    b.AddVertex({0.5f, 0.5f, 0}, n, 0, {1, 0});
    b.AddVertex({0.5f, -0.5f, 0}, n, 0, {1, 1});
    b.AddTriangle(0, 1, 2);
    b.AddTriangle(0, 2, 3);
    MeshMaterial white;
    white.SetAmbientRGB(0, 0, 0);
    b.EndMaterial(white);
    auto quad = b.Build("quad.kmf");
    quad->SetStageTexture(0, new RenderTexture(Path("strip.tga").c_str(), nullptr, nullptr, 0, 0, 0), true);
    ASSERT_NE(quad->GetTextureStage(0)->texture->GetD3DTexture(), nullptr);

    // The quad spans about x 38 to 90: a quarter across is u 0.25, three quarters u 0.75.
    Frame([&] { quad->Draw(0); });
    EXPECT_RGB(At(51, 64), 255, 0, 0);
    EXPECT_RGB(At(77, 64), 0, 255, 0);
    quad->GetTextureStage(0)->offset[0] = 0.5f;
    Frame([&] { quad->Draw(0); });
    EXPECT_RGB(At(51, 64), 0, 255, 0);
    EXPECT_RGB(At(77, 64), 255, 0, 0);
}

}  // namespace
