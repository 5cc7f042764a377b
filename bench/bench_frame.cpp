// An idle frame (clear, begin, end, present with nothing drawn) on SDL's
// offscreen driver: one pass of our main loop with its device layer, next to
// a bare SDL + GL clear-and-swap loop.
#include <SDL.h>
#include <SDL_opengl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/AppWindow.h"
#include "app/FrameTimer.h"
#include "app/WinMain.h"
#include "platform/Window.h"

namespace {
void UseOffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

void BM_EngineIdlePass(benchmark::State& state)
{
    UseOffscreenDriver();
    AppWindow& app = g_AppWindow;
    app = AppWindow();
    app.SetLayoutSize(1);
    HWND window = CreateAppWindow("bench", 800, 600, false, false, MainWndProc);
    app.SetHwnd(window);
    if (!window || !InitGraphics()) {
        state.SkipWithError("no window or device");
        ReleaseWindow(window);
        return;
    }
    StartupEngine();
    ShowWindow(window, SW_SHOW);
    g_FrameTimer = new FrameTimer();
    MSG msg;
    for (auto _ : state) {
        while (PeekMessage(msg)) DispatchMessage(msg);
        // Passes without a tick only draw: the idle frame.
        RunFrame(false, float(g_FrameTimer->GetFps()));
    }
    ShutdownEngine();
    ShutdownGraphics();
    ClearMessageQueue();
    ReleaseWindow(window);
    PlatformQuitVideo();
}
BENCHMARK(BM_EngineIdlePass)->Unit(benchmark::kMicrosecond);

void BM_BareSdlGlClearSwap(benchmark::State& state)
{
    UseOffscreenDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_GL_SetSwapInterval(0);
    glViewport(0, 0, 800, 600);
    SDL_Event event;
    for (auto _ : state) {
        while (SDL_PollEvent(&event)) {
        }
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_BareSdlGlClearSwap)->Unit(benchmark::kMicrosecond);
}  // namespace
