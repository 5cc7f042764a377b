#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/ProgramMedia.h"
#include "app/SceneEditor.h"
#include "core/MissingFileLog.h"
#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "platform/Window.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"

namespace {

// The media the build generated next to the program.
std::filesystem::path GeneratedMedia()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(self, size_t(n))).parent_path().parent_path() / "run" / "Testing";
}

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> px{nullptr, stbi_image_free};
    explicit Image(const std::filesystem::path& file)
    {
        int channels = 0;
        px.reset(stbi_load(file.c_str(), &width, &height, &channels, 3));
    }
    // The mean of the three channels over a square around (x, y).
    std::array<float, 3> Mean(int cx, int cy, int half) const
    {
        std::array<float, 3> sum{};
        for (int y = cy - half; y <= cy + half; ++y)
            for (int x = cx - half; x <= cx + half; ++x)
                for (int c = 0; c < 3; ++c)
                    sum[size_t(c)] += px.get()[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
        for (float& v : sum) v /= float((2 * half + 1) * (2 * half + 1));
        return sum;
    }
};

// The game draws its splash screen, its drifting asteroids and the cover
// that dims the field behind the menus over the start scene; taken away, the
// frame shows the start scene alone (the cover darkens again by a tick's
// step a pass).
void HideTheGame()
{
    TestDriftfold* game = GetRunningGame();
    ASSERT_NE(game, nullptr);
    game->GetGame()->GetForm(kFormSplashScreen)->Show(false, false, true);
    game->GetWorld()->Reset(false);
    game->GetWorld()->fadeAlpha = 0.0f;
}

// Runs the program in a folder prepared by the caller, takes a screenshot on
// the fourth pass and checks that the start scene, mission 30's, shows with
// nothing missing: its backdrop picture fills the frame under the shared
// camera, which looks straight down on the play plane with +z up the screen.
void ExpectTheStartSceneShows(ProgramRun& run)
{
    int missing = -1;
    int nodes = 0;
    D3DXVECTOR3 eye{}, look{}, up{};
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 3: HideTheGame(); break;
        case 4:
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            if (g_SceneEditor && g_SceneEditor->GetScene()) {
                Scene* scene = g_SceneEditor->GetScene();
                nodes = scene->GetOpaqueCount() + scene->GetTransparentCount();
                CameraKV* camera = scene->GetCamera();
                eye = camera->GetPosition();
                look = camera->GetLook();
                up = camera->GetUp();
            }
            PlatformPushKey(PlatformKey::PrintScreen, true);
            break;
        case 6: PlatformPushKey(PlatformKey::PrintScreen, false); break;
        case 7: PlatformPushCloseRequest(g_AppWindow.GetHwnd()); break;
        default: break;
        }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(nodes, 3);  // the backdrop, a sun and a fill light
    // Nothing was missing, so no log file was written.
    EXPECT_FALSE(std::filesystem::exists(MissingFileLogPath()));
    EXPECT_EQ(eye, D3DXVECTOR3(0, 60, 0));
    EXPECT_NEAR(look.y, -1.0f, 1e-5f);
    EXPECT_NEAR(up.z, 1.0f, 1e-5f);

    const Image shot("ScreenShot.bmp");
    ASSERT_TRUE(shot.px);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    const Image picture(GeneratedMedia() / "Vantrel/Media/background1.jpg");
    ASSERT_TRUE(picture.px);
    // The backdrop lies 100 units from the eye, six pixels a unit on the
    // screen; its 152 units span the picture's 1024 pixels.
    auto pictureAt = [&](int sx, int sy) {
        const float x = float(sx - 400) / 6.0f, z = float(300 - sy) / 6.0f;
        return picture.Mean(int((0.5f + x / 152.0f) * 1024), int((0.5f - z / 114.0f) * 768), 28);
    };
    for (const auto& [sx, sy] : {std::pair{400, 300}, {200, 150}, {650, 480}}) {
        const std::array<float, 3> seen = shot.Mean(sx, sy, 25), drawn = pictureAt(sx, sy);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[size_t(c)], drawn[size_t(c)], 4.0f) << sx << ", " << sy;
    }
    // Dark, so that the game reads over it, with stars in it.
    const std::array<float, 3> whole = shot.Mean(400, 300, 299);
    EXPECT_LT(whole[0] + whole[1] + whole[2], 90);
    int stars = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const stbi_uc* p = shot.px.get() + (size_t(y) * 800 + size_t(x)) * 3;
            stars += p[0] + p[1] + p[2] > 200;
        }
    EXPECT_GT(stars, 20);
}

}  // namespace

TEST(StartScene, TheProgramShowsTheStartSceneWithNothingMissing)
{
    const std::filesystem::path media = GeneratedMedia();
    ASSERT_TRUE(std::filesystem::exists(media / "Vantrel/Media/Scenes/DFScene30.KSF")) << media;
    ProgramRun run(1, 0);
    std::filesystem::copy(media, run.folder / "Testing", std::filesystem::copy_options::recursive);
    // The font ships next to the program, outside the media folder.
    std::filesystem::copy_file(ProgramRun::GeneratedRun() / "arial.kft", run.folder / "arial.kft");
    ExpectTheStartSceneShows(run);
}

// The build's "VTMedia.kzf" alone, without the media folders: every medium
// of the start comes from the archive.
TEST(StartScene, TheProgramReadsItsMediaFromThePackedArchiveAlone)
{
    ProgramRun run(1, 0);
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_FALSE(std::filesystem::exists(run.folder / "Testing"));
    ExpectTheStartSceneShows(run);
}

// Started from another folder, one without media, the program finds them
// next to itself: main() makes the build's run folder, where the program
// lies, its media folder.
TEST(StartScene, StartedFromAnotherFolderTheProgramFindsItsMediaNextToItself)
{
    ProgramRun run(1, 0);
    ASSERT_FALSE(std::filesystem::exists(run.folder / "Testing"));
    ASSERT_FALSE(std::filesystem::exists(run.folder / "VTMedia.kzf"));
    const ScopedMediaRoot media(ProgramMediaFolder(ProgramRun::GeneratedRun().string()));
    EXPECT_EQ(GetMediaRoot(), ProgramRun::GeneratedRun().string());
    ExpectTheStartSceneShows(run);
}

// Without its media the program says so, once per file the start asked
// for, in the log file of the user's data folder, rather than showing an
// empty screen with no word why.
TEST(StartScene, WhatTheStartMissesIsReportedOnceInTheLogFile)
{
    ProgramRun run(1, 0);
    // Every other medium of the game is there.
    std::filesystem::copy(GeneratedMedia(), run.folder / "Testing", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(ProgramRun::GeneratedRun() / "arial.kft", run.folder / "arial.kft");
    ASSERT_TRUE(std::filesystem::remove(run.folder / "Testing/Vantrel/Media/Scenes/DFScene30.KSF"));
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        if (pass == 4) {
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            PlatformPushCloseRequest(g_AppWindow.GetHwnd());
        }
    };
    EXPECT_EQ(run.Run(), 0);
    // The start asked for it, and the game's shell once more as mission 30's
    // scene, by another letter case of the same file: listed once.
    EXPECT_EQ(missing, 2);
    std::ifstream in(MissingFileLogPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "11\tDFScene30.KSF\r\n");
}

// A start scene that is there but empty, holds nothing to show, or is cut
// short (its view and settings lost with the cut), is logged too, once,
// though the game's shell loads it again as mission 30's scene (by another
// letter case of its name); stderr gives the count.
TEST(StartScene, AnEmptyOrCutShortStartSceneIsReportedOnce)
{
    const std::filesystem::path generated = GeneratedMedia() / "Vantrel/Media/Scenes/DFScene30.KSF";
    std::ifstream whole(generated, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(whole), {});
    ASSERT_NE(text.find("$view"), std::string::npos);
    for (const std::string& damaged :
         {std::string(), std::string("nothing to show\r\n"), text.substr(0, text.size() / 2)}) {
        SCOPED_TRACE(damaged);
        ProgramRun run(1, 0);
        std::filesystem::copy(GeneratedMedia(), run.folder / "Testing", std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(ProgramRun::GeneratedRun() / "arial.kft", run.folder / "arial.kft");
        std::ofstream(run.folder / "Testing/Vantrel/Media/Scenes/DFScene30.KSF", std::ios::trunc) << damaged;
        ProgramRun::onPass = [&](int pass) {
            if (pass == 4) PlatformPushCloseRequest(g_AppWindow.GetHwnd());
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(run.Run(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        std::ifstream in(MissingFileLogPath(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "11\tDFScene30.KSF\r\n");
        EXPECT_NE(
            said.find("1 media file did not load (missing or damaged); they are listed in " + MissingFileLogPath()),
            std::string::npos)
            << said;
    }
}
