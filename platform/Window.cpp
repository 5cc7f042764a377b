#include "platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/DrawableSize.h"
#include "platform/GraphicsDevice.h"
#include "platform/Input.h"
#include "platform/OffscreenDevice.h"
#include "platform/WindowEvents.h"

namespace {
struct Binding {
    HWND window;
    WNDPROC proc;
};
std::vector<Binding> g_windows;
SDL_Window* g_mainWindow = nullptr;
std::string g_videoError;
// The thread that started the video: it pumps the events and owns the windows.
std::thread::id g_windowThread;
// A modal window's end left to that thread: its focus changes to drop, and
// whether the main window is to be brought back.
enum : int { kModalEnded = 1, kBringBackMainWindow = 2, kDropInput = 4 };
std::atomic<int> g_pendingModalEnd{0};
// Once a modal window has closed, the window manager may still be handling
// it: on a loaded machine the focus move it makes for that window can reach
// the main window after the modal end dropped the ones of its time, and is
// no loss of the program's. A loss of the main window's focus in the settle
// time after a modal end is held, and told when that time is up only if the
// window has not had the focus back meanwhile.
constexpr std::chrono::milliseconds kFocusSettleTime{1000};
std::chrono::steady_clock::time_point g_focusSettleEnd{};
bool g_focusLossHeld = false;
ModalBackdrop g_modalBackdrop = nullptr;
// Held while the backdrop draws during a wait. SDL shows its X11 box from a
// forked child; a child forked while another thread of a sanitized build
// held the sanitizer's allocator lock waits for it forever in its first
// allocation. A fork on any other thread takes this first, so none comes
// in the middle of a drawing.
std::mutex g_backdropDrawing;
void HoldBackdropBeforeFork()
{
    if (std::this_thread::get_id() != g_windowThread) g_backdropDrawing.lock();
}
void ReleaseBackdropAfterFork()
{
    if (std::this_thread::get_id() != g_windowThread) g_backdropDrawing.unlock();
}

// Activation as a system reports it: the application first, then the focus.
void PostActivation(HWND window, bool active)
{
    if (active) {
        PostMessage(window, WM_ACTIVATEAPP, 1, 0);
        PostMessage(window, WM_SETFOCUS, 0, 0);
    } else {
        PostMessage(window, WM_KILLFOCUS, 0, 0);
        PostMessage(window, WM_ACTIVATEAPP, 0, 0);
    }
}

void TranslateWindowEvent(HWND window, const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED: PostMessage(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
    case SDL_WINDOWEVENT_MAXIMIZED: PostMessage(window, WM_SIZE, SIZE_MAXIMIZED, 0); break;
    case SDL_WINDOWEVENT_RESTORED: PostMessage(window, WM_SIZE, SIZE_RESTORED, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The focus back after a loss that was held: the program never lost it.
        if (window == g_mainWindow && g_focusLossHeld)
            g_focusLossHeld = false;
        else
            PostActivation(window, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (window == g_mainWindow && std::chrono::steady_clock::now() < g_focusSettleEnd)
            g_focusLossHeld = true;
        else
            PostActivation(window, false);
        break;
    case SDL_WINDOWEVENT_EXPOSED: PostMessage(window, WM_PAINT, 0, 0); break;
    default: break;
    }
}

SDL_Scancode ScancodeOf(PlatformKey key)
{
    switch (key) {
    case PlatformKey::LeftAlt: return SDL_SCANCODE_LALT;
    case PlatformKey::LeftShift: return SDL_SCANCODE_LSHIFT;
    case PlatformKey::F4: return SDL_SCANCODE_F4;
    case PlatformKey::PrintScreen: return SDL_SCANCODE_PRINTSCREEN;
    case PlatformKey::Return: return SDL_SCANCODE_RETURN;
    case PlatformKey::LeftWindows: return SDL_SCANCODE_LGUI;
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Focus moves of our windows: a modal window of another client caused them.
int DropFocusMove(void*, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT) return 1;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_TAKE_FOCUS: return 0;
    default: return 1;
    }
}

// Waits until the display server has handled every request so far, so that
// the events it sent meanwhile are in hand (X11; elsewhere nothing to wait for).
void WaitForServer(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
}

void EndModal(bool bringBack)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Window* window = IsWindow(g_mainWindow) ? g_mainWindow : nullptr;
    WaitForServer(window);
    SDL_PumpEvents();
    SDL_FilterEvents(DropFocusMove, nullptr);
    PlatformDropQueuedPresses();
    if (!bringBack || !window) return;
    g_focusSettleEnd = std::chrono::steady_clock::now() + kFocusSettleTime;
    g_focusLossHeld = false;
    // A window manager may have minimised it meanwhile, and a window that is
    // neither active nor focused takes no input: it is shown, raised and
    // given the focus, as a closed dialog hands its owner back.
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_MINIMIZED)
        ShowWindow(window, SW_RESTORE);
    else if (!(flags & SDL_WINDOW_SHOWN))
        SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}

void PushWindowEvent(HWND window, Uint8 kind)
{
    if (!window) return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
}
}  // namespace

WNDPROC WindowProcedureOf(HWND window)
{
    for (const Binding& b : g_windows)
        if (b.window == window) return b.proc;
    return nullptr;
}

void BindWindowProcedure(HWND window, WNDPROC proc) { g_windows.push_back({window, proc}); }

void UnbindWindowProcedure(HWND window)
{
    std::erase_if(g_windows, [window](const Binding& b) { return b.window == window; });
}

HWND WindowFromId(unsigned id)
{
    SDL_Window* window = SDL_GetWindowFromID(id);
    return IsWindow(window) ? window : nullptr;
}

void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // A quit request from outside (a signal, the session) is a close request.
        if (!g_windows.empty()) PostMessage(g_windows.front().window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT:
        // Sizes are read again after anything that may have changed them.
        PlatformNoteWindowChanged();
        if (HWND window = WindowFromId(event.window.windowID)) TranslateWindowEvent(window, event.window);
        break;
    case SDL_DISPLAYEVENT:
        for (const Binding& b : g_windows) PostMessage(b.window, WM_DISPLAYCHANGE, 0, 0);
        break;
    default: break;
    }
}

bool PlatformInitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    g_videoError.clear();
    // A window's close button is a request to the window procedure, not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // The window procedure alone decides what a full-screen window does when
    // the program loses its activation; SDL's own rule (a full-screen window
    // minimised on any focus loss) would apply also while the program's own
    // message box is up.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        g_videoError = SDL_GetError();
        return false;
    }
    // With no display SDL falls back to a driver that shows nothing: the
    // program would run invisibly, with nobody able to see or stop it. Such a
    // driver is taken only when asked for by name (tests, benchmarks).
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const char* driver = SDL_GetCurrentVideoDriver();
    if ((!asked || !*asked) && driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        g_videoError =
            std::string("no display was found (SDL chose its \"") + driver + "\" driver, which shows nothing)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    // A fresh event source: nothing is held yet.
    PlatformResetInput();
    g_windowThread = std::this_thread::get_id();
    g_pendingModalEnd = 0;
    return true;
}

const char* PlatformVideoError() { return g_videoError.c_str(); }

void PlatformQuitVideo()
{
    if (!g_windows.empty()) return;
    SDL_Quit();
}

void PlatformSetMainWindow(SDL_Window* window) { g_mainWindow = window; }

SDL_Window* PlatformMainWindow() { return g_mainWindow; }

namespace {
// The last title asked for, kept also while no main window exists.
std::string& LastWindowTitle()
{
    static std::string title;
    return title;
}
}  // namespace

void PlatformSetWindowTitle(const char* title)
{
    LastWindowTitle() = title ? title : "";
    if (g_mainWindow) SDL_SetWindowTitle(g_mainWindow, LastWindowTitle().c_str());
}

const char* PlatformGetWindowTitle() { return LastWindowTitle().c_str(); }

HWND CreateAppWindow(const char* title, int width, int height, bool fullscreen, bool maximized, WNDPROC proc)
{
    if (!PlatformInitVideo()) return nullptr;
    GraphicsDevice::PrepareWindowAttributes();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (maximized) flags |= SDL_WINDOW_MAXIMIZED;
    // SDL refuses empty windows; a 0 x 0 request gets the smallest window.
    SDL_Window* window = SDL_CreateWindow(title ? title : "", 0, 0, std::max(width, 1), std::max(height, 1), flags);
    // A driver without GL still gets its window: the graphics start then
    // fails and reports it, as on a system without a usable device.
    if (!window)
        window = SDL_CreateWindow(title ? title : "", 0, 0, std::max(width, 1), std::max(height, 1),
                                  flags & ~Uint32(SDL_WINDOW_OPENGL));
    if (!window) return nullptr;
    KeepGLDriversMapped();
    BindWindowProcedure(window, proc);
    if (!PlatformMainWindow()) PlatformSetMainWindow(window);
    SendMessage(window, WM_CREATE, 0, 0);
    return window;
}

void ReleaseWindow(HWND window)
{
    if (!IsWindow(window)) return;
    UnbindWindowProcedure(window);
    if (PlatformMainWindow() == window) PlatformSetMainWindow(nullptr);
    SDL_DestroyWindow(window);
}

void DestroyWindow(HWND window)
{
    if (!IsWindow(window)) return;
    SendMessage(window, WM_DESTROY, 0, 0);
    ReleaseWindow(window);
}

bool IsWindow(HWND window) { return window && WindowProcedureOf(window) != nullptr; }

void ShowWindow(HWND window, int command)
{
    if (!IsWindow(window)) return;
    switch (command) {
    case SW_HIDE: SDL_HideWindow(window); break;
    // The size message follows at once, as on a system that sends it during
    // the call; drivers that cannot minimise (offscreen) still report it.
    case SW_MINIMIZE:
        SDL_MinimizeWindow(window);
        PostMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(window);
        PostMessage(window, WM_SIZE, SIZE_RESTORED, 0);
        break;
    default: {
        const bool wasShown = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        if (!wasShown) PostActivation(window, true);
        break;
    }
    }
}

void UpdateWindow(HWND window)
{
    if (IsWindow(window)) SendMessage(window, WM_PAINT, 0, 0);
}

void MoveWindow(HWND window, int x, int y)
{
    if (IsWindow(window)) SDL_SetWindowPosition(window, x, y);
}

void GetWindowPosition(HWND window, int& x, int& y)
{
    x = y = 0;
    if (IsWindow(window)) SDL_GetWindowPosition(window, &x, &y);
}

void SetWindowClientSize(HWND window, int width, int height)
{
    PlatformNoteWindowChanged();
    if (IsWindow(window)) SDL_SetWindowSize(window, std::max(width, 1), std::max(height, 1));
}

void SetWindowFullscreen(HWND window, bool fullscreen)
{
    PlatformNoteWindowChanged();
    if (IsWindow(window)) SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool PlatformIsMainWindowFullscreen()
{
    return g_mainWindow && (SDL_GetWindowFlags(g_mainWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GetClientSize(HWND window, int& width, int& height)
{
    width = height = 0;
    if (IsWindow(window)) PlatformGetRealWindowSize(window, width, height);
}

void GetDrawableSize(HWND window, int& width, int& height)
{
    width = height = 0;
    if (IsWindow(window)) PlatformGetRealDrawableSize(window, width, height);
}

void GetDesktopSize(int& width, int& height)
{
    width = height = 0;
    SDL_DisplayMode mode;
    if (PlatformInitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

void GetFullscreenClientSize(int& width, int& height)
{
    SDL_Rect usable{};
    if (PlatformInitVideo() && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        width = usable.w;
        height = usable.h;
    } else {
        GetDesktopSize(width, height);
    }
}

void PlatformPushKey(PlatformKey key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = ScancodeOf(key);
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    if (HWND main = PlatformMainWindow()) event.key.windowID = SDL_GetWindowID(main);
    SDL_PushEvent(&event);
}

void PlatformPushCloseRequest(HWND window) { PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }

void PlatformPushFocus(HWND window, bool gained)
{
    PushWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

ModalWindowScope PlatformBeginModal()
{
    ModalWindowScope scope;
    if (IsWindow(g_mainWindow)) {
        const Uint32 flags = SDL_GetWindowFlags(g_mainWindow);
        scope.mainWindowOnScreen = (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED);
    }
    return scope;
}

void PlatformEndModal(const ModalWindowScope& scope)
{
    if (std::this_thread::get_id() == g_windowThread) {
        EndModal(scope.mainWindowOnScreen);
        return;
    }
    g_pendingModalEnd |= kModalEnded | (scope.mainWindowOnScreen ? kBringBackMainWindow : 0);
}

void PlatformSetModalBackdrop(ModalBackdrop draw) { g_modalBackdrop = draw; }

bool PlatformDrawModalBackdrop()
{
    return g_modalBackdrop && std::this_thread::get_id() == g_windowThread && IsWindow(g_mainWindow) &&
        g_modalBackdrop();
}

void PlatformWaitForModal(const std::function<void()>& wait, bool backdropDrawn)
{
    if (!backdropDrawn || !g_modalBackdrop) {
        wait();
        return;
    }
    static std::once_flag forkGuard;
    std::call_once(forkGuard,
                   [] { pthread_atfork(HoldBackdropBeforeFork, ReleaseBackdropAfterFork, ReleaseBackdropAfterFork); });
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread waiting([&] {
        wait();
        const std::lock_guard<std::mutex> hold(lock);
        done = true;
        ended.notify_one();
    });
    std::unique_lock<std::mutex> hold(lock);
    while (!ended.wait_for(hold, std::chrono::milliseconds(50), [&] { return done; })) {
        hold.unlock();
        {
            const std::lock_guard<std::mutex> drawing(g_backdropDrawing);
            if (g_modalBackdrop) g_modalBackdrop();
        }
        hold.lock();
    }
    hold.unlock();
    waiting.join();
}

void PlatformDropModalInput()
{
    if (std::this_thread::get_id() == g_windowThread)
        PlatformDropQueuedPresses();
    else
        g_pendingModalEnd |= kDropInput;
}

void FinishPendingModal()
{
    const int pending = g_pendingModalEnd.exchange(0);
    if (pending & kModalEnded)
        EndModal((pending & kBringBackMainWindow) != 0);
    else if (pending & kDropInput)
        PlatformDropQueuedPresses();
    // A loss held through the settle time is told once it is up, unless the
    // window has the focus again.
    if (!g_focusLossHeld || std::chrono::steady_clock::now() < g_focusSettleEnd) return;
    g_focusLossHeld = false;
    if (IsWindow(g_mainWindow) && !(SDL_GetWindowFlags(g_mainWindow) & SDL_WINDOW_INPUT_FOCUS))
        PostActivation(g_mainWindow, false);
}
