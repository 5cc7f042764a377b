// Scripted input for the form tests, fed to the real keyboard, mouse and game
// pad below the forms (core/InputFeed.h): a test sets what is held and where
// the cursor is, and each Poll hands the devices one frame of it, as the
// program polls them before the forms update. The devices' own rules (taken
// once, consumed until released, new presses, the cursor's motion) apply. A
// key or button let go and pressed again between two polls (a Click while
// the button is down included) is seen going up and down: Poll gives the
// devices a frame with it up first.
#pragma once

#include <cstring>
#include <optional>

#include "core/GamePad.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "core/ScopedSingleton.h"

struct FakeInput {
    // Held keys by key code; Shift and Ctrl held with them.
    static inline bool keys[256];
    static inline bool shift;
    static inline bool ctrl;
    // The wheel's movement of the next poll only.
    static inline int wheel;
    static inline bool mouse[4];
    static inline int x, y;
    // A game controller answers, with these logical buttons held.
    static inline bool pad;
    static inline bool padButtons[16];
    // A character typed at the next poll: its key (with Shift where the US
    // table needs it) goes down for that poll alone.
    static inline char typed;

    // Makes the devices the forms read (where none exist), feeds them and
    // lets go of everything.
    static void Reset()
    {
        std::memset(keys, 0, sizeof keys);
        std::memset(mouse, 0, sizeof mouse);
        std::memset(padButtons, 0, sizeof padButtons);
        std::memset(keyLifted, 0, sizeof keyLifted);
        std::memset(buttonLifted, 0, sizeof buttonLifted);
        shift = ctrl = pad = false;
        typed = 0;
        wheel = 0;
        x = y = 0;
        last = InputFrame();
        keyboard.emplace(g_Keyboard, false, true);
        // A back buffer larger than any test's layout: nothing is clamped.
        mouseDevice.emplace(g_Mouse, 4096, 4096);
        gamePad.emplace(g_GamePad);
        SetInputFeed(&feed);
    }
    // Stops feeding and deletes the devices Reset made.
    static void Remove()
    {
        SetInputFeed(nullptr);
        gamePad.reset();
        mouseDevice.reset();
        keyboard.reset();
    }
    // One poll pass of the devices with what is held now.
    static void Poll()
    {
        InputFrame frame = Held();
        if (typed) {
            bool shifted = false;
            const int key = KeyOf(typed, shifted);
            typed = 0;
            frame.keys[key] = 0x80;
            keyLifted[key] = true;
            if (shifted) frame.keys[KEY_LEFT_SHIFT] = 0x80;
        }
        // What went up and down again since the last poll goes up first,
        // nothing else changing.
        InputFrame lift = last;
        bool lifting = false;
        for (int k = 0; k < 256; ++k)
            if (keyLifted[k] && last.keys[k] && frame.keys[k]) lift.keys[k] = 0, lifting = true;
        for (int b = 0; b < 4; ++b)
            if (buttonLifted[b] && last.mouse.buttons[b] && frame.mouse.buttons[b])
                lift.mouse.buttons[b] = 0, lifting = true;
        if (lifting) {
            lift.mouse.wheel = 0;
            Send(lift);
        }
        std::memset(keyLifted, 0, sizeof keyLifted);
        std::memset(buttonLifted, 0, sizeof buttonLifted);
        Send(frame);
        wheel = 0;
    }

    static void Press(int k) { keys[k] = true; }
    static void Release(int k)
    {
        keys[k] = false;
        keyLifted[k] = true;
    }
    static void MoveTo(int px, int py)
    {
        x = px;
        y = py;
    }
    // Lets go of a mouse button.
    static void Up(int b = 0)
    {
        mouse[b] = false;
        buttonLifted[b] = true;
    }
    // A new press of button 0 at (px, py).
    static void Click(int px, int py)
    {
        MoveTo(px, py);
        mouse[0] = true;
        buttonLifted[0] = true;
    }

private:
    // Hands the frame it is given to every poll.
    struct Feed : InputFeed {
        bool Read(InputFrame& frame) override
        {
            frame = next;
            return true;
        }
        InputFrame next;
    };

    static InputFrame Held()
    {
        InputFrame frame;
        for (int k = 0; k < 256; ++k) frame.keys[k] = keys[k] ? 0x80 : 0;
        if (shift) frame.keys[KEY_LEFT_SHIFT] = 0x80;
        if (ctrl) frame.keys[KEY_LEFT_CTRL] = 0x80;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.mouse.wheel = wheel;
        for (int b = 0; b < 4; ++b) frame.mouse.buttons[b] = mouse[b] ? 0x80 : 0;
        frame.padConnected = pad;
        // The logical buttons as a controller's: 8 and 9 have no control.
        static constexpr uint16_t kBits[16] = {
            PAD_START, PAD_BACK, PAD_LEFT_THUMB, PAD_RIGHT_THUMB, PAD_A,       PAD_B,        PAD_X, PAD_Y, 0, 0,
            0,         0,        PAD_DPAD_LEFT,  PAD_DPAD_RIGHT,  PAD_DPAD_UP, PAD_DPAD_DOWN};
        for (int b = 0; b < 16; ++b)
            if (pad && padButtons[b]) frame.pad.buttons |= kBits[b];
        if (pad && padButtons[PAD_BUTTON_LEFT_TRIGGER]) frame.pad.leftTrigger = 255;
        if (pad && padButtons[PAD_BUTTON_RIGHT_TRIGGER]) frame.pad.rightTrigger = 255;
        return frame;
    }
    static void Send(const InputFrame& frame)
    {
        feed.next = frame;
        last = frame;
        PollInputDevices(true);
    }
    // The key of a character in the US table; shifted tells whether Shift
    // goes with it.
    static int KeyOf(char c, bool& shifted)
    {
        if (c == '\n') return KEY_ENTER;
        if (c == ' ') return KEY_SPACE;
        struct Row {
            int first;
            const char* plain;
            const char* shifted;
        };
        static constexpr Row kRows[] = {{2, "1234567890-=", "!@#$%^&*()_+"},
                                        {16, "qwertyuiop[]", "QWERTYUIOP{}"},
                                        {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                                        {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"}};
        for (const Row& row : kRows)
            for (int i = 0; row.plain[i]; ++i) {
                if (row.plain[i] == c) return row.first + i;
                if (row.shifted[i] == c) {
                    shifted = true;
                    return row.first + i;
                }
            }
        return 0;
    }

    static inline Feed feed;
    static inline InputFrame last;
    static inline bool keyLifted[256];
    static inline bool buttonLifted[4];
    static inline std::optional<ScopedSingleton<Keyboard>> keyboard;
    static inline std::optional<ScopedSingleton<Mouse>> mouseDevice;
    static inline std::optional<ScopedSingleton<GamePad>> gamePad;
};
