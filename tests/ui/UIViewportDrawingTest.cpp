// The viewport drawn by the real device: its scene's background fills only
// the control's rectangle, and 2-D drawing after it covers the whole display
// again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIItemControlFixture.h"
#include "scene/LightList.h"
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
        delete manager;
        g_UIFormManager = manager = nullptr;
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

}  // namespace
