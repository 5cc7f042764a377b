#include <memory>
#include <string>

#include "MeshTestSupport.h"
#include "SkinTestSupport.h"
#include "scene/MeshSkin.h"

using namespace skintest;

namespace {

constexpr D3DCOLOR kClear = 0xFF0000FF;

// The generated ship with folding wings, seen from above on the real device.
class SkinDrawTest : public LitViewFixture {
protected:
    void SetUp() override
    {
        LitViewFixture::SetUp();
        D3DXMATRIX view;
        const D3DXVECTOR3 eye{0, 8, 0}, at{0, 0, 0}, up{0, 0, 1};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        g_RenderStateCache->SetViewTransform(&view);
        D3DLIGHT8 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0.2f, -1, 0.3f};
        device->SetLight(0, &light);
        const std::string path = std::string(VANTREL_BINARY_DIR) + "/run/Testing/Vantrel/Media/Scenes/VTSkinShip.kmf";
        ship = std::make_unique<MeshKV>(nullptr, path.c_str(), nullptr, nullptr, true);
        ship->UpdateWorldMatrix(nullptr);
    }
    void TearDown() override
    {
        ship.reset();  // registered: gone before the registry is
        LitViewFixture::TearDown();
    }

    void Frame()
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        device->BeginScene();
        ship->Draw(0);
        device->EndScene();
        int w = 0, h = 0;
        ASSERT_TRUE(device->ReadBackBuffer(pixels, w, h));
    }
    // Pixels of anything but the background, in the columns at least `margin` from the centre (or within it).
    int Count(int margin, bool outside) const
    {
        int n = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool far = std::abs(x - kSize / 2) >= margin;
                const uint8_t* p = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
                if (far == outside && !(p[0] == 0 && p[1] == 0 && p[2] == 255)) ++n;
            }
        return n;
    }
    int CountWhite() const
    {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            n += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
        return n;
    }

    std::unique_ptr<MeshKV> ship;
    std::vector<uint8_t> pixels;
};

TEST_F(SkinDrawTest, TheGeneratedShipShowsItsWingsFlatThenFolded)
{
    ASSERT_TRUE(ship->GetAssetName().IsLoaded());
    ASSERT_NE(ship->GetSkin(), nullptr);
    MeshSkin& skin = *ship->GetSkin();
    EXPECT_EQ(skin.GetBoneCount(), 3);
    ASSERT_EQ(skin.GetAnimationCount(), 2);
    skin.PlayAnimation(skin.FindAnimation("fold"), false, nullptr);
    ship->Update(Tick());
    Frame();
    // Wing tips reach 2.5 units out: beyond 1.45 units only the wings show.
    const int wingsFlat = Count(28, true);
    const int hullFlat = Count(28, false);
    EXPECT_GT(wingsFlat, 40);
    EXPECT_GT(hullFlat, 100);

    for (int t = 1; t < 60; ++t) ship->Update(Tick());
    Frame();
    EXPECT_EQ(Count(28, true), 0);
    const int hullFolded = Count(28, false);
    EXPECT_GT(hullFolded, 100);
    const std::vector<uint8_t> folded = pixels;

    // A lost and reset device gives the skin a new buffer in the same pose.
    g_MeshManager->OnLostDevice();
    EXPECT_EQ(skin.GetDynamicBuffer(), nullptr);
    g_MeshManager->OnResetDevice();
    ASSERT_NE(skin.GetDynamicBuffer(), nullptr);
    Frame();
    EXPECT_EQ(pixels, folded);

    // The skeleton draws white over everything.
    EXPECT_EQ(CountWhite(), 0);
    skin.drawSkeleton = true;
    Frame();
    EXPECT_GT(CountWhite(), 5);

    // No skinning effect exists: the effect path draws no mesh.
    skin.drawSkeleton = false;
    skin.SetEffectPath(true);
    Frame();
    EXPECT_EQ(Count(0, true), 0);
}

}  // namespace
