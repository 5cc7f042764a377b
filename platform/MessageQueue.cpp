#include "platform/MessageQueue.h"

#include <SDL.h>

#include <deque>

#include "platform/Input.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"
#include "platform/Window.h"
#include "platform/WindowEvents.h"

namespace {
std::deque<MSG> g_queue;

void PumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // A termination signal quits as a confirmed quit does. Without a main
    // window yet it waits for one: start-up then ends at the first pump.
    if (HWND window = PlatformMainWindow(); IsWindow(window) && PlatformTakeTerminationRequest())
        PostMessage(window, WM_DESTROY, 0, 0);
    // Another start asked for this instance: restore the window and raise it.
    if (SingleInstanceTakeActivation()) {
        if (HWND window = PlatformMainWindow(); IsWindow(window)) {
            ShowWindow(window, SW_RESTORE);
            SDL_RaiseWindow(window);
        }
    }
    FinishPendingModal();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        PlatformInputEvent(event);
        TranslateEvent(event);
    }
}
}  // namespace

bool PeekMessage(MSG& msg)
{
    if (g_queue.empty()) PumpEvents();
    if (g_queue.empty()) return false;
    msg = g_queue.front();
    g_queue.pop_front();
    return true;
}

void PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_queue.push_back(MSG{window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, WPARAM(exitCode), 0); }

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = WindowProcedureOf(window);
    return proc ? proc(window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

LRESULT DispatchMessage(const MSG& msg)
{
    if (msg.message == WM_QUIT || !msg.hwnd) return 0;
    // A message posted to a window that has been destroyed meanwhile is dropped.
    if (!IsWindow(msg.hwnd)) return 0;
    return SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: return SendMessage(window, WM_CLOSE, 0, 0);
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
        }
    case WM_CLOSE: DestroyWindow(window); return 0;
    default: return 0;
    }
}

void ClearMessageQueue() { g_queue.clear(); }
