#include "ui/UIInput.h"

#include "ui/UIImports.h"

namespace {
const UIInputHooks& Input() { return g_UIImports.input; }
}  // namespace

bool UIKeyDown(int key, bool once) { return Input().keyDown && Input().keyDown(key, once); }
void UIConsumeKey(int key)
{
    if (Input().consumeKey) Input().consumeKey(key);
}
bool UIShiftDown() { return Input().shiftDown && Input().shiftDown(); }
bool UICtrlDown() { return Input().ctrlDown && Input().ctrlDown(); }
int UIMouseWheel() { return Input().wheel ? Input().wheel() : 0; }
bool UIAnyKeyDown() { return Input().anyKeyDown && Input().anyKeyDown(); }
bool UIMouseDown(int button) { return Input().mouseDown && Input().mouseDown(button); }
bool UIMouseNewPress(int button) { return Input().mouseNewPress && Input().mouseNewPress(button); }
void UIConsumeMouse(int button)
{
    if (Input().consumeMouse) Input().consumeMouse(button);
}

D3DXVECTOR2 UICursor()
{
    int x = 0, y = 0;
    if (Input().cursor) Input().cursor(x, y);
    return {float(x), float(y)};
}

D3DXVECTOR2 UIMouseDelta()
{
    int dx = 0, dy = 0;
    if (Input().mouseDelta) Input().mouseDelta(dx, dy);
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
    if (Input().cursor) Input().cursor(x, y);
    return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

bool UIPadConnected() { return Input().padConnected && Input().padConnected(); }
bool UIPadDown(int button, bool consume) { return Input().padDown && Input().padDown(button, consume); }

char UIGetChar() { return Input().getChar ? Input().getChar() : 0; }
bool UIGetClipboard(std::string& text) { return Input().getClipboard && Input().getClipboard(text); }
bool UISetClipboard(const char* text) { return Input().setClipboard && Input().setClipboard(text); }
