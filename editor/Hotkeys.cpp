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

}  // namespace

void EditorTools::PressToolButton(const char* name) { PressFormButton(kFormTools, name); }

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
    const bool testRunning = TestRunning();
    const bool physicsRunning = host.IsPhysicsRunning();
    const bool alt = keyboard->IsAltDown();
    // The walk-through tool, or the camera recorder flying the camera, moves
    // with W, E, Q and Z: the keys are theirs, not the tool keys'.
    const bool walking = tool == kToolWalkThrough || recorderFlies;

    // 1. The right click, unless a transform drag holds saved poses (its
    // right click cancels the drag instead).
    if (mouse->IsNewPress(1) && !physicsRunning && savedPoses.empty()) {
        if (tool == kToolWalkThrough) {
            PressToolButton("bnSelect");
        } else if (quadMenu) {
            if (rubberBandActive || quadMenu->IsOpen()) {
                quadMenu->RefreshItems(false);
            } else if (!fileMenu || !fileMenu->GetOpenMenu()) {
                quadMenu->Open(float(mouse->GetX()), float(mouse->GetY()));
                quadMenu->RefreshItems(true);
            }
        }
    }

    // 2. The scale of camera moves follows the distance to the pivot.
    if (camera) navigationScale = VectorLength(selection.GetPivot() - camera->GetPosition()) / kNavigationDivisor;

    const bool moved = mouse->GetDeltaX() != 0 || mouse->GetDeltaY() != 0;
    // 3. Pan by the world movement under the cursor on the plane through the
    // origin that faces the camera; half of it in the orthographic views,
    // whose window is centred on twice the camera's position.
    if (camera && mouse->IsDown(2) && !alt && moved) {
        if (const std::optional<PickCamera> pick = PickCameraOf(camera)) {
            const IntSize layout = host.GetLayoutSize();
            const D3DXVECTOR2 cursor(float(mouse->GetX()), float(mouse->GetY()));
            const D3DXVECTOR2 before = cursor - D3DXVECTOR2(float(mouse->GetDeltaX()), float(mouse->GetDeltaY()));
            const D3DXVECTOR3 normal = -camera->GetLook();
            const D3DXVECTOR3 a = PickOnPlane(before, {0, 0, 0}, normal, *pick, layout);
            const D3DXVECTOR3 b = PickOnPlane(cursor, {0, 0, 0}, normal, *pick, layout);
            D3DXVECTOR3 g = a - b;
            const D3DXVECTOR3 target = host.GetOrbitTarget();
            if (host.GetView() != kViewPerspective) {
                g *= 0.5f;
                host.SetOrbitTarget(target.x + g.x, target.y + g.y, target.z + g.z);
                camera->SetPosition(camera->GetPosition() + g);
                const D3DXVECTOR2 size = camera->GetOrthoSize();
                camera->SetOrthoSize(size.x, size.y);
            } else {
                const D3DXVECTOR3 moved_ = host.SetOrbitTarget(target.x + g.x, target.y + g.y, target.z + g.z);
                camera->SetPosition(camera->GetPosition() + g);
                camera->LookAt(moved_, false);
            }
        }
    }
    // 4. Alt with the middle button orbits (the perspective view only).
    if (mouse->IsDown(2) && alt && moved)
        OrbitCamera(float(mouse->GetDeltaX()) * kOrbitRate, float(mouse->GetDeltaY()) * kOrbitRate);
    // 5. The wheel zooms, unless Alt, A or S is held.
    if (mouse->GetWheel() != 0 && !alt && !keyboard->IsKeyDown(KEY_A) && !keyboard->IsKeyDown(KEY_S))
        ZoomCamera(float(mouse->GetWheel()) * navigationScale * kZoomRate);

    // 6 to 8. Test mode, undo and redo. Z and Y are read only with Ctrl held,
    // so that Ctrl+Z never also frames the selection.
    if (keyboard->IsKeyDown(KEY_F5, true) && !testRunning && !physicsRunning) host.EnterTest(true);
    if (undoStack && keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_Z, true) && !testRunning && !physicsRunning)
        undoStack->Undo();
    if (undoStack && keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_Y, true) && !testRunning && !physicsRunning)
        undoStack->Redo();

    // 9. The four views.
    const bool textFocused = g_UIFormManager && g_UIFormManager->IsTextBoxFocused();
    if (g_UIFormManager && !textFocused) {
        constexpr int kViewKeys[kEditorViewCount] = {KEY_P, KEY_T, KEY_L, KEY_F};
        for (int view = kViewPerspective; view < kEditorViewCount; ++view)
            if (!testRunning && !keyboard->IsCtrlDown() && keyboard->IsKeyDown(kViewKeys[view], true))
                host.SetView(view);
    }

    // 10. Tools, framing, selection, hiding, the grid and two forms.
    if (!textFocused) {
        // Q, W and E press the tool panel's buttons; walking keeps them (and
        // Z) for its own moves and speeds.
        constexpr struct {
            int key;
            const char* button;
        } kToolKeys[3] = {{KEY_Q, "bnSelect"}, {KEY_W, "bnTranslate"}, {KEY_E, "bnRotate"}};
        for (const auto& k : kToolKeys)
            if (!walking && keyboard->IsKeyDown(k.key, true)) PressToolButton(k.button);
        if (!walking && keyboard->IsKeyDown(KEY_Z, true)) ZoomSelected();
        if (keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_I, true)) SelectInverse();
        if (keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_H, true)) HideSelected(false);
        if (keyboard->IsKeyDown(KEY_G, true)) SetGridShown(!IsGridShown());
        if (keyboard->IsKeyDown(KEY_F1, true))
            if (UIForm* hotkeys = GetEditorForm(kFormHotkeys); hotkeys && hotkeys->GetState() != kUIShown)
                hotkeys->Show(true, true, false);
        if (!testRunning && !keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_H, true))
            if (UIForm* list = GetEditorForm(kFormObjectList); list && list->GetState() == kUIHidden)
                list->Show(true, true, false);
    }

    // 11 and 12. Texture effects reload; save.
    if (keyboard->IsKeyDown(KEY_F12, true) && g_TextureEffectsManager) g_TextureEffectsManager->ReloadAll();
    if (keyboard->IsCtrlDown() && keyboard->IsKeyDown(KEY_S, true)) SaveAll();
}
