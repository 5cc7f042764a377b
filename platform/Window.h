// The application window over SDL: creation with a GL-capable surface, show
// and minimise, placement, the window procedure each window is bound to, and
// the program's main window. Sizes are client sizes: SDL windows have no
// frame we size ourselves.
#pragma once

#include <functional>

#include "platform/MessageQueue.h"

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };

// Starts SDL's video; false when no video driver works, and when no display
// is there and SDL would fall back to a driver that shows nothing (those are
// used only when SDL_VIDEODRIVER names them).
bool PlatformInitVideo();
// Why the last PlatformInitVideo failed, for the message the program prints.
const char* PlatformVideoError();
// Shuts SDL down after the last window is gone.
void PlatformQuitVideo();

// Creates the hidden window with the given client size (the desktop when
// full screen), binds the procedure and sends it WM_CREATE. Null on failure.
HWND CreateAppWindow(const char* title, int width, int height, bool fullscreen, bool maximized, WNDPROC proc);
// The program's main window (the first one made, until it is released), as
// far as code outside the window layer needs it: message-box owner, title,
// mouse. Tests that make their own window set it.
void PlatformSetMainWindow(SDL_Window* window);
SDL_Window* PlatformMainWindow();
void PlatformSetWindowTitle(const char* title);
// The title last set (also while the program has no main window).
const char* PlatformGetWindowTitle();

// Sends WM_DESTROY, then destroys the window.
void DestroyWindow(HWND window);
// Destroys the window without any message (process end).
void ReleaseWindow(HWND window);
bool IsWindow(HWND window);

// Showing a window activates it: WM_ACTIVATEAPP (1) and WM_SETFOCUS are
// posted as a system would when the window is first shown.
void ShowWindow(HWND window, int command);
// Sends WM_PAINT so that the first pass draws.
void UpdateWindow(HWND window);
void MoveWindow(HWND window, int x, int y);
void GetWindowPosition(HWND window, int& x, int& y);
void SetWindowClientSize(HWND window, int width, int height);
void SetWindowFullscreen(HWND window, bool fullscreen);
// True while the program's main window exists and fills the screen.
bool PlatformIsMainWindowFullscreen();
// The client size and the size of the drawable surface in pixels.
void GetClientSize(HWND window, int& width, int& height);
void GetDrawableSize(HWND window, int& width, int& height);

// The primary display's size, and the client area a maximised window gets.
void GetDesktopSize(int& width, int& height);
void GetFullscreenClientSize(int& width, int& height);

// Keys a program can press on itself (tests and scripted runs).
enum class PlatformKey { LeftAlt, LeftShift, F4, PrintScreen, Return, LeftWindows };
void PlatformPushKey(PlatformKey key, bool down);
// Requests the window be closed, as the window manager's close button does.
void PlatformPushCloseRequest(HWND window);
// Posts what the system would on focus loss or gain, minimise or restore.
void PlatformPushFocus(HWND window, bool gained);

// A window of another client that the program waits on (its message box, a
// dialog program) has the focus while it is up. That is not the program
// losing its activation, which would minimise a full-screen window, and when
// the window closes the program's window is to be where it was. Begin before
// the window shows; End once it has closed: the focus changes of that time
// are dropped, and a main window that was on screen is shown, restored,
// raised and focused again; a loss of its focus in the second after (the
// window manager, late on a loaded machine, still moving the focus for the
// closed window) is told only if the focus has not come back by then. What the program's windows got meanwhile is not
// the program's to act on once the window has closed: End drops it as
// PlatformDropModalInput does. Off the thread that runs the windows, End
// leaves all that to the thread's next pump.
struct ModalWindowScope {
    bool mainWindowOnScreen = false;
};
ModalWindowScope PlatformBeginModal();
void PlatformEndModal(const ModalWindowScope& scope);
// The input the program's windows got while a modal window stood (or a
// test's stand-in answered in its place): the key presses with their text,
// the mouse buttons' presses, the wheel, touches and the game pad's button
// presses are dropped, and the mouse's motion moves the cursor and nothing
// else (PlatformDropQueuedPresses). What was let go meanwhile reads as let
// go, and a key or button pressed meanwhile and still held is no press. The
// windows' own events (exposure, size, a close request) stay. Off the thread
// that runs the windows, left to its next pump.
void PlatformDropModalInput();

// Meanwhile the main window keeps its picture. The backdrop, set by the
// program (null: none), draws the program's frame as it stands and presents
// it, or answers false when it cannot now. Before a question or a dialog
// shows, PlatformDrawModalBackdrop has it draw on the thread that runs the
// windows, so the window shows the program as the question finds it (the
// menu that asked closed), not the last frame shown; whether it drew.
// PlatformWaitForModal runs wait (which shows such a window and waits for
// it) to its end: after a backdrop drawn, on a thread of its own while this
// one has the backdrop draw again every 50 ms, so that the window moved over
// the program's, or one closed just before, leaves nothing on it.
using ModalBackdrop = bool (*)();
void PlatformSetModalBackdrop(ModalBackdrop draw);
bool PlatformDrawModalBackdrop();
void PlatformWaitForModal(const std::function<void()>& wait, bool backdropDrawn);
