// The quad menu's behaviour: the commands bound to the labels of
// "quadmenu.txt", the refresh rules run when the menu opens, and the
// creation of lights, camera nodes and sound nodes ahead of the camera.
#include <cstdio>

#include "core/FileNames.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/QuadMenu.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/CameraNodeList.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"
#include "scene/SoundNode.h"
#include "scene/UndoRecord.h"

namespace {

// A label of quadmenu.txt and the command its item runs; these are plain function pointers, so
// BindQuadMenu supplies the editor when it wraps each one.
struct QuadBinding {
    const char* label;
    void (*run)(EditorTools& editor);
};

// The command of labels whose items do nothing when chosen: "Scene Tab" and "Environment".
void Nothing(EditorTools&) {}

// Most entries press a button of the files or tools form, so choosing the item does what that
// button does; the save, create and focus entries call the editor directly, and "Show Grid" flips
// the grid's current state.
const QuadBinding kQuadBindings[] = {
    {"Scene (all)", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnSaveScene"); }},
    {"Selected", [](EditorTools& e) { e.SaveSelectionByType(false); }},
    {"Selected...", [](EditorTools& e) { e.SaveSelectionByType(true); }},
    {"Hide Selection", [](EditorTools& e) { e.HideSelected(false); }},
    {"Hide Unselected", [](EditorTools& e) { e.HideUnselected(false); }},
    {"Unhide All", [](EditorTools& e) { e.UnhideAll(false); }},
    {"Select Clones", [](EditorTools& e) { e.SelectClones(); }},
    {"Scene", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnOpenScene"); }},
    {"Mesh", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnOpenMesh"); }},
    {"Particles", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnOpenSystem"); }},
    {"Spline", [](EditorTools& e) { e.PressFormButton(kFormFiles, "bnOpenSpline"); }},
    {"Light", [](EditorTools& e) { e.CreateLight(); }},
    {"Camera", [](EditorTools& e) { e.CreateCameraNode(); }},
    {"Sound", [](EditorTools& e) { e.CreateSoundNode(); }},
    {"Scene Tab", Nothing},
    {"Environment", Nothing},
    {"Cinematics", [](EditorTools& e) { e.OpenCinematicsList(); }},
    {"Test Now", [](EditorTools& e) { e.GetHost().EnterTest(true); }},
    {"Test...", [](EditorTools& e) { e.ShowEditorForm(kFormTestSettings); }},
    {"Select", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnSelect"); }},
    {"Translate", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnTranslate"); }},
    {"Rotate", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnRotate"); }},
    {"Zoom", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnZoom"); }},
    {"ArcRotate", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnArcRotate"); }},
    {"WalkThru", [](EditorTools& e) { e.PressFormButton(kFormTools, "bnWalkThru"); }},
    {"FocusSelect", [](EditorTools& e) { e.ZoomSelected(); }},
    {"FocusAll", [](EditorTools& e) { e.ZoomExtents(); }},
    {"Show Grid", [](EditorTools& e) { e.SetGridShown(!e.IsGridShown()); }},
};

// The tool items in tool order; the check follows the current tool.
const struct {
    // Matched against the same labels as kQuadBindings, so each tool item both presses its tool
    // button and gets its check from RefreshQuadMenu.
    const char* label;
    int tool;
} kToolItems[] = {{"Select", kToolSelect}, {"Translate", kToolTranslate}, {"Rotate", kToolRotate},
                  {"Zoom", kToolZoom},     {"ArcRotate", kToolArcRotate}, {"WalkThru", kToolWalkThrough}};

// New lights, cameras and sound nodes stand this far ahead of the camera.
constexpr float kCreateDistance = 5.0f;

// "Light01", "Light02", ...: the first name the list does not know.
template <class Find>
void FreeName(char (&out)[64], const char* pattern, Find find)
{
    // Counts up from 1 until find rejects the name; %.2d pads to two digits, so 1 gives Light01
    // and 100 gives Light100. The loop has no upper bound, and snprintf cuts a name at 63
    // characters.
    for (int n = 1;; ++n) {
        std::snprintf(out, sizeof out, pattern, n);
        if (!find(out)) return;
    }
}

}  // namespace

// Each callback captures this and the entry's function and ignores the item it is given; the
// refresh and layout callbacks also call back into this editor.
void EditorTools::BindQuadMenu(QuadMenu& menu)
{
    for (const QuadBinding& binding : kQuadBindings)
        menu.Bind(binding.label, [this, run = binding.run](QuadMenuItem*) { run(*this); });
    menu.SetRefresh([this](QuadMenu& m) { RefreshQuadMenu(m); });
    menu.SetLayoutSize([this] { return host.GetLayoutSize(); });
}

void EditorTools::RefreshQuadMenu(QuadMenu& menu)
{
    // Saving is offered with nothing selected (the scene) or with exactly one mesh, particle
    // system or spline, the same cases SaveSelectionByType turns into a button; two selected
    // meshes, for instance, disable both items.
    const int count = selection.GetSelectionCount();
    bool saveable = count == 0;
    if (count == 1) {
        const int type = selection.front()->GetType();
        saveable = type == kTypeMesh || type == kTypeParticles || type == kTypeSpline;
    }
    for (const char* label : {"Selected", "Selected..."})
        if (QuadMenuItem* item = menu.FindItem(label)) item->SetEnabled(saveable);
    if (QuadMenuItem* item = menu.FindItem("Select Clones")) item->SetEnabled(count == 1);
    if (QuadMenuItem* item = menu.FindItem("Show Grid")) item->SetChecked(IsGridShown());
    // Each tool item is checked exactly when its tool equals the current tool; items the menu
    // lacks are skipped, since FindItem gives null.
    for (const auto& t : kToolItems)
        if (QuadMenuItem* item = menu.FindItem(t.label)) item->SetChecked(tool == t.tool);
}

// With nothing selected the scene's save button is pressed; with one object, its type picks its
// own save button; any other selection, such as two objects or one light, presses nothing.
void EditorTools::SaveSelectionByType(bool saveAs)
{
    const char* button = nullptr;
    if (selection.empty()) {
        button = saveAs ? "bnSaveAsScene" : "bnSaveScene";
    } else if (selection.size() == 1) {
        switch (selection.front()->GetType()) {
        case kTypeMesh: button = saveAs ? "bnSaveAsMesh" : "bnSaveMesh"; break;
        case kTypeParticles: button = saveAs ? "bnSaveAsSystem" : "bnSaveSystem"; break;
        case kTypeSpline: button = saveAs ? "bnSaveAsSpline" : "bnSaveSpline"; break;
        default: break;
        }
    }
    if (button) PressFormButton(kFormFiles, button);
}

// The creation record holds the object as after data that it owns, so if an undo takes the object
// out and a new record then discards the redo tail, the stack deletes it. Without an undo stack
// nothing is recorded, and the selection calls get true instead of false.
void EditorTools::AddCreatedObject(RenderObject* object, bool transparent, const char* status, const char* step)
{
    Scene* scene = CurrentScene();
    if (undoStack) Record(object, kUndoCreated, 0, 0, nullptr, object, kUndoOwnObject);
    // All three create commands here pass false, so their objects go to the opaque list.
    if (scene && transparent)
        scene->AddTransparentObject(object);
    else if (scene)
        scene->AddRenderObject(object);
    const bool silent = !undoStack;
    selection.ClearSelection(silent);
    selection.AddToSelection(object, silent);
    // The gizmo pivot and the camera's orbit target move to the new object, so the next transform
    // or orbit works around it.
    const D3DXVECTOR3 at = object->GetPositionValue(false);
    selection.SetGizmoPivot(at);
    host.SetOrbitTarget(at.x, at.y, at.z);
    ShowStatus(status);
    if (undoStack) CloseStep(step);
}

RenderObject* EditorTools::CreateLight()
{
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    AheadOfCamera(kCreateDistance, position, orientation);
    char name[64];
    // With no light list the lambda finds nothing, so the first try, Light01, is used.
    FreeName(name, "Light%.2d", [](const char* n) { return g_LightList && g_LightList->FindByName(n); });
    auto* light = new LightKV(CurrentScene(), name, 1, position, orientation, {1, 1, 1}, true);
    char status[96];
    std::snprintf(status, sizeof status, "created light: %s", name);
    AddCreatedObject(light, false, status, "Create Light");
    return light;
}

RenderObject* EditorTools::CreateCameraNode()
{
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    AheadOfCamera(kCreateDistance, position, orientation);
    char name[64];
    FreeName(name, "Camera%.2d", [](const char* n) { return g_CameraNodeList && g_CameraNodeList->FindByName(n); });
    auto* node = new CameraNode(CurrentScene(), position, orientation, 0.9f, name);
    char status[96];
    std::snprintf(status, sizeof status, "created camera: %s", name);
    AddCreatedObject(node, false, status, "Create Camera");
    return node;
}

RenderObject* EditorTools::CreateSoundNode()
{
    RenderObject* created = nullptr;
    // path starts empty and has the 260 characters the dialog hook expects.
    char path[260] = {};
    // The filter is one description and pattern pair, each ended by \0 as the hook asks; with no
    // hook set, or with the dialog cancelled, nothing is made and null is returned.
    if (shellHooks.openFileDialog && shellHooks.openFileDialog("Audio File (*.wav)\0*.wav\0", path, "KVSounds")) {
        ForceExtension(path, ".wav");
        auto* node = new SoundNode(CurrentScene(), path, nullptr, nullptr, SoundNode::kSound3D, 1.0f, 500.0f);
        const FilePath* file = node->GetFilePath();
        // Only a node whose file loaded is placed, started and added; otherwise it is deleted
        // before any undo record names it, and null is returned.
        if (file && file->IsLoaded()) {
            D3DXVECTOR3 position;
            D3DXQUATERNION orientation;
            AheadOfCamera(kCreateDistance, position, orientation);
            node->SetPosition(position);
            node->Play(true);
            char status[320];
            std::snprintf(status, sizeof status, "opened sound: %s", node->GetName());
            AddCreatedObject(node, false, status, "Create Sound");
            created = node;
        } else {
            delete node;
        }
    }
    // Both mouse buttons are consumed whatever the dialog's outcome, even when no dialog hook is
    // set; with no mouse this is skipped.
    if (Mouse* mouse = g_Mouse) {
        mouse->Consume(0);
        mouse->Consume(1);
    }
    return created;
}
