// The program's message box on a real X server, with a window manager and
// without one: the box takes the focus from the main window while it is up;
// once it is answered the window is on screen again, not minimised, with the
// focus, and the program was never told it lost its activation (a full-screen
// program minimises itself then). The test runs itself on X servers of its
// own, one per case, and answers the box from another process as a user
// would, once the box has the focus.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/platform/VirtualDisplay.h"
#include "tests/platform/X11Desk.h"

namespace {

constexpr const char* kChildFlag = "VANTREL_REAL_MESSAGE_BOX_CHILD";
// Set for the program that answers the box: the main window's id.
constexpr const char* kAnswerFlag = "VANTREL_REAL_MESSAGE_BOX_ANSWER";
constexpr auto kLimit = std::chrono::seconds(60);

struct Case {
    const char* name;
    bool manager;  // openbox runs on the display
    bool fullscreen;
    bool iconifiedMeanwhile;  // the window manager minimises the window while the box is up
    bool fromLoader;  // a loading thread shows the box while the main thread waits for it
};

const Case kCases[] = {
    {"full screen under a window manager", true, true, false, false},
    {"windowed under a window manager", true, false, false, false},
    {"full screen, minimised by the window manager while the box is up", true, true, true, false},
    {"windowed, minimised by the window manager while the box is up", true, false, true, false},
    {"full screen, the box shown by a loading thread", true, true, false, true},
    {"full screen without a window manager", false, true, false, false},
};

// What the game's window procedure makes of its messages: its window's state
// as the size messages tell it, and a full-screen window minimised when the
// program loses its activation.
struct Program {
    bool fullscreen = false;
    bool minimised = false;
    int focusLosses = 0;
    int deactivations = 0;
} g_program;

LRESULT GameLikeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: g_program.minimised = wParam == SIZE_MINIMIZED; break;
    case WM_KILLFOCUS: ++g_program.focusLosses; break;
    case WM_ACTIVATEAPP:
        if (wParam == 0) {
            ++g_program.deactivations;
            if (g_program.fullscreen) ShowWindow(window, SW_MINIMIZE);
        }
        break;
    default: break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Handles the window's messages until the condition holds; false at the limit.
bool PumpUntil(const std::function<bool()>& condition)
{
    return xtest::HoldsWithin(
        [&] {
            MSG msg;
            while (PeekMessage(msg)) DispatchMessage(msg);
            return condition();
        },
        kLimit);
}

// In a program of its own, as a user at the desk: waits until the box is up
// (and, under a window manager, has the focus), lets the window manager
// minimise the main window when the case says so, and presses Return in the
// box.
void AnswerTheBox(const std::string& display, const Case& c, Window mainWindow)
{
    xtest::Desk desk(display);
    ASSERT_TRUE(desk.Connected());
    Window box = None;
    ASSERT_TRUE(xtest::HoldsWithin(
        [&] {
            if (!box) box = desk.FindByTitle("Load Error");
            return box && desk.Viewable(box) && (!c.manager || desk.HasFocus(box));
        },
        kLimit))
        << "the box never came up" << (c.manager ? " with the focus" : "");
    if (c.iconifiedMeanwhile) {
        desk.Iconify(mainWindow);
        EXPECT_TRUE(xtest::HoldsWithin([&] { return !desk.Viewable(mainWindow); }, kLimit))
            << "the window manager did not minimise the window";
    }
    desk.PressKey(box, XK_Return);
}

void ShowTheBoxOverTheWindow(const Case& c)
{
    const std::string display = std::getenv("DISPLAY");
    ASSERT_TRUE(PlatformInitVideo()) << PlatformVideoError();
    g_program.fullscreen = c.fullscreen;
    HWND window = CreateAppWindow("Vantrel", 640, 480, c.fullscreen, false, GameLikeProcedure);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const Window xWindow = info.info.x11.window;
    xtest::Desk desk(display);
    ASSERT_TRUE(desk.Connected());
    const int screenWidth = DisplayWidth(desk.Server(), DefaultScreen(desk.Server()));
    const int screenHeight = DisplayHeight(desk.Server(), DefaultScreen(desk.Server()));

    // On screen, where it should be, with the focus: a program at play.
    const auto inPlace = [&] {
        if (!desk.Viewable(xWindow) || !desk.HasFocus(xWindow)) return false;
        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) || g_program.minimised) return false;
        // A full-screen window fills the screen where a window manager gives
        // it that size (without one it keeps its own).
        XWindowAttributes attributes{};
        XGetWindowAttributes(desk.Server(), xWindow, &attributes);
        return !(c.manager && c.fullscreen) || (attributes.width == screenWidth && attributes.height == screenHeight);
    };
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(PumpUntil(inPlace)) << "the window never came up with the focus";
    g_program.focusLosses = g_program.deactivations = 0;

    const pid_t answerer = xtest::StartProgram(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=RealMessageBox.*"},
        {std::string(kAnswerFlag) + "=" + std::to_string(xWindow)});
    ASSERT_GT(answerer, 0);
    int answer = 0;
    const auto showTheBox = [&] {
        answer = PlatformMessageBox("Error opening file: uiFontText.kft", "Load Error", MB_OK | MB_ICONEXCLAMATION);
    };
    if (c.fromLoader)
        std::thread(showTheBox).join();
    else
        showTheBox();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(xtest::WaitForExit(answerer, kLimit), 0) << "the box was not answered as the case asks";

    EXPECT_TRUE(PumpUntil(inPlace)) << "the window is not back after the box: viewable " << desk.Viewable(xWindow)
                                    << ", focused " << desk.HasFocus(xWindow) << ", minimised "
                                    << ((SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0)
                                    << ", minimised as the program knows it " << g_program.minimised;
    EXPECT_EQ(g_program.focusLosses, 0) << "the box was taken for a loss of focus";
    EXPECT_EQ(g_program.deactivations, 0) << "the box was taken for a loss of activation";
    ReleaseWindow(window);
    PlatformQuitVideo();
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(RealMessageBox, TheWindowIsBackAfterTheBox)
{
    if (const char* which = std::getenv(kChildFlag)) {
        const Case& c = kCases[std::atoi(which)];
        if (const char* mainWindow = std::getenv(kAnswerFlag))
            AnswerTheBox(std::getenv("DISPLAY"), c, Window(std::strtoul(mainWindow, nullptr, 10)));
        else
            ShowTheBoxOverTheWindow(c);
        return;
    }
    if (!xtest::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    const bool haveOpenbox = xtest::HaveOpenbox();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        if (c.manager && !haveOpenbox) continue;
        const std::string tag = std::to_string(i);
        xtest::VirtualDisplay display("1024x768x24", "xvfb-" + tag + ".log");
        ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start: " << ReadText("xvfb-" + tag + ".log");
        std::optional<xtest::WindowManager> manager;
        if (c.manager) {
            manager.emplace(display.Name(), "openbox-" + tag);
            xtest::Desk desk(display.Name());
            ASSERT_TRUE(desk.Connected());
            ASSERT_TRUE(manager->Ready(desk, kLimit))
                << "openbox did not start: " << ReadText("openbox-" + tag + "/openbox.log");
        }
        std::vector<std::string> env = display.Environment();
        // The X11 back end's D-Bus connection keeps its buffers to the end.
        for (const char* entry : {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"}) env.push_back(entry);
        env.push_back(std::string(kChildFlag) + "=" + tag);
        const std::string log = "real-message-box-" + tag + ".log";
        const int status =
            xtest::RunWithin({self, "--gtest_filter=RealMessageBox.*"}, env, ".", log, std::chrono::seconds(180));
        EXPECT_EQ(status, 0) << (status < 0 ? "the case was still running at its limit and was killed"
                                            : "the case failed")
                             << ":\n"
                             << ReadText(log);
    }
    if (!haveOpenbox)
        GTEST_SKIP() << "openbox is not installed (tools/setup.sh installs it): only the case "
                        "without a window manager ran";
}
