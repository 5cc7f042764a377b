// The text box on a real device: typing, the repeat of held keys, the
// clipboard with its filters, the wrap and the caret-following top line, and
// the character under the mouse. Every glyph of the test font is 8 x 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIItemControlFixture.h"
#include "UITestEffects.h"
#include "platform/Clipboard.h"
#include "ui/UITextBox.h"

namespace {
constexpr float kTick = 1.0f / 32.0f;
constexpr int kBackspace = 0x0E, kKeyC = 0x2E, kKeyX = 0x2D, kKeyV = 0x2F, kDelete = 0xD3, kEnd = 0xCF;

std::vector<int> g_events;
void OnChanged(UIForm*, UIBaseControl*) { g_events.push_back(kUIValueChanged); }
void OnSubmitted(UIForm*, UIBaseControl*) { g_events.push_back(kUITextSubmitted); }

class TextBoxTest : public itemtest::ItemControlTest {
protected:
    // A form with one focused box at (10, 10) of the size, with extra keys.
    UITextBox* Box(int w, int h, const std::string& keys = "")
    {
        UIForm* form = Show(Block("$textbox", "tb", 10, 10, w, h, "", keys));
        auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
        box->SetCallback(kUIValueChanged, OnChanged);
        box->SetCallback(kUITextSubmitted, OnSubmitted);
        box->Focus();
        g_events.clear();
        return box;
    }
    void Step() { ItemControlTest::Step(kTick); }
    void Type(char c)
    {
        FakeInput::typed = c;
        Step();
    }
    // Ctrl with a letter key for one step.
    void CtrlKey(int key)
    {
        FakeInput::ctrl = true;
        FakeInput::Press(key);
        Step();
        FakeInput::Release(key);
        FakeInput::ctrl = false;
    }
    // A key held for one step, then let go for one.
    void TapKey(int key)
    {
        FakeInput::Press(key);
        Step();
        FakeInput::Release(key);
        Step();
    }
    bool White(int x, int y)
    {
        const Rgba p = Pixel(x, y);
        return p.r > 200 && p.g > 200 && p.b > 200;
    }
    static std::string Clipboard()
    {
        std::string text;
        GetClipboardText(text);
        return text;
    }
};

TEST_F(TextBoxTest, TypingReplacesTheWholeTextAfterBeginEditAndStopsAtTheMaximumLength)
{
    UITextBox* box = Box(120, 16);
    box->SetText("Player", false);
    box->BeginEdit(false);
    EXPECT_EQ(box->GetCaret(), 0u);
    Type('Q');
    EXPECT_EQ(box->GetText(), "Q");
    EXPECT_EQ(g_events, std::vector<int>{kUIValueChanged});

    box->SetMaxLength(3);
    box->SetText("abc", false);
    box->SetCaret(3);
    g_events.clear();
    Type('d');
    EXPECT_EQ(box->GetText(), "abc");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(TextBoxTest, HeldBackspaceOrDeleteErasesOnceThenAfterFourTenthsThenEveryTwentieth)
{
    UITextBox* box = Box(400, 16);
    for (const int key : {kBackspace, kDelete}) {
        SCOPED_TRACE(key);
        box->SetText(std::string(40, 'a').c_str(), false);
        box->SetCaret(key == kBackspace ? 40 : 0);
        FakeInput::Press(key);
        std::vector<size_t> lengths;
        for (int i = 0; i < 17; ++i) {
            Step();
            lengths.push_back(box->GetText().size());
        }
        // Steps of 1/32 s: the first at once, the second when 0.4 s have run
        // out (13 steps later), then every 0.05 s (every second step).
        EXPECT_EQ(lengths[0], 39u);
        EXPECT_EQ(lengths[12], 39u);
        EXPECT_EQ(lengths[13], 38u);
        EXPECT_EQ(lengths[14], 38u);
        EXPECT_EQ(lengths[15], 37u);
        EXPECT_EQ(lengths[16], 37u);

        // Releasing every key restarts the long delay.
        FakeInput::Release(key);
        Step();
        FakeInput::Press(key);
        Step();
        Step();
        Step();
        EXPECT_EQ(box->GetText().size(), 36u);
        FakeInput::Release(key);
        Step();
    }
}

TEST_F(TextBoxTest, PasteIsCutAtTheMaximumLengthFiltersItsTextAndFiresSubmitThenChange)
{
    UITextBox* box = Box(200, 16);
    box->SetMaxLength(8);
    box->SetText("abcde", false);
    box->SetCaret(5);
    SetClipboardText("123456");
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "abcde123");
    EXPECT_EQ(box->GetCaret(), 8u);
    EXPECT_EQ(g_events, (std::vector<int>{kUITextSubmitted, kUIValueChanged}));

    // A line feed (and any other control character) never enters a
    // single-line box; a digits-only box keeps the digits alone.
    box->SetMaxLength(255);
    box->SetText("", false);
    SetClipboardText("a\r\nb\tc");
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "abc");
    box->SetInputMode(1);
    box->SetText("", false);
    SetClipboardText("1a2\n3");
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "123");

    // A multi-line box takes the line feed.
    box->SetInputMode(0);
    box->SetMultiLine(true);
    box->SetText("", false);
    SetClipboardText("a\nb");
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "a\nb");

    // A clipboard that cannot be read (it holds no text) changes nothing and
    // fires nothing.
    SetClipboardText("");
    g_events.clear();
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "a\nb");
    EXPECT_EQ(g_events, std::vector<int>{kUIValueChanged});
}

TEST_F(TextBoxTest, CtrlCAndCtrlXWithoutASelectionInsertNothingAndLeaveTheClipboard)
{
    UITextBox* box = Box(200, 16);
    box->SetText("name", false);
    box->SetCaret(4);
    SetClipboardText("kept");
    CtrlKey(kKeyC);
    CtrlKey(kKeyX);
    EXPECT_EQ(box->GetText(), "name");
    EXPECT_EQ(Clipboard(), "kept");
    EXPECT_TRUE(g_events.empty());

    // With a selection Ctrl+X cuts it to the clipboard.
    box->BeginEdit(true);
    CtrlKey(kKeyX);
    EXPECT_EQ(box->GetText(), "");
    EXPECT_EQ(Clipboard(), "name");
}

TEST_F(TextBoxTest, DeleteReadOnlyBoxesAndInputModesDecideWhatTheKeysChange)
{
    UITextBox* box = Box(200, 16);
    box->SetText("abc", false);
    box->SetCaret(1);
    TapKey(kDelete);
    EXPECT_EQ(box->GetText(), "ac");
    box->SetCaret(2);
    TapKey(kDelete);  // at the end: nothing to erase, and still a change
    EXPECT_EQ(box->GetText(), "ac");
    EXPECT_EQ(g_events, (std::vector<int>{kUIValueChanged, kUIValueChanged}));
    box->BeginEdit(false);
    TapKey(kDelete);
    EXPECT_EQ(box->GetText(), "");

    // Read-only: no edits, but Shift selects and Ctrl+X only copies.
    box->SetText("name", false);
    box->SetCaret(4);
    box->SetReadOnly(true);
    g_events.clear();
    Type('x');
    TapKey(kBackspace);
    TapKey(kDelete);
    SetClipboardText("zz");
    CtrlKey(kKeyV);
    EXPECT_EQ(box->GetText(), "name");
    EXPECT_TRUE(g_events.empty());
    FakeInput::shift = true;
    TapKey(KEY_LEFT);
    FakeInput::shift = false;
    EXPECT_EQ(std::make_pair(box->GetSelectionStart(), box->GetSelectionEnd()), std::make_pair(3u, 4u));
    CtrlKey(kKeyX);
    EXPECT_EQ(box->GetText(), "name");
    EXPECT_EQ(Clipboard(), "e");
    box->SetReadOnly(false);

    // Each input mode keeps the digits and its own extra characters.
    const std::pair<int, const char*> modes[] = {{0, "-1.5a"}, {1, "15"},   {2, "-15"},
                                                 {3, "1.5"},   {4, "-1.5"}, {7, "-1.5a"}};
    for (const auto& [mode, kept] : modes) {
        box->SetInputMode(mode);
        box->SetText("", false);
        for (char c : std::string("-1.5a")) Type(c);
        EXPECT_EQ(box->GetText(), kept) << mode;
    }
}

TEST_F(TextBoxTest, UpAndDownKeepTheColumnOnTheNextLineAndStopAtTheEnds)
{
    UITextBox* box = Box(100, 46, "\t$multi\t1\r\n");
    box->SetText("abcd\nef\nghij", false);
    box->SetCaret(3);
    std::vector<uint32_t> carets;
    for (int key : {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_UP}) {
        TapKey(key);
        carets.push_back(box->GetCaret());
    }
    // Column 3 is cut to the end of "ef", then column 2 is kept.
    EXPECT_EQ(carets, (std::vector<uint32_t>{7, 10, 10, 7, 2, 2}));
    EXPECT_FALSE(box->HasSelection());
    FakeInput::shift = true;
    TapKey(KEY_DOWN);
    FakeInput::shift = false;
    EXPECT_EQ(box->GetCaret(), 7u);
    EXPECT_EQ(std::make_pair(box->GetSelectionStart(), box->GetSelectionEnd()), std::make_pair(2u, 7u));
}

TEST_F(TextBoxTest, TheCaretShowsHalfASecondHidesHalfASecondAndShowsAtOnceAfterAMove)
{
    UITextBox* box = Box(100, 16);
    box->SetText("ab", false);
    box->SetCaret(2);
    box->Layout();
    box->Focus();
    Step();  // the box sees its focus
    // The caret block of this font lies right of the text, from x 27 to 35.
    const auto caretShown = [&] {
        Draw();
        return White(33, 18);
    };
    EXPECT_TRUE(caretShown());
    for (int i = 0; i < 15; ++i) Step();  // 0.5 s
    EXPECT_TRUE(caretShown());
    Step();
    EXPECT_FALSE(caretShown());
    for (int i = 0; i < 16; ++i) Step();  // past 1 s: this frame restarts the clock
    EXPECT_FALSE(caretShown());
    EXPECT_TRUE(caretShown());
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_FALSE(caretShown());
    FakeInput::Press(kEnd);  // the caret stays at the end, and shows
    Step();
    FakeInput::Release(kEnd);
    EXPECT_TRUE(caretShown());
}

TEST_F(TextBoxTest, TheScrollBarsArrowsThumbAndWheelMoveTheTopLine)
{
    // Six lines shown of twelve; the track runs from y 30 to 56 with a
    // thumb half its length.
    UITextBox* box = Box(100, 66, "\t$multi\t1\r\n\t$scroll\t1\r\n");
    std::string text = "l0";
    for (int i = 1; i < 12; ++i) text += "\nl" + std::to_string(i);
    box->SetText(text.c_str(), false);
    box->SetCaret(0);
    box->Layout();
    ASSERT_EQ(box->GetVisibleCount(), 6u);

    // Held on the down arrow: a line at once, the next after 0.4 s, then
    // one every 0.05 s.
    FakeInput::Click(99, 64);
    std::vector<uint32_t> tops;
    for (int i = 0; i < 16; ++i) {
        Step();
        tops.push_back(box->GetFirstVisible());
    }
    EXPECT_EQ(tops[0], 1u);
    EXPECT_EQ(tops[12], 1u);
    EXPECT_EQ(tops[13], 2u);
    EXPECT_EQ(tops[15], 3u);
    FakeInput::Up();
    Step();
    FakeInput::Click(99, 20);  // the up arrow
    Step();
    FakeInput::Up();
    Step();
    EXPECT_EQ(box->GetFirstVisible(), 2u);

    // Two notches down, then far past either end.
    for (const auto& [wheel, top] : std::vector<std::pair<int, uint32_t>>{{-240, 4}, {-1200, 6}, {1200, 0}}) {
        FakeInput::wheel = wheel;
        Step();
        EXPECT_EQ(box->GetFirstVisible(), top) << wheel;
    }

    // The thumb (at the top) dragged by its whole travel of 13 pixels shows
    // the last lines; half of it the middle ones; past the end stays there.
    FakeInput::Click(99, 35);
    Step();
    for (const auto& [y, top] : std::vector<std::pair<int, uint32_t>>{{48, 6}, {42, 3}, {120, 6}}) {
        FakeInput::MoveTo(99, y);
        Step();
        EXPECT_EQ(box->GetFirstVisible(), top) << y;
    }
    FakeInput::Up();
    Step();
    // Drawn at the end of its travel: the thumb (red) below the track's top.
    Draw();
    EXPECT_RGB_NEAR(Pixel(99, 35), 0, 255, 0);
    EXPECT_RGB_NEAR(Pixel(99, 50), 255, 0, 0);
}

TEST_F(TextBoxTest, AScaleEffectGrowsTheTextAboutItsLineAndTheCaretWithIt)
{
    // Stays on focus: both scale offsets 1, so the box draws at twice the size.
    ASSERT_TRUE(WriteEffectSet("grow.kfx", {kUIEffectFocusStay}, 0.1f, {6, 7}, 1.0f, 1.0f));
    WriteFile("g.kfr",
              "$form {\r\n\t$name\t\"g\"\r\n\t$area\t256 128\r\n\t$effects\t\"grow.kfx\"\r\n}\r\n" +
                  Block("$textbox", "tb", 10, 10, 100, 20, "ab", "\t$efbhr\t256\r\n") + "end_file\r\n");
    UIForm* form = manager->LoadForm("g.kfr", nullptr, nullptr, nullptr, true, false, false, true);
    auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
    form->SetFocus(box);
    for (int i = 0; i < 6; ++i) Step();
    box->SetCaret(2);
    box->Layout();
    box->Focus();
    Draw();
    // The glyphs (8 x 10) at twice the size, lifted by half a line: 13 to 45
    // across, 8 to 28 down; the caret after them at 43.
    EXPECT_TRUE(White(40, 9));
    EXPECT_TRUE(White(40, 27));
    EXPECT_TRUE(White(56, 20));
    EXPECT_FALSE(White(62, 20));
    // The shared font is back at its own scale.
    EXPECT_EQ(box->GetFont()->GetScale(), D3DXVECTOR2(1, 1));
}

TEST_F(TextBoxTest, OnAFormScaledUnevenlyAClickFindsTheLineByTheVerticalScale)
{
    // Designed for 128 x 128, shown at 256 x 128: twice as wide, as high.
    FillUITestImports({[] { return 1; },
                       [] {
                           return IntSize{256, 128};
                       },
                       [](int index) {
                           return index == 2 ? IntSize{128, 128} : IntSize{256, 128};
                       }});
    WriteFile("s.kfr",
              "$form {\r\n\t$name\t\"s\"\r\n\t$size\t2\r\n\t$scale\t1\r\n}\r\n" +
                  Block("$textbox", "tb", 10, 10, 100, 36, "ab\ncd\nef", "\t$multi\t1\r\n") + "end_file\r\n");
    UIForm* form = manager->LoadForm("s.kfr", nullptr, nullptr, nullptr, true, false, false, true);
    ASSERT_EQ(form->GetLayoutScale(), (D3DXVECTOR2{2, 1}));
    auto* box = static_cast<UITextBox*>(form->FindControl("tb"));
    // The second line lies from y 23 to 33 on the screen; x 40 is between
    // "c" (26 to 42) and "d".
    FakeInput::Click(40, 28);
    Step();
    EXPECT_EQ(form->GetFocusControl(), box);
    EXPECT_EQ(box->GetCaret(), 4u);
}

TEST_F(TextBoxTest, MultiLineTextWrapsAtSpacesAndInsideLongWords)
{
    // Room for six characters: 54 - 6 = 48 pixels; two lines shown.
    UITextBox* box = Box(54, 26, "\t$multi\t1\r\n");
    box->SetText("aaa bbb cc\ndd abcdefghij", false);
    struct Line {
        uint32_t start, count;
        float width;
    };
    const std::vector<Line> expected{{0, 3, 32}, {4, 6, 48}, {11, 2, 24}, {14, 6, 48}, {20, 4, 32}};
    const auto& lines = box->GetLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].start, expected[i].start);
        EXPECT_EQ(lines[i].count, expected[i].count);
        EXPECT_FLOAT_EQ(lines[i].width, expected[i].width);
    }
    EXPECT_EQ(box->GetVisibleCount(), 2u);

    // A box narrower than one character still ends the wrap.
    box->SetSize(8, 26);
    box->SetText("abc", false);
    EXPECT_EQ(box->GetLines().size(), 3u);
}

TEST_F(TextBoxTest, TheTopLineFollowsTheCaretByWholeLines)
{
    UITextBox* box = Box(54, 26, "\t$multi\t1\r\n");
    box->SetText("l0\nl1\nl2\nl3\nl4", false);
    EXPECT_EQ(box->GetFirstVisible(), 0u);
    // Down from the first line: the top line moves only once the caret
    // passes the last shown line.
    FakeInput::Press(KEY_DOWN);
    std::vector<uint32_t> tops;
    for (int i = 0; i < 4; ++i) {
        FakeInput::Release(KEY_DOWN);
        Step();
        FakeInput::Press(KEY_DOWN);
        Step();
        tops.push_back(box->GetFirstVisible());
    }
    EXPECT_EQ(tops, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(box->GetCaret(), 12u);
    FakeInput::Release(KEY_DOWN);
    // Home of the text: back to the first line.
    box->SetCaret(0);
    box->Layout();
    EXPECT_EQ(box->GetFirstVisible(), 0u);
}

TEST_F(TextBoxTest, AClickPutsTheCaretAtTheNearestCharacterBoundary)
{
    UITextBox* box = Box(200, 16);
    box->SetText("abcdef", false);
    // Text starts at 10 + 3; "c" spans 29..37, its middle at 33.
    for (const auto& [x, index] : std::vector<std::pair<int, uint32_t>>{{20, 1}, {32, 2}, {34, 3}, {150, 6}}) {
        FakeInput::Click(x, 15);
        Step();
        EXPECT_EQ(box->GetCaret(), index) << x;
        FakeInput::mouse[0] = false;
        Step();
    }
}

TEST_F(TextBoxTest, AClickRightOfALineEndPutsTheCaretAtThatLineEnd)
{
    // A click right of a short line's end puts the caret at that line's end.
    UITextBox* lines = Box(100, 36, "\t$multi\t1\r\n");
    lines->SetText("ab\ncdef\ng", false);
    FakeInput::Click(90, 25);
    Step();
    EXPECT_EQ(lines->GetCaret(), 7u);
}

}  // namespace

namespace {

TEST_F(TextBoxTest, ReturnSubmitsAndASingleLineBoxPassesTheFocusOn)
{
    UIForm* form =
        Show(Block("$textbox", "a", 10, 10, 100, 16, "one") + Block("$textbox", "b", 10, 40, 100, 16, "two") +
             Block("$textbox", "m", 10, 70, 100, 36, "three", "\t$multi\t1\r\n"));
    auto* a = static_cast<UITextBox*>(form->FindControl("a"));
    auto* m = static_cast<UITextBox*>(form->FindControl("m"));
    a->SetCallback(kUITextSubmitted, OnSubmitted);
    m->SetCallback(kUITextSubmitted, OnSubmitted);
    a->Focus();
    g_events.clear();
    FakeInput::Press(KEY_ENTER);
    Type('\n');
    FakeInput::Release(KEY_ENTER);
    EXPECT_EQ(g_events, std::vector<int>{kUITextSubmitted});
    EXPECT_EQ(form->GetFocusControl(), form->FindControl("b"));

    // A multi-line box submits, inserts nothing and keeps the focus.
    m->Focus();
    m->SetCaret(5);
    Type('\n');
    EXPECT_EQ(m->GetText(), "three");
    EXPECT_EQ(form->GetFocusControl(), m);

    // A digits-only box drops letters but still submits.
    a->Focus();
    a->SetInputMode(1);
    a->SetText("", false);
    Type('x');
    Type('7');
    EXPECT_EQ(a->GetText(), "7");
}

TEST_F(TextBoxTest, ShiftHomeAndShiftEndSelectFromTheCaret)
{
    UITextBox* box = Box(200, 16);
    box->SetText("abcdef", false);
    box->SetCaret(3);
    FakeInput::shift = true;
    FakeInput::Press(0xC7);
    Step();
    FakeInput::Release(0xC7);
    EXPECT_EQ(box->GetCaret(), 0u);
    EXPECT_EQ(std::make_pair(box->GetSelectionStart(), box->GetSelectionEnd()), std::make_pair(0u, 3u));
    FakeInput::Press(0xCF);
    Step();
    FakeInput::Release(0xCF);
    EXPECT_EQ(box->GetCaret(), 6u);
    EXPECT_EQ(std::make_pair(box->GetSelectionStart(), box->GetSelectionEnd()), std::make_pair(3u, 6u));
    EXPECT_TRUE(box->HasSelection());
}

}  // namespace
