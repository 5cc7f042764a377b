// The editor's forms and marks as the offscreen device draws them: the tool
// panel shows the current tool pressed however it was chosen, the hotkeys
// list draws its scroll bar and scrolls down to the last key, and the camera
// recorder's mark is lit only while it records, over the menu bar's strip.
#include <filesystem>
#include <string>

#include "editor/EditorForms.h"
#include "editor/recorder/CameraRecorder.h"
#include "editor/recorder/CinematicsCommands.h"
#include "render/Font.h"
#include "tests/editor/MenuFixture.h"
#include "ui/UIButton.h"
#include "ui/UIListBox.h"

namespace editortest {
namespace {

class PanelDraw : public DrawnMenuTest {
public:
    // Over a dark scene, as the host draws after it: the shown forms, the
    // bar's strip and the status line, the recorder's mark, the menus.
    void DrawAll()
    {
        drawing->Clear(D3DCOLOR_XRGB(8, 10, 16));
        g_UIFormManager->DrawAll();
        editor->DrawAfterUI();
        if (recorder) recorder->Draw();
        editor->DrawMenus();
        g_Render2D->FlushQuads();
        ASSERT_TRUE(drawing->Read());
    }
    UIBaseControl* Control(int form, const char* name) const
    {
        UIForm* f = editor->GetEditorForm(form);
        return f ? f->FindControl(name) : nullptr;
    }
    // The face of a button beside its centred text: the pressed face is a
    // clear blue, the plain one a dark grey.
    bool LooksPressed(const char* button) const
    {
        const IntRect r = Control(kFormTools, button)->GetScreenRect(true);
        const Rgb face = drawing->Pixel(r.left + 6, (r.top + r.bottom) / 2);
        return face.b > 120;
    }
    void TearDown() override
    {
        recorder.reset();  // its mark before the device
        DrawnMenuTest::TearDown();
    }
    std::optional<CinematicsCommands> recorder;
};

TEST_F(PanelDraw, TheToolPanelShowsTheCurrentToolPressedHoweverItWasChosen)
{
    const char* buttons[] = {"bnSelect", "bnTranslate", "bnRotate", "bnZoom", "bnArcRotate", "bnWalkThru"};
    for (const char* name : buttons) ASSERT_NE(Control(kFormTools, name), nullptr) << name;
    const auto expectPressed = [&](const char* pressed) {
        DrawAll();
        for (const char* name : buttons) EXPECT_EQ(LooksPressed(name), pressed && std::string(name) == pressed) << name;
    };
    // From the start the select tool.
    expectPressed("bnSelect");
    // A key (W), a click on a button of the panel, and a command that sets
    // the tool without the panel; a tool with no button shows none pressed.
    Feed(700, 500, 0, {KEY_W});
    Feed(700, 500, 0);
    EXPECT_EQ(editor->GetTool(), kToolTranslate);
    expectPressed("bnTranslate");
    const IntRect zoom = Control(kFormTools, "bnZoom")->GetScreenRect(true);
    Feed(Centre(zoom), 1);
    Feed(Centre(zoom), 0);
    EXPECT_EQ(editor->GetTool(), kToolZoom);
    expectPressed("bnZoom");
    editor->SetTool(kToolRotate);
    expectPressed("bnRotate");
    editor->SetTool(kToolLink);
    expectPressed(nullptr);
}

TEST_F(PanelDraw, TheHotkeysListDrawsItsScrollBarAndScrollsToTheLastKey)
{
    editor->ShowEditorForm(kFormHotkeys);
    auto* list = static_cast<UIListBox*>(Control(kFormHotkeys, "lsKeys"));
    ASSERT_NE(list, nullptr);
    const int count = int(EditorForms::Hotkeys().size());
    ASSERT_EQ(list->GetItemCount(), count);
    ASSERT_LT(list->GetRowCount(), count) << "every key fits: nothing to scroll";
    ASSERT_TRUE(list->GetScrollBar().shown);

    // The bar runs down the list's right edge over its rows: its arrows and
    // thumb stand out of the list's dark face and track (the skin's pieces
    // were once empty, and the bar unseen).
    const IntRect r = list->GetScreenRect(true);
    const int x = r.right - kUIListInset - kUIScrollBarWidth + 3;
    const int top = r.top + kUIListInset, bottom = top + list->GetRowCount() * list->GetFont()->GetHeight();
    const auto lit = [&](int y) {
        const Rgb p = drawing->Pixel(x, y);
        return p.r + p.g + p.b > 150;
    };
    const int upArrow = top + kUIScrollArrowHeight / 2, downArrow = bottom - kUIScrollArrowHeight / 2;
    const int trackTop = top + kUIScrollArrowHeight + 5, trackBottom = bottom - kUIScrollArrowHeight - 5;
    DrawAll();
    EXPECT_TRUE(lit(upArrow));
    EXPECT_TRUE(lit(downArrow));
    EXPECT_TRUE(lit(trackTop)) << "the thumb at the top";
    EXPECT_FALSE(lit(trackBottom));

    // The wheel over the list scrolls it to its end: the last key shows, the
    // thumb at the bottom.
    for (int notch = 0; notch < count; ++notch) Feed(Centre(r), 0, {}, -120);
    EXPECT_EQ(list->GetTopRow() + list->GetRowCount(), count);
    DrawAll();
    EXPECT_FALSE(lit(trackTop));
    EXPECT_TRUE(lit(trackBottom)) << "the thumb at the bottom";
}

TEST_F(PanelDraw, TheRecordingMarkIsLitOnlyWhileTheRecorderRecords)
{
    const std::filesystem::path built = std::filesystem::path(VANTREL_BINARY_DIR) / "run/Testing/Kestrav/Editor";
    std::filesystem::copy_file(built / "Recording.tga", "Recording.tga");
    recorder.emplace(host, nullptr);
    ASSERT_TRUE(recorder->Run("Activate"));
    ASSERT_NE(recorder->GetRecorder()->GetIcon(), nullptr);
    const auto frame = [&](bool space) {
        feed.frame = InputFrame();
        if (space) feed.frame.keys[KEY_SPACE] = 0x80;
        PollInputDevices(true);
        recorder->Update(0.1f);
    };
    // The red light at the mark's centre, and its dark rim where it stands
    // on the menu bar's strip.
    const auto markLit = [&] {
        const Rgb p = drawing->Pixel(int(CameraRecorder::kIconX) + 16, int(CameraRecorder::kIconY) + 16);
        return p.r > 150 && p.g < 100;
    };
    const auto rimOnStrip = [&] {
        const Rgb p = drawing->Pixel(int(CameraRecorder::kIconX) + 16, int(CameraRecorder::kIconY) + 4);
        return p.r + p.g + p.b < 150;
    };
    // Space starts the recording; its first frame lights the blink.
    frame(true);
    frame(false);
    ASSERT_EQ(recorder->GetRecorder()->GetState(), CameraRecorder::kRecording);
    ASSERT_TRUE(recorder->GetRecorder()->IsBlinkOn());
    DrawAll();
    EXPECT_TRUE(markLit());
    EXPECT_TRUE(rimOnStrip());
    // Stopped with the blink on: the blink keeps its value, the mark goes.
    frame(true);
    frame(false);
    ASSERT_EQ(recorder->GetRecorder()->GetState(), CameraRecorder::kIdle);
    ASSERT_TRUE(recorder->GetRecorder()->IsBlinkOn());
    DrawAll();
    EXPECT_FALSE(markLit());
    EXPECT_FALSE(rimOnStrip());
}

}  // namespace
}  // namespace editortest
