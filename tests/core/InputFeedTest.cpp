// The input feed below the keyboard, the mouse and the pad: frames recorded
// from the real devices replay to the same device states, and fed frames run
// the devices' own rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/InputEvents.h"
#include "core/GamePad.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Mouse.h"
#include "core/ScopedSingleton.h"

using namespace input_test;

namespace {

// The program's three devices for the test's span, polled as RunFrame polls them.
class InputFeedTest : public SdlFixture {
protected:
    void TearDown() override
    {
        SetInputFeed(nullptr);
        SetInputRecording(nullptr);
        SdlFixture::TearDown();
    }
    struct Devices {
        ScopedSingleton<Keyboard> keyboard{g_Keyboard, false, true};
        ScopedSingleton<Mouse> mouse{g_Mouse, 800, 600};
        ScopedSingleton<GamePad> pad{g_GamePad};
    };
    // What a caller sees of the devices after one poll pass (taking a key
    // once and a character consumes them, as the forms do).
    static std::string Observe()
    {
        std::string seen = std::to_string(g_Mouse->GetX()) + "," + std::to_string(g_Mouse->GetY()) + " d" +
            std::to_string(g_Mouse->GetDeltaX()) + "," + std::to_string(g_Mouse->GetDeltaY()) + " w" +
            std::to_string(g_Mouse->GetWheel());
        for (int b = 0; b < 2; ++b)
            seen += std::string(" b") + char('0' + g_Mouse->IsDown(b)) + char('0' + g_Mouse->IsNewPress(b));
        seen += std::string(" c") + std::to_string(int(g_Keyboard->GetChar()));
        seen += std::string(" W") + char('0' + g_Keyboard->IsKeyDown(KEY_W, true));
        seen += std::string(" p") + char('0' + g_GamePad->IsConnected());
        return seen;
    }
};

TEST_F(InputFeedTest, ARunRecordedFromTheDevicesReplaysToTheSameStates)
{
    OpenWindow(800, 600);
    InputRecording recording;
    std::vector<std::string> live;
    {
        Devices devices;
        SetInputRecording(&recording);
        const std::vector<void (*)()> passes = {
            [] { MoveTo(100, 50); },
            [] {
                Key(SDL_SCANCODE_W, true);
                Button(SDL_BUTTON_LEFT, true);
            },
            [] {},  // held: taken once already, no new press
            [] {
                MoveTo(900, 20);  // beyond the back buffer: clamped
                Wheel(-2);
                Key(SDL_SCANCODE_LSHIFT, true);
                Key(SDL_SCANCODE_Q, true);
            },
            [] {
                Key(SDL_SCANCODE_W, false);
                Button(SDL_BUTTON_LEFT, false);
                Button(SDL_BUTTON_RIGHT, true);
            },
            [] {
                Key(SDL_SCANCODE_W, true);
                Key(SDL_SCANCODE_LSHIFT, false);
                Key(SDL_SCANCODE_Q, false);
            },
        };
        for (const auto& pass : passes) {
            pass();
            PollInputDevices(true);
            live.push_back(Observe());
        }
        SetInputRecording(nullptr);
    }
    ASSERT_EQ(recording.GetFrames().size(), live.size());
    EXPECT_EQ(live[1], "100,50 d0,0 w0 b11 b00 c119 W1 p0");
    EXPECT_EQ(live[3], "800,20 d800,-30 w-240 b10 b00 c81 W0 p0");

    // New devices, the same frames from the feed: the same answers, with no
    // event reaching the platform layer.
    PlatformResetInput();
    recording.Rewind();
    SetInputFeed(&recording);
    Devices devices;
    std::vector<std::string> replayed;
    for (size_t i = 0; i < live.size(); ++i) {
        PollInputDevices(true);
        replayed.push_back(Observe());
    }
    EXPECT_EQ(replayed, live);
    // A feed that has run out holds nothing.
    PollInputDevices(true);
    EXPECT_FALSE(g_Keyboard->IsAnyKeyDown());
    EXPECT_FALSE(g_Mouse->IsDown(1));
}

TEST_F(InputFeedTest, FedFramesRunTheDevicesRules)
{
    Devices devices;
    InputRecording feed;
    InputFrame frame;
    frame.keys[KEY_A] = 0x80;
    frame.cursorX = 300;
    frame.cursorY = 200;
    frame.mouse.buttons[0] = 0x80;
    frame.padConnected = true;
    frame.pad.buttons = PAD_A;
    frame.pad.leftTrigger = 29;
    frame.pad.thumbRX = 32767;
    feed.Record(frame);  // pass 1: pressed
    feed.Record(frame);  // pass 2: still held
    frame.pad.leftTrigger = 30;
    feed.Record(frame);  // pass 3: the trigger's threshold reached
    frame.padConnected = false;
    frame.keys[KEY_A] = 0;
    feed.Record(frame);  // pass 4: the pad gone, the key let go
    SetInputFeed(&feed);

    PollInputDevices(true);
    EXPECT_TRUE(g_Keyboard->IsKeyDown(KEY_A, true));
    EXPECT_FALSE(g_Keyboard->IsKeyDown(KEY_A, true));
    EXPECT_TRUE(g_Mouse->IsNewPress(0));
    EXPECT_TRUE(g_Mouse->IsInRect({250, 150, 350, 250}));
    EXPECT_TRUE(g_GamePad->IsConnected());
    EXPECT_TRUE(g_GamePad->IsNewPress(PAD_BUTTON_A));
    EXPECT_FALSE(g_GamePad->IsDown(PAD_BUTTON_LEFT_TRIGGER));
    EXPECT_EQ(g_GamePad->GetRightStick(true, true), D3DXVECTOR2(1, 0));

    PollInputDevices(true);
    EXPECT_FALSE(g_Keyboard->IsKeyDown(KEY_A));  // consumed until released
    EXPECT_FALSE(g_Mouse->IsNewPress(0));
    EXPECT_TRUE(g_Mouse->IsDown(0));
    EXPECT_FALSE(g_GamePad->IsNewPress(PAD_BUTTON_A));

    PollInputDevices(true);
    EXPECT_TRUE(g_GamePad->IsDown(PAD_BUTTON_LEFT_TRIGGER));

    // A pad that stops answering leaves nothing held.
    PollInputDevices(true);
    EXPECT_FALSE(g_GamePad->IsConnected());
    EXPECT_FALSE(g_GamePad->IsDown(PAD_BUTTON_A));
    EXPECT_EQ(g_GamePad->GetRightStick(true, true), D3DXVECTOR2(0, 0));
    EXPECT_FALSE(g_Keyboard->IsAnyKeyDown());

    // A pass without a tick moves nothing of the mouse.
    frame.cursorX = 10;
    frame.mouse.buttons[0] = 0;
    feed.Record(frame);
    PollInputDevices(false);
    EXPECT_EQ(g_Mouse->GetX(), 300);
    EXPECT_TRUE(g_Mouse->IsDown(0));
}

// Fed frames carry no keyboard layout: characters follow the US table, with
// Ctrl and a letter giving its control character.
TEST_F(InputFeedTest, FedCharactersFollowTheUsTable)
{
    Devices devices;
    const struct {
        int key;
        bool shift, ctrl;
        char expected;
    } cases[] = {
        {KEY_A, false, false, 'a'},       {KEY_A, true, false, 'A'},      {0x03, true, false, '@'},
        {0x0C, false, false, '-'},        {KEY_ENTER, true, false, 10},   {KEY_C, false, true, 0x03},
        {KEY_BACKSPACE, false, false, 8}, {KEY_ESCAPE, false, false, 27},
    };
    // Modifiers go down a pass before the key, as fingers do: a newly held
    // modifier is a key too, and gives no character.
    InputRecording feed;
    for (const auto& c : cases) {
        InputFrame frame;
        frame.keys[KEY_LEFT_SHIFT] = c.shift ? 0x80 : 0;
        frame.keys[KEY_LEFT_CTRL] = c.ctrl ? 0x80 : 0;
        feed.Record(frame);
        frame.keys[c.key] = 0x80;
        feed.Record(frame);
        feed.Record(InputFrame());
    }
    SetInputFeed(&feed);
    for (const auto& c : cases) {
        PollInputDevices(true);
        EXPECT_EQ(g_Keyboard->GetChar(), 0) << c.key;
        PollInputDevices(true);
        EXPECT_EQ(g_Keyboard->GetChar(), c.expected) << c.key;
        EXPECT_EQ(g_Keyboard->GetChar(), 0) << c.key;  // once per press
        PollInputDevices(true);
    }
}

}  // namespace
