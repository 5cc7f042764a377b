// Raw input as the engine's keyboard, mouse and game pad read it. The window
// layer's event pump hands every SDL event here before translating it; the
// devices then read the state gathered here once per update pass. A key or
// button pressed and released between two reads reads as held for one read,
// and every key press is kept in order with what it typed until a read takes
// it, so neither a quick tap nor a typed letter is lost on a slow frame.
//
// Keys are the engine's key codes (the classic PC scan-code set: Escape 1 ...
// Print Screen 183), mapped from SDL scancodes in one table.
#pragma once

#include <cstdint>

union SDL_Event;

void PlatformInputEvent(const SDL_Event& event);
// Takes the input events out of SDL's queue as a modal window's end wants
// them (platform/Window.h, PlatformDropModalInput): the releases and the
// cursor's place are handed on, every press is dropped; and the game pad's
// buttons pressed since the last read and still held read as let go until
// they are.
void PlatformDropQueuedPresses();
// Forgets every held key and button, typed text, pending motion and the
// cursor position, as after a fresh start of the event source.
void PlatformResetInput();

// --- Keyboard -----------------------------------------------------------------
constexpr int kKeyCodeCount = 256;
// Fills state with 0x80 for every key held or pressed since the last read,
// and 0 for the others.
void PlatformReadKeyboard(uint8_t state[kKeyCodeCount]);

// One key press (auto-repeats are none) with the modifiers held at it and
// the character it typed: the system's text for the press (a Latin-1 byte, 0
// for text that is not one such character), else what the user's keyboard
// layout gives the key with those modifiers (0 for none), or -1 where the
// layout cannot tell (shifted punctuation, keypad keys), leaving the caller
// to its own table.
enum : uint8_t { kTypedShift = 1, kTypedCtrl = 2 };
struct PlatformTypedKey {
    uint8_t key = 0;  // engine key code
    uint8_t modifiers = 0;  // kTypedShift, kTypedCtrl
    int16_t character = -1;
};
// The presses since the last read, oldest first, at most max of them; the
// rest wait for the next read.
int PlatformReadTypedKeys(PlatformTypedKey* out, int max);
// Engine key code of an SDL scancode (0 when it has none), and back.
int PlatformKeyCodeFromScancode(int scancode);
int PlatformScancodeFromKeyCode(int keyCode);

// --- Mouse ----------------------------------------------------------------------
struct PlatformMouseState {
    int32_t dx = 0, dy = 0;  // relative motion since the last read
    int32_t wheel = 0;  // 120 per notch, away from the user positive
    uint8_t buttons[4] = {};  // 0x80 held: left, right, middle, fourth
};
// Motion and wheel since the last read (then cleared) and the buttons held now
// or pressed since the last read.
void PlatformReadMouse(PlatformMouseState& state);
// The cursor in back-buffer pixels of the main window, whose back buffer is
// backBufferWidth x backBufferHeight and is shown scaled to fit the window
// (platform/Letterbox.h; over the bars the cursor reads as on the edge). False
// until the cursor has been seen over the window.
bool PlatformGetCursorPosition(int backBufferWidth, int backBufferHeight, int& x, int& y);
// Screen position of the main window's client area (0, 0 without a window).
void PlatformGetClientOrigin(int& x, int& y);
bool PlatformGetCursorScreenPosition(int& x, int& y);
void PlatformSetCursorScreenPosition(int x, int y);
void PlatformShowCursor(bool show);

// --- Game pad -------------------------------------------------------------------
// Sessions of the pad subsystem: the game pad opens one for its lifetime.
bool PlatformOpenPads();
void PlatformClosePads();

// The first game controller, in the layout of an XInput pad state: y axes
// point up, triggers 0..255, sticks -32768..32767.
enum : uint16_t {
    PAD_DPAD_UP = 0x0001,
    PAD_DPAD_DOWN = 0x0002,
    PAD_DPAD_LEFT = 0x0004,
    PAD_DPAD_RIGHT = 0x0008,
    PAD_START = 0x0010,
    PAD_BACK = 0x0020,
    PAD_LEFT_THUMB = 0x0040,
    PAD_RIGHT_THUMB = 0x0080,
    PAD_LEFT_SHOULDER = 0x0100,
    PAD_RIGHT_SHOULDER = 0x0200,
    PAD_A = 0x1000,
    PAD_B = 0x2000,
    PAD_X = 0x4000,
    PAD_Y = 0x8000,
};
struct PlatformPadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};
// False when no game controller answers.
bool PlatformReadPad(PlatformPadState& state);

// The fallback device: the first joystick, read as a classic PC joystick:
// axes -1000..1000 with y down, hats in hundredths of a degree clockwise from
// up (0xFFFFFFFF centred), button bytes 0x80 held.
struct PlatformJoystickState {
    int32_t lX = 0, lY = 0, lZ = 0, lRx = 0, lRy = 0, lRz = 0;
    uint32_t pov[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[128] = {};
};
// Opens the first attached joystick; false when there is none.
bool PlatformOpenJoystick();
void PlatformCloseJoystick();
// False (state cleared) when the joystick is gone.
bool PlatformReadJoystick(PlatformJoystickState& state);
