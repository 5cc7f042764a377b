// A full-screen window that did not get the size it asked for: under an X
// server without a window manager the window keeps its 800x600 while SDL
// reports the desktop's 1280x1024. Present and the mouse must follow the
// window the picture is really in. The test runs itself on an X server of
// its own.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DrawableSize.h"
#include "platform/GraphicsDevice.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/platform/VirtualDisplay.h"

namespace {

constexpr int kBackW = 800, kBackH = 600;
constexpr const char* kChildFlag = "VANTREL_REAL_DRAWABLE_CHILD";

void RunInWindowWithoutManager()
{
    ASSERT_TRUE(PlatformInitVideo()) << PlatformVideoError();
    GraphicsDevice::PrepareWindowAttributes();
    SDL_Window* window =
        SDL_CreateWindow("Vantrel", 0, 0, kBackW, kBackH, SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Let the server settle and the pump see SDL's size events.
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessage(msg)) {
        }
        SDL_Delay(25);
    }
    int sdlW = 0, sdlH = 0, realW = 0, realH = 0;
    SDL_GetWindowSize(window, &sdlW, &sdlH);
    PlatformGetRealDrawableSize(window, realW, realH);
    // The situation under test: SDL believes the desktop's size.
    ASSERT_EQ(sdlW, 1280);
    ASSERT_EQ(sdlH, 1024);
    EXPECT_EQ(realW, kBackW);
    EXPECT_EQ(realH, kBackH);

    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kBackW;
    pp.BackBufferHeight = kBackH;
    pp.hDeviceWindow = window;
    pp.EnableAutoDepthStencil = 1;
    GraphicsDevice* device = GraphicsDevice::Create(window, pp);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1, 0), S_OK);
    ASSERT_EQ(device->Present(), S_OK);
    // What the window shows, as the X server has it: red everywhere, no
    // bars, no part cut off.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, kBackW, kBackH, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{799, 0}, std::pair{400, 300}, std::pair{0, 599}, std::pair{799, 599}}) {
        const unsigned long pixel = XGetPixel(image, x, y);
        EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u) << x << "," << y;
    }
    XDestroyImage(image);

    // The cursor over the window's centre is over the back buffer's centre.
    PlatformSetMainWindow(window);
    PlatformResetInput();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 400;
    e.motion.y = 300;
    PlatformInputEvent(e);
    int x = -1, y = -1;
    ASSERT_TRUE(PlatformGetCursorPosition(kBackW, kBackH, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    PlatformSetMainWindow(nullptr);
    delete device;
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace

TEST(RealDrawable, AFullScreenWindowWithoutTheAskedSizePresentsIntoTheSizeItHas)
{
    if (std::getenv(kChildFlag)) {
        RunInWindowWithoutManager();
        return;
    }
    if (!xtest::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    // No window manager runs on the server: nobody grants the full-screen size.
    xtest::VirtualDisplay display("1280x1024x24", "xvfb.log");
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start; see xvfb.log in the test's folder";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env = display.Environment();
    for (const char* entry : {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0"}) env.push_back(entry);
    env.push_back(std::string(kChildFlag) + "=1");
    const int status = xtest::RunWithin({self, "--gtest_filter=RealDrawable.*"}, env, ".", "real-drawable.log",
                                        std::chrono::seconds(120));
    EXPECT_EQ(status, 0) << (status < 0 ? "the test on the X server was still running at its limit and was killed"
                                        : "the test on the X server failed")
                         << "; see real-drawable.log in the test's folder";
}
