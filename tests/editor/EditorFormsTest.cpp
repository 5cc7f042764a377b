// The editor's forms besides its panels: each closes with its button and with
// Escape (the topmost first), so none can leave the editor without input;
// the object list shows the scene's hierarchy, every row whole, and its rows
// select; the hotkeys, about, window-size and test-settings forms show and do what they
// say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/MissingFileLog.h"
#include "editor/EditorForms.h"
#include "render/Font.h"
#include "scene/MissingNode.h"
#include "scene/Scene.h"
#include "tests/editor/DrawFixture.h"
#include "tests/editor/MenuFixture.h"
#include "tests/ui/ListBoxRows.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"

namespace editortest {
namespace {

// With the editor's font: the lists lay their rows out by it.
class Forms : public MenuTest {
public:
    UIForm* Form(int index) const { return editor->GetEditorForm(index); }
    UIListBox* List(int index, const char* name) const
    {
        UIBaseControl* control = Form(index) ? Form(index)->FindControl(name) : nullptr;
        return control && control->GetType() == kUIListBox ? static_cast<UIListBox*>(control) : nullptr;
    }
    std::vector<std::string> Rows(int index, const char* name) const { return ListRows(Form(index), name); }
    void PressButton(int index, const char* name)
    {
        UIBaseControl* button = Form(index)->FindControl(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_EQ(button->GetType(), kUIButton) << name;
        static_cast<UIButton*>(button)->Press();
    }
    // One update as the host runs it: the forms, then Escape.
    void Escape()
    {
        feed.frame = InputFrame();
        feed.frame.keys[KEY_ESCAPE] = 0x80;
        PollInputDevices(true);
        g_UIFormManager->Update(kTick);
        editor->UpdateForms();
        feed.frame = InputFrame();
        PollInputDevices(true);
    }
};

constexpr int kClosing[] = {kFormTestSettings, kFormObjectList,   kFormMissingFiles, kFormHotkeys,   kFormAbout,
                            kFormWindowSize,   kFormFontComposer, kFormMunger,       kFormUIComposer};

TEST_F(Forms, EveryFormTheMenusOpenClosesWithItsButtonAndWithEscape)
{
    for (int index : kClosing) {
        SCOPED_TRACE(index);
        ASSERT_NE(Form(index), nullptr);
        EXPECT_TRUE(EditorForms::Closes(index));
        editor->ShowEditorForm(index);
        ASSERT_EQ(g_UIFormManager->GetModalForm(), Form(index));
        PressButton(index, "bnClose");
        EXPECT_FALSE(Form(index)->IsVisible());
        EXPECT_EQ(g_UIFormManager->GetModalForm(), nullptr);

        editor->ShowEditorForm(index);
        Escape();
        EXPECT_FALSE(Form(index)->IsVisible());
        EXPECT_EQ(g_UIFormManager->GetModalForm(), nullptr);
    }
    // The panels and the load progress are not closed by Escape.
    for (int index : {int(kFormTools), int(kFormFiles), int(kFormLoadProgress)})
        EXPECT_FALSE(EditorForms::Closes(index));
}

TEST_F(Forms, EscapeClosesTheTopmostFormFirstAndIsLeftAloneWithNoneOpen)
{
    editor->ShowEditorForm(kFormHotkeys);
    editor->ShowEditorForm(kFormAbout);
    Escape();
    EXPECT_FALSE(Form(kFormAbout)->IsVisible());
    EXPECT_TRUE(Form(kFormHotkeys)->IsVisible());
    EXPECT_EQ(g_UIFormManager->GetModalForm(), Form(kFormHotkeys));
    Escape();
    EXPECT_FALSE(Form(kFormHotkeys)->IsVisible());

    feed.frame = InputFrame();
    feed.frame.keys[KEY_ESCAPE] = 0x80;
    PollInputDevices(true);
    editor->UpdateForms();
    EXPECT_TRUE(g_Keyboard->IsKeyDown(KEY_ESCAPE, true)) << "Escape was taken with no form to close";
}

TEST_F(Forms, TheObjectListShowsTheHierarchyAndItsRowsSelectAsTheSelectToolDoes)
{
    WatchedNode* ship = Add("Ship");
    WatchedNode* turret = Add("Turret");
    WatchedNode* barrel = Add("Barrel");
    WatchedNode* rock = Add("Rock");
    AttachToParent(ship, turret);
    AttachToParent(turret, barrel);
    editor->Selection().SetSelection({rock}, true);

    editor->ShowEditorForm(kFormObjectList);
    const std::vector<RenderObject*> expected = {ship, turret, barrel, rock};
    EXPECT_EQ(editor->GetForms()->GetListedObjects(), expected);
    const std::vector<std::string> rows = Rows(kFormObjectList, "lsObjects");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].rfind("Ship$lo", 0), 0u);
    EXPECT_EQ(rows[1].rfind("   Turret$lo", 0), 0u);
    EXPECT_EQ(rows[2].rfind("      Barrel$lo", 0), 0u);
    EXPECT_EQ(rows[3].rfind("Rock$lo", 0), 0u);
    UIListBox* list = List(kFormObjectList, "lsObjects");
    EXPECT_EQ(list->GetSelectedIndex(), 3) << "the selection's row is chosen";

    // A row chosen: that object alone is selected, in one undoable step.
    const size_t steps = History().GetStepCount();
    list->SetSelected(1);
    list->RaiseCallback(kUIValueChanged);
    ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
    EXPECT_EQ(editor->Selection().GetFirstSelected(), turret);
    EXPECT_EQ(editor->GetSingleSelection(), turret);
    EXPECT_EQ(History().GetStepCount(), steps + 1);
    History().Undo();
    EXPECT_EQ(editor->Selection().GetFirstSelected(), rock);

    // A double click frames the choice and closes the list.
    list->RaiseCallback(kUIDoubleClick);
    EXPECT_FALSE(Form(kFormObjectList)->IsVisible());
}

// Every row of the object list reads whole in its box as the list draws it:
// the list keeps all of its characters, the name (however long, however deep
// in the hierarchy) ends before the kind column, and the kind (the widest is
// "Missing Particles") ends before the scroll bar that a long list shows.
TEST_F(Forms, EveryObjectListRowReadsWholeWithItsKindClearOfItsName)
{
    std::vector<RenderObject*> chain = {Add("Carrier_with_a_rather_long_hangar_name")};
    for (int depth = 1; depth < 6; ++depth) {
        chain.push_back(Add(("Deck" + std::to_string(depth) + "_of_the_carrier_hull").c_str()));
        AttachToParent(chain[chain.size() - 2], chain.back());
    }
    for (const auto& [kind, file] :
         {std::pair{kTypeParticles, "shipWarpExhaustFlame.kps"}, std::pair{kTypeMesh, "hangarDoorLeftPanel.kmf"},
          std::pair{kTypeSpline, "approachPath.kph"}, std::pair{kTypeSoundNode, "hum.wav"}}) {
        SceneNodeLine line;
        line.kind = kind;
        line.name = file;
        auto* node = new MissingNode(GetScene(), line);
        GetScene()->AddRenderObject(node);
        AttachToParent(chain[1], node);
    }
    for (int i = 0; i < 30; ++i) Add(("Rock" + std::to_string(i)).c_str());

    editor->ShowEditorForm(kFormObjectList);
    const UIListBox* list = List(kFormObjectList, "lsObjects");
    ASSERT_NE(list, nullptr);
    const Font* font = list->GetFont();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(list->GetScrollBar().shown) << "the list is long enough to scroll";
    const auto width = [&](const std::string& text) {
        float w = 0.0f;
        for (char c : text) w += font->GetCharWidth(c);
        return w;
    };
    // Rows draw from 3 pixels into the box; a column marker moves the pen
    // to its number plus the list's own x past that; the scroll bar takes
    // the 16 pixels before the right edge's 3.
    const float rowsRight = list->GetSize().x - 3.0f - 16.0f;
    const std::vector<std::string> rows = Rows(kFormObjectList, "lsObjects");
    ASSERT_EQ(rows.size(), list->GetItems().size());
    bool particles = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& row = rows[i];
        SCOPED_TRACE(row);
        EXPECT_EQ(list->GetItems()[i].visibleLength, list->GetItems()[i].length) << "the row is cut";
        const size_t marker = row.find("$lo");
        ASSERT_NE(marker, std::string::npos);
        const size_t close = row.find('$', marker + 1);
        ASSERT_NE(close, std::string::npos);
        const std::string name = row.substr(0, marker), kind = row.substr(close + 1);
        const float column = 3.0f + float(std::atoi(row.c_str() + marker + 3)) + list->GetPosition().x;
        EXPECT_LE(3.0f + width(name) + 6.0f, column) << "the name runs into the kind";
        EXPECT_LE(column + width(kind), rowsRight) << "the kind runs past the rows";
        particles = particles || kind == "Missing Particles";
    }
    EXPECT_TRUE(particles);
}

TEST_F(Forms, HotkeysAboutWindowSizeAndTestSettingsShowWhatTheySay)
{
    const std::vector<std::string> keys = Rows(kFormHotkeys, "lsKeys");
    ASSERT_EQ(keys.size(), EditorForms::Hotkeys().size());
    for (const char* input : {"Ctrl+Z", "Ctrl+S", "F5", "F2", "Esc", "H", "F1", "P  T  L  F"}) {
        bool listed = false;
        for (const std::string& row : keys) listed = listed || row.rfind(std::string(input) + "$lo", 0) == 0;
        EXPECT_TRUE(listed) << input;
    }

    const auto* title = static_cast<UILabel*>(Form(kFormAbout)->FindControl("lbTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->GetText().CStr()), EditorForms::ProgramTitle());
    EXPECT_EQ(EditorForms::ProgramTitle().rfind("Kestrav Editor ", 0), 0u);
    EXPECT_GT(EditorForms::ProgramTitle().size(), std::string("Kestrav Editor ").size());

    // The window's layouts, the one in use chosen; Apply gives the window
    // the chosen one and closes the form.
    int applied = -1;
    EditorShellHooks& hooks = editor->GetShellHooks();
    hooks.windowLayouts = [] { return std::vector<WindowLayout>{{1, 800, 600}, {2, 1024, 768}}; };
    hooks.currentLayout = [] { return 2; };
    hooks.applyLayout = [&](int layout) { applied = layout; };
    editor->ShowEditorForm(kFormWindowSize);
    EXPECT_EQ(Rows(kFormWindowSize, "lsLayouts"), (std::vector<std::string>{"800 x 600", "1024 x 768"}));
    EXPECT_EQ(List(kFormWindowSize, "lsLayouts")->GetSelectedIndex(), 1);
    List(kFormWindowSize, "lsLayouts")->SetSelected(0);
    PressButton(kFormWindowSize, "bnApply");
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(Form(kFormWindowSize)->IsVisible());

    // The host's test kinds; Test Now closes the form and starts the chosen one.
    host.testKinds = {2, 7};
    host.testIndex = 1;
    editor->ShowEditorForm(kFormTestSettings);
    EXPECT_EQ(Rows(kFormTestSettings, "lsTests"), (std::vector<std::string>{"Game", "Test kind 7"}));
    EXPECT_EQ(List(kFormTestSettings, "lsTests")->GetSelectedIndex(), 1);
    List(kFormTestSettings, "lsTests")->SetSelected(0);
    PressButton(kFormTestSettings, "bnRun");
    EXPECT_EQ(host.testIndex, 0);
    EXPECT_EQ(host.testsEntered, 1);
    EXPECT_FALSE(Form(kFormTestSettings)->IsVisible());
}

// The forms as the offscreen device draws them.
class FormDraw : public WithDrawing<Forms> {
public:
    // Whether the frame holds a light (text) pixel in the rectangle.
    bool HasInk(int left, int top, int right, int bottom) const
    {
        for (int y = std::max(top, 0); y < std::min(bottom, int(kHeight)); ++y)
            for (int x = std::max(left, 0); x < std::min(right, int(kWidth)); ++x) {
                const Rgb p = drawing->Pixel(x, y);
                if (p.r > 128 && p.g > 128 && p.b > 128) return true;
            }
        return false;
    }
};

// The missing-files form shows what the log holds: one drawn row per file,
// and nothing below the last.
TEST_F(FormDraw, TheMissingFilesFormDrawsOneRowPerMissingFile)
{
    const std::vector<std::string> names = {"Hangar.kmf", "Sparks.kps", "Approach.kph"};
    missing.reset();  // a log of the test's own
    missing.emplace(g_MissingFileLog);
    g_MissingFileLog->Add(kMissingMesh, names[0].c_str());
    g_MissingFileLog->Add(kMissingParticles, names[1].c_str());
    g_MissingFileLog->Add(kMissingSpline, names[2].c_str());
    UIForm* form = Form(kFormMissingFiles);
    ASSERT_NE(form, nullptr);
    form->Show(true, true, false);
    EXPECT_EQ(Rows(kFormMissingFiles, "lsFiles"), names);
    UIListBox* list = List(kFormMissingFiles, "lsFiles");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetFont(), nullptr);

    drawing->Clear(D3DCOLOR_XRGB(0, 0, 0));
    g_UIFormManager->DrawForm(form);
    g_Render2D->FlushQuads();
    ASSERT_TRUE(drawing->Read());
    const D3DXVECTOR2 at = list->GetDrawPosition();
    const int rowHeight = list->GetFont()->GetHeight();
    const int left = int(at.x) + 3, right = int(at.x + list->GetSize().x) - 3;
    for (int row = 0; row <= int(names.size()); ++row) {
        const int top = int(at.y) + 3 + rowHeight * row;
        EXPECT_EQ(HasInk(left, top, right, top + rowHeight), row < int(names.size())) << "row " << row;
    }
}

}  // namespace
}  // namespace editortest
