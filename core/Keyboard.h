// Keyboard: the polled keyboard. Answers whether a key is held, whether it was
// newly taken (held and not consumed; taking it consumes it until release),
// and which keys the user pressed and what each typed, one per press, in the
// order pressed: they wait in a queue from one poll to the next, so a slow
// frame loses none.
// Keys are the engine's key codes (Escape 1 ... Print Screen 183) throughout.
// It reads the real keyboard, or the frames of an input feed
// (core/InputFeed.h).
#pragma once

#include <cstdint>
#include <span>

#include "core/InputFeed.h"

// Key codes the engine names.
enum KeyCode : int {
    KEY_ESCAPE = 1,
    KEY_BACKSPACE = 14,
    KEY_TAB = 15,
    KEY_Q = 16,
    KEY_W = 17,
    KEY_E = 18,
    KEY_T = 20,
    KEY_Y = 21,
    KEY_I = 23,
    KEY_P = 25,
    KEY_ENTER = 28,
    KEY_LEFT_CTRL = 29,
    KEY_A = 30,
    KEY_S = 31,
    KEY_D = 32,
    KEY_F = 33,
    KEY_G = 34,
    KEY_H = 35,
    KEY_L = 38,
    KEY_GRAVE = 41,
    KEY_LEFT_SHIFT = 42,
    KEY_Z = 44,
    KEY_X = 45,
    KEY_C = 46,
    KEY_V = 47,
    KEY_RIGHT_SHIFT = 54,
    KEY_LEFT_ALT = 56,
    KEY_SPACE = 57,
    KEY_F1 = 59,
    KEY_F2 = 60,
    KEY_F4 = 62,
    KEY_F5 = 63,
    KEY_F12 = 88,
    KEY_KEYPAD_ENTER = 156,
    KEY_RIGHT_CTRL = 157,
    KEY_PRINT_SCREEN = 183,
    KEY_RIGHT_ALT = 184,
    KEY_HOME = 199,
    KEY_UP = 200,
    KEY_LEFT = 203,
    KEY_RIGHT = 205,
    KEY_END = 207,
    KEY_DOWN = 208,
    KEY_DELETE = 211,
    KEY_LEFT_WINDOWS = 219,
    KEY_RIGHT_WINDOWS = 220,
};

// A key press taken from the keyboard's queue: the key, the character it
// typed (0 for none) and whether Shift was held at it.
struct KeyPress {
    int key = 0;
    char c = 0;
    bool shift = false;
};

class Keyboard {
public:
    // exclusive is kept for the callers' sake (the keyboard is never grabbed);
    // textMode translates characters through the user's keyboard layout
    // instead of the fixed US table.
    Keyboard(bool exclusive_, bool textMode_);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Reads the key states and the presses typed since the last poll, and
    // releases the consumed keys let go of.
    void Poll();
    // The same with the key states of a frame. Characters of a fed frame
    // follow the fixed US table, as no keyboard layout comes with it.
    void Poll(const InputFrame& frame, InputSource source);
    // The key states of the real keyboard, into the frame.
    void ReadDevice(InputFrame& frame) const;
    // Held and not consumed; with once, also consumes it: true once per press.
    bool IsKeyDown(int key, bool once = false);
    void Consume(int key);
    // Either side, consumed or not.
    bool IsShiftDown() const;
    bool IsCtrlDown() const;
    bool IsAltDown() const;
    bool IsAnyKeyDown() const;
    // The next character typed, once per press and in the order typed; 0
    // when none waits. Presses that type nothing are passed over, and so is
    // the press of a key consumed meanwhile. What nobody asks for during a
    // whole pass is dropped at the next poll: no one was typing.
    char GetChar();
    // The next press from the same queue that typed a character or is of one
    // of keys, which come whether they typed or not (a text box's editing
    // keys: each press counts once, in its place among the letters, however
    // short); false when none waits. Other presses that type nothing, and
    // those of a key consumed meanwhile, are passed over.
    bool GetPress(KeyPress& press, std::span<const int> keys);

private:
    bool Held(int key) const { return (state[key] & 0x80) != 0; }
    char Typed(const PlatformTypedKey& press) const;
    void QueueTyped(const InputFrame& frame);

    uint8_t state[256] = {};
    uint8_t consumed[256] = {};
    // The presses not read yet, with what they typed, oldest at next.
    struct TypedChar {
        uint8_t key;
        char c;
        bool shift;
    };
    static constexpr int kTypedQueue = 64;
    TypedChar typed[kTypedQueue] = {};
    int typedCount = 0, typedNext = 0;
    bool typedAsked = false;  // GetChar or GetPress was called since the last poll
    [[maybe_unused]] bool exclusive;  // the keyboard is never grabbed; kept as asked
    bool textMode;
    InputSource source = InputSource::kDevice;  // of the last poll
};

// Created at engine start-up, deleted at shutdown.
extern Keyboard* g_Keyboard;
