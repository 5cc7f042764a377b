// A scripted keyboard, mouse and game pad for the form tests: set what is
// held and where the cursor is, install it, and step the forms.
#pragma once

#include <cstring>
#include <string>

#include "ui/UIHooks.h"
#include "ui/UIInput.h"

struct FakeInput {
    static inline bool keys[256];
    static inline bool consumed[256];
    static inline bool shift;
    static inline bool ctrl;
    static inline int wheel;
    static inline bool mouse[4];
    static inline bool newPress[4];
    static inline bool mouseConsumed[4];
    static inline int x, y, dx, dy;
    static inline bool pad;
    static inline bool padButtons[16];
    static inline bool padConsumed[16];
    // The next character typed (taken once) and the clipboard.
    static inline char typed;
    static inline std::string clipboard;
    static inline bool clipboardWorks;

    static void Reset()
    {
        std::memset(keys, 0, sizeof keys);
        std::memset(consumed, 0, sizeof consumed);
        std::memset(mouse, 0, sizeof mouse);
        std::memset(newPress, 0, sizeof newPress);
        std::memset(mouseConsumed, 0, sizeof mouseConsumed);
        std::memset(padButtons, 0, sizeof padButtons);
        std::memset(padConsumed, 0, sizeof padConsumed);
        shift = ctrl = pad = false;
        typed = 0;
        clipboard.clear();
        clipboardWorks = true;
        wheel = 0;
        x = y = dx = dy = 0;
    }
    static UIInputHooks Hooks()
    {
        UIInputHooks h;
        h.keyDown = [](int k, bool once) {
            if (k < 0 || k > 255 || !keys[k] || consumed[k]) return false;
            if (once) consumed[k] = true;
            return true;
        };
        h.consumeKey = [](int k) {
            if (k >= 0 && k < 256 && keys[k]) consumed[k] = true;
        };
        h.shiftDown = [] { return shift; };
        h.anyKeyDown = [] {
            for (bool k : keys)
                if (k) return true;
            return false;
        };
        h.mouseDown = [](int b) { return b >= 0 && b < 4 && mouse[b] && !mouseConsumed[b]; };
        h.mouseNewPress = [](int b) { return b >= 0 && b < 4 && newPress[b] && !mouseConsumed[b]; };
        h.consumeMouse = [](int b) {
            if (b >= 0 && b < 4 && mouse[b]) mouseConsumed[b] = true;
        };
        h.cursor = [](int& cx, int& cy) { cx = x, cy = y; };
        h.mouseDelta = [](int& mx, int& my) { mx = dx, my = dy; };
        h.padConnected = [] { return pad; };
        h.padDown = [](int b, bool consume) {
            if (b < 0 || b > 15 || !padButtons[b] || padConsumed[b]) return false;
            if (consume) padConsumed[b] = true;
            return true;
        };
        h.ctrlDown = [] { return ctrl; };
        h.wheel = [] { return wheel; };
        h.getChar = [] {
            const char c = typed;
            typed = 0;
            return c;
        };
        h.getClipboard = [](std::string& text) {
            if (clipboardWorks) text = clipboard;
            return clipboardWorks;
        };
        h.setClipboard = [](const char* text) {
            if (clipboardWorks) clipboard = text;
            return clipboardWorks;
        };
        return h;
    }
    // Press and hold a key (released by Release, consumed flags cleared).
    static void Press(int k) { keys[k] = true; }
    static void Release(int k)
    {
        keys[k] = false;
        consumed[k] = false;
    }
    // The mouse moves to (px, py) this step.
    static void MoveTo(int px, int py)
    {
        dx = px - x;
        dy = py - y;
        x = px;
        y = py;
    }
    // Ends a step: motion and new presses last one step only.
    static void EndStep()
    {
        dx = dy = wheel = 0;
        std::memset(newPress, 0, sizeof newPress);
        for (int b = 0; b < 4; ++b)
            if (!mouse[b]) mouseConsumed[b] = false;
    }
    // Lets go of a mouse button.
    static void Up(int b = 0) { mouse[b] = false; }
    static void Click(int px, int py)
    {
        MoveTo(px, py);
        mouse[0] = newPress[0] = true;
    }
};
