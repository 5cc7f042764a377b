// A form driven through the input feed alone: recorded frames go to the real
// keyboard and mouse below the forms, as the game's replays give them, and
// a button, a list and a text box answer as to a player.
#include <gtest/gtest.h>

#include <vector>

#include "UIItemControlFixture.h"
#include "core/InputFeed.h"
#include "ui/UIButton.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"

using namespace itemtest;

namespace {

class FeedInputTest : public ItemControlTest {
protected:
    void TearDown() override
    {
        SetInputFeed(nullptr);
        ItemControlTest::TearDown();
    }
    // A frame with the cursor at (x, y) and button 0 held or not.
    static InputFrame At(int x, int y, bool down)
    {
        InputFrame frame;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.mouse.buttons[0] = down ? 0x80 : 0;
        return frame;
    }
    static InputFrame Key(const InputFrame& at, int key)
    {
        InputFrame frame = at;
        frame.keys[key] = 0x80;
        return frame;
    }
};

TEST_F(FeedInputTest, AButtonAListAndATextBoxAnswerRecordedFrames)
{
    UIForm* form = Show(Block("$listbox", "ls", 10, 10, 100, 36, "a;b;c") +
                        Block("$button", "bn", 10, 60, 60, 20, "Go") + Block("$textbox", "tb", 120, 10, 100, 16, ""));
    auto* list = static_cast<UIListBox*>(form->FindControl("ls"));
    auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
    form->FindControl("bn")->SetCallback(kUIAction, Record<kUIAction>);
    g_fired.clear();

    // The second row of the list (rows of 10 pixels from y 13), the button,
    // then the text box, each pressed and let go; then "h" (key 0x23) and "i"
    // (0x17) typed.
    InputRecording frames;
    for (const InputFrame& f : {At(30, 28, true), At(30, 28, false), At(40, 70, true), At(40, 70, false),
                                At(150, 18, true), At(150, 18, false), Key(At(150, 18, false), 0x23),
                                At(150, 18, false), Key(At(150, 18, false), 0x17), At(150, 18, false)})
        frames.Record(f);
    SetInputFeed(&frames);
    for (size_t i = 0; i < frames.GetFrames().size(); ++i) {
        PollInputDevices(true);
        manager->Update(kTick);
        if (i == 1) {
            EXPECT_EQ(list->GetSelectedIndex(), 1);
        }
        if (i == 3) {
            EXPECT_EQ(g_fired, (std::vector<std::pair<std::string, int>>{{"bn", kUIAction}}));
        }
    }
    EXPECT_EQ(form->GetFocusControl(), box);
    EXPECT_EQ(box->GetText(), "hi");
}

// Key presses that fall between two updates, listed in the frame of the next
// poll: each press of an editing key counts once, in its place among the
// letters, with the Shift it was made with. The devices show a key tapped
// since the last poll as held in that frame; a frame that shows it up (a
// feed's own) counts the press all the same.
TEST_F(FeedInputTest, EveryEditingKeyPressBetweenTwoUpdatesCountsOnceInItsPlace)
{
    UIForm* form = Show(Block("$textbox", "tb", 120, 10, 100, 16, ""));
    auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
    constexpr int kD = 0x20, kE = 0x12;  // the keys of "d" and "e"
    constexpr int kBack = KEY_BACKSPACE, kDel = KEY_DELETE;
    struct Case {
        const char* what;
        uint32_t caret;  // in "abc"
        std::vector<int> presses;  // in the order they came, all in one poll's time
        bool shownHeld;  // the frame shows the editing keys down
        bool shift;  // Shift held at each editing key's press, up again by the poll
        const char* left;
    };
    const Case cases[] = {
        {"one BackSpace", 3, {kBack}, true, false, "ab"},
        {"one BackSpace, the frame showing the key up", 3, {kBack}, false, false, "ab"},
        {"three BackSpaces", 3, {kBack, kBack, kBack}, true, false, ""},
        {"a letter, then BackSpace", 3, {kD, kBack}, true, false, "abc"},
        {"BackSpace, then a letter", 3, {kBack, kD}, true, false, "abd"},
        {"one Delete", 0, {kDel}, true, false, "bc"},
        {"one Delete, the frame showing the key up", 0, {kDel}, false, false, "bc"},
        {"three Deletes", 0, {kDel, kDel, kDel}, true, false, ""},
        {"a letter, then Delete", 0, {kD, kDel}, true, false, "dbc"},
        {"Delete, then a letter", 0, {kDel, kD}, true, false, "dbc"},
        {"a letter, Left, a letter", 3, {kD, KEY_LEFT, kE}, true, false, "abced"},
        {"three Lefts, then a letter", 3, {KEY_LEFT, KEY_LEFT, KEY_LEFT, kD}, false, false, "dabc"},
        {"Home, Right, a letter, End, a letter", 3, {KEY_HOME, KEY_RIGHT, kD, KEY_END, kE}, true, false, "adbce"},
        {"Up and Down move as Left and Right on one line", 3, {KEY_UP, KEY_UP, kD, KEY_DOWN, kE}, true, false, "adbec"},
        {"two Lefts with Shift select, a letter replaces", 3, {KEY_LEFT, KEY_LEFT, kD}, true, true, "ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetText("abc", false);
        box->SetCaret(c.caret);
        form->SetFocus(box);
        InputRecording frames;
        InputFrame burst = At(0, 0, false);
        for (int key : c.presses) {
            const bool letter = key == kD || key == kE;
            const uint8_t modifiers = c.shift && !letter ? kTypedShift : 0;
            burst.typed[burst.typedCount++] = {uint8_t(key), modifiers, -1};
            if (letter || c.shownHeld) burst.keys[key] = 0x80;
        }
        frames.Record(burst);
        for (int i = 0; i < 8; ++i) frames.Record(At(0, 0, false));
        SetInputFeed(&frames);
        for (size_t i = 0; i < frames.GetFrames().size(); ++i) {
            PollInputDevices(true);
            manager->Update(kTick);
        }
        EXPECT_EQ(box->GetText(), c.left);
    }
}

}  // namespace
