/*
 * Builds the forms' input hooks as lambdas that look up the global keyboard, mouse and game pad on
 * every call, so one set of hooks stays usable whether or not each device exists at that moment.
 */
#include "app/FormInput.h"

#include "core/GamePad.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "platform/Clipboard.h"

UIInputHooks FormInputHooks()
{
    UIInputHooks h;
    // Each device query tests its global first: without the device, keys, buttons and the pad read
    // as not held, and consuming does nothing.
    h.keyDown = [](int key, bool once) { return g_Keyboard && g_Keyboard->IsKeyDown(key, once); };
    h.consumeKey = [](int key) {
        if (g_Keyboard) g_Keyboard->Consume(key);
    };
    h.shiftDown = [] { return g_Keyboard && g_Keyboard->IsShiftDown(); };
    h.anyKeyDown = [] { return g_Keyboard && g_Keyboard->IsAnyKeyDown(); };
    h.mouseDown = [](int button) { return g_Mouse && g_Mouse->IsDown(button); };
    h.mouseNewPress = [](int button) { return g_Mouse && g_Mouse->IsNewPress(button); };
    h.consumeMouse = [](int button) {
        if (g_Mouse) g_Mouse->Consume(button);
    };
    // Both outputs are written on every call, zero without a mouse, so callers never keep stale
    // coordinates; the delta below does the same.
    h.cursor = [](int& x, int& y) {
        x = g_Mouse ? g_Mouse->GetX() : 0;
        y = g_Mouse ? g_Mouse->GetY() : 0;
    };
    h.mouseDelta = [](int& dx, int& dy) {
        dx = g_Mouse ? g_Mouse->GetDeltaX() : 0;
        dy = g_Mouse ? g_Mouse->GetDeltaY() : 0;
    };
    h.padConnected = [] { return g_GamePad && g_GamePad->IsConnected(); };
    h.padDown = [](int button, bool consume) { return g_GamePad && g_GamePad->IsDown(button, consume); };
    h.ctrlDown = [] { return g_Keyboard && g_Keyboard->IsCtrlDown(); };
    h.wheel = [] { return g_Mouse ? g_Mouse->GetWheel() : 0; };
    h.getChar = [] { return g_Keyboard ? g_Keyboard->GetChar() : char(0); };
    // The clipboard hooks depend on no input device.
    h.getClipboard = GetClipboardText;
    h.setClipboard = SetClipboardText;
    return h;
}
