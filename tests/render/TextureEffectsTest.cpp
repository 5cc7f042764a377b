/*
 * Tests how RenderTextures share, reload and release device textures under the
 * TextureEffectsManager, with no real device. It also tests the pure helpers behind mirror and
 * bake projections, and how MeshTextureStage describes a stage. FakeDevice replaces the create and
 * release hooks of g_RenderTextureDevice, so each texture made is a small counting integer and
 * each release is recorded; tests compare those integers. The fixture writes small files into a
 * temporary folder for each process and test. It installs the fake hooks before it builds the
 * missing-file log and the manager. TearDown destroys the manager first, so its textures are
 * released through the fake, then restores the default hooks and removes the folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Math.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "render/MeshTextureStage.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "platform/D3DTypes.h"

namespace {

// Update step of about 1/60 s. 120 steps at speed 0.5 move 120 × 0.01667 × 0.5 ≈ 1.0, one full
// wrap.
constexpr float kStep = 0.01666666567f;

// A device that hands out numbered textures and remembers what it released.
struct FakeDevice {
    // made counts the handles handed out; released keeps released handles in the order they came
    // back.
    static inline int made = 0;
    static inline std::vector<intptr_t> released;
    // Handles run 1, 2, 3 and so on and are never null, so tests can name a texture by its number.
    static DeviceTexture* Make() { return reinterpret_cast<DeviceTexture*>(intptr_t(++made)); }
    static void Install()
    {
        // Resetting both makes each test's first texture handle 1.
        made = 0;
        released.clear();
        g_RenderTextureDevice.createFromFile = [](const void*, int, uint32_t, int, TextureImageInfo*) {
            return Make();
        };
        g_RenderTextureDevice.createTarget = [](int, int, bool) { return Make(); };
        g_RenderTextureDevice.release = [](DeviceTexture* t) { released.push_back(reinterpret_cast<intptr_t>(t)); };
    }
};

class TextureEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
            ("kv_texfx_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "other");
        std::ofstream(dir / "rock.tga") << "image bytes";
        // Same file name in another folder and another case, used to show that textures are shared
        // by name part alone.
        std::ofstream(dir / "other" / "ROCK.TGA") << "other image bytes";
        std::ofstream(dir / "sky.tga") << "sky";
        FakeDevice::Install();
        missingFileLog.emplace(g_MissingFileLog);
        textureEffectsManager.emplace(g_TextureEffectsManager, false);
    }
    void TearDown() override
    {
        textureEffectsManager.reset();  // while the fake device still frees its surfaces
        missingFileLog.reset();
        // Default hooks are restored so later tests do not call the fake lambdas.
        g_RenderTextureDevice = RenderTextureDevice();
        std::filesystem::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<TextureEffectsManager>> textureEffectsManager;
};

TEST_F(TextureEffectsTest, FileTexturesShareByNamePartAndReleaseOnce)
{
    auto* a = new RenderTexture(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    // A different colour key and folder still share a's texture: only one texture is made for all
    // three holders.
    auto* b = new RenderTexture(Path("other/ROCK.TGA").c_str(), nullptr, nullptr, 0xFF00FF00, 0, 0);
    auto* c = new RenderTexture(*a);
    EXPECT_EQ(FakeDevice::made, 1);
    EXPECT_EQ(a->GetD3DTexture(), b->GetD3DTexture());
    EXPECT_EQ(c->GetD3DTexture(), a->GetD3DTexture());
    EXPECT_EQ(a->GetShareCount(), 2);
    // Any order: the first-loaded holder goes first here.
    delete a;
    delete c;
    // Nothing is released until the last holder, b, is deleted. Then handle 1 is released once and
    // the manager's list is empty.
    EXPECT_TRUE(FakeDevice::released.empty());
    delete b;
    EXPECT_EQ(FakeDevice::released, std::vector<intptr_t>{1});
    EXPECT_EQ(g_TextureEffectsManager->GetTextureCount(), 0);
}

TEST_F(TextureEffectsTest, MissingFileIsLoggedEveryTimeAndNeverRegistered)
{
    for (int i = 0; i < 2; ++i) {
        RenderTexture t(Path("nothere.tga").c_str(), nullptr, nullptr, 0, 0, 0);
        // The missing file leaves no path loaded, no texture and no entry in the manager.
        EXPECT_FALSE(t.GetFilePath().IsLoaded());
        EXPECT_EQ(t.GetD3DTexture(), nullptr);
        EXPECT_EQ(g_TextureEffectsManager->GetTextureCount(), 0);
    }
    // Each attempt is logged, so two loops give two records. Record 1 is the second attempt.
    ASSERT_EQ(g_MissingFileLog->GetCount(), 2);
    EXPECT_EQ(g_MissingFileLog->GetRecord(1).kind, kMissingRenderTexture);
}

TEST_F(TextureEffectsTest, RenderTargetsAreSquareAndCopiesAreIndependent)
{
    RenderTexture target(7, 0, kTextureTargetWithDepth, kViewMirror, true);
    // The width comes from the size index and the view kind, and is square.
    EXPECT_EQ(target.GetImageInfo().width, 16u);
    EXPECT_TRUE(target.HasDepth());
    RenderTexture big(5, 0, kTextureTarget, kViewCamera, true);
    EXPECT_EQ(big.GetImageInfo().width, 512u);
    RenderTexture copy(big);
    // A copy of a render target makes its own device texture with the same size index; it does not
    // share.
    EXPECT_NE(copy.GetD3DTexture(), big.GetD3DTexture());
    EXPECT_EQ(copy.GetSizeIndex(), 5);
    // 100 falls back to index 0, while 256 maps to 4.
    EXPECT_EQ(RenderTexture::SizeIndexFromSize(100), 0);
    EXPECT_EQ(RenderTexture::SizeIndexFromSize(256), 4);
}

TEST_F(TextureEffectsTest, ReloadAllReadsEachSharedFileOncePointingEveryHolderAtIt)
{
    RenderTexture a(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    RenderTexture b(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    RenderTexture c(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    RenderTexture sky(Path("sky.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    ASSERT_EQ(FakeDevice::made, 2);
    g_TextureEffectsManager->ReloadAll();
    // Two distinct files give two new handles, 3 and 4: one per file, not one per holder. The old
    // handles 1 and 2 are released.
    EXPECT_EQ(FakeDevice::made, 4);
    EXPECT_EQ(a.GetD3DTexture(), b.GetD3DTexture());
    EXPECT_EQ(c.GetD3DTexture(), a.GetD3DTexture());
    EXPECT_NE(a.GetD3DTexture(), sky.GetD3DTexture());
    EXPECT_EQ(FakeDevice::released.size(), 2u);
}

TEST_F(TextureEffectsTest, OneHolderReloadingMovesEveryHolderOfTheFileToTheNewTexture)
{
    RenderTexture a(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    RenderTexture b(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    ASSERT_TRUE(b.Load(0));
    // Reloading through b releases handle 1 and makes handle 2, and a must follow b onto it.
    EXPECT_EQ(FakeDevice::released, std::vector<intptr_t>{1});
    EXPECT_EQ(a.GetD3DTexture(), reinterpret_cast<DeviceTexture*>(intptr_t(2))) << "a holder kept the released texture";
    EXPECT_EQ(a.GetShareCount(), 1);
}

TEST_F(TextureEffectsTest, FilesWithoutDeviceTexturesAreNotTakenForOneAnother)
{
    // Every load yields a null texture, so rock and sky both end up with none.
    g_RenderTextureDevice.createFromFile = [](const void*, int, uint32_t, int, TextureImageInfo*) {
        return static_cast<DeviceTexture*>(nullptr);
    };
    RenderTexture rock(Path("rock.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    RenderTexture sky(Path("sky.tga").c_str(), nullptr, nullptr, 0, 0, 0);
    FakeDevice::Install();
    // With real handles back, ReloadAll gives each file its own texture. If two null textures were
    // taken as the same file, rock and sky would share one.
    g_TextureEffectsManager->ReloadAll();
    EXPECT_NE(rock.GetD3DTexture(), nullptr);
    EXPECT_NE(rock.GetD3DTexture(), sky.GetD3DTexture());
}

TEST_F(TextureEffectsTest, SurfacePoolsKeepOneSlotPerSize)
{
    g_TextureEffectsOps.createSurface = [](int size, bool) {
        // The 64-pixel surface cannot be made.
        return size == 64 ? nullptr : reinterpret_cast<RenderSurface*>(intptr_t(size));
    };
    g_TextureEffectsOps.releaseSurface = [](RenderSurface*) {};
    {
        TextureEffectsManager manager(true);
        EXPECT_EQ(manager.GetSurface(2, true), nullptr);
        EXPECT_EQ(reinterpret_cast<intptr_t>(manager.GetSurface(3, true)), 128);
        EXPECT_EQ(reinterpret_cast<intptr_t>(manager.GetSurface(5, false)), 512);
    }
    // Restores the default surface hooks for later tests.
    g_TextureEffectsOps = TextureEffectsOps();
}

TEST_F(TextureEffectsTest, ScrollingAtHalfPerSecondWrapsEvery120Updates)
{
    MeshTextureStage stage;
    stage.record.speed[0] = 0.5f;
    stage.record.speed[1] = -0.5f;
    std::vector<int> wrapsU, wrapsV;
    for (int i = 1; i <= 400; ++i) {
        const float u = stage.offset[0], v = stage.offset[1];
        g_TextureEffectsManager->Update(kStep);
        // U rises and wraps down, while V falls and wraps up. A wrap shows as a jump against the
        // direction of travel.
        if (stage.offset[0] < u) wrapsU.push_back(i);
        if (stage.offset[1] > v) wrapsV.push_back(i);
        ASSERT_GE(stage.offset[0], 0.0f);
        ASSERT_LE(stage.offset[1], 1.0f);
    }
    // 400 steps hold three full periods of 120, so U wraps exactly three times.
    ASSERT_EQ(wrapsU.size(), 3u);
    EXPECT_EQ(wrapsU[1] - wrapsU[0], 120);
    EXPECT_EQ(wrapsU[2] - wrapsU[1], 120);
    // V may wrap at the very first step, so only the gap between its second and third wraps is
    // checked.
    ASSERT_GE(wrapsV.size(), 3u);
    EXPECT_EQ(wrapsV[2] - wrapsV[1], 120);
    // Exactly 1 stays; only values beyond the range wrap.
    EXPECT_EQ(MeshTextureStage::ScrollOffset(0.5f, 0.5f, 1.0f), 1.0f);
    // 0.9 advanced by 0.5 × 0.5 reaches 1.15 and wraps to 0.15.
    EXPECT_FLOAT_EQ(MeshTextureStage::ScrollOffset(0.9f, 0.5f, 0.5f), 0.15f);
}

TEST(RenderTexturePassTest, MirrorNearPlaneLiesOnTheMirror)
{
    // A floor mirror at y = 2 seen from (0, 7, -4): the mirrored eye is 5 below the plane.
    BoundingBox bounds;
    bounds.maximum = {3, 2, 3};
    bounds.minimum = {-3, 2, -3};
    D3DXMATRIX view, projection;
    float nearDistance = 0;
    RenderTexture::MirrorMatrices({0, 7, -4}, {0, 2, 0}, {0, 1, 0}, bounds, 500.0f, view, projection, nearDistance);
    // The distance from the mirrored eye at y = -3 to the plane at y = 2 is 5.
    EXPECT_FLOAT_EQ(nearDistance, 5.0f);
    // The mirror's centre lies on the near plane: depth 0 after projection.
    const D3DXVECTOR3 centre = VectorTransformCoord({0, 2, 0}, view * projection);
    EXPECT_NEAR(centre.z, 0.0f, 1e-5f);
}

TEST(RenderTexturePassTest, BakeBoxIsThreeRadiiWideWithFarPlaneAtLeast100)
{
    const struct {
        float radius, width, far;
    } cases[] = {{10, 30, 100}, {50, 150, 150}, {40, 120, 120}};
    for (const auto& c : cases) {
        D3DXMATRIX projection;
        float width = 0, farDistance = 0;
        RenderTexture::BakeProjection(c.radius, projection, width, farDistance);
        EXPECT_FLOAT_EQ(width, c.width);
        EXPECT_FLOAT_EQ(farDistance, c.far);
        // An orthographic x scale of 2 / width maps the box's width onto clip space.
        EXPECT_FLOAT_EQ(projection._11, 2.0f / c.width);
    }
}

TEST(MeshTextureStageTest, SourcesSelectCameraSpaceGenerationAsTheDeviceExpects)
{
    struct Case {
        uint32_t source;
        uint32_t index;
    } cases[] = {{0, 0},
                 {1, D3DTSS_TCI_CAMERASPACENORMAL},
                 {2, D3DTSS_TCI_CAMERASPACEPOSITION},
                 {3, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
                 {4, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
                 {5, 1},
                 {7, 3},
                 {8, D3DTSS_TCI_CAMERASPACENORMAL}};
    const D3DXQUATERNION identity{0, 0, 0, 1};
    for (const Case& c : cases) {
        MeshTextureStage stage;
        stage.record.source = c.source;
        StageSetup s;
        stage.Describe(0, identity, s);
        EXPECT_EQ(s.Find(D3DTSS_TEXCOORDINDEX, 999), c.index) << c.source;
        EXPECT_EQ(s.Find(D3DTSS_TEXTURETRANSFORMFLAGS, 999), uint32_t(D3DTTFF_COUNT2)) << c.source;
    }
    MeshTextureStage odd;
    odd.record.source = 9;
    StageSetup s;
    odd.Describe(0, identity, s);
    // Source 9 sets no coordinate index, so Find returns its fallback, and no matrix is set.
    EXPECT_EQ(s.Find(D3DTSS_TEXCOORDINDEX, 999), 999u);
    EXPECT_FALSE(s.setMatrix);
}

TEST(MeshTextureStageTest, TextureMatricesCarryOffsetsAndTheCameraTurn)
{
    RenderTexture texture(0, 0, kTextureTarget, 0, false);
    MeshTextureStage stage;
    stage.texture = &texture;
    stage.offset[0] = 0.6f;
    stage.offset[1] = 0.3f;
    stage.record.step[0] = 0.25f;
    StageSetup s;
    stage.Describe(0, {0, 0, 0, 1}, s);
    ASSERT_TRUE(s.setMatrix);
    // Two coordinates are read as (u, v, 1): the offset sits in the third row.
    EXPECT_FLOAT_EQ(s.matrix._31, 0.5f);  // quantised by the quarter step
    EXPECT_FLOAT_EQ(s.matrix._32, 0.3f);
    EXPECT_FLOAT_EQ(s.matrix._41, 0.0f);

    stage.record.source = 8;
    // A quarter turn of yaw moves the lookup a quarter along u.
    const float half = 0.70710678f;
    stage.Describe(0, {0, half, 0, half}, s);
    EXPECT_FLOAT_EQ(s.matrix._11, 0.5f);
    EXPECT_NEAR(s.matrix._41, 0.25f, 1e-5f);
    EXPECT_NEAR(s.matrix._42, 0.5f, 1e-5f);
}

TEST(MeshTextureStageTest, ColourAlphaAddressAndFilterModes)
{
    MeshTextureStage stage;
    stage.record.colourMode = 8;
    stage.record.alphaMode = 3;
    stage.record.addressMode = 2;
    stage.record.filter = 4;
    StageSetup s;
    stage.Describe(1, {0, 0, 0, 1}, s);
    // Stage 1 with colour mode 8 blends by texture alpha. Alpha mode 3 selects the texture's
    // alpha.
    EXPECT_EQ(s.Find(D3DTSS_COLOROP, 0), uint32_t(D3DTOP_BLENDTEXTUREALPHA));
    EXPECT_EQ(s.Find(D3DTSS_ALPHAOP, 0), uint32_t(D3DTOP_SELECTARG1));
    EXPECT_EQ(s.Find(D3DTSS_ALPHAARG1, 99), uint32_t(D3DTA_TEXTURE));
    EXPECT_EQ(s.Find(D3DTSS_ADDRESSV, 0), uint32_t(D3DTADDRESS_MIRROR));
    EXPECT_EQ(s.Find(D3DTSS_MINFILTER, 0), uint32_t(D3DTEXF_ANISOTROPIC));
    EXPECT_EQ(s.Find(D3DTSS_MAXANISOTROPY, 0), 8u);
    stage.record.colourMode = 11;
    stage.Describe(1, {0, 0, 0, 1}, s);
    // Colour mode 11 sets no colour op, so Find returns its fallback of 77.
    EXPECT_EQ(s.Find(D3DTSS_COLOROP, 77), 77u);
}

}  // namespace
