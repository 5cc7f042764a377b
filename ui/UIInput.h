// UIInput: what the forms read of the keyboard, the mouse and the game pad,
// which live above them in the program shell. The shell installs the hooks
// once at start-up (InstallUIHooks); tests install their own. Until then no
// key or button is held, the cursor rests at (0, 0) and no pad is connected.
// Keys are the engine's key codes (the classic PC scan-code set).
#pragma once

#include <string>

#include "core/MathTypes.h"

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

void SetUIInputHooks(const UIInputHooks& hooks);

// Engine key codes and pad buttons the forms and controls use.
enum UIKey : int {
    kUIKeyTab = 0x0F,
    kUIKeyReturn = 0x1C,
    kUIKeySpace = 0x39,
    kUIKeyPadEnter = 0x9C,
    kUIKeyUp = 0xC8,
    kUIKeyLeft = 0xCB,
    kUIKeyRight = 0xCD,
    kUIKeyDown = 0xD0,
};
enum UIPadButton : int { kUIPadA = 4, kUIPadLeft = 12, kUIPadRight = 13, kUIPadUp = 14, kUIPadDown = 15 };

bool UIKeyDown(int key, bool once = false);
void UIConsumeKey(int key);
bool UIShiftDown();
bool UICtrlDown();
int UIMouseWheel();
bool UIAnyKeyDown();
bool UIMouseDown(int button);
bool UIMouseNewPress(int button);
void UIConsumeMouse(int button);
D3DXVECTOR2 UICursor();
// The mouse moved this step.
bool UIMouseMoved();
// The cursor's movement this step.
D3DXVECTOR2 UIMouseDelta();
// Strictly inside: a cursor on an edge is outside.
bool UICursorInRect(const IntRect& rect);
bool UIPadConnected();
bool UIPadDown(int button, bool consume = false);
char UIGetChar();
bool UIGetClipboard(std::string& text);
bool UISetClipboard(const char* text);
