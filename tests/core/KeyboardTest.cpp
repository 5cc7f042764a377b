#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/InputEvents.h"
#include "core/Keyboard.h"

using namespace input_test;

namespace {

class KeyboardTest : public SdlFixture {};

TEST_F(KeyboardTest, KeyTakenOnceAnswersOncePerPress)
{
    Keyboard keyboard(false, true);
    Key(SDL_SCANCODE_W, true);
    keyboard.Poll();
    EXPECT_TRUE(keyboard.IsKeyDown(KEY_W, false));
    EXPECT_TRUE(keyboard.IsKeyDown(KEY_W, true));
    EXPECT_FALSE(keyboard.IsKeyDown(KEY_W, true));
    // Held across many passes, it stays consumed.
    for (int pass = 0; pass < 3; ++pass) {
        keyboard.Poll();
        EXPECT_FALSE(keyboard.IsKeyDown(KEY_W, false));
        EXPECT_FALSE(keyboard.IsKeyDown(KEY_W, true));
    }
    EXPECT_TRUE(keyboard.IsAnyKeyDown());
    Key(SDL_SCANCODE_W, false);
    keyboard.Poll();
    EXPECT_FALSE(keyboard.IsAnyKeyDown());
    Key(SDL_SCANCODE_W, true);
    keyboard.Poll();
    EXPECT_TRUE(keyboard.IsKeyDown(KEY_W, true));
}

TEST_F(KeyboardTest, KeyCodesFollowTheScanCodeSet)
{
    Keyboard keyboard(false, true);
    const struct {
        SDL_Scancode scancode;
        int code;
    } keys[] = {{SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_RETURN, 28},       {SDL_SCANCODE_KP_ENTER, 156},
                {SDL_SCANCODE_F4, 62},    {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_LGUI, 219},
                {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_UP, 200},          {SDL_SCANCODE_KP_DIVIDE, 181}};
    for (const auto& k : keys) {
        Key(k.scancode, true);
        keyboard.Poll();
        EXPECT_TRUE(keyboard.IsKeyDown(k.code)) << k.code;
        Key(k.scancode, false);
        keyboard.Poll();
        EXPECT_FALSE(keyboard.IsKeyDown(k.code)) << k.code;
    }
    Key(SDL_SCANCODE_RCTRL, true);
    Key(SDL_SCANCODE_LALT, true);
    keyboard.Poll();
    keyboard.Consume(157);
    EXPECT_TRUE(keyboard.IsCtrlDown());  // consumed or not
    EXPECT_TRUE(keyboard.IsAltDown());
    EXPECT_FALSE(keyboard.IsShiftDown());
}

// A tap that falls between two polls (a slow frame) is seen by one poll,
// with its typed character, and is gone at the next.
TEST_F(KeyboardTest, ATapBetweenTwoPollsIsSeenOnce)
{
    for (const bool textMode : {false, true}) {
        Keyboard keyboard(false, textMode);
        Key(SDL_SCANCODE_A, true);
        if (textMode) Text("\xC3\xA9");
        Key(SDL_SCANCODE_A, false);
        keyboard.Poll();
        EXPECT_TRUE(keyboard.IsKeyDown(KEY_A)) << textMode;
        EXPECT_EQ(keyboard.GetChar(), textMode ? char(0xE9) : 'a') << textMode;
        keyboard.Poll();
        EXPECT_FALSE(keyboard.IsKeyDown(KEY_A)) << textMode;
        EXPECT_EQ(keyboard.GetChar(), 0) << textMode;
        // Pressed again later without typed text: the layout decides, not
        // the earlier tap's text.
        Key(SDL_SCANCODE_A, true);
        keyboard.Poll();
        EXPECT_EQ(keyboard.GetChar(), 'a') << textMode;
        Key(SDL_SCANCODE_A, false);
        keyboard.Poll();
    }
}

TEST_F(KeyboardTest, GetCharGivesOneCharacterPerPress)
{
    Keyboard keyboard(false, false);
    Key(SDL_SCANCODE_A, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 'a');
    EXPECT_EQ(keyboard.GetChar(), 0);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 0);  // still held: no repeat
    Key(SDL_SCANCODE_A, false);
    keyboard.Poll();
    Key(SDL_SCANCODE_A, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 'a');

    // Two keys pressed between two polls: in the order pressed, whatever
    // their codes (A 30 before Q 16).
    Key(SDL_SCANCODE_A, false);
    keyboard.Poll();
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_Q, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 'a');
    EXPECT_EQ(keyboard.GetChar(), 'q');
    EXPECT_EQ(keyboard.GetChar(), 0);
}

// Typing faster than the frames come: every press between two polls types
// its character, in the order typed, read one a pass as a text box reads
// them; a shifted letter whose Shift went down with it keeps its capital, a
// letter typed twice in one frame comes twice, and the system's text for
// each press goes with that press.
TEST_F(KeyboardTest, EveryCharacterTypedBetweenSlowPollsComesInOrder)
{
    struct Press {
        SDL_Scancode key;
        bool shift;
        const char* text;  // what the system typed for it, or null
    };
    // "Zephyr Quinn" in three slow frames, and "Nova" with its v and a
    // typed in one frame (v 47 after a 30).
    const std::vector<std::vector<Press>> frames = {
        {{SDL_SCANCODE_Z, true, "Z"}, {SDL_SCANCODE_E, false, "e"}, {SDL_SCANCODE_P, false, "p"}},
        {{SDL_SCANCODE_H, false, "h"},
         {SDL_SCANCODE_Y, false, "y"},
         {SDL_SCANCODE_R, false, "r"},
         {SDL_SCANCODE_SPACE, false, " "},
         {SDL_SCANCODE_Q, true, "Q"}},
        {{SDL_SCANCODE_U, false, "u"},
         {SDL_SCANCODE_I, false, "i"},
         {SDL_SCANCODE_N, false, "n"},
         {SDL_SCANCODE_N, false, "n"}},
        {{SDL_SCANCODE_N, true, "N"}, {SDL_SCANCODE_O, false, "o"}},
        {{SDL_SCANCODE_V, false, "v"}, {SDL_SCANCODE_A, false, "a"}},
    };
    for (const bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "fixed table");
        PlatformResetInput();
        Keyboard keyboard(false, textMode);
        std::string typed;
        for (const std::vector<Press>& frame : frames) {
            // Each key a tap, Shift held around the shifted ones.
            for (const Press& p : frame) {
                if (p.shift) Key(SDL_SCANCODE_LSHIFT, true);
                Key(p.key, true);
                if (textMode && p.text) Text(p.text);
                Key(p.key, false);
                if (p.shift) Key(SDL_SCANCODE_LSHIFT, false);
            }
            keyboard.Poll();
            if (const char c = keyboard.GetChar()) typed += c;
        }
        // The frames after the typing: one character a pass still waiting.
        for (int pass = 0; pass < 12; ++pass) {
            keyboard.Poll();
            if (const char c = keyboard.GetChar()) typed += c;
        }
        EXPECT_EQ(typed, "Zephyr QuinnNova");
    }
}

// Presses of keys that type nothing wait in the queue too, each with the
// Shift held at it: a reader that asks for them (a text box's editing keys)
// gets them in their place among the letters, however short they were;
// presses of the keys it did not ask for are passed over.
TEST_F(KeyboardTest, KeysThatTypeNothingComeInTheirPlaceToAReaderThatAsks)
{
    const int editing[] = {KEY_DELETE, KEY_LEFT};
    for (const bool textMode : {false, true}) {
        SCOPED_TRACE(textMode ? "text mode" : "fixed table");
        PlatformResetInput();
        Keyboard keyboard(false, textMode);
        auto tap = [](SDL_Scancode key) {
            Key(key, true);
            Key(key, false);
        };
        // a, Shift+Delete, F1, Left, Delete, b: all between two polls.
        tap(SDL_SCANCODE_A);
        Key(SDL_SCANCODE_LSHIFT, true);
        tap(SDL_SCANCODE_DELETE);
        Key(SDL_SCANCODE_LSHIFT, false);
        for (SDL_Scancode key : {SDL_SCANCODE_F1, SDL_SCANCODE_LEFT, SDL_SCANCODE_DELETE, SDL_SCANCODE_B}) tap(key);
        keyboard.Poll();
        std::vector<std::pair<int, bool>> pressed;
        KeyPress press;
        while (keyboard.GetPress(press, editing)) pressed.emplace_back(press.key, press.shift);
        const std::vector<std::pair<int, bool>> expected = {
            {KEY_A, false}, {KEY_DELETE, true}, {KEY_LEFT, false}, {KEY_DELETE, false}, {0x30, false}};
        EXPECT_EQ(pressed, expected);
    }
}

// Characters nobody asks for during a whole pass are not kept for a reader
// that comes later; a consumed key types nothing.
TEST_F(KeyboardTest, TypedTextWaitsOnlyForAReaderThatKeepsReading)
{
    Keyboard keyboard(false, false);
    Key(SDL_SCANCODE_S, true);
    Key(SDL_SCANCODE_S, false);
    keyboard.Poll();
    keyboard.Poll();  // a pass with nobody reading
    EXPECT_EQ(keyboard.GetChar(), 0);

    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_B, true);
    keyboard.Poll();
    keyboard.Consume(KEY_A);
    EXPECT_EQ(keyboard.GetChar(), 'b');
    EXPECT_EQ(keyboard.GetChar(), 0);
}

// Every printable key of the main block: the key code it maps to gives, in
// the fixed table, the character the (US) key map of the headless driver names for it.
TEST_F(KeyboardTest, KeyCodeTableAgreesWithTheFixedTable)
{
    Keyboard keyboard(false, false);
    int checked = 0;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_SLASH; ++sc) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(sc));
        // The ISO hash key is the backslash key by position.
        if (key < 32 || key > 126 || sc == SDL_SCANCODE_NONUSHASH) continue;
        Key(SDL_Scancode(sc), true);
        keyboard.Poll();
        EXPECT_EQ(keyboard.GetChar(), char(key)) << SDL_GetScancodeName(SDL_Scancode(sc));
        Key(SDL_Scancode(sc), false);
        keyboard.Poll();
        ++checked;
    }
    EXPECT_GE(checked, 40);
}

TEST_F(KeyboardTest, FixedTableWithShift)
{
    Keyboard keyboard(false, false);
    Key(SDL_SCANCODE_LSHIFT, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 0);  // the shift key itself
    const struct {
        SDL_Scancode scancode;
        char expected;
    } keys[] = {{SDL_SCANCODE_2, '@'},       {SDL_SCANCODE_SLASH, '?'}, {SDL_SCANCODE_BACKSLASH, '|'},
                {SDL_SCANCODE_GRAVE, '~'},   {SDL_SCANCODE_KP_7, '7'},  {SDL_SCANCODE_BACKSPACE, char(255)},
                {SDL_SCANCODE_RETURN, '\n'}, {SDL_SCANCODE_F1, 0}};
    for (const auto& k : keys) {
        Key(k.scancode, true);
        keyboard.Poll();
        EXPECT_EQ(keyboard.GetChar(), k.expected) << SDL_GetScancodeName(k.scancode);
        Key(k.scancode, false);
        keyboard.Poll();
    }
}

TEST_F(KeyboardTest, TextModeFollowsTheTypedText)
{
    Keyboard keyboard(false, true);
    // A layout where this key types a Latin-1 letter.
    Key(SDL_SCANCODE_2, true);
    Text("\xC3\xA9");
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), char(0xE9));
    Key(SDL_SCANCODE_2, false);
    // Typed text that is no single Latin-1 character gives none.
    Key(SDL_SCANCODE_E, true);
    Text("\xE2\x82\xAC");
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 0);
    Key(SDL_SCANCODE_E, false);

    // Without typed text the layout's key map and the shift state decide.
    Key(SDL_SCANCODE_LSHIFT, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 0);
    Key(SDL_SCANCODE_B, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), 'B');
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_B, false);
    keyboard.Poll();

    Key(SDL_SCANCODE_KP_ENTER, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), '\n');
    Key(SDL_SCANCODE_TAB, true);
    keyboard.Poll();
    EXPECT_EQ(keyboard.GetChar(), '\t');
}

}  // namespace
