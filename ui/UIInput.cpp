/*
 * Forwards each input query to the global keyboard, mouse or game pad object after checking its
 * pointer. A missing device therefore reads as nothing held, a zero wheel and no pad connected.
 * Clipboard calls go straight to the platform functions.
 */
#include "ui/UIInput.h"

#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "platform/Clipboard.h"

bool UIKeyDown(int key, bool once) { return g_Keyboard && g_Keyboard->IsKeyDown(key, once); }
void UIConsumeKey(int key)
{
    if (g_Keyboard) g_Keyboard->Consume(key);
}
bool UIShiftDown() { return g_Keyboard && g_Keyboard->IsShiftDown(); }
bool UICtrlDown() { return g_Keyboard && g_Keyboard->IsCtrlDown(); }
bool UIAnyKeyDown() { return g_Keyboard && g_Keyboard->IsAnyKeyDown(); }
// Without a keyboard no press ever waits, so a loop that drains presses ends at once.
bool UIGetPress(KeyPress& press, std::span<const int> keys) { return g_Keyboard && g_Keyboard->GetPress(press, keys); }

int UIMouseWheel() { return g_Mouse ? g_Mouse->GetWheel() : 0; }
bool UIMouseDown(int button) { return g_Mouse && g_Mouse->IsDown(button); }
bool UIMouseNewPress(int button) { return g_Mouse && g_Mouse->IsNewPress(button); }
void UIConsumeMouse(int button)
{
    if (g_Mouse) g_Mouse->Consume(button);
}
D3DXVECTOR2 UICursor() { return g_Mouse ? D3DXVECTOR2(float(g_Mouse->GetX()), float(g_Mouse->GetY())) : D3DXVECTOR2(); }
D3DXVECTOR2 UIMouseDelta()
{
    return g_Mouse ? D3DXVECTOR2(float(g_Mouse->GetDeltaX()), float(g_Mouse->GetDeltaY())) : D3DXVECTOR2();
}
bool UIMouseMoved() { return g_Mouse && (g_Mouse->GetDeltaX() != 0 || g_Mouse->GetDeltaY() != 0); }
bool UICursorInRect(const IntRect& rect)
{
    if (g_Mouse) return g_Mouse->IsInRect(rect);
    // Without a mouse the cursor rests at (0, 0).
    return rect.left < 0 && 0 < rect.right && rect.top < 0 && 0 < rect.bottom;
}

bool UIPadConnected() { return g_GamePad && g_GamePad->IsConnected(); }
bool UIPadDown(int button, bool consume) { return g_GamePad && g_GamePad->IsDown(button, consume); }

bool UIGetClipboard(std::string& text) { return GetClipboardText(text); }
bool UISetClipboard(const char* text) { return SetClipboardText(text); }
