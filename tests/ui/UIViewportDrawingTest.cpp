// The viewport drawn by the real device: its scene's background fills only
// the control's rectangle, and 2-D drawing after it covers the whole display
// again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIItemControlFixture.h"
#include "render/MeshMaterial.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "ui/UIViewport.h"

namespace {

class ViewportDrawingTest : public itemtest::ItemControlTest {
protected:
    void SetUp() override
    {
        ItemControlTest::SetUp();
        g_SceneManager = &scenes;
        g_LightList = &lights;
    }
    void TearDown() override
    {
        // The forms go first: a viewport deletes its own scene.
        uiFormManager.reset();
        manager = nullptr;
        scenes.DeleteAll();
        lights.DeleteAll();
        g_SceneManager = nullptr;
        g_LightList = nullptr;
        ItemControlTest::TearDown();
    }
    SceneManager scenes;
    LightList lights;
};

TEST_F(ViewportDrawingTest, ClearColourFillsOnlyTheControlRectangle)
{
    UIForm* form = Show("$viewport {\r\n\t$name\t\"vp\"\r\n\t$pos\t40 20\r\n\t$area\t100 50\r\n\t$clearC\t1\r\n}\r\n");
    ASSERT_NE(form, nullptr);
    auto* viewport = static_cast<UIViewport*>(form->FindControl("vp"));
    ASSERT_NE(viewport, nullptr);
    auto* scene = new Scene(nullptr);
    scene->GetSettings()->backgroundColor = D3DCOLOR_XRGB(0, 255, 0);
    viewport->SetScene(scene);
    viewport->FitCameraAspect();

    for (int i = 0; i < 40; ++i) Step();
    ClearTo(D3DCOLOR_XRGB(255, 0, 0));
    manager->DrawAll();
    frame.clear();
    EXPECT_RGB_NEAR(Pixel(41, 21), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(138, 68), 0, 255, 0);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{39, 40}, {141, 40}, {80, 19}, {80, 71}, {5, 5}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_RGB_NEAR(Pixel(x, y), 255, 0, 0);
    }

    // Without the flag the rectangle keeps what was drawn before.
    viewport->SetClearBackground(false);
    ClearTo(D3DCOLOR_XRGB(255, 0, 0));
    manager->DrawAll();
    frame.clear();
    EXPECT_RGB_NEAR(Pixel(80, 40), 255, 0, 0);
}

// A unit cube lit by nothing but its own emissive colour.
std::unique_ptr<MeshKV> GlowingCube(float r, float g, float b)
{
    MeshBuilder builder;
    builder.SetVertexColours(false);
    for (int f = 0; f < 6; ++f) builder.AddCubeFace(f, 0xFFFFFFFF);
    MeshMaterial glow;
    glow.SetDiffuseRGB(0, 0, 0);
    glow.SetAmbientRGB(0, 0, 0);
    glow.SetEmissiveRGB(r, g, b);
    builder.EndMaterial(glow);
    return builder.Build("cube.kmf");
}

TEST_F(ViewportDrawingTest, ItsSceneCoversEarlier3DContentThroughItsNearDepthRange)
{
    TextureEffectsManager effects(false);
    g_TextureEffectsManager = &effects;
    MeshManager meshes;
    g_MeshManager = &meshes;
    {
        UIForm* form = Show("$viewport {\r\n\t$name\t\"vp\"\r\n\t$pos\t40 20\r\n\t$area\t100 50\r\n}\r\n");
        ASSERT_NE(form, nullptr);
        auto* viewport = static_cast<UIViewport*>(form->FindControl("vp"));
        ASSERT_NE(viewport, nullptr);
        for (int i = 0; i < 40; ++i) Step();

        // The viewport's own scene: a blue cube 5 units before its camera,
        // deeper than the red cube drawn before it would be in the full range.
        auto* scene = new Scene(nullptr);
        scene->GetCamera()->SetPerspective({0, 0, -5}, {0, 0, 0, 1}, 0.785398f, 1.0f, 100.0f);
        auto blue = GlowingCube(0, 0, 1);
        blue->SetScene(scene);
        blue->UpdateWorldMatrix(nullptr);
        scene->AddRenderObject(blue.get());
        viewport->SetScene(scene);
        viewport->FitCameraAspect();

        // Earlier 3-D content: a red cube 2 units before a camera like the
        // viewport's, filling the screen and writing its depth (about 0.5).
        auto red = GlowingCube(1, 0, 0);
        red->SetScale({6, 6, 1});
        red->UpdateWorldMatrix(nullptr);
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye{0, 0, -2.5f}, at{0, 0, 0}, up{0, 1, 0};
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.785398f, float(kWidth) / kHeight, 1.0f, 100.0f);
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
        g_RenderStateCache->SetViewTransform(&view);
        g_RenderStateCache->SetProjectionTransform(&projection);
        red->Draw(0);
        frame.clear();
        ASSERT_GT(int(Pixel(90, 45).r), 200) << "the red cube fills the screen";

        // The blue cube lies at depth 0.8 of the full range, behind the red
        // one; through the viewport's range 0..0.1 it comes out in front.
        manager->DrawAll();
        frame.clear();
        const Rgba inside = Pixel(90, 45);
        EXPECT_GT(int(inside.b), 200) << "the viewport's scene is hidden behind the earlier content";
        EXPECT_LT(int(inside.r), 50);
        EXPECT_GT(int(Pixel(20, 100).r), 200) << "outside its rectangle the earlier content stays";
        scene->RemoveRenderObject(blue.get());
        uiFormManager.reset();  // the forms go while the meshes above exist
        manager = nullptr;
    }
    g_MeshManager = nullptr;
    g_TextureEffectsManager = nullptr;
}

}  // namespace
