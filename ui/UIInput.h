// UIInput: what the forms read of the keyboard, the mouse and the game pad
// (core/'s devices, g_Keyboard, g_Mouse and g_GamePad) and of the system's
// clipboard. While a device does not exist no key or button is held, the
// cursor rests at (0, 0) and no pad is connected.
#pragma once

#include <span>
#include <string>

#include "core/GamePad.h"  // PadButton
#include "core/Keyboard.h"  // KeyCode
#include "core/MathTypes.h"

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
// The next key press that typed a character or is of one of keys, in the
// order pressed (Keyboard::GetPress); false when none waits.
bool UIGetPress(KeyPress& press, std::span<const int> keys);
// The system's text clipboard; false when it cannot be read or written.
bool UIGetClipboard(std::string& text);
bool UISetClipboard(const char* text);
