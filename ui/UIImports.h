// UIImports: every call the forms make upward (to the program shell above
// them), in one record. The program shell fills it at start-up
// (app/EngineWiring.cpp); tests fill what they need. An unset member means
// the feature is off, never a crash.
#pragma once

#include <string>

#include "core/MathTypes.h"

// The program window's layouts; app/ provides them from the window.
struct UIWindowHooks {
    // The current layout index and its size.
    int (*layoutIndex)() = nullptr;
    IntSize (*layoutSize)() = nullptr;
    // 0 x 0 for an index without a size.
    IntSize (*sizeFromIndex)(int index) = nullptr;
};

// The program's keyboard, mouse, pad and clipboard; app/ provides them
// (FormInputHooks).
struct UIInputHooks {
    // Held and not consumed; with once, also consumes the key.
    bool (*keyDown)(int key, bool once) = nullptr;
    void (*consumeKey)(int key) = nullptr;
    bool (*shiftDown)() = nullptr;
    bool (*anyKeyDown)() = nullptr;
    bool (*mouseDown)(int button) = nullptr;
    bool (*mouseNewPress)(int button) = nullptr;
    // The button counts as not held until it is released.
    void (*consumeMouse)(int button) = nullptr;
    // Cursor in back-buffer pixels and its movement this step.
    void (*cursor)(int& x, int& y) = nullptr;
    void (*mouseDelta)(int& dx, int& dy) = nullptr;
    bool (*padConnected)() = nullptr;
    // Logical pad buttons 0-15; with consume, taking one consumes it.
    bool (*padDown)(int button, bool consume) = nullptr;
    bool (*ctrlDown)() = nullptr;
    // Wheel movement this step, 120 a notch.
    int (*wheel)() = nullptr;
    // The character of a new key press, once per press; 0 when none.
    char (*getChar)() = nullptr;
    // The system's text clipboard; false when it cannot be read or written.
    bool (*getClipboard)(std::string& text) = nullptr;
    bool (*setClipboard)(const char* text) = nullptr;
};

struct UIImports {
    // The window's layouts, which forms scale to; app/. Unset: layout 1, 800 x 600.
    UIWindowHooks window;
    // What the forms read of the input devices; app/. Unset: no input.
    UIInputHooks input;
};
extern UIImports g_UIImports;
