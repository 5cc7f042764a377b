// UIControlInput: the input behaviour every control kind shares, in one
// place: the held-key repeat (a step at once, the next after 0.4 s, then one
// every 0.05 s), the 0.5 s double click, the press keys (Space, Return,
// keypad Enter, the pad's A button), arrow-key focus moves, whether effects
// hold a control's input back, and the run-time operations a kind offers the
// form for its groups (radio selection, option-group navigation, drop lists).
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

class UIBaseControl;
class UIForm;

inline constexpr float kUIRepeatFirstDelay = 0.4f;
inline constexpr float kUIRepeatNextDelay = 0.05f;
inline constexpr float kUIDoubleClickTime = 0.5f;

// A held key or arrow repeating: Tick every step with whether it is held;
// when it is held and Ready, the owner takes a step and calls Stepped.
class UIKeyRepeat {
public:
    void Tick(bool held, float dt)
    {
        if (!held) {
            delay = 0.0f;
            first = true;
            return;
        }
        if (delay != 0.0f) {
            delay -= dt;
            if (delay <= 0.0f) delay = 0.0f;
        }
    }
    bool Ready() const { return delay <= 0.0f; }
    void Stepped()
    {
        delay = first ? kUIRepeatFirstDelay : kUIRepeatNextDelay;
        first = false;
    }
    // Tick, and true when a step is due (Stepped already called).
    bool Poll(bool held, float dt)
    {
        Tick(held, dt);
        if (!held || !Ready()) return false;
        Stepped();
        return true;
    }
    float GetDelay() const { return delay; }

private:
    float delay = 0.0f;
    bool first = true;
};

// Clicks and presses: the second one within 0.5 s of the first is a double
// click, and the one after that starts over.
class UIClickTimer {
public:
    void Update(float dt)
    {
        if (left > 0.0f) left -= dt;
    }
    // True for a double click.
    bool Click()
    {
        if (left > 0.0f) {
            left = 0.0f;
            return true;
        }
        left = kUIDoubleClickTime;
        return false;
    }
    float GetTimeLeft() const { return left; }

private:
    float left = 0.0f;
};

// Space, Return or keypad Enter held and not consumed, or the pad's A button
// taken (consumed).
bool UIPressKeyDown();
// Space, Return or keypad Enter held and not consumed (the pad left alone).
bool UIPressKeyHeld();
// The pad connected with its A button down and not consumed; takes it.
bool UIPadPress();
// Consumes Return, Space and keypad Enter so that one press acts once.
void UIConsumePressKeys();
// On the focused control: Down or Right moves the focus on, else Up or Left
// moves it back (each taken once).
void UIArrowFocusStep(UIBaseControl& control);
// The control is its form's focused control.
bool UIIsFocused(const UIBaseControl& control);
// On the focused control: Return or keypad Enter (taken once) moves the focus
// on, or back with Shift. True when it moved.
bool UIReturnFocusStep(UIBaseControl& control);
// The form is hiding, or the control's intro or outro plays: its clicks and
// keys wait.
bool UIInputHeldBack(const UIBaseControl& control);
// The action callback, then the action effect when the control has one.
void UIFireAction(UIBaseControl& control);

// What a kind offers the form beyond updating and drawing; each kind sets the
// entries it has (SetUIKindOps) when it plugs into the kind table.
struct UIKindOps {
    // Radio and option groups: the 16-bit group number, setting the value
    // (option box) or state (button), and a button's behaviour (2 radio).
    uint16_t (*group)(const UIBaseControl& control) = nullptr;
    void (*setValue)(UIBaseControl& control, int value) = nullptr;
    int (*behaviour)(const UIBaseControl& control) = nullptr;
    // A drop list that is open, with its screen rectangle.
    bool (*openDropList)(const UIBaseControl& control, IntRect& rect) = nullptr;
    // Back to rest: un-pressed, closed, no drag.
    void (*resetState)(UIBaseControl& control) = nullptr;
};
void SetUIKindOps(int32_t type, const UIKindOps& ops);
// Empty operations for a type without any.
const UIKindOps& GetUIKindOps(int32_t type);
