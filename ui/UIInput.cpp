#include "ui/UIInput.h"

namespace {
UIInputHooks g_input;
}

void SetUIInputHooks(const UIInputHooks& hooks) { g_input = hooks; }

bool UIKeyDown(int key, bool once) { return g_input.keyDown && g_input.keyDown(key, once); }
void UIConsumeKey(int key)
{
    if (g_input.consumeKey) g_input.consumeKey(key);
}
bool UIShiftDown() { return g_input.shiftDown && g_input.shiftDown(); }
bool UICtrlDown() { return g_input.ctrlDown && g_input.ctrlDown(); }
int UIMouseWheel() { return g_input.wheel ? g_input.wheel() : 0; }
bool UIAnyKeyDown() { return g_input.anyKeyDown && g_input.anyKeyDown(); }
bool UIMouseDown(int button) { return g_input.mouseDown && g_input.mouseDown(button); }
bool UIMouseNewPress(int button) { return g_input.mouseNewPress && g_input.mouseNewPress(button); }
void UIConsumeMouse(int button)
{
    if (g_input.consumeMouse) g_input.consumeMouse(button);
}

D3DXVECTOR2 UICursor()
{
    int x = 0, y = 0;
    if (g_input.cursor) g_input.cursor(x, y);
    return {float(x), float(y)};
}

D3DXVECTOR2 UIMouseDelta()
{
    int dx = 0, dy = 0;
    if (g_input.mouseDelta) g_input.mouseDelta(dx, dy);
    return {float(dx), float(dy)};
}

bool UIMouseMoved()
{
    const D3DXVECTOR2 d = UIMouseDelta();
    return d.x != 0.0f || d.y != 0.0f;
}

bool UICursorInRect(const IntRect& rect)
{
    int x = 0, y = 0;
    if (g_input.cursor) g_input.cursor(x, y);
    return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

bool UIPadConnected() { return g_input.padConnected && g_input.padConnected(); }
bool UIPadDown(int button, bool consume) { return g_input.padDown && g_input.padDown(button, consume); }

char UIGetChar() { return g_input.getChar ? g_input.getChar() : 0; }
bool UIGetClipboard(std::string& text) { return g_input.getClipboard && g_input.getClipboard(text); }
bool UISetClipboard(const char* text) { return g_input.setClipboard && g_input.setClipboard(text); }
