// The video options in the running program: the list offers the window's
// layouts, and applying one resizes the real window (offscreen here) and
// stores in the settings what the window took afterwards. Inside the editor
// the window is the editor's: the game keeps the player's display settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorProgramHands.h"
#include "ProgramHarness.h"
#include "tests/game/shell/SettingsFileBytes.h"
#include "app/AppWindow.h"
#include "core/Keyboard.h"
#include "game/TestDriftfold.h"
#include "game/screens/OptionsScreens.h"
#include "game/shell/DFGame.h"
#include "platform/Settings.h"
#include "platform/Window.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"
#include "ui/UISlider.h"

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
    // The game's own window is the player's choice: the next start reads it.
    char values[64];
    std::snprintf(values, sizeof values, "LayoutSize=dword:%08x\nFullscreen=dword:%08x\n", unsigned(layoutAfter),
                  fullscreenAfter ? 1u : 0u);
    EXPECT_NE(ReadText(SettingsFilePath()).find(values), std::string::npos) << ReadText(SettingsFilePath());
}

// A player who plays full screen at 1024 x 768 (layout 3) runs the game
// inside the editor, whose window is a window of its own size: there the
// game's video options resize the editor's window and its audio options
// change the sound volume; Escape ends the game, and the editor quits. The
// registry's display values stay the player's, and "settings.bin" changes
// only by the volume the player set (without a file, the one written holds
// the registry's display values).
TEST(VideoOptions, TheGameInsideTheEditorKeepsThePlayersDisplaySettings)
{
    for (const bool fileBefore : {true, false}) {
        SCOPED_TRACE(fileBefore ? "settings.bin there" : "no settings.bin");
        ProgramRun run(3, 1);
        ASSERT_TRUE(run.CopyPackedMedia() && run.CopyEditorMedia());
        ScopedMediaRoot root{run.folder.string()};
        HeldKeys keys;
        SetInputFeed(&keys);
        const std::filesystem::path settingsFile = DFGame::SettingsPath();
        if (fileBefore) {
            std::filesystem::create_directories(settingsFile.parent_path());
            std::ofstream(settingsFile, std::ios::binary) << SettingsBytes(1, 3, 0.5f, 0.75f);
        }
        const std::string registryBefore = ReadText(SettingsFilePath());
        ASSERT_NE(registryBefore.find("Fullscreen=dword:00000001"), std::string::npos) << registryBefore;
        bool applied = false, ended = false;
        float soundVolume = -1.0f;
        ProgramRun::onPass = [&](int pass) {
            keys.frame = InputFrame();
            if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
            const TestDriftfold* game = GetRunningGame();
            DFGame* shell = game ? game->GetGame() : nullptr;
            if (pass == 6 && shell) {
                // 640 x 480, windowed.
                UIForm* video = shell->GetForm(kFormOptionsVideo);
                video->Show(true, false, true);
                static_cast<UIListBox*>(video->FindControl("lsDisplay"))->SetSelected(0);
                ApplyVideoOptions(video, nullptr);
                applied = g_AppWindow.GetLayoutIndex() == g_AppWindow.GetSupportedLayout(0);
                video->Show(false, false, true);
                UIForm* audio = shell->GetForm(kFormOptionsAudio);
                audio->Show(true, false, true);
                static_cast<UISlider*>(audio->FindControl("slSound"))->SetValue(0.25f, true);
                soundVolume = shell->GetSettings().soundVolume;
                audio->Show(false, false, true);
            }
            if (pass == 8) keys.frame.keys[KEY_ESCAPE] = 0x80;
            if (pass == 11) {
                ended = GetRunningGame() == nullptr;
                RequestShutdown();
            }
        };
        EXPECT_EQ(run.RunEditor(), 0);
        SetInputFeed(nullptr);
        ASSERT_TRUE(applied) << "the game's video options did not resize the editor's window";
        ASSERT_TRUE(ended) << "Escape did not end the game";
        ASSERT_NE(soundVolume, 0.75f);
        EXPECT_EQ(ReadText(SettingsFilePath()), registryBefore);
        EXPECT_EQ(ReadText(settingsFile),
                  SettingsBytes(1, 3, fileBefore ? 0.5f : DFSettings().musicVolume, soundVolume));
    }
}
