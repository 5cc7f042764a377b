#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "tests/platform/InputEvents.h"

// A box nobody can see (no display here) is reported as not shown: 0, never
// a button, so a yes/no question is not taken as answered "no" (or "yes").
// The report goes by the running program's name, each of its lines, those
// of a text of several lines too.
TEST(MessageBox, ABoxThatCannotBeShownAnswersNothing)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    SetMessageBoxHandler(nullptr);
    for (const char* program : {"Vantrel", "Kestrav Editor"}) {
        PlatformSetProgramName(program);
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlatformMessageBox("Do you really want to quit?", "Vantrel", MB_YESNO | MB_ICONQUESTION), 0);
        EXPECT_EQ(PlatformMessageBox("Error opening file: x", "Load Error", MB_OK), 0);
        EXPECT_EQ(PlatformMessageBox("Not able to run due to:\nGraphics Software or Hardware\n\nthe driver",
                                     "Application Error", MB_OK | MB_ICONERROR),
                  0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Do you really want to quit?"), std::string::npos) << said;
        EXPECT_NE(said.find("Load Error"), std::string::npos) << said;
        EXPECT_NE(said.find("Graphics Software or Hardware"), std::string::npos) << said;
        const std::string other = program == std::string("Vantrel") ? "Kestrav Editor" : "Vantrel";
        EXPECT_EQ(said.find(other + ": "), std::string::npos) << said;
        // (SDL's helper program, where it tries one, says its own lines.)
        const std::string name = program;
        EXPECT_NE(said.find(": Not able to run due to:\n" + name + ": Graphics Software or Hardware\n" + name + ": \n" +
                            name + ": the driver\n"),
                  std::string::npos)
            << said;
    }
    PlatformSetProgramName(nullptr);
}

namespace {

// The program's window on the offscreen driver, and what reaches it while
// a question stands: the test's handler answers the question and queues
// the events the window got meanwhile.
class WhileAQuestionStands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlatformInitVideo()) << PlatformVideoError();
        window = CreateAppWindow("Vantrel", 800, 600, false, false, DefWindowProc);
        ASSERT_NE(window, nullptr);
        Pump();
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        g_meanwhile = nullptr;
        ReleaseWindow(window);
        PlatformQuitVideo();
    }
    // As the program's loop takes the window's messages.
    static void Pump()
    {
        MSG msg;
        while (PeekMessage(msg)) DispatchMessage(msg);
    }
    static void Queue(SDL_Event event)
    {
        event.key.windowID = SDL_GetWindowID(PlatformMainWindow());
        SDL_PushEvent(&event);
    }
    // A question answered Cancel by the handler, after what the window gets.
    static int AskWhile(std::function<void()> meanwhile)
    {
        g_meanwhile = std::move(meanwhile);
        SetMessageBoxHandler([](const char*, const char*, unsigned) {
            g_meanwhile();
            return int(IDCANCEL);
        });
        return PlatformMessageBox("Save the changes?", "Kestrav Editor", MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    static bool Held(const uint8_t* keys, SDL_Scancode scancode)
    {
        return keys[PlatformKeyCodeFromScancode(scancode)] & 0x80;
    }

    static inline std::function<void()> g_meanwhile;
    HWND window = nullptr;
};

}  // namespace

// Keys pressed and typed, mouse buttons pressed, the wheel turned while the
// question stood are not acted on after the answer, nor are the repeats of a
// key still held then; what was let go meanwhile reads as let go, and the
// cursor is where the mouse went, with no motion to act on.
TEST_F(WhileAQuestionStands, WhatTheWindowGotMeanwhileIsNoPress)
{
    Queue(input_test::KeyEvent(SDL_SCANCODE_LSHIFT, true));
    Pump();
    uint8_t keys[kKeyCodeCount];
    PlatformReadKeyboard(keys);
    ASSERT_TRUE(Held(keys, SDL_SCANCODE_LSHIFT));
    PlatformMouseState mouse;
    PlatformReadMouse(mouse);
    PlatformTypedKey typed[8];
    ASSERT_EQ(PlatformReadTypedKeys(typed, 8), 1);

    EXPECT_EQ(AskWhile([] {
                  Queue(input_test::KeyEvent(SDL_SCANCODE_LSHIFT, false));
                  Queue(input_test::KeyEvent(SDL_SCANCODE_T, true));
                  SDL_Event text{};
                  text.type = SDL_TEXTINPUT;
                  SDL_strlcpy(text.text.text, "t", sizeof text.text.text);
                  Queue(text);
                  Queue(input_test::KeyEvent(SDL_SCANCODE_T, true, true));
                  Queue(input_test::KeyEvent(SDL_SCANCODE_DELETE, true));
                  Queue(input_test::KeyEvent(SDL_SCANCODE_DELETE, false));
                  Queue(input_test::ButtonEvent(SDL_BUTTON_RIGHT, true, 300, 200));
                  Queue(input_test::ButtonEvent(SDL_BUTTON_LEFT, true, 300, 200));
                  Queue(input_test::ButtonEvent(SDL_BUTTON_LEFT, false, 300, 200));
                  SDL_Event wheel{};
                  wheel.type = SDL_MOUSEWHEEL;
                  wheel.wheel.y = 2;
                  Queue(wheel);
                  SDL_Event motion{};
                  motion.type = SDL_MOUSEMOTION;
                  motion.motion.x = 400;
                  motion.motion.y = 320;
                  motion.motion.xrel = 100;
                  motion.motion.yrel = 120;
                  Queue(motion);
              }),
              IDCANCEL);
    // T is still held after the answer: it repeats.
    Queue(input_test::KeyEvent(SDL_SCANCODE_T, true, true));
    Pump();
    PlatformReadKeyboard(keys);
    for (SDL_Scancode key : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_T, SDL_SCANCODE_DELETE})
        EXPECT_FALSE(Held(keys, key)) << SDL_GetScancodeName(key);
    EXPECT_EQ(PlatformReadTypedKeys(typed, 8), 0);
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.buttons[0] | mouse.buttons[1], 0);
    EXPECT_EQ(mouse.wheel, 0);
    EXPECT_EQ(mouse.dx, 0);
    EXPECT_EQ(mouse.dy, 0);
    int x = 0, y = 0;
    ASSERT_TRUE(PlatformGetCursorPosition(800, 600, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 320);

    // Pressed again once the question is gone, a key and a button are.
    Queue(input_test::KeyEvent(SDL_SCANCODE_T, false));
    Queue(input_test::KeyEvent(SDL_SCANCODE_T, true));
    Queue(input_test::ButtonEvent(SDL_BUTTON_RIGHT, false, 400, 320));
    Queue(input_test::ButtonEvent(SDL_BUTTON_RIGHT, true, 400, 320));
    Pump();
    PlatformReadKeyboard(keys);
    EXPECT_TRUE(Held(keys, SDL_SCANCODE_T));
    PlatformReadMouse(mouse);
    EXPECT_EQ(mouse.buttons[1], 0x80);
}

// A game pad's button pressed while the question stood and held through
// the answer reads as let go until it is; one held from before stays held.
TEST_F(WhileAQuestionStands, APadButtonPressedMeanwhileIsNoPress)
{
    // The window never has the focus here, which SDL's pad readings
    // otherwise wait for.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(PlatformOpenPads()) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    static SDL_Joystick* device = nullptr;
    device = SDL_JoystickOpen(index);
    ASSERT_NE(device, nullptr) << SDL_GetError();
    Pump();
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_B, 1);
    Pump();
    PlatformPadState pad;
    ASSERT_TRUE(PlatformReadPad(pad));
    ASSERT_EQ(pad.buttons, PAD_B);

    AskWhile([] { SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_A, 1); });
    Pump();
    ASSERT_TRUE(PlatformReadPad(pad));
    EXPECT_EQ(pad.buttons, PAD_B);
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_A, 0);
    Pump();
    ASSERT_TRUE(PlatformReadPad(pad));
    SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_A, 1);
    Pump();
    ASSERT_TRUE(PlatformReadPad(pad));
    EXPECT_EQ(pad.buttons, PAD_A | PAD_B);

    SDL_JoystickClose(device);
    SDL_JoystickDetachVirtual(index);
    PlatformClosePads();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
}

// Just after a box has closed, the window manager may still be moving the
// focus for it (late on a loaded machine): a loss of the main window's focus
// then is told only if the focus has not come back within the settle time.
// Long after a box, a loss is told at once.
TEST_F(WhileAQuestionStands, AFocusLossJustAfterTheBoxIsToldOnlyIfTheFocusStaysAway)
{
    const auto focusMessages = [] {
        std::vector<UINT> seen;
        MSG msg;
        while (PeekMessage(msg))
            if (msg.message == WM_KILLFOCUS || msg.message == WM_SETFOCUS) seen.push_back(msg.message);
        return seen;
    };
    // The focus back at once: nothing told.
    PlatformEndModal(ModalWindowScope{true});
    focusMessages();
    PlatformPushFocus(window, false);
    PlatformPushFocus(window, true);
    EXPECT_EQ(focusMessages(), std::vector<UINT>{});
    // The focus away past the settle time: the loss is told then.
    PlatformEndModal(ModalWindowScope{true});
    focusMessages();
    PlatformPushFocus(window, false);
    EXPECT_EQ(focusMessages(), std::vector<UINT>{});
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(focusMessages(), std::vector<UINT>{WM_KILLFOCUS});
    PlatformPushFocus(window, false);
    EXPECT_EQ(focusMessages(), std::vector<UINT>{WM_KILLFOCUS});
}
