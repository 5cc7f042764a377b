// A particle control drawn by the real device: the system stands upright in
// the y-down drawing space of the forms, centred on the control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/Particles.h"
#include "effects/ParticlesManager.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshManager.h"
#include "tests/render/RenderFixture.h"
#include "ui/UIForm.h"
#include "ui/UINodeControl.h"

namespace {

class ParticleControlDrawingTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textureEffectsManager.emplace(g_TextureEffectsManager, false);
        meshManager.emplace(g_MeshManager);
        particlesManager.emplace(g_ParticlesManager);
    }
    std::optional<ScopedSingleton<TextureEffectsManager>> textureEffectsManager;
    std::optional<ScopedSingleton<MeshManager>> meshManager;
    std::optional<ScopedSingleton<ParticlesManager>> particlesManager;
};

TEST_F(ParticleControlDrawingTest, ModelUpIsScreenUp)
{
    // The particle image: top half red, bottom half blue.
    std::vector<Rgba> px(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = y < 32 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    WriteFile("atlas.tga", MakeTga(64, 64, px));
    WriteFile("image.kps", "$tex \"atlas.tga\"\n$space 0\n$emit 2\n$max 4\nend_file\n");

    UIForm form;
    UIParticle control(&form, 78, 14, "image.kps");
    control.SetSize(100, 100);
    control.SetScale({20, 20});
    Particles* system = control.GetNode();
    ASSERT_TRUE(system->HasSettings());
    system->Emit(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    control.Update(1.0f / 60.0f, 1);

    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    device->BeginScene();
    g_Render2D->SetScreenMode(true);
    control.Render();
    device->EndScene();
    frame.clear();
    // A 40-pixel quad about the centre (128, 64), the image's top on top.
    EXPECT_RGB_NEAR(Pixel(128, 50), 255, 0, 0);
    EXPECT_RGB_NEAR(Pixel(128, 78), 0, 0, 255);
    EXPECT_RGB_NEAR(Pixel(128, 40), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(100, 64), 0, 0, 0);
}

}  // namespace
