/*
 * Runs the build from its packed media archive and checks saved screenshots: the first drawn frame
 * must be the load-screen frame, a later frame must show the start scene, and a larger layout must
 * scale the frame to fill the screen. Each test presses PrintScreen from ProgramRun's onStart and
 * onPass hooks and lets the run finish. It then decodes the bitmaps with Shot and samples RGB sums
 * at the edges and in the middle.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/SceneEditor.h"
#include "core/MissingFileLog.h"
#include "platform/Window.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

namespace {

// Holds a bitmap decoded by stb_image as tightly packed RGB, three bytes per pixel. px stays null
// when loading fails, which every test asserts before it samples.
struct Shot {
    int w = 0, h = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> px{nullptr, stbi_image_free};
    explicit Shot(const char* file)
    {
        int channels = 0;
        // The 3 forces RGB output whatever the file holds, so the pixel arithmetic below can
        // assume three bytes per pixel.
        px.reset(stbi_load(file, &w, &h, &channels, 3));
    }
    // Adds the three channels, giving 0 to 765. x and y must lie inside the image because nothing
    // is checked. At 800 wide, pixel (400, 300) starts at byte (300 * 800 + 400) * 3 = 721200.
    int Sum(int x, int y) const
    {
        const stbi_uc* p = px.get() + (size_t(y) * size_t(w) + size_t(x)) * 3;
        return p[0] + p[1] + p[2];
    }
    int Blue(int x, int y) const { return px.get()[(size_t(y) * size_t(w) + size_t(x)) * 3 + 2]; }
};

}  // namespace

TEST(LoadScreen, TheFirstFrameShowsTheLoadScreenThenTheStartScene)
{
    // Everything comes from the packed archive, as it ships.
    ProgramRun run(1, 0);
    ASSERT_TRUE(run.CopyPackedMedia());
    // No loose media folder may exist, so every file the run reads has to come from the archive.
    ASSERT_FALSE(std::filesystem::exists(run.folder / "Testing"));

    // Each stays -1 if its global was null or its pass never came.
    int stateAfterLoad = -1, stateInGame = -1, missing = -1;
    ProgramRun::onStart = [] { PlatformPushKey(PlatformKey::PrintScreen, true); };
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 1:
            stateAfterLoad = g_LoadScreenForm ? g_LoadScreenForm->GetState() : -1;
            // The key pressed in onStart has produced ScreenShot.bmp by now. Renaming it keeps the
            // next screenshot from overwriting it, and releasing the key lets the press on pass 4
            // count as a new one.
            std::filesystem::rename("ScreenShot.bmp", "First.bmp");
            PlatformPushKey(PlatformKey::PrintScreen, false);
            break;
        case 4:
            stateInGame = g_LoadScreenForm ? g_LoadScreenForm->GetState() : -1;
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            PlatformPushKey(PlatformKey::PrintScreen, true);
            break;
        case 6: PlatformPushKey(PlatformKey::PrintScreen, false); break;
        case 7: PlatformPushCloseRequest(g_AppWindow.GetHwnd()); break;
        default: break;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(stateAfterLoad, kUIShown);
    EXPECT_EQ(stateInGame, kUIHidden);  // entering the game hides it
    EXPECT_EQ(missing, 0);

    const Shot first("First.bmp");
    ASSERT_TRUE(first.px);
    ASSERT_EQ(first.w, 800);
    ASSERT_EQ(first.h, 600);
    // The frame's bright rim runs along the edges, its dark blue face fills
    // the middle; nothing of the scene shows yet.
    EXPECT_GT(first.Sum(400, 1), 400);
    EXPECT_GT(first.Sum(1, 300), 400);
    EXPECT_GT(first.Sum(798, 300), 400);
    EXPECT_LT(first.Sum(400, 300), 80);
    EXPECT_GT(first.Blue(400, 300), 20);
    // The corner pixel is darker than the rim a few pixels in, so the frame's corners are cut
    // away.
    EXPECT_LT(first.Sum(0, 0), first.Sum(8, 300));  // rounded corner

    const Shot later("ScreenShot.bmp");
    ASSERT_TRUE(later.px);
    // The start scene: its starfield where the frame's flat face was, no rim
    // at the edges.
    int lowest = 765, highest = 0, unlikeTheFace = 0;
    // Over the central 200 x 200 square, every pixel of the first shot must equal the centre
    // pixel. The later shot must span more than 100 in brightness there.
    for (int y = 200; y < 400; ++y)
        for (int x = 300; x < 500; ++x) {
            unlikeTheFace += first.Sum(x, y) != first.Sum(400, 300);
            lowest = std::min(lowest, later.Sum(x, y));
            highest = std::max(highest, later.Sum(x, y));
        }
    EXPECT_EQ(unlikeTheFace, 0);
    EXPECT_GT(highest - lowest, 100);
    EXPECT_LT(later.Sum(400, 1), 200);
    EXPECT_LT(later.Sum(1, 300), 200);
}

// Laid out for 800 x 600 and scaled: at 1024 x 768 the frame fills the screen.
TEST(LoadScreen, AtALargerLayoutTheFrameIsScaledToTheScreen)
{
    ProgramRun run(2, 0);
    ASSERT_TRUE(run.CopyPackedMedia());
    ProgramRun::onStart = [] { PlatformPushKey(PlatformKey::PrintScreen, true); };
    ProgramRun::onPass = [&](int pass) {
        if (pass == 1) {
            PlatformPushKey(PlatformKey::PrintScreen, false);
            PlatformPushCloseRequest(g_AppWindow.GetHwnd());
        }
    };
    EXPECT_EQ(run.Run(), 0);
    const Shot shot("ScreenShot.bmp");
    ASSERT_TRUE(shot.px);
    ASSERT_EQ(shot.w, 1024);
    ASSERT_EQ(shot.h, 768);
    // Points a few pixels in from the right and bottom edges of 1024 x 768 must be bright rim. The
    // centre and (900, 384) must be dark face, so the scaled frame reaches the screen edges.
    EXPECT_GT(shot.Sum(1021, 384), 400);
    EXPECT_GT(shot.Sum(512, 765), 400);
    EXPECT_LT(shot.Sum(512, 384), 80);
    EXPECT_LT(shot.Sum(900, 384), 80);
}
