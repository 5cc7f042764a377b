/*
 * Drives GamePad through SDL virtual joysticks. Each test attaches either a device SDL sees as a
 * game controller or a plain joystick with one hat, creates the pad, sets raw axis, button and hat
 * values, pumps events, polls, then checks logical buttons 0 to 15 and the two sticks. The fixture
 * owns the virtual device and releases it in TearDown, so a test that unplugs the device itself
 * must reset index and device. Together the cases pin down the button map, new-press and
 * consumption rules, the trigger threshold, stick dead zones and scaling, hat directions, and
 * release on unplug.
 */
#include <gtest/gtest.h>

#include "tests/platform/InputEvents.h"
#include "core/GamePad.h"

using namespace input_test;

namespace {

// A virtual device attached before the pad is created, as a pad plugged in
// before start-up.
class GamePadTest : public SdlFixture {
protected:
    void SetUp() override
    {
        SdlFixture::SetUp();
        // The game-controller subsystem is started per test and quit in TearDown, so each test
        // begins with no devices left from an earlier one.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        // The handle is closed before the virtual device is detached. The -1 and nullptr sentinels
        // skip both steps when nothing was attached or the test already unplugged it.
        if (device) SDL_JoystickClose(device);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SdlFixture::TearDown();
    }
    void Attach(bool controller)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 6;
        desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_MAX : 16;
        desc.nhats = controller ? 0 : 1;
        desc.name = "virtual pad";
        index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_EQ(SDL_IsGameController(index) == SDL_TRUE, controller);
        device = SDL_JoystickOpen(index);
        ASSERT_NE(device, nullptr) << SDL_GetError();
        // The hat starts centred so no direction reads as held before a test sets one.
        if (!controller) SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_CENTERED);
        // The device is fully set up before any GamePad exists, matching a pad plugged in before
        // start-up.
        Pump();
    }
    // Raw axis value for a trigger reading of this byte (0..255) on the pad.
    static Sint16 TriggerRaw(int byte) { return Sint16((byte * 128 + 64) * 2 - 32768); }
    // Raw axis value for a joystick reading (-1000..1000).
    static Sint16 JoystickRaw(int value) { return Sint16(((value + 1000) * 65535 + 1999) / 2000 - 32768); }
    void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(device, axis, value); }
    void Press(int button, bool down) { SDL_JoystickSetVirtualButton(device, button, down ? 1 : 0); }
    void PollAfterEvents(GamePad& pad)
    {
        // Virtual axis, button and hat values reach SDL's joystick state only when events are
        // pumped, so pumping must come before Poll or the pad reads the previous state.
        Pump();
        pad.Poll();
    }

    int index = -1;
    SDL_Joystick* device = nullptr;
};

TEST_F(GamePadTest, NothingAttachedReadsAsNoPad)
{
    GamePad pad;
    pad.Poll();
    EXPECT_FALSE(pad.IsConnected());
    EXPECT_EQ(pad.GetLeftStick(true, true), D3DXVECTOR2(0, 0));
    // With no device, all 16 logical buttons read up and the stick reads zero.
    for (int b = 0; b < 16; ++b) EXPECT_FALSE(pad.IsDown(b));
}

TEST_F(GamePadTest, ControllerButtonsMapToLogicalButtons)
{
    Attach(true);
    GamePad pad;
    const struct {
        SDL_GameControllerButton button;
        int logical;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_START, 0},
        {SDL_CONTROLLER_BUTTON_BACK, 1},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 2},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 3},
        {SDL_CONTROLLER_BUTTON_A, 4},
        {SDL_CONTROLLER_BUTTON_B, 5},
        {SDL_CONTROLLER_BUTTON_X, 6},
        {SDL_CONTROLLER_BUTTON_Y, 7},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 12},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 13},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 14},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 15},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, -1},
    };
    // Each button is pressed alone and released again before the next one, so exactly one logical
    // button may be down. The shoulders (-1) map to none.
    for (const auto& c : cases) {
        Press(c.button, true);
        PollAfterEvents(pad);
        EXPECT_TRUE(pad.IsConnected());
        for (int b = 0; b < 16; ++b) EXPECT_EQ(pad.IsDown(b), b == c.logical) << "button " << c.button << " -> " << b;
        Press(c.button, false);
        PollAfterEvents(pad);
    }
}

TEST_F(GamePadTest, NewPressOnFirstPollOnlyAndConsumption)
{
    Attach(true);
    GamePad pad;
    Press(SDL_CONTROLLER_BUTTON_A, true);
    PollAfterEvents(pad);
    // A press is new only on the first poll that sees it. IsDown with true consumes it: that call
    // answers true, and afterwards plain IsDown reads up even while the button is held. Only a
    // release followed by a new press makes it new again.
    EXPECT_TRUE(pad.IsNewPress(4));
    PollAfterEvents(pad);
    EXPECT_FALSE(pad.IsNewPress(4));
    EXPECT_TRUE(pad.IsDown(4, true));
    EXPECT_FALSE(pad.IsDown(4));
    PollAfterEvents(pad);
    EXPECT_FALSE(pad.IsDown(4));
    Press(SDL_CONTROLLER_BUTTON_A, false);
    PollAfterEvents(pad);
    Press(SDL_CONTROLLER_BUTTON_A, true);
    PollAfterEvents(pad);
    EXPECT_TRUE(pad.IsNewPress(4));
}

TEST_F(GamePadTest, TriggerThreshold)
{
    Attach(true);
    GamePad pad;
    // Worked values: TriggerRaw(29) is (29*128+64)*2-32768 = -25216 and TriggerRaw(30) is -24960.
    // A trigger counts as logical button 10 or 11 from reading 30, not 29.
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, TriggerRaw(29));
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, TriggerRaw(30));
    PollAfterEvents(pad);
    EXPECT_FALSE(pad.IsDown(10));
    EXPECT_TRUE(pad.IsDown(11));
}

TEST_F(GamePadTest, ControllerStickDeadZonesAndDirections)
{
    Attach(true);
    GamePad pad;
    // SDL's y axes point down; the sticks report up as positive.
    const struct {
        Sint16 x, y;
        float expectedX, expectedY;
    } left[] = {
        {7849, 0, 0, 0},
        {-7849, 7849, 0, 0},
        {7850, -100, 7850 / 32768.0f, 100 / 32768.0f},
        {0, -7850, 0, 7850 / 32768.0f},
    };
    // The dead zone is square and covers the whole stick. At 7849 on both axes the stick reads
    // zero. With one axis at 7850, the other axis keeps even a small value (-100), and every value
    // is divided by 32768.
    for (const auto& c : left) {
        Axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        PollAfterEvents(pad);
        const D3DXVECTOR2 stick = pad.GetLeftStick(false, false);
        EXPECT_FLOAT_EQ(stick.x, c.expectedX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(stick.y, c.expectedY) << c.x << "," << c.y;
    }
    const struct {
        Sint16 x, y;
        float expectedX, expectedY;
    } right[] = {
        {32767, 0, 1.0f, 0},
        {-32768, 8689, -1.0f, 0},
        {8690, -8690, 8690 / 32767.0f, 8690 / 32767.0f},
        {0, 32767, 0, -32767 / 32768.0f},  // SDL down is the pad's up, negated
    };
    // With both flags set, positive values are divided by 32767 and negative ones by 32768, so
    // both ends reach exactly 1. The y values are negated before scaling: -8690 gives 8690/32767
    // and 32767 gives -32767/32768. Axis values up to 8689 read as zero.
    for (const auto& c : right) {
        Axis(SDL_CONTROLLER_AXIS_RIGHTX, c.x);
        Axis(SDL_CONTROLLER_AXIS_RIGHTY, c.y);
        PollAfterEvents(pad);
        const D3DXVECTOR2 stick = pad.GetRightStick(true, true);
        EXPECT_FLOAT_EQ(stick.x, c.expectedX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(stick.y, c.expectedY) << c.x << "," << c.y;
    }
}

TEST_F(GamePadTest, JoystickFallbackWithItsHat)
{
    Attach(false);
    GamePad pad;
    PollAfterEvents(pad);
    EXPECT_TRUE(pad.IsConnected());
    const struct {
        Uint8 hat;
        bool left, right, up, down;
    } hats[] = {
        {SDL_HAT_RIGHTUP, false, true, true, false},    {SDL_HAT_UP, false, false, true, false},
        {SDL_HAT_LEFTDOWN, true, false, false, true},   {SDL_HAT_LEFT, true, false, false, false},
        {SDL_HAT_CENTERED, false, false, false, false},
    };
    // Each hat direction maps to logical buttons 12 to 15, and a diagonal sets two of them.
    for (const auto& h : hats) {
        SDL_JoystickSetVirtualHat(device, 0, h.hat);
        PollAfterEvents(pad);
        EXPECT_EQ(pad.IsDown(12), h.left) << int(h.hat);
        EXPECT_EQ(pad.IsDown(13), h.right) << int(h.hat);
        EXPECT_EQ(pad.IsDown(14), h.up) << int(h.hat);
        EXPECT_EQ(pad.IsDown(15), h.down) << int(h.hat);
    }
    // A raw joystick button keeps its own number as the logical button.
    Press(9, true);
    PollAfterEvents(pad);
    EXPECT_TRUE(pad.IsNewPress(9));

    // A direction taken once stays taken while the hat is held.
    SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_UP);
    PollAfterEvents(pad);
    EXPECT_TRUE(pad.IsDown(14, true));
    // A consumed hat direction stays consumed while the hat is held. Centring the hat, then moving
    // it back, makes the direction available again.
    for (int poll = 0; poll < 3; ++poll) {
        PollAfterEvents(pad);
        EXPECT_FALSE(pad.IsDown(14, true)) << poll;
    }
    SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_CENTERED);
    PollAfterEvents(pad);
    SDL_JoystickSetVirtualHat(device, 0, SDL_HAT_UP);
    PollAfterEvents(pad);
    EXPECT_TRUE(pad.IsDown(14, true));
}

TEST_F(GamePadTest, JoystickDeadZoneAndRescale)
{
    Attach(false);
    GamePad pad;
    // Worked values: JoystickRaw rounds up, so 200 gives 6553, -500 gives -16384 and 1000 gives
    // 32767. Axes 0 and 1 feed the left stick, and axes 3 and 4 feed the right stick.
    Axis(0, JoystickRaw(200));
    Axis(1, JoystickRaw(-500));
    Axis(3, JoystickRaw(-500));
    Axis(4, JoystickRaw(1000));
    PollAfterEvents(pad);
    D3DXVECTOR2 stick = pad.GetLeftStick(false, false);
    EXPECT_NEAR(stick.x, 0.2f, 1e-5f);
    EXPECT_NEAR(stick.y, 0.5f, 1e-5f);  // y turned upward
    // With the first flag set, 0.2 drops to zero while 0.5 stays. With both flags set, the part
    // above 0.25 is stretched back to 0..1: 0.5 gives 0.25/0.75.
    stick = pad.GetLeftStick(true, false);
    EXPECT_EQ(stick.x, 0.0f);
    EXPECT_NEAR(stick.y, 0.5f, 1e-5f);
    stick = pad.GetLeftStick(true, true);
    EXPECT_EQ(stick.x, 0.0f);
    EXPECT_NEAR(stick.y, (0.5f - 0.25f) / 0.75f, 1e-5f);
    stick = pad.GetRightStick(true, true);
    EXPECT_NEAR(stick.x, (-0.5f + 0.25f) / 0.75f, 1e-5f);
    EXPECT_NEAR(stick.y, -1.0f, 1e-5f);
}

TEST_F(GamePadTest, UnpluggedJoystickReleasesItsButtons)
{
    Attach(false);
    GamePad pad;
    Press(4, true);
    PollAfterEvents(pad);
    ASSERT_TRUE(pad.IsDown(4));
    // The handle is closed and the device detached here, and both are reset so TearDown does not
    // release them a second time.
    SDL_JoystickClose(device);
    device = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
    PollAfterEvents(pad);
    // After the device is unplugged, a button that was held reads up.
    EXPECT_FALSE(pad.IsDown(4));
}

}  // namespace
