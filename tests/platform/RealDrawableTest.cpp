// A full-screen window that did not get the size it asked for: under an X
// server without a window manager the window keeps its 800x600 while SDL
// reports the desktop's 1280x1024. Present and the mouse must follow the
// window the picture is really in. The test runs itself under xvfb-run.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/DrawableSize.h"
#include "platform/GraphicsDevice.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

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
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // No window manager runs under xvfb-run: nobody grants the full-screen size.
    const std::string command = std::string("env ") + kChildFlag +
        "=1 SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " + "xvfb-run -a -s '-screen 0 1280x1024x24' '" + self +
        "' --gtest_filter=RealDrawable.* > real-drawable.log 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "the test under xvfb-run failed; see real-drawable.log in the test's folder";
}
