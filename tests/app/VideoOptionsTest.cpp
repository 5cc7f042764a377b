// The video options in the running program: the list offers the window's
// layouts, and applying one resizes the real window (offscreen here) and
// stores in the settings what the window took afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "game/TestDriftfold.h"
#include "game/screens/OptionsScreens.h"
#include "game/shell/DFGame.h"
#include "platform/Window.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"

TEST(VideoOptions, ApplyingAModeResizesTheWindowAndStoresWhatItTook)
{
    ProgramRun run(1, 0);
    ASSERT_TRUE(run.CopyPackedMedia());
    std::vector<std::string> items, expected;
    int selected = -1, layoutAfter = -1, storedLayout = -1, storedFullscreen = -1;
    bool fullscreenAfter = true;
    IntSize backBuffer;
    ProgramRun::onPass = [&](int pass) {
        if (pass != 3) return;
        DFGame* shell = GetRunningGame()->GetGame();
        UIForm* video = shell->GetForm(kFormOptionsVideo);
        video->Show(true, false, true);
        auto* list = static_cast<UIListBox*>(video->FindControl("lsDisplay"));
        for (int i = 0; i < list->GetItemCount(); ++i) {
            EngineString text;
            list->GetItemText(i, text);
            items.push_back(text.c_str());
            const IntSize size = LayoutSizeFromIndex(g_AppWindow.GetSupportedLayout(i));
            expected.push_back(std::to_string(size.width) + " x " + std::to_string(size.height));
        }
        selected = list->GetSelectedIndex();
        // 640 x 480, windowed.
        list->SetSelected(0);
        ApplyVideoOptions(video, nullptr);
        layoutAfter = g_AppWindow.GetLayoutIndex();
        fullscreenAfter = g_AppWindow.IsFullscreen();
        backBuffer = {int(g_AppWindow.GetPresentParameters().BackBufferWidth),
                      int(g_AppWindow.GetPresentParameters().BackBufferHeight)};
        storedLayout = shell->GetSettings().layoutSize;
        storedFullscreen = shell->GetSettings().fullscreen;
        PlatformPushCloseRequest(g_AppWindow.GetHwnd());
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items, expected);
    EXPECT_EQ(expected[size_t(selected)], "800 x 600");
    EXPECT_EQ(layoutAfter, g_AppWindow.GetSupportedLayout(0));
    EXPECT_EQ(backBuffer.width, 640);
    EXPECT_EQ(backBuffer.height, 480);
    EXPECT_EQ(storedLayout, layoutAfter);
    EXPECT_EQ(storedFullscreen, fullscreenAfter ? 1 : 0);
}
