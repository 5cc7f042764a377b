// Drives the input layer the way the window's event pump does: events go
// through SDL's queue and every one is handed to PlatformInputEvent.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Input.h"
#include "platform/Window.h"

namespace input_test {

inline void Pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) PlatformInputEvent(e);
}

// The events as SDL gives them: a key pressed (a repeat of a held one when
// asked) or released, a mouse button at a place.
inline SDL_Event KeyEvent(SDL_Scancode scancode, bool down, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return e;
}
inline SDL_Event ButtonEvent(Uint8 button, bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Queue... leave the event in SDL's queue for the program's own pump.
inline void QueueKey(SDL_Scancode scancode, bool down)
{
    SDL_Event e = KeyEvent(scancode, down);
    SDL_PushEvent(&e);
}

inline void Key(SDL_Scancode scancode, bool down)
{
    QueueKey(scancode, down);
    Pump();
}

inline void Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
    Pump();
}

// Where the last motion left the cursor: SDL's button events carry it too.
inline int g_cursorX = 0, g_cursorY = 0;

inline void MoveTo(int x, int y, int dx = 0, int dy = 0)
{
    g_cursorX = x;
    g_cursorY = y;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
    Pump();
}

inline void QueueButton(Uint8 button, bool down, int x, int y)
{
    SDL_Event e = ButtonEvent(button, down, x, y);
    SDL_PushEvent(&e);
}

inline void Button(Uint8 button, bool down)
{
    QueueButton(button, down, g_cursorX, g_cursorY);
    Pump();
}

inline void Wheel(int notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
    Pump();
}

// SDL with the offscreen video driver and, when asked, a main window of the
// given size (the back buffer is stretched over it).
class SdlFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        PlatformResetInput();
        g_cursorX = g_cursorY = 0;
    }
    void TearDown() override
    {
        PlatformSetMainWindow(nullptr);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void OpenWindow(int width, int height)
    {
        window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        PlatformSetMainWindow(window);
        Pump();
    }
    SDL_Window* window = nullptr;
};

}  // namespace input_test
