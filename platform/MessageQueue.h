// Window messages: the engine's window procedure receives Win32-style
// messages with Win32's codes. The pump turns SDL events into them (after the
// input devices have seen each event) and keeps them in one queue that the
// main loop peeks, so the message handling reads as on Windows.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

struct SDL_Window;

using HWND = SDL_Window*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

enum : UINT {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_SYSCOLORCHANGE = 0x0015,
    WM_ACTIVATEAPP = 0x001C,
    WM_WINDOWPOSCHANGING = 0x0046,
    WM_DISPLAYCHANGE = 0x007E,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
};

// WM_SIZE kinds.
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// WM_SYSCOMMAND commands.
enum : WPARAM {
    SC_MINIMIZE = 0xF020,
    SC_MAXIMIZE = 0xF030,
    SC_CLOSE = 0xF060,
    SC_RESTORE = 0xF120,
    SC_TASKLIST = 0xF130
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Takes the oldest message, after translating the platform's pending events;
// false when none is waiting. WM_QUIT carries the exit code in wParam.
bool PeekMessage(MSG& msg);
void PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Calls the window's procedure now.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessage(const MSG& msg);
// What a window does with a message its procedure passes on: SC_CLOSE closes
// and destroys the window, SC_MINIMIZE/SC_RESTORE act on it, the rest is ignored.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Empties the queue (between runs of the program inside one process).
void ClearMessageQueue();
