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
// poll: each BackSpace erases once, in its place among the letters. The
// devices show a key tapped since the last poll as held in that frame; a
// frame that shows it up (a feed's own) counts the press all the same.
TEST_F(FeedInputTest, EveryBackSpacePressBetweenTwoUpdatesErasesOnceInItsPlace)
{
    UIForm* form = Show(Block("$textbox", "tb", 120, 10, 100, 16, ""));
    auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
    constexpr int kD = 0x20;  // the key of "d"
    struct Case {
        const char* what;
        std::vector<int> presses;  // in the order they came, all in one poll's time
        bool shownHeld;  // the frame shows BackSpace down
        const char* left;
    };
    const Case cases[] = {
        {"one press", {KEY_BACKSPACE}, true, "ab"},
        {"one press, the frame showing the key up", {KEY_BACKSPACE}, false, "ab"},
        {"three presses", {KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE}, true, ""},
        {"a letter, then BackSpace", {kD, KEY_BACKSPACE}, true, "abc"},
        {"BackSpace, then a letter", {KEY_BACKSPACE, kD}, true, "abd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetText("abc", false);
        box->SetCaret(3);
        form->SetFocus(box);
        InputRecording frames;
        InputFrame burst = At(0, 0, false);
        for (int key : c.presses) {
            burst.typed[burst.typedCount++] = {uint8_t(key), 0, -1};
            if (key != KEY_BACKSPACE || c.shownHeld) burst.keys[key] = 0x80;
        }
        frames.Record(burst);
        for (int i = 0; i < 6; ++i) frames.Record(At(0, 0, false));
        SetInputFeed(&frames);
        for (size_t i = 0; i < frames.GetFrames().size(); ++i) {
            PollInputDevices(true);
            manager->Update(kTick);
        }
        EXPECT_EQ(box->GetText(), c.left);
    }
}

}  // namespace
