/*
 * Turns each poll's input into sixteen held flags, which LatchButtons shifts into down and
 * previous while clearing consumed on release; IsDown, IsNewPress and Consume read only those
 * arrays. A connected controller wins, whether from the device or from a feed frame. Otherwise
 * only a device poll with a joystick present reads the joystick, and any other poll releases every
 * button. The stick getters read whichever of the two the last poll used.
 */
#include "core/GamePad.h"

GamePad* g_GamePad = nullptr;

namespace {

// A trigger reading of 30 or more counts as held, 29 does not.
constexpr uint8_t kTriggerThreshold = 30;

// For indices outside 0-15, IsDown and IsNewPress give false and Consume does nothing.
bool ValidButton(int button) { return button >= 0 && button < 16; }

// Hat angles in hundredths of a degree, clockwise from up.
bool HatUp(uint32_t a) { return a == 0 || a == 4500 || a == 31500; }
// Each diagonal sets two directions (4500 is up and right, 31500 is up and left). Any other value
// sets none.
bool HatRight(uint32_t a) { return a == 4500 || a == 9000 || a == 13500; }
bool HatDown(uint32_t a) { return a == 13500 || a == 18000 || a == 22500; }
bool HatLeft(uint32_t a) { return a == 22500 || a == 27000 || a == 31500; }

float LeftAxis(int16_t v) { return float(v) / 32768.0f; }

// Readings within ±8689 give 0. Positive readings are divided by 32767 and negative ones by 32768,
// so both extremes reach exactly ±1.
float RightAxis(int16_t v)
{
    if (v > 8689) return float(v) / 32767.0f;
    if (v < -8689) return float(v) / 32768.0f;
    return 0.0f;
}

}  // namespace

GamePad::GamePad()
{
    padsOpen = PlatformOpenPads();
    // The joystick is opened only once the pads have opened, so a failed pad start leaves both off
    // and the destructor closes neither.
    joystickPresent = padsOpen && PlatformOpenJoystick();
}

GamePad::~GamePad()
{
    if (joystickPresent) PlatformCloseJoystick();
    if (padsOpen) PlatformClosePads();
}

void GamePad::LatchButtons(const uint8_t held[16])
{
    for (int i = 0; i < 16; ++i) {
        previous[i] = down[i];
        down[i] = held[i];
        // Release clears the consumed mark, so the next press is reported again.
        if (!down[i]) consumed[i] = 0;
    }
}

void GamePad::ReadDevice(InputFrame& frame) const
{
    frame.padConnected = padsOpen && PlatformReadPad(frame.pad);
    // On failure the frame gets a default pad state, so stale values from the read never travel
    // on.
    if (!frame.padConnected) frame.pad = PlatformPadState();
}

void GamePad::Poll()
{
    InputFrame frame;
    ReadDevice(frame);
    Poll(frame, InputSource::kDevice);
}

void GamePad::Poll(const InputFrame& frame, InputSource source_)
{
    source = source_;
    uint8_t held[16] = {};
    if (frame.padConnected) {
        padConnected = true;
        pad = frame.pad;
        const uint16_t b = pad.buttons;
        const uint16_t bits[8] = {PAD_START, PAD_BACK, PAD_LEFT_THUMB, PAD_RIGHT_THUMB, PAD_A, PAD_B, PAD_X, PAD_Y};
        // The bit list follows PadButton order 0-7, so held[i] lands on the matching logical
        // button.
        for (int i = 0; i < 8; ++i) held[i] = (b & bits[i]) ? 1 : 0;
        held[PAD_BUTTON_LEFT_TRIGGER] = pad.leftTrigger >= kTriggerThreshold;
        held[PAD_BUTTON_RIGHT_TRIGGER] = pad.rightTrigger >= kTriggerThreshold;
        held[PAD_BUTTON_DPAD_LEFT] = (b & PAD_DPAD_LEFT) ? 1 : 0;
        held[PAD_BUTTON_DPAD_RIGHT] = (b & PAD_DPAD_RIGHT) ? 1 : 0;
        held[PAD_BUTTON_DPAD_UP] = (b & PAD_DPAD_UP) ? 1 : 0;
        held[PAD_BUTTON_DPAD_DOWN] = (b & PAD_DPAD_DOWN) ? 1 : 0;
        LatchButtons(held);
        return;
    }
    padConnected = false;
    pad = PlatformPadState();
    if (!UsesJoystick()) {
        // No pad answers: nothing is held.
        LatchButtons(held);
        return;
    }
    // A joystick that went away reads as released, so nothing stays held.
    PlatformReadJoystick(joystick);
    // The high bit of a button byte means pressed. Joystick buttons 8 and 9 fill slots with no
    // PadButton name, and buttons 10 and 11 land on the trigger slots.
    for (int i = 0; i < 12; ++i) held[i] = (joystick.buttons[i] & 0x80) ? 1 : 0;
    // The hat is the d-pad. Its buttons are released (and lose their consumed
    // state) by the hat alone, so a consumed direction stays consumed while
    // the hat is held rather than firing again on every other poll.
    const uint32_t hat = joystick.pov[0];
    held[PAD_BUTTON_DPAD_LEFT] = HatLeft(hat);
    held[PAD_BUTTON_DPAD_RIGHT] = HatRight(hat);
    held[PAD_BUTTON_DPAD_UP] = HatUp(hat);
    held[PAD_BUTTON_DPAD_DOWN] = HatDown(hat);
    LatchButtons(held);
}

bool GamePad::IsDown(int button, bool consume)
{
    // A consumed button reads as up while it stays held, until LatchButtons sees it released.
    if (!ValidButton(button) || !down[button] || consumed[button]) return false;
    if (consume) consumed[button] = 1;
    return true;
}

bool GamePad::IsNewPress(int button) const
{
    // Unlike IsDown, this never consumes, and it is true only on the poll where the button went
    // down.
    return ValidButton(button) && down[button] && !previous[button] && !consumed[button];
}

void GamePad::Consume(int button)
{
    if (ValidButton(button)) consumed[button] = 1;
}

D3DXVECTOR2 GamePad::JoystickStick(int32_t x, int32_t y, bool deadZone, bool rescale) const
{
    // Axes are divided by 1000 and y is negated so that up is positive. With a dead zone of 0.25
    // and rescale, 0.5 becomes (0.5-0.25)/0.75 ≈ 0.333, and 0.1 becomes 0.
    float v[2] = {float(x) / 1000.0f, -float(y) / 1000.0f};
    if (deadZone) {
        const float dz = deadZoneSize;
        for (float& c : v) {
            if (c > -dz && c < dz) c = 0;
            if (rescale) {
                if (c > 0)
                    c = (c - dz) / (1 - dz);
                else if (c < 0)
                    c = (c + dz) / (1 - dz);
            }
        }
    }
    return {v[0], v[1]};
}

D3DXVECTOR2 GamePad::GetLeftStick(bool deadZone, bool rescale) const
{
    if (padConnected) {
        const int16_t x = pad.thumbLX, y = pad.thumbLY;
        // The dead zone is square and all-or-nothing: once either axis passes ±7849, both raw axes
        // are returned. So x=10000, y=100 gives about (0.305, 0.003).
        if (x > 7849 || x < -7849 || y > 7849 || y < -7849) return {LeftAxis(x), LeftAxis(y)};
        return {0, 0};
    }
    if (UsesJoystick()) return JoystickStick(joystick.lX, joystick.lY, deadZone, rescale);
    return {0, 0};
}

D3DXVECTOR2 GamePad::GetRightStick(bool deadZone, bool rescale) const
{
    if (padConnected) return {RightAxis(pad.thumbRX), RightAxis(pad.thumbRY)};
    if (UsesJoystick()) return JoystickStick(joystick.lRx, joystick.lRy, deadZone, rescale);
    return {0, 0};
}
