#include <gtest/gtest.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ProgramHarness.h"
#include "core/MissingFileLog.h"
#include "app/AppWindow.h"
#include "app/ProgramMedia.h"
#include "app/SceneEditor.h"
#include "platform/Window.h"
#include "scene/Scene.h"

namespace {

// The media the build generated next to the program.
std::filesystem::path GeneratedMedia()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    return std::filesystem::path(std::string(self, size_t(n))).parent_path().parent_path() / "run" / "Testing";
}

struct Pixel {
    int r, g, b;
};

// Runs the program in a folder prepared by the caller, takes a screenshot on
// the fourth pass and checks that the start scene shows with nothing missing.
void ExpectTheStartSceneShows(ProgramRun& run)
{
    int missing = -1;
    int nodes = 0;
    D3DCOLOR background = 0;
    ProgramRun::onPass = [&](int pass) {
        switch (pass) {
        case 4:
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            if (g_SceneEditor && g_SceneEditor->GetScene()) {
                Scene* scene = g_SceneEditor->GetScene();
                nodes = scene->GetOpaqueCount() + scene->GetTransparentCount();
                background = scene->GetSettings()->backgroundColor;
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
    EXPECT_EQ(nodes, 8);
    // Nothing was missing, so no log file was written.
    EXPECT_FALSE(std::filesystem::exists(MissingFileLogPath()));

    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load("ScreenShot.bmp", &w, &h, &channels, 3), stbi_image_free);
    ASSERT_TRUE(px);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    auto at = [&](int x, int y) {
        const stbi_uc* p = px.get() + (size_t(y) * size_t(w) + size_t(x)) * 3;
        return Pixel{p[0], p[1], p[2]};
    };
    // Corners show the scene's dark background colour.
    const Pixel back{int(background >> 16 & 0xFF), int(background >> 8 & 0xFF), int(background & 0xFF)};
    EXPECT_NE(background, 0u);
    for (const Pixel p : {at(0, 0), at(799, 0), at(0, 599), at(799, 599)}) {
        EXPECT_EQ(p.r, back.r);
        EXPECT_EQ(p.g, back.g);
        EXPECT_EQ(p.b, back.b);
    }
    // The hull at the origin, where the camera looks, is drawn lit over it.
    const Pixel centre = at(400, 300);
    EXPECT_GT(centre.r + centre.g + centre.b, back.r + back.g + back.b + 60);
    // So are the asteroids around it: a good share of the frame is not background.
    int lit = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            const Pixel p = at(x, y);
            if (p.r != back.r || p.g != back.g || p.b != back.b) ++lit;
        }
    EXPECT_GT(lit, 400);
    // The engine flame burns orange at the hull's tail, below the centre.
    int flame = 0;
    for (int y = 300; y < 360; ++y)
        for (int x = 380; x < 420; ++x) {
            const Pixel p = at(x, y);
            if (p.r > 150 && p.r > p.b + 60) ++flame;
        }
    EXPECT_GT(flame, 3);
}

}  // namespace

TEST(StartScene, TheProgramShowsTheStartSceneWithNothingMissing)
{
    const std::filesystem::path media = GeneratedMedia();
    ASSERT_TRUE(std::filesystem::exists(media / "Vantrel/Media/Scenes/DFScene30.KSF")) << media;
    ProgramRun run(1, 0);
    std::filesystem::copy(media, run.folder / "Testing", std::filesystem::copy_options::recursive);
    ExpectTheStartSceneShows(run);
}

// The build's "VTMedia.kzf" alone, without the media folders: every medium
// of the start comes from the archive.
TEST(StartScene, TheProgramReadsItsMediaFromThePackedArchiveAlone)
{
    const std::filesystem::path archive = GeneratedMedia().parent_path() / "VTMedia.kzf";
    ASSERT_TRUE(std::filesystem::exists(archive)) << archive;
    ProgramRun run(1, 0);
    std::filesystem::copy_file(archive, run.folder / "VTMedia.kzf");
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

// Without its start scene the program says so, once, in the log file of the
// user's data folder, rather than showing an empty screen with no word why.
TEST(StartScene, AMissingStartSceneIsReportedOnceInTheLogFile)
{
    ProgramRun run(1, 0);
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        if (pass == 4) {
            missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            PlatformPushCloseRequest(g_AppWindow.GetHwnd());
        }
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(missing, 1);
    std::ifstream in(MissingFileLogPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "11\tDFScene30.KSF\r\n");
}
