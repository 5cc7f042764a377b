// cmake --install into a temporary prefix: the program, its packed media and
// default font, its desktop entry and icon land in their places, and the
// installed program, started from "/", finds its media next to itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessSupport.h"
#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/ProgramMedia.h"
#include "app/SceneEditor.h"
#include "core/MissingFileLog.h"
#include "platform/GraphicsDevice.h"
#include "platform/Window.h"
#include "scene/Scene.h"

namespace fs = std::filesystem;
using namespace proctest;

namespace {

// The build installed into a prefix of the test's own, removed afterwards.
struct Installed {
    fs::path prefix;
    bool ok = false;
    Installed()
    {
        prefix = fs::temp_directory_path() / ("vantrel-install-" + std::to_string(getpid()));
        fs::remove_all(prefix);
        const std::string command = std::string("'") + VANTREL_CMAKE_COMMAND + "' --install '" + VANTREL_BINARY_DIR +
            "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
        ok = std::system(command.c_str()) == 0;
    }
    ~Installed()
    {
        std::error_code ec;
        fs::remove_all(prefix, ec);
    }
};

}  // namespace

TEST(Install, TheProgramItsMediaDesktopEntryAndIconGoWhereTheyBelong)
{
    Installed install;
    ASSERT_TRUE(install.ok);
    for (const char* file : {"bin/vantrel", "share/vantrel/VTMedia.kzf", "share/vantrel/arial.kft",
                             "share/applications/vantrel.desktop", "share/icons/hicolor/scalable/apps/vantrel.svg"})
        EXPECT_TRUE(fs::is_regular_file(install.prefix / file)) << file;
    const std::string entry = ReadText(install.prefix / "share/applications/vantrel.desktop");
    EXPECT_NE(entry.find("\nExec=vantrel\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=vantrel\n"), std::string::npos) << entry;
    EXPECT_EQ(ProgramMediaFolder((install.prefix / "bin").string()), (install.prefix / "share/vantrel").string());

    // The installed program itself, started from "/", runs until asked to
    // quit and records nothing missing.
    ProcessFolder folder;
    Child program = Spawn({(install.prefix / "bin/vantrel").string()}, folder.Env("offscreen"), "/");
    ASSERT_TRUE(WaitUntilFlocked(folder.path / kLockName, std::chrono::seconds(60)));
    kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitFor(program, std::chrono::seconds(60)), 0);
    EXPECT_FALSE(fs::exists(folder.path / "data" / "Vantrel" / "MissingFiles.txt"));
}

// The program as the installed one runs it: its media folder found from its
// own folder (as main() does), the current folder "/". The start scene loads
// whole and is drawn.
TEST(Install, StartedFromTheRootFolderTheInstalledProgramDrawsTheStartScene)
{
    Installed install;
    ASSERT_TRUE(install.ok);
    ProgramRun run;
    const ScopedMediaRoot media(ProgramMediaFolder((install.prefix / "bin").string()));
    fs::current_path("/");
    int missing = -1, nodes = 0;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ProgramRun::onPass = [&](int pass) {
        if (pass == 3) g_GraphicsDevice->KeepNextPresentedFrame();
        if (pass != 4) return;
        missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
        if (const Scene* scene = g_SceneEditor ? g_SceneEditor->GetScene() : nullptr)
            nodes = scene->GetOpaqueCount() + scene->GetTransparentCount();
        g_GraphicsDevice->ReadBackBuffer(pixels, width, height);
        PlatformPushCloseRequest(g_AppWindow.GetHwnd());
    };
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(nodes, 3);  // the backdrop, a sun and a fill light
    ASSERT_EQ(width, 800);
    ASSERT_EQ(pixels.size(), size_t(800 * 600 * 4));
    // The starry backdrop is drawn, not a cleared screen.
    int stars = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) stars += pixels[i] + pixels[i + 1] + pixels[i + 2] > 200;
    EXPECT_GT(stars, 20);
}
