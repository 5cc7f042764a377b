#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "MeshTestSupport.h"
#include "core/AsyncLoader.h"
#include "core/D3DXMath.h"
#include "platform/GLRenderTarget.h"
#include "platform/OffscreenDevice.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/MeshDraw.h"
#include "scene/RenderTexturePasses.h"
#include "scene/SceneFile.h"
#include "scene/SceneManager.h"
#include "tests/scene/TestSceneHost.h"

namespace {

constexpr D3DCOLOR kClear = 0xFF0000FF;

struct Rgb {
    int r, g, b;
};

// A lit view of the origin from (0, 0, -3) on an offscreen device.
class MeshDrawTest : public LitViewFixture {
protected:
    template <typename F>
    void Frame(F draw)
    {
        ASSERT_TRUE(DrawAndReadFrame(device, kClear, pixels, draw));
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
    // A unit quad facing the camera, u across and v down, in a white material.
    static MeshBuilder TexturedQuad()
    {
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
        return b;
    }
    // The unit cube without vertex colours, in the green material.
    static MeshBuilder GreenCube()
    {
        MeshBuilder b = Cube();
        b.SetVertexColours(false);
        b.EndMaterial(Green());
        return b;
    }

    // Four texels across: red, red, green, green.
    static void WriteStrip(const std::string& path)
    {
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 4;
        tga[14] = 1;
        tga[16] = 32;
        tga[17] = 0x28;
        for (int i = 0; i < 4; ++i) tga += std::string(i < 2 ? "\x00\x00\xff\xff" : "\x00\xff\x00\xff", 4);
        std::ofstream(path, std::ios::binary) << tga;
    }

    std::vector<uint8_t> pixels;
};

// Level 0 of a texture as the device holds it, RGBA, row 0 first.
struct Texels {
    explicit Texels(const RenderTexture& t)
    {
        EXPECT_TRUE(GLRenderTarget::ReadTexture(t.GetD3DTexture(), rgba, width, height));
    }
    Rgb At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    bool Empty() const
    {
        return !rgba.empty() && std::all_of(rgba.begin(), rgba.end(), [](uint8_t b) { return b == 0; });
    }
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

// A scene holding the green cube at (0, 0.9, 0) in front of a blue
// background, its camera the current one and the host's scene, and texture
// pools on the device.
class TexturePassTest : public MeshDrawTest {
protected:
    void SetUp() override
    {
        MeshDrawTest::SetUp();
        textureEffectsManager.emplace(g_TextureEffectsManager, true);  // replaces the fixture's, with surfaces
        ASSERT_NE(g_TextureEffectsManager->GetSurface(2, true), nullptr);
        camera = std::make_unique<CameraKV>(nullptr, 1.0f);
        camera->SetFar(100.0f);
        scene = std::make_unique<Scene>(camera.get());
        scene->GetSettings()->backgroundColor = kClear;
        const std::string path = Path("cube.kmf");
        ASSERT_TRUE(GreenCube().Save(path.c_str()));
        cube = new MeshKV(scene.get(), path.c_str(), nullptr, nullptr, false);
        cube->SetPosition({0, 0.9f, 0});
        scene->AddRenderObject(cube);
        host.scene = scene.get();
        g_SceneHost = &host;
        g_CurrentCamera = camera.get();
    }
    void TearDown() override
    {
        g_CurrentCamera = nullptr;
        g_SceneHost = nullptr;
        if (scene && cube) scene->RemoveObject(cube);
        delete cube;
        scene.reset();
        camera.reset();
        MeshDrawTest::TearDown();
    }

    // A cube of the scene that the scene does not draw, in view, whose
    // stage 0 is a 64-pixel target.
    std::unique_ptr<MeshKV> Screen(const D3DXVECTOR3& position, int viewMode)
    {
        auto m = std::make_unique<MeshKV>(scene.get(), Path("cube.kmf").c_str(), nullptr, nullptr, true);
        m->SetPosition(position);
        m->SetStageTexture(0, new RenderTexture(2, 0, kTextureTargetWithDepth, viewMode, false), true);
        m->GetBoundingVolume()->inView = true;
        if (viewMode == kViewLive) g_TextureEffectsManager->AddLiveViewMesh(m.get(), 0);
        return m;
    }
    static RenderTexture& Target(const std::unique_ptr<MeshKV>& m) { return *m->GetTextureStage(0)->texture; }
    void LiveViewFrom(const D3DXVECTOR3& eye)
    {
        g_TextureEffectsManager->SetCameraPosition(eye);
        g_TextureEffectsManager->SetCameraDirection({0, 0, 1});
        g_TextureEffectsManager->Update(1.0f / 60);
    }

    TestSceneHost host;
    std::unique_ptr<CameraKV> camera;
    std::unique_ptr<Scene> scene;
    MeshKV* cube = nullptr;
};

#define EXPECT_RGB(p, R, G, B)     \
    do {                           \
        const Rgb q_ = (p);        \
        EXPECT_NEAR(q_.r, (R), 2); \
        EXPECT_NEAR(q_.g, (G), 2); \
        EXPECT_NEAR(q_.b, (B), 2); \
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

TEST_F(TexturePassTest, RenderTargetHoldsTheViewTopRowFirst)
{
    RenderTexture target(2, 0, kTextureTargetWithDepth, kViewLive, false);
    RenderView(&target, scene.get(), {0, 0, -3}, {0, 0, 1}, 0.8f);
    const Texels t(target);
    ASSERT_EQ(t.width, 64);
    // The cube stands above the centre: near the top of the image, texture row 0 first.
    EXPECT_RGB(t.At(32, 12), 0, 255, 0);
    EXPECT_RGB(t.At(32, 56), 0, 0, 255);

    // A camera view turns the image by half a turn: the cube now stands below the centre.
    RenderCameraView(&target, scene.get(), {0, 0, -3}, {0, 0, 1}, 2.5f);
    const Texels turned(target);
    EXPECT_RGB(turned.At(32, 36), 0, 255, 0);
    EXPECT_RGB(turned.At(32, 27), 0, 0, 255);

    // The frame's own back buffer was not drawn into.
    Frame([] {});
    EXPECT_RGB(At(64, 20), 0, 0, 255);
}

TEST_F(TexturePassTest, LiveViewShowsWhatTheFramesCameraSees)
{
    auto screen = Screen({0, 0, 5}, kViewLive);
    LiveViewFrom({0, 0, -3});
    const Texels level(Target(screen));
    EXPECT_RGB(level.At(32, 12), 0, 255, 0);
    EXPECT_RGB(level.At(32, 56), 0, 0, 255);
    // Raised to the cube's height, the camera sees it in the middle.
    LiveViewFrom({0, 0.9f, -3});
    const Texels raised(Target(screen));
    EXPECT_RGB(raised.At(32, 32), 0, 255, 0);
    EXPECT_RGB(raised.At(32, 4), 0, 0, 255);
}

TEST_F(TexturePassTest, OnlyTheNearestLiveViewInViewIsRenderedEachUpdate)
{
    auto far = Screen({0, 0, 20}, kViewLive);
    auto near = Screen({0, 0, 4}, kViewLive);
    auto beyond = Screen({0, 0, 200}, kViewLive);
    LiveViewFrom({0, 0, -3});
    EXPECT_FALSE(Texels(Target(near)).Empty());
    EXPECT_TRUE(Texels(Target(far)).Empty());

    near->GetBoundingVolume()->inView = false;
    LiveViewFrom({0, 0, -3});
    EXPECT_FALSE(Texels(Target(far)).Empty());
    // Past the camera's far distance a screen never shows the view.
    far->GetBoundingVolume()->inView = false;
    LiveViewFrom({0, 0, -3});
    EXPECT_TRUE(Texels(Target(beyond)).Empty());
}

TEST_F(TexturePassTest, MirrorSeenFromBehindKeepsItsLastImage)
{
    // A mirror standing upright at z = 2, facing the camera or turned away.
    auto mirror = Screen({0, 0, 2}, kViewMirror);
    const float h = 0.70710678f;
    const D3DXVECTOR3 front{0, 0, -3};
    for (const D3DXQUATERNION q : {D3DXQUATERNION{h, 0, 0, h}, D3DXQUATERNION{-h, 0, 0, h}})
        if (VectorDot(RotateVectorByQuaternion({0, 1, 0}, q), D3DXVECTOR3{0, 0, -1}) > 0.5f) mirror->SetOrientation(q);
    camera->SetPosition(front);

    scene->GetSettings()->backgroundColor = 0xFFFF0000;
    mirror->Update(1.0f / 60);
    const Texels seen(Target(mirror));
    ASSERT_FALSE(seen.Empty());

    scene->GetSettings()->backgroundColor = 0xFF00FF00;
    camera->SetPosition({0, 0, 6});
    mirror->Update(1.0f / 60);
    EXPECT_EQ(Texels(Target(mirror)).rgba, seen.rgba);

    camera->SetPosition(front);
    mirror->Update(1.0f / 60);
    EXPECT_NE(Texels(Target(mirror)).rgba, seen.rgba);
}

TEST_F(TexturePassTest, DeviceResetEmptiesProgramMadeTexturesOnly)
{
    WriteStrip(Path("strip.tga"));
    RenderTexture file(Path("strip.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    auto screen = Screen({0, 0, 5}, kViewLive);
    RenderTexture baked(2, 0, kTextureTarget, kViewNone, false);
    const Texels fileBefore(file);
    ASSERT_EQ(fileBefore.width, 4);
    LiveViewFrom({0, 0, -3});
    BakeMesh(&baked, cube, {0, 0, 1}, {0, 1, 0}, {1, 1, 1}, 0);
    ASSERT_FALSE(Texels(Target(screen)).Empty());
    ASSERT_FALSE(Texels(baked).Empty());

    g_TextureEffectsManager->OnLostDevice();
    g_TextureEffectsManager->OnResetDevice();
    EXPECT_EQ(Texels(file).rgba, fileBefore.rgba);
    EXPECT_TRUE(Texels(Target(screen)).Empty());
    EXPECT_TRUE(Texels(baked).Empty());

    // The next update draws the live view again; nothing bakes again.
    LiveViewFrom({0, 0, -3});
    EXPECT_RGB(Texels(Target(screen)).At(32, 12), 0, 255, 0);
    EXPECT_TRUE(Texels(baked).Empty());
}

TEST_F(MeshDrawTest, StageTextureScrollsByItsOffset)
{
    WriteStrip(Path("strip.tga"));

    const MeshBuilder b = TexturedQuad();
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

// A stage set-up repeated on the next mesh is not sent again; whatever
// changed the device's stages in between (a direct write, as 2-D drawing
// does, a pass's texture matrix, another mesh's stages) still has the
// repeated set-up put back, states and pixels alike.
TEST_F(MeshDrawTest, RepeatedStageSetupIsRestoredAfterAnythingChangedTheStages)
{
    WriteStrip(Path("strip.tga"));
    const MeshBuilder b = TexturedQuad();
    auto first = b.Build("quad.kmf");
    auto second = b.Build("quad.kmf");
    auto other = b.Build("quad.kmf");
    for (MeshKV* m : {first.get(), second.get(), other.get()})
        m->SetStageTexture(0, new RenderTexture(Path("strip.tga").c_str(), nullptr, nullptr, 0, 0, 0), true);
    other->GetTextureStage(0)->record.colourMode = 1;  // the diffuse colour alone: white
    other->GetTextureStage(0)->record.addressMode = 1;

    struct StageReadBack {
        DWORD states[2][D3D_STAGESTATE_COUNT] = {};
        D3DXMATRIX matrix;
        bool operator==(const StageReadBack& o) const
        {
            return std::memcmp(states, o.states, sizeof states) == 0 &&
                std::memcmp(&matrix, &o.matrix, sizeof matrix) == 0;
        }
    };
    auto readBack = [&] {
        StageReadBack r;
        for (DWORD s = 0; s < 2; ++s)
            for (DWORD t = 0; t < D3D_STAGESTATE_COUNT; ++t)
                device->GetTextureStageState(s, D3DTEXTURESTAGESTATETYPE(t), &r.states[s][t]);
        device->GetTransform(D3DTS_TEXTURE0, &r.matrix);
        return r;
    };
    D3DXMATRIX shifted;
    D3DXMatrixIdentity(&shifted);
    shifted._31 = 0.5f;
    const struct {
        const char* what;
        std::function<void()> change;
    } kChanges[] = {
        {"nothing", [] {}},
        {"a stage state set on the device",
         [&] { device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2); }},
        {"the texture matrix set through the cache", [&] { g_RenderStateCache->SetTextureMatrix(0, &shifted); }},
        {"another mesh's stages", [&] { other->Draw(0); }},
    };
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.what);
        StageReadBack expected;
        Frame([&] {
            first->Draw(0);
            expected = readBack();
            c.change();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            second->Draw(0);
        });
        EXPECT_TRUE(readBack() == expected);
        EXPECT_RGB(At(51, 64), 255, 0, 0);
        EXPECT_RGB(At(77, 64), 0, 255, 0);
    }
}

// The shared parts belong to no node in particular: the first-loaded node can
// go first, and the last node to go releases the device buffers.
TEST_F(MeshDrawTest, ClonesDrawAndSaveAfterTheFirstNodeGoesAndTheLastReleasesTheBuffers)
{
    WriteStrip(Path("strip.tga"));
    const MeshBuilder b = TexturedQuad();
    auto quad = b.Build("quad.kmf");
    quad->SetStageTexture(0, new RenderTexture(Path("strip.tga").c_str(), nullptr, nullptr, 0, 0, 0), true);
    auto clone = std::make_unique<MeshKV>(*quad);
    auto second = std::make_unique<MeshKV>(*clone);
    EXPECT_EQ(quad->GetCloneSharers(), 2);
    Frame([&] { quad->Draw(0); });
    IDirect3DVertexBuffer8* vertices = quad->GetGeometry()->GetDeviceVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    // Ours, the geometry's and the device's binding from the draw.
    const ULONG held = vertices->AddRef();
    std::vector<uint8_t> saved;
    quad->Write(saved);

    quad.reset();
    EXPECT_EQ(clone->GetCloneSharers(), 1);
    Frame([&] { clone->Draw(0); });
    EXPECT_RGB(At(51, 64), 255, 0, 0);
    EXPECT_RGB(At(77, 64), 0, 255, 0);
    std::vector<uint8_t> fromClone;
    clone->Write(fromClone);
    EXPECT_EQ(fromClone, saved);

    clone.reset();
    EXPECT_EQ(second->GetCloneSharers(), 0);
    EXPECT_EQ(vertices->AddRef(), held + 1) << "a clone's going released the shared buffer";
    vertices->Release();
    second.reset();
    EXPECT_EQ(vertices->Release(), held - 2) << "the last node kept the shared buffer";
}

// The background loader reads the scene file and builds the scene, its mesh
// and the mesh's texture on its worker, where no GL context is current; the
// texture's pixels reach the device from this thread, where the device is.
TEST_F(MeshDrawTest, SceneLoadedInTheBackgroundDrawsWithItsTexture)
{
    WriteStrip(Path("strip.tga"));
    const MeshBuilder b = TexturedQuad();
    {
        auto quad = b.Build("quad.kmf");
        quad->SetStageTexture(0, new RenderTexture(Path("strip.tga").c_str(), nullptr, nullptr, 0, 0, 0), true);
        quad->SaveAs(Path("quad.kmf").c_str());
    }
    std::ofstream(Path("quad.ksf"), std::ios::binary)
        << "$render_objects 1 {\r\n\t0 $mesh \"quad.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n}\r\nend_file\r\n";

    SceneManager scenes;
    g_SceneManager = &scenes;
    std::mutex* updateLock = new std::mutex();
    AsyncLoader loader(&updateLock);
    static Scene* loaded = nullptr;
    loaded = nullptr;
    loader.Request(
        "quad.ksf", dir.string().c_str(), nullptr, [](LoadNode* node) { loaded = static_cast<Scene*>(node->result); },
        0);
    for (int polls = 0; !loaded && polls < 100000; ++polls) {
        loader.Poll();
        std::this_thread::yield();
    }
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(scenes.GetCount(), 1);
    auto* quad = static_cast<MeshKV*>(loaded->FindRenderObject("quad.kmf", 0));
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->GetTextureStage(0)->texture, nullptr);
    ASSERT_NE(quad->GetTextureStage(0)->texture->GetD3DTexture(), nullptr);

    // The scene's own camera stands where the fixture's view does: meshes
    // out of its view are not drawn.
    loaded->GetCamera()->SetPosition({0, 0, -3});
    loaded->GetCamera()->Update(0.0f);
    quad->UpdateWorldMatrix(nullptr);
    Frame([&] { quad->Draw(0); });
    // Red on the left half of the quad, green on the right.
    EXPECT_RGB(At(56, 64), 255, 0, 0);
    EXPECT_RGB(At(72, 64), 0, 255, 0);
    EXPECT_RGB(At(20, 64), 0, 0, 255);

    scenes.DeleteAll();
    g_SceneManager = nullptr;
    loader.WaitUntilIdle();
    delete updateLock;
}

}  // namespace
