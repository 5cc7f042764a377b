// The editor's keyboard and mouse dispatcher, run once per update before the
// current tool: the right click (quad menu, leaving the walk-through tool),
// panning, orbiting and zooming the view with the middle button, Alt and the
// wheel, and the keys of the editor's commands. Keys read with the once flag
// are consumed, so the order of the checks decides between combinations
// (Ctrl+Z undoes and never also frames).
#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "editor/menus/FileMenu.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "editor/base/EditorHost.h"
#include "ui/UIButton.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"

namespace {

constexpr float kNavigationDivisor = 2.2f;
constexpr float kZoomRate = 0.0025f;
constexpr float kOrbitRate = 0.005f;  // radians per pixel

// What every piece of the dispatcher reads: the devices and the modes.
struct HotkeyInput {
    EditorTools& editor;
    EditorHost& host;
    Keyboard& keyboard;
    Mouse& mouse;
    CameraKV* camera;
    bool testRunning;
    bool physicsRunning;
    bool alt;
};

// The right click, unless a transform drag holds saved poses (its right
// click cancels the drag instead): it leaves the walk-through tool, or else
// opens the quad menu, or refreshes it while it is open or a band is drawn.
void HandleRightClick(const HotkeyInput& in)
{
    if (!in.mouse.IsNewPress(1) || in.physicsRunning || in.editor.GetSavedPoseCount() != 0) return;
    EditorTools& editor = in.editor;
    QuadMenuControl* quadMenu = editor.GetQuadMenu();
    if (editor.GetTool() == kToolWalkThrough) {
        editor.PressFormButton(kFormTools, "bnSelect");
    } else if (quadMenu) {
        if (editor.IsRubberBandActive() || quadMenu->IsOpen()) {
            quadMenu->RefreshItems(false);
        } else if (!editor.GetFileMenu() || !editor.GetFileMenu()->GetOpenMenu()) {
            quadMenu->Open(float(in.mouse.GetX()), float(in.mouse.GetY()));
            quadMenu->RefreshItems(true);
        }
    }
}

// The middle button pans by the world movement under the cursor on the plane
// through the origin that faces the camera; half of it in the orthographic
// views, whose window is centred on twice the camera's position.
void PanView(const HotkeyInput& in)
{
    CameraKV* camera = in.camera;
    Mouse& mouse = in.mouse;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!pick) return;
    const IntSize layout = in.host.GetLayoutSize();
    const D3DXVECTOR2 cursor(float(mouse.GetX()), float(mouse.GetY()));
    const D3DXVECTOR2 before = cursor - D3DXVECTOR2(float(mouse.GetDeltaX()), float(mouse.GetDeltaY()));
    const D3DXVECTOR3 normal = -camera->GetLook();
    const D3DXVECTOR3 a = PickOnPlane(before, {0, 0, 0}, normal, *pick, layout);
    const D3DXVECTOR3 b = PickOnPlane(cursor, {0, 0, 0}, normal, *pick, layout);
    D3DXVECTOR3 g = a - b;
    const D3DXVECTOR3 target = in.host.GetOrbitTarget();
    if (in.host.GetView() != kViewPerspective) {
        g *= 0.5f;
        in.host.SetOrbitTarget(target.x + g.x, target.y + g.y, target.z + g.z);
        camera->SetPosition(camera->GetPosition() + g);
        const D3DXVECTOR2 size = camera->GetOrthoSize();
        camera->SetOrthoSize(size.x, size.y);
    } else {
        const D3DXVECTOR3 moved = in.host.SetOrbitTarget(target.x + g.x, target.y + g.y, target.z + g.z);
        camera->SetPosition(camera->GetPosition() + g);
        camera->LookAt(moved, false);
    }
}

// The middle button pans, with Alt it orbits (the perspective view only); the
// wheel zooms, unless Alt, A or S is held.
void NavigateView(const HotkeyInput& in)
{
    Mouse& mouse = in.mouse;
    const bool moved = mouse.GetDeltaX() != 0 || mouse.GetDeltaY() != 0;
    if (in.camera && mouse.IsDown(2) && !in.alt && moved) PanView(in);
    if (mouse.IsDown(2) && in.alt && moved)
        in.editor.OrbitCamera(float(mouse.GetDeltaX()) * kOrbitRate, float(mouse.GetDeltaY()) * kOrbitRate);
    if (mouse.GetWheel() != 0 && !in.alt && !in.keyboard.IsKeyDown(KEY_A) && !in.keyboard.IsKeyDown(KEY_S))
        in.editor.ZoomCamera(float(mouse.GetWheel()) * in.editor.GetNavigationScale() * kZoomRate);
}

// F5 enters the test mode; Ctrl+Z undoes and Ctrl+Y redoes. Z and Y are read
// only with Ctrl held, so that Ctrl+Z never also frames the selection.
void HandleTestAndHistoryKeys(const HotkeyInput& in)
{
    Keyboard& keyboard = in.keyboard;
    const bool idle = !in.testRunning && !in.physicsRunning;
    if (keyboard.IsKeyDown(KEY_F5, true) && idle) in.host.EnterTest(true);
    UndoStack* history = in.editor.GetUndoStack();
    if (history && keyboard.IsCtrlDown() && keyboard.IsKeyDown(KEY_Z, true) && idle) history->Undo();
    if (history && keyboard.IsCtrlDown() && keyboard.IsKeyDown(KEY_Y, true) && idle) history->Redo();
}

// P, T, L and F pick the four views.
void HandleViewKeys(const HotkeyInput& in)
{
    constexpr int kViewKeys[kEditorViewCount] = {KEY_P, KEY_T, KEY_L, KEY_F};
    for (int view = kViewPerspective; view < kEditorViewCount; ++view)
        if (!in.testRunning && !in.keyboard.IsCtrlDown() && in.keyboard.IsKeyDown(kViewKeys[view], true))
            in.host.SetView(view);
}

// The command keys, checked in this order. A key is read (and consumed) only
// when its row's conditions hold: the walk-through tool and the camera
// recorder keep Q, W, E and Z for their own moves and speeds.
enum class CtrlHeld { kAny, kYes, kNo };
struct CommandKey {
    int key;
    CtrlHeld ctrl;
    bool notWalking;
    bool notTesting;
    void (*run)(EditorTools&);
};
void ShowHotkeysForm(EditorTools& editor)
{
    if (UIForm* hotkeys = editor.GetEditorForm(kFormHotkeys); hotkeys && hotkeys->GetState() != kUIShown)
        hotkeys->Show(true, true, false);
}
void ShowObjectList(EditorTools& editor)
{
    if (UIForm* list = editor.GetEditorForm(kFormObjectList); list && list->GetState() == kUIHidden)
        list->Show(true, true, false);
}
constexpr CommandKey kCommandKeys[] = {
    {KEY_Q, CtrlHeld::kAny, true, false, [](EditorTools& e) { e.PressFormButton(kFormTools, "bnSelect"); }},
    {KEY_W, CtrlHeld::kAny, true, false, [](EditorTools& e) { e.PressFormButton(kFormTools, "bnTranslate"); }},
    {KEY_E, CtrlHeld::kAny, true, false, [](EditorTools& e) { e.PressFormButton(kFormTools, "bnRotate"); }},
    {KEY_Z, CtrlHeld::kAny, true, false, [](EditorTools& e) { e.ZoomSelected(); }},
    {KEY_I, CtrlHeld::kYes, false, false, [](EditorTools& e) { e.SelectInverse(); }},
    {KEY_H, CtrlHeld::kYes, false, false, [](EditorTools& e) { e.HideSelected(false); }},
    {KEY_G, CtrlHeld::kAny, false, false, [](EditorTools& e) { e.SetGridShown(!e.IsGridShown()); }},
    {KEY_F1, CtrlHeld::kAny, false, false, ShowHotkeysForm},
    {KEY_H, CtrlHeld::kNo, false, true, ShowObjectList},
};

void HandleCommandKeys(const HotkeyInput& in, bool walking)
{
    Keyboard& keyboard = in.keyboard;
    for (const CommandKey& k : kCommandKeys) {
        if ((k.notWalking && walking) || (k.notTesting && in.testRunning)) continue;
        if ((k.ctrl == CtrlHeld::kYes && !keyboard.IsCtrlDown()) || (k.ctrl == CtrlHeld::kNo && keyboard.IsCtrlDown()))
            continue;
        if (keyboard.IsKeyDown(k.key, true)) k.run(in.editor);
    }
}

}  // namespace

void EditorTools::PressFormButton(int index, const char* name)
{
    UIForm* form = GetEditorForm(index);
    UIBaseControl* button = form ? form->FindControl(name) : nullptr;
    if (button && button->GetType() == kUIButton) static_cast<UIButton*>(button)->Press();
}

void EditorTools::ShowEditorForm(int index)
{
    if (UIForm* form = GetEditorForm(index)) form->Show(true, true, false);
}

void EditorTools::HandleHotkeys(float)
{
    Keyboard* keyboard = g_Keyboard;
    Mouse* mouse = g_Mouse;
    CameraKV* camera = g_CurrentCamera;
    if (!keyboard || !mouse) return;
    const HotkeyInput in{
        *this, host, *keyboard, *mouse, camera, TestRunning(), host.IsPhysicsRunning(), keyboard->IsAltDown()};
    // The walk-through tool, or the camera recorder flying the camera, moves
    // with W, E, Q and Z: the keys are theirs, not the tool keys' (as of the
    // update's start: a right click leaving the tool does not free them yet).
    const bool walking = tool == kToolWalkThrough || recorderFlies;
    HandleRightClick(in);
    // The scale of camera moves follows the distance to the pivot.
    if (camera) navigationScale = VectorLength(selection.GetPivot() - camera->GetPosition()) / kNavigationDivisor;
    NavigateView(in);
    HandleTestAndHistoryKeys(in);
    const bool textFocused = g_UIFormManager && g_UIFormManager->IsTextBoxFocused();
    if (g_UIFormManager && !textFocused) HandleViewKeys(in);
    if (!textFocused) HandleCommandKeys(in, walking);
    if (keyboard->IsKeyDown(KEY_F12, true) && g_TextureEffectsManager) g_TextureEffectsManager->ReloadAll();
    if (keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_S, true)) SaveAll();
}
