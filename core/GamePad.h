// GamePad: one game pad as sixteen logical buttons and two sticks. A game
// controller (the first one, read like an XInput pad) comes first; when none
// answers, the first joystick attached at creation stands in, with its hat as
// the d-pad. Buttons share the held / previous / consumed scheme of the
// keyboard and the mouse. It reads the real pad, or the frames of an input
// feed (core/InputFeed.h), which carry a game controller's state only.
#pragma once

#include <cstdint>

#include "core/InputFeed.h"
#include "core/MathTypes.h"
#include "platform/Input.h"

// The logical buttons, as a game controller's buttons map onto them (a
// joystick's first twelve buttons map one to one).
enum PadButton : int {
    PAD_BUTTON_START = 0,
    PAD_BUTTON_BACK = 1,
    PAD_BUTTON_LEFT_THUMB = 2,
    PAD_BUTTON_RIGHT_THUMB = 3,
    PAD_BUTTON_A = 4,
    PAD_BUTTON_B = 5,
    PAD_BUTTON_X = 6,
    PAD_BUTTON_Y = 7,
    PAD_BUTTON_LEFT_TRIGGER = 10,
    PAD_BUTTON_RIGHT_TRIGGER = 11,
    PAD_BUTTON_DPAD_LEFT = 12,
    PAD_BUTTON_DPAD_RIGHT = 13,
    PAD_BUTTON_DPAD_UP = 14,
    PAD_BUTTON_DPAD_DOWN = 15,
};

class GamePad {
public:
    GamePad();
    ~GamePad();
    GamePad(const GamePad&) = delete;
    GamePad& operator=(const GamePad&) = delete;

    void Poll();
    // The same with the pad's part of a frame; the joystick is read only
    // when the frame comes from the device and no controller answered.
    void Poll(const InputFrame& frame, InputSource source);
    // Whether the game controller answers and its state, into the frame.
    void ReadDevice(InputFrame& frame) const;
    // A joystick was set up, or a game controller answered the last poll.
    bool IsConnected() const { return UsesJoystick() || padConnected; }
    // Buttons 0-15; with consume, taking the button consumes it until release.
    bool IsDown(int button, bool consume = false);
    bool IsNewPress(int button) const;
    void Consume(int button);
    // Up is positive y. The flags apply to the joystick only: the controller's
    // sticks have fixed dead zones.
    D3DXVECTOR2 GetLeftStick(bool deadZone, bool rescale) const;
    D3DXVECTOR2 GetRightStick(bool deadZone, bool rescale) const;

private:
    // The joystick stands in while polls come from the device.
    bool UsesJoystick() const { return joystickPresent && source == InputSource::kDevice; }
    D3DXVECTOR2 JoystickStick(int32_t x, int32_t y, bool deadZone, bool rescale) const;
    void LatchButtons(const uint8_t held[16]);

    bool joystickPresent = false;
    uint8_t down[16] = {};
    uint8_t previous[16] = {};
    uint8_t consumed[16] = {};
    float deadZoneSize = 0.25f;
    PlatformJoystickState joystick;
    bool padConnected = false;
    PlatformPadState pad;
    bool padsOpen = false;
    InputSource source = InputSource::kDevice;  // of the last poll
};

// Created at engine start-up, deleted at shutdown.
extern GamePad* g_GamePad;
