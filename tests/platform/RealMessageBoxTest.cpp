// The program's message box on a real X server, with a window manager and
// without one: the box takes the focus from the main window while it is up;
// once it is answered the window is on screen again, not minimised, with the
// focus, and the program was never told it lost its activation (a full-screen
// program minimises itself then). Behind a question the window shows the
// program's picture as the question finds it, and keeps it while the box is
// moved over it and when a second question follows the first. A question
// closed by its window's close button is a Cancel, and no failure is said
// of it. The test runs
// itself on X servers of its own, one per case, and answers the box from
// another process as a user would, once the box has the focus.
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

#include "platform/GraphicsDevice.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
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

    const pid_t answerer = xtest::StartProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                                                "--gtest_filter=RealMessageBox.TheWindowIsBackAfterTheBox"},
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

// The picture case: the program that asks (its window's id for the one that
// answers).
constexpr const char* kPictureChildFlag = "VANTREL_REAL_QUESTION_PICTURE_CHILD";
constexpr const char* kPictureAnswerFlag = "VANTREL_REAL_QUESTION_PICTURE_ANSWER";

// The program's picture: its window cleared to one colour.
GraphicsDevice* g_device = nullptr;
D3DCOLOR g_picture = 0;
bool DrawThePicture()
{
    g_device->Clear(0, nullptr, D3DCLEAR_TARGET, g_picture, 1, 0);
    g_device->Present();
    return true;
}

// A rectangle of the screen.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool Holds(int px, int py, int margin) const
    {
        return px >= x - margin && px < x + w + margin && py >= y - margin && py < y + h + margin;
    }
};

// Where the window lies on the screen; with frame, the window manager's
// frame around it (the top-level window holding it).
Area OnScreen(const xtest::Desk& desk, Window window, bool frame)
{
    Display* x = desk.Server();
    if (frame) {
        for (;;) {
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, window, &root, &parent, &children, &count)) return {};
            if (children) XFree(children);
            if (parent == root || parent == None) break;
            window = parent;
        }
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, window, &attributes)) return {};
    int rx = 0, ry = 0;
    Window child = None;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rx, &ry, &child);
    return {rx, ry, attributes.width, attributes.height};
}

// Whether the screen shows the program's red everywhere on its window but
// where the box is; else what it shows where first not.
bool ShowsThePictureAround(const xtest::Desk& desk, Window mainWindow, Window box, std::string& seen)
{
    XSync(desk.Server(), False);
    const Area window = OnScreen(desk, mainWindow, false), boxArea = OnScreen(desk, box, true);
    if (window.w <= 0 || window.h <= 0) return false;
    XImage* image = XGetImage(desk.Server(), DefaultRootWindow(desk.Server()), window.x, window.y, unsigned(window.w),
                              unsigned(window.h), AllPlanes, ZPixmap);
    if (!image) return false;
    bool all = true;
    for (int y = 0; y < window.h && all; y += 5)
        for (int x = 0; x < window.w && all; x += 5) {
            if (boxArea.Holds(window.x + x, window.y + y, 2)) continue;
            const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            if ((pixel >> 16) > 200 && ((pixel >> 8) & 0xFF) < 60 && (pixel & 0xFF) < 60) continue;
            all = false;
            char text[96];
            std::snprintf(text, sizeof text, "colour %06lx at %d, %d of the window", pixel, x, y);
            seen = text;
        }
    XDestroyImage(image);
    return all;
}

// In a program of its own, as a user at the desk: once the first question
// is up with the focus, looks at the window around it, moves it over the
// window and looks again, answers it, and looks around the second question.
void AnswerTheQuestions(const std::string& display, Window mainWindow)
{
    xtest::Desk desk(display);
    ASSERT_TRUE(desk.Connected());
    const auto upWithFocus = [&](const char* title) {
        Window box = None;
        xtest::HoldsWithin(
            [&] {
                if (!box) box = desk.FindByTitle(title);
                return box && desk.Viewable(box) && desk.HasFocus(box);
            },
            kLimit);
        return box;
    };
    const auto showsThePicture = [&](Window box, std::string& seen) {
        return xtest::HoldsWithin([&] { return ShowsThePictureAround(desk, mainWindow, box, seen); },
                                  std::chrono::seconds(10));
    };
    std::string seen;
    const Window first = upWithFocus("First question");
    ASSERT_TRUE(first) << "the first question never came up with the focus";
    EXPECT_TRUE(showsThePicture(first, seen)) << "behind the question the window shows its last frame: " << seen;

    // Moved to the window's lower left corner, the box leaves nothing where
    // it was.
    const Area window = OnScreen(desk, mainWindow, false), was = OnScreen(desk, first, true);
    XMoveWindow(desk.Server(), first, window.x + 4, window.y + window.h - was.h - 4);
    XFlush(desk.Server());
    ASSERT_TRUE(xtest::HoldsWithin([&] { return OnScreen(desk, first, true).y != was.y; }, kLimit))
        << "the window manager did not move the box";
    EXPECT_TRUE(showsThePicture(first, seen)) << "the moved box left its picture: " << seen;
    desk.PressKey(first, XK_Return);

    // Nor does the box answered when the next question comes.
    const Window second = upWithFocus("Second question");
    ASSERT_TRUE(second) << "the second question never came up with the focus";
    EXPECT_TRUE(showsThePicture(second, seen)) << "the first question left its picture: " << seen;
    desk.PressKey(second, XK_Return);
}

// The program: its window showed a frame (blue: a menu open) before the
// program changed to red, then it asks two questions, one right after the
// other.
void AskTwoQuestionsOverThePicture()
{
    const std::string display = std::getenv("DISPLAY");
    ASSERT_TRUE(PlatformInitVideo()) << PlatformVideoError();
    GraphicsDevice::PrepareWindowAttributes();
    HWND window = CreateAppWindow("Vantrel", 640, 480, false, false, DefWindowProc);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    const Window xWindow = info.info.x11.window;
    xtest::Desk desk(display);
    ASSERT_TRUE(desk.Connected());
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return desk.Viewable(xWindow) && desk.HasFocus(xWindow); }))
        << "the window never came up with the focus";
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = 1;
    g_device = GraphicsDevice::Create(window, pp);
    ASSERT_NE(g_device, nullptr);
    g_picture = D3DCOLOR_XRGB(0, 0, 255);
    DrawThePicture();
    g_picture = D3DCOLOR_XRGB(255, 0, 0);
    PlatformSetModalBackdrop(DrawThePicture);

    const pid_t answerer =
        xtest::StartProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=RealMessageBox.AQuestionKeepsTheProgramsPictureBehindIt"},
                            {std::string(kPictureAnswerFlag) + "=" + std::to_string(xWindow)});
    ASSERT_GT(answerer, 0);
    const int first = PlatformMessageBox("The camera recorder's flight is kept nowhere. Lose it by closing the editor?",
                                         "First question", MB_YESNO | MB_ICONQUESTION);
    const int second = PlatformMessageBox("Save?", "Second question", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(first, IDYES);
    EXPECT_EQ(second, IDYES);
    EXPECT_EQ(xtest::WaitForExit(answerer, kLimit), 0) << "the questions were not answered as the case asks";
    PlatformSetModalBackdrop(nullptr);
    g_device->Release();
    g_device = nullptr;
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
        const int status = xtest::RunWithin({self, "--gtest_filter=RealMessageBox.TheWindowIsBackAfterTheBox"}, env,
                                            ".", log, std::chrono::seconds(180));
        EXPECT_EQ(status, 0) << (status < 0 ? "the case was still running at its limit and was killed"
                                            : "the case failed")
                             << ":\n"
                             << ReadText(log);
    }
    if (!haveOpenbox)
        GTEST_SKIP() << "openbox is not installed (tools/setup.sh installs it): only the case "
                        "without a window manager ran";
}

TEST(RealMessageBox, AQuestionKeepsTheProgramsPictureBehindIt)
{
    if (const char* mainWindow = std::getenv(kPictureAnswerFlag)) {
        AnswerTheQuestions(std::getenv("DISPLAY"), Window(std::strtoul(mainWindow, nullptr, 10)));
        return;
    }
    if (std::getenv(kPictureChildFlag)) {
        AskTwoQuestionsOverThePicture();
        return;
    }
    if (!xtest::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    if (!xtest::HaveOpenbox()) GTEST_SKIP() << "openbox is not installed (tools/setup.sh installs it)";
    xtest::VirtualDisplay display("1024x768x24", "xvfb-picture.log");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start: " << ReadText("xvfb-picture.log");
    xtest::WindowManager manager(display.Name(), "openbox-picture");
    {
        xtest::Desk desk(display.Name());
        ASSERT_TRUE(desk.Connected());
        ASSERT_TRUE(manager.Ready(desk, kLimit))
            << "openbox did not start: " << ReadText("openbox-picture/openbox.log");
    }
    std::vector<std::string> env = display.Environment();
    for (const char* entry : {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"}) env.push_back(entry);
    env.push_back(std::string(kPictureChildFlag) + "=1");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status =
        xtest::RunWithin({self, "--gtest_filter=RealMessageBox.AQuestionKeepsTheProgramsPictureBehindIt"}, env, ".",
                         "real-question-picture.log", std::chrono::seconds(180));
    EXPECT_EQ(status, 0) << (status < 0 ? "the case was still running at its limit and was killed" : "the case failed")
                         << ":\n"
                         << ReadText("real-question-picture.log");
}

namespace {
constexpr const char* kClosedChildFlag = "VANTREL_REAL_QUESTION_CLOSED_CHILD";
constexpr const char* kClosedAnswerFlag = "VANTREL_REAL_QUESTION_CLOSED_ANSWER";

// The program asks; the other closes the box, as its close button does.
void AskTheQuestionThatGetsClosed()
{
    ASSERT_TRUE(PlatformInitVideo()) << PlatformVideoError();
    HWND window = CreateAppWindow("Editor", 640, 480, false, false, DefWindowProc);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ShowWindow(window, SW_SHOW);
    PlatformSetProgramName("Kestrav Editor");
    const pid_t closer = xtest::StartProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                                              "--gtest_filter=RealMessageBox.AQuestionClosedWithoutAnAnswerIsACancel"},
                                             {std::string(kClosedAnswerFlag) + "=1"});
    ASSERT_GT(closer, 0);
    testing::internal::CaptureStderr();
    const int answer = PlatformMessageBox("Save the changes to the new scene before closing the editor?",
                                          "Kestrav Editor", MB_YESNOCANCEL | MB_ICONQUESTION);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(xtest::WaitForExit(closer, kLimit), 0) << "the box was not closed";
    PlatformSetProgramName(nullptr);
    ReleaseWindow(window);
    PlatformQuitVideo();
}

void CloseTheQuestion(const std::string& display)
{
    xtest::Desk desk(display);
    ASSERT_TRUE(desk.Connected());
    Window box = None;
    ASSERT_TRUE(xtest::HoldsWithin(
        [&] {
            if (!box) box = desk.FindByTitle("Kestrav Editor");
            return box && desk.Viewable(box);
        },
        kLimit))
        << "the box never came up";
    desk.Close(box);
}
}  // namespace

TEST(RealMessageBox, AQuestionClosedWithoutAnAnswerIsACancel)
{
    if (std::getenv(kClosedAnswerFlag)) {
        CloseTheQuestion(std::getenv("DISPLAY"));
        return;
    }
    if (std::getenv(kClosedChildFlag)) {
        AskTheQuestionThatGetsClosed();
        return;
    }
    if (!xtest::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    xtest::VirtualDisplay display("1024x768x24", "xvfb-closed.log");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start: " << ReadText("xvfb-closed.log");
    std::vector<std::string> env = display.Environment();
    for (const char* entry : {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"}) env.push_back(entry);
    env.push_back(std::string(kClosedChildFlag) + "=1");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = xtest::RunWithin({self, "--gtest_filter=RealMessageBox.AQuestionClosedWithoutAnAnswerIsACancel"},
                                        env, ".", "real-question-closed.log", std::chrono::seconds(180));
    EXPECT_EQ(status, 0) << (status < 0 ? "the case was still running at its limit and was killed" : "the case failed")
                         << ":\n"
                         << ReadText("real-question-closed.log");
}
