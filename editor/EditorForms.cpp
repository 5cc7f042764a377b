/*
 * Gives the editor's smaller forms their behaviour. Bind hooks the close buttons and makes this
 * object the user data of the test-settings, object-list and window-size forms, so the static
 * callbacks reach it. Those forms refill themselves each time they are shown; the hotkey list and
 * the About title are filled once, at Bind. Two vectors run row for row beside their list boxes:
 * listed maps an object-list row back to its object, and layouts maps a window-size row to the
 * shell's layout index. HandleEscape closes the topmost form that Escape may close.
 */
#include "editor/EditorForms.h"

#include <algorithm>
#include <cstdio>

#include "core/Keyboard.h"
#include "editor/EditorSelection.h"
#include "editor/base/EditorMedia.h"
#include "editor/base/EditorPanelHost.h"
#include "editor/base/EditorShellHooks.h"
#include "render/Font.h"
#include "scene/MissingNode.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"

#ifndef KESTRAV_VERSION
// Without a version defined at build time, the About title ends in " 0".
#define KESTRAV_VERSION "0"
#endif

namespace {

// The forms Escape and their close buttons close.
constexpr int kClosingForms[] = {kFormTestSettings, kFormObjectList,   kFormMissingFiles, kFormHotkeys,   kFormAbout,
                                 kFormWindowSize,   kFormFontComposer, kFormMunger,       kFormUIComposer};

// The list columns: a kind or an action starts this far into the row (the
// list box adds its own x to the number).
constexpr int kObjectKindColumn = 186;
constexpr int kHotkeyActionColumn = 150;
// The clear space between an object's name and its kind.
constexpr float kColumnGap = 6.0f;
// Each level of the hierarchy indents a row by this many spaces.
constexpr int kIndentPerLevel = 3;

// The forms' user data is the EditorForms that bound them.
EditorForms* Forms(UIForm* form) { return form ? static_cast<EditorForms*>(form->GetUserData()) : nullptr; }

// Null when the form or the control is missing or the control is not a list box, so every caller
// works on a partly built form.
UIListBox* ListOf(UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == kUIListBox ? static_cast<UIListBox*>(control) : nullptr;
}

// A row text as the list shows it: ";" separates items and "$" starts a
// column marker, so neither may come from a name.
std::string ListText(std::string text)
{
    // ';' becomes ',' and '$' becomes 'S', so a name "a;b$c" shows as "a,bSc".
    std::replace(text.begin(), text.end(), ';', ',');
    std::replace(text.begin(), text.end(), '$', 'S');
    return text;
}

float TextWidth(const Font& font, const std::string& text)
{
    // The sum of the widths of the single characters, with nothing for character pairs.
    float w = 0.0f;
    for (char c : text) w += font.GetCharWidth(c);
    return w;
}

// The text as it fits in room pixels of the font: whole, or cut with "...".
std::string FitText(std::string text, const Font& font, float room)
{
    // Characters are dropped from the end until the text plus "..." fits; when even "..." alone is
    // too wide, "..." is returned anyway.
    if (TextWidth(font, text) <= room) return text;
    while (!text.empty() && TextWidth(font, text + "...") > room) text.pop_back();
    return text + "...";
}

// A null list does nothing; the pointers come from rows, which stays alive for the whole call.
void FillList(UIListBox* list, const std::vector<std::string>& rows)
{
    if (!list) return;
    list->Clear();
    std::vector<const char*> texts;
    for (const std::string& row : rows) texts.push_back(row.c_str());
    list->AddItems(texts);
}

std::string KindName(const RenderObject* object)
{
    // A node whose file was missing on opening says what it stands for.
    if (object->GetType() == kTypeMissingNode)
        return std::string("Missing ") + static_cast<const MissingNode*>(object)->GetKindLabel();
    // Missing nodes were handled above; any type not listed here reads "Object".
    switch (object->GetType()) {
    case kTypeMesh: return "Mesh";
    case kTypeParticles: return "Particles";
    case kTypeSpline: return "Spline";
    case kTypeLight: return "Light";
    case kTypeCameraNode: return "Camera";
    case kTypeSoundNode: return "Sound";
    default: return "Object";
    }
}

// Only kind 2 has a name; FillTestSettings shows every other kind as "Test kind" and its number.
const char* TestKindName(int kind) { return kind == 2 ? "Game" : nullptr; }

// Hides the form that owns the pressed button, whichever it is.
void OnClose(UIForm* form, UIBaseControl*)
{
    if (form) form->Show(false, false, false);
}

}  // namespace

EditorForms::EditorForms(EditorPanelHost& editor_) : editor(editor_) {}

bool EditorForms::Closes(int index)
{
    return std::find(std::begin(kClosingForms), std::end(kClosingForms), index) != std::end(kClosingForms);
}

void EditorForms::Bind()
{
    // Close callbacks go only on the forms that exist; OnClose needs no user data.
    for (int index : kClosingForms)
        if (UIForm* form = editor.GetEditorForm(index)) form->SetControlCallback("bnClose", OnClose, kUIAction);

    // Only these three forms get user data, since only their callbacks look this object up through
    // Forms.
    for (int index : {int(kFormTestSettings), int(kFormObjectList), int(kFormWindowSize)})
        if (UIForm* form = editor.GetEditorForm(index)) form->SetUserData(this);
    if (UIForm* tests = editor.GetEditorForm(kFormTestSettings)) {
        tests->SetCallback(
            [](UIForm* form) {
                if (EditorForms* f = Forms(form)) f->FillTestSettings();
            },
            kUIFormShown);
        tests->SetControlCallback(
            "lsTests",
            [](UIForm* form, UIBaseControl*) {
                if (EditorForms* f = Forms(form)) f->ChooseTest();
            },
            kUIValueChanged);
        tests->SetControlCallback(
            "bnRun",
            [](UIForm* form, UIBaseControl*) {
                if (EditorForms* f = Forms(form)) f->RunTest();
            },
            kUIAction);
    }
    if (UIForm* objects = editor.GetEditorForm(kFormObjectList)) {
        objects->SetCallback(
            [](UIForm* form) {
                if (EditorForms* f = Forms(form)) f->FillObjectList();
            },
            kUIFormShown);
        objects->SetControlCallback(
            "lsObjects",
            [](UIForm* form, UIBaseControl*) {
                if (EditorForms* f = Forms(form)) f->ApplyObjectListChoice();
            },
            kUIValueChanged);
        objects->SetControlCallback(
            "lsObjects",
            [](UIForm* form, UIBaseControl*) {
                if (EditorForms* f = Forms(form)) f->FrameObjectListChoice();
            },
            kUIDoubleClick);
    }
    if (UIListBox* keys = ListOf(editor.GetEditorForm(kFormHotkeys), "lsKeys")) {
        std::vector<std::string> rows;
        for (const Hotkey& key : Hotkeys())
            rows.push_back(std::string(key.input) + "$lo" + std::to_string(kHotkeyActionColumn) + "$" + key.action);
        FillList(keys, rows);
    }
    // Set once at Bind; the title is not read again.
    if (UIForm* about = editor.GetEditorForm(kFormAbout))
        if (UIBaseControl* title = about->FindControl("lbTitle"); title && title->GetType() == kUILabel)
            static_cast<UILabel*>(title)->SetText(ProgramTitle().c_str());
    if (UIForm* sizes = editor.GetEditorForm(kFormWindowSize)) {
        sizes->SetCallback(
            [](UIForm* form) {
                if (EditorForms* f = Forms(form)) f->FillWindowSizes();
            },
            kUIFormShown);
        sizes->SetControlCallback(
            "bnApply",
            [](UIForm* form, UIBaseControl*) {
                if (EditorForms* f = Forms(form)) f->ApplyWindowSize();
            },
            kUIAction);
        sizes->SetControlCallback(
            "lsLayouts",
            [](UIForm* form, UIBaseControl*) {
                // A double click on a layout applies it just as the Apply button does.
                if (EditorForms* f = Forms(form)) f->ApplyWindowSize();
            },
            kUIDoubleClick);
    }
}

bool EditorForms::HandleEscape()
{
    Keyboard* keyboard = g_Keyboard;
    // The false argument checks the key without taking the press; with no keyboard or form manager
    // the press is left for others.
    if (!keyboard || !g_UIFormManager || !keyboard->IsKeyDown(KEY_ESCAPE, false)) return false;
    std::vector<UIForm*> shown;
    g_UIFormManager->CollectShown(shown);
    // Shown forms come in drawing order: the last is on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        // A shown form that Escape may not close is passed over, and the topmost closable one
        // below it is closed.
        for (int index : kClosingForms) {
            if (editor.GetEditorForm(index) != *it) continue;
            keyboard->IsKeyDown(KEY_ESCAPE, true);  // taken: nothing else acts on this press
            (*it)->Show(false, false, false);
            return true;
        }
    }
    return false;
}

void EditorForms::FillObjectList()
{
    // Rebuilt on every fill, so row i of the list box is always listed[i].
    listed.clear();
    std::vector<RenderObject*> all;
    editor.GetAllObjects(all);
    // Membership is a linear search of all objects, so a fill costs time in proportion to the
    // square of the object count.
    const auto inScene = [&](const RenderObject* object) {
        return std::find(all.begin(), all.end(), object) != all.end();
    };
    UIListBox* list = ListOf(editor.GetEditorForm(kFormObjectList), "lsObjects");
    const Font* font = list ? list->GetFont() : nullptr;
    // Each top-level object (or one whose parent is not in the scene), then
    // its descendants under it.
    std::vector<std::string> rows;
    for (RenderObject* root : all) {
        // An object whose parent is in the scene is skipped here, since it appears under its
        // root's hierarchy.
        if (root->GetParent() && inScene(root->GetParent())) continue;
        std::vector<RenderObject*> hierarchy;
        root->GetHierarchy(hierarchy, true);
        for (RenderObject* object : hierarchy) {
            if (!inScene(object)) continue;
            int depth = 0;
            // Depth counts parents up to the root's own parent: the root is 0, and a grandchild is
            // 2, indented 6 spaces.
            for (const RenderObject* p = object->GetParent(); p && p != root->GetParent(); p = p->GetParent()) ++depth;
            const std::string name = object->GetName() && *object->GetName() ? object->GetName() : "(unnamed)";
            std::string shown = std::string(size_t(depth * kIndentPerLevel), ' ') + ListText(name);
            const std::string kind = "$lo" + std::to_string(kObjectKindColumn) + "$" + KindName(object);
            // However long or deep, the indented name ends before its kind's
            // column.
            if (font) shown = FitText(shown, *font, float(kObjectKindColumn) + list->GetPosition().x - kColumnGap);
            rows.push_back(shown + kind);
            listed.push_back(object);
        }
    }
    FillList(list, rows);
    // The first selected object, when listed, becomes the highlighted row.
    if (list && editor.Selection().GetFirstSelected()) {
        const auto at = std::find(listed.begin(), listed.end(), editor.Selection().GetFirstSelected());
        if (at != listed.end()) list->SetSelected(int(at - listed.begin()));
    }
}

void EditorForms::ApplyObjectListChoice()
{
    const UIListBox* list = ListOf(editor.GetEditorForm(kFormObjectList), "lsObjects");
    if (!list) return;
    // A multi-select list gives its whole selection; a single-select one gives its one row when it
    // has one.
    std::vector<int32_t> rows = list->IsMultiSelect() ? list->GetSelection() : std::vector<int32_t>{};
    if (!list->IsMultiSelect() && list->GetSelectedIndex() >= 0) rows.push_back(list->GetSelectedIndex());
    std::vector<RenderObject*> chosen;
    for (int32_t row : rows)
        if (row >= 0 && size_t(row) < listed.size() && listed[size_t(row)]) chosen.push_back(listed[size_t(row)]);
    // ChooseSelection is skipped when the objects equal the current selection, order included.
    if (chosen == editor.Selection().GetSelectionList()) return;
    editor.ChooseSelection(chosen);
}

void EditorForms::FrameObjectListChoice()
{
    // A double click frames the selection and then closes the list.
    editor.ZoomSelected();
    if (UIForm* form = editor.GetEditorForm(kFormObjectList)) form->Show(false, false, false);
}

void EditorForms::ForgetObject(const RenderObject* object)
{
    // Entries are nulled, not removed, so row numbers still match the list box until the next
    // fill.
    for (RenderObject*& entry : listed)
        if (entry == object) entry = nullptr;
}

void EditorForms::FillTestSettings()
{
    EditorHost& host = editor.GetHost();
    std::vector<std::string> rows;
    // Rows follow the order of GetTestKinds, so a row's number is the test index.
    for (int kind : host.GetTestKinds()) {
        const char* name = TestKindName(kind);
        rows.push_back(name ? name : "Test kind " + std::to_string(kind));
    }
    UIListBox* list = ListOf(editor.GetEditorForm(kFormTestSettings), "lsTests");
    FillList(list, rows);
    if (list) list->SetSelected(host.GetTestIndex());
}

void EditorForms::ChooseTest()
{
    const UIListBox* list = ListOf(editor.GetEditorForm(kFormTestSettings), "lsTests");
    // With no row selected, the host's test index stays as it was.
    if (list && list->GetSelectedIndex() >= 0) editor.GetHost().SetTestIndex(list->GetSelectedIndex());
}

void EditorForms::RunTest()
{
    ChooseTest();
    if (UIForm* form = editor.GetEditorForm(kFormTestSettings)) form->Show(false, false, false);
    // A test starts only when none is running and physics is stopped, so running twice does not
    // enter twice.
    if (!editor.GetHost().GetTest() && !editor.GetHost().IsPhysicsRunning()) editor.GetHost().EnterTest(true);
}

void EditorForms::FillWindowSizes()
{
    layouts.clear();
    const EditorShellHooks& hooks = editor.GetShellHooks();
    std::vector<std::string> rows;
    int current = -1;
    // Without the windowLayouts hook the list is empty; without currentLayout no row matches and
    // current stays -1.
    if (hooks.windowLayouts) {
        const int inUse = hooks.currentLayout ? hooks.currentLayout() : -1;
        for (const WindowLayout& layout : hooks.windowLayouts()) {
            // current becomes the row of the layout in use, not its layout index.
            if (layout.index == inUse) current = int(layouts.size());
            layouts.push_back(layout.index);
            rows.push_back(std::to_string(layout.width) + " x " + std::to_string(layout.height));
        }
    }
    UIListBox* list = ListOf(editor.GetEditorForm(kFormWindowSize), "lsLayouts");
    FillList(list, rows);
    if (list) list->SetSelected(current);
}

void EditorForms::ApplyWindowSize()
{
    const UIListBox* list = ListOf(editor.GetEditorForm(kFormWindowSize), "lsLayouts");
    const int row = list ? list->GetSelectedIndex() : -1;
    const EditorShellHooks& hooks = editor.GetShellHooks();
    // Nothing happens with no row selected, a row out of range, or no applyLayout hook.
    if (row < 0 || size_t(row) >= layouts.size() || !hooks.applyLayout) return;
    // The form closes first: the new size places the forms anew.
    if (UIForm* form = editor.GetEditorForm(kFormWindowSize)) form->Show(false, false, false);
    hooks.applyLayout(layouts[size_t(row)]);
}

const std::vector<EditorForms::Hotkey>& EditorForms::Hotkeys()
{
    // Built on the first call and kept; used only for the rows of the hotkey form.
    static const std::vector<Hotkey> keys = {
        {"Click, drag", "pick, rubber band, drag a handle"},
        {"Ctrl / Alt + click", "add to / take from the selection"},
        {"Double click", "select the hierarchy"},
        {"Right click", "quad menu (walk: back to Select)"},
        {"Right click in a drag", "cancel the drag"},
        {"Shift in a drag", "clone the selection once"},
        {"Middle drag", "pan the view"},
        {"Alt + middle drag", "orbit the view"},
        {"Wheel", "zoom (not with Alt, A or S)"},
        {"F5", "run the game"},
        {"F2", "the level panel (in the game)"},
        {"Esc", "leave the game, close a form"},
        {"Ctrl+Z", "undo"},
        {"Ctrl+Y", "redo"},
        {"P  T  L  F", "perspective, top, left, front"},
        {"Q  W  E", "select, move, rotate tool"},
        {"Z", "frame the selection (or all)"},
        {"Ctrl+A", "select all"},
        {"Ctrl+I", "select the inverse"},
        {"Ctrl+H", "hide the selection"},
        {"Delete", "delete the selection"},
        {"H", "the object list"},
        {"G", "grid on or off"},
        {"F1", "these keys"},
        {"F12", "reload the texture effects"},
        {"Ctrl+S", "save"},
        {"` (grave accent)", "solid or wireframe"},
        {"Zoom tool: drag", "zoom the view"},
        {"Orbit tool: drag", "orbit the view"},
        {"Walk: W S A D E C", "fly, drag to look"},
        {"Walk: Q  Z", "faster, slower"},
    };
    return keys;
}

// The editor's window title, a space, then the version.
std::string EditorForms::ProgramTitle() { return std::string(kEditorWindowTitle) + " " + KESTRAV_VERSION; }
