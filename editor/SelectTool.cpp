// The select tool: click picks in scene order with a cycling index, Ctrl and
// Alt clicks, the double click for a hierarchy, the rubber band, Ctrl+A and
// Delete; and the orbit target the selection sets.
#include <algorithm>

#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "editor/base/RefreshWorld.h"
#include "editor/commands/UndoStack.h"
#include "scene/CameraKV.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"
#include "ui/UIFormManager.h"

namespace {

// Plain clicks set clickTimer to this. A second plain click at the same pixel before it runs out,
// with exactly one object selected, selects that object's hierarchy.
constexpr float kDoubleClickSeconds = 0.5f;

// The 12 triangles of a box by its corner indices, as the rubber band tests them.
constexpr int kBoxTriangles[12][3] = {{0, 4, 5}, {5, 1, 0}, {1, 5, 6}, {6, 2, 1}, {2, 6, 7}, {7, 3, 2},
                                      {3, 7, 4}, {4, 0, 3}, {0, 1, 2}, {2, 3, 0}, {6, 5, 4}, {4, 7, 6}};

// Every visible object of the scene's opaque list, then of its transparent list.
template <class F>
void ForEachVisible(const Scene* scene, F f)
{
    // A null scene visits nothing, so a pick finds no candidates.
    if (!scene) return;
    // Opaque objects are visited before transparent ones. This visiting order is the order of
    // pickCandidates, and the click cycle index walks through them in it.
    for (int i = 0; i < scene->GetOpaqueCount(); ++i)
        if (RenderObject* o = scene->GetOpaqueObject(i); o->IsVisible()) f(o);
    for (int i = 0; i < scene->GetTransparentCount(); ++i)
        if (RenderObject* o = scene->GetTransparentObject(i); o->IsVisible()) f(o);
}

}  // namespace

// Puts the orbit target where the camera's look line meets the plane through the selection pivot
// that faces the camera. When PlaneIntersectLine reports no point, the orbit target keeps its old
// value.
void EditorTools::UpdateOrbitTarget()
{
    const CameraKV* camera = g_CurrentCamera;
    if (!camera) return;
    D3DXPLANE plane;
    PlaneFromPointNormal(selection.GetPivot(), -camera->GetLook(), plane);
    const D3DXVECTOR3 from = camera->GetPosition();
    D3DXVECTOR3 point;
    if (PlaneIntersectLine(plane, from, from + camera->GetLook() * 1000.0f, point))
        host.SetOrbitTarget(point.x, point.y, point.z);
}

// The steps run in a fixed order: the click timer decays, the band state updates, Ctrl+A and
// Delete are handled, then a click or band pick runs. Last, AfterSelectionChange compares the
// result with the count taken on entry.
void SelectTool::Update(EditorTools& editor, float dt)
{
    // While this early return is taken, the click timer does not decay and the band state is left
    // as it was.
    if (editor.IsLinkDragActive() || !editor.IsPickingEnabled() || !g_Mouse) return;
    EditorSelection& selection = editor.Selection();
    Mouse& mouse = *g_Mouse;
    // The count is taken before any step can change the selection, so AfterSelectionChange can
    // tell that an add or remove happened.
    const int countAtEntry = int(selection.size());
    // Clamped at zero so that the non-zero test reads as "not expired". For example, with dt 0.2,
    // a timer of 0.5 goes to 0.3, then 0.1, then 0.
    if (clickTimer != 0.0f) clickTimer = std::max(0.0f, clickTimer - dt);

    float x = 0, y = 0;
    mouse.GetPosition(x, y);
    const bool press = mouse.IsNewPress(0);
    // The press point stays the band's fixed corner for every update until the next press.
    if (press) pressPosition = {x, y};
    mousePosition = {x, y};

    bool released = false;
    // A band ends on the first update with the button up. released holds only for this update,
    // while rubberBandReleased stays set until RubberBandPick or AfterSelectionChange clears it.
    if (rubberBandActive && !mouse.IsDown(0)) {
        rubberBandReleased = true;
        rubberBandActive = false;
        released = true;
    }
    const IntRect view = editor.GetHost().GetViewportRect();
    // While the button is held and no gizmo handle is active, the band is rebuilt each update from
    // the press corner to the cursor. It becomes active only on the press update itself.
    if (mouse.IsDown(0) && editor.Gizmos().GetActiveHandle() == 0) {
        rubberBand = {int(pressPosition.x), int(pressPosition.y), int(x), int(y)};
        // A press inside the view starts a band; one on the side panel does not.
        if (press && rubberBand.left < view.right && rubberBand.top >= view.top && rubberBand.bottom <= view.bottom) {
            rubberBandActive = true;
            rubberBandReleased = false;
            rubberBand.right = std::min(rubberBand.right, view.right);
        }
    }

    Keyboard* keyboard = g_Keyboard;
    const bool ctrl = keyboard && keyboard->IsCtrlDown();
    const bool alt = keyboard && keyboard->IsAltDown();
    // The once flag consumes A, so holding Ctrl+A selects everything only once.
    if (ctrl && keyboard->IsKeyDown(KEY_A, true)) {
        editor.SelectAll();
        selection.MarkPivotDirty();
    }
    const bool textFocused = g_UIFormManager && g_UIFormManager->IsTextBoxFocused();
    // While a text box has focus, Delete is not read, so it stays available to the text box.
    if (keyboard && !textFocused && keyboard->IsKeyDown(KEY_DELETE, true)) editor.DeleteSelected();

    // A press and release without a drag is a click.
    if (released && mouse.IsInRect(view) && editor.Gizmos().GetActiveHandle() == 0 &&
        (rubberBand.GetWidth() == 0 || rubberBand.GetHeight() == 0))
        ClickPick(editor, ctrl, alt);
    // Runs only for a band with positive width and height, that is, one dragged right and down
    // from the press point. A band with zero width or height went to ClickPick instead, so at most
    // one of the two picks runs.
    if (rubberBandReleased && editor.Gizmos().GetActiveHandle() == 0 && rubberBand.top < rubberBand.bottom &&
        rubberBand.left < rubberBand.right)
        RubberBandPick(editor, ctrl, alt);
    AfterSelectionChange(editor, countAtEntry);
}

// Rebuilds the candidates from scratch on each click: every visible object the mouse's pick ray
// intersects.
void SelectTool::ClickPick(EditorTools& editor, bool ctrl, bool alt)
{
    EditorSelection& selection = editor.Selection();
    pickCandidates.clear();
    const CameraKV* camera = g_CurrentCamera;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (pick) {
        const D3DXVECTOR3 origin = g_Mouse->GetPickRayOrigin(*pick);
        const D3DXVECTOR3 direction = g_Mouse->GetPickRayDirection(*pick);
        // In scene order, not by distance: repeated clicks walk through them.
        ForEachVisible(editor.CurrentScene(), [&](RenderObject* object) {
            RefreshWorld(object);
            if (object->Intersect(origin, direction, true, nullptr)) {
                pickCandidates.push_back(object);
                // The pivot is marked dirty for each hit, even when the selection ends up
                // unchanged.
                selection.MarkPivotDirty();
            }
        });
    }

    // Ctrl adds only the first candidate not yet selected and records one undo step. If every
    // candidate is already selected, nothing changes and no step is recorded.
    if (ctrl) {
        for (RenderObject* candidate : pickCandidates) {
            if (selection.IsSelected(candidate)) continue;
            selection.AddToSelection(candidate, false);
            editor.CloseStep("Selection Add");
            break;
        }
    } else if (alt) {
        // Alt removes only the first candidate that is selected, with one undo step.
        for (RenderObject* candidate : pickCandidates) {
            if (!selection.IsSelected(candidate)) continue;
            selection.RemoveFromSelection(candidate, false);
            editor.CloseStep("Selection Remove");
            break;
        }
    } else {
        const IntSize at{int(mousePosition.x), int(mousePosition.y)};
        // All three must hold: the timer has not expired, the click is on the same integer pixel,
        // and exactly one object is selected.
        if (clickTimer != 0.0f && at.width == lastClickPosition.width && at.height == lastClickPosition.height &&
            selection.size() == 1) {
            std::vector<RenderObject*> hierarchy;
            // The whole hierarchy replaces the selection, as a single undo step.
            selection.front()->GetHierarchy(hierarchy, true);
            selection.ClearSelection(false);
            for (RenderObject* object : hierarchy) selection.AddToSelection(object, false);
            editor.CloseStep("Select Hierarchy");
        } else if (!selection.empty() || !pickCandidates.empty()) {
            selection.ClearSelection(false);
            // Cycling example with candidates A, B, C and an index of 0: the clicks select A, B, C
            // in turn. On the fourth click the index 3 is out of range, so the selection wraps to
            // A and the index becomes 0 and then 1.
            if (clickCycleIndex < int(pickCandidates.size())) {
                selection.AddToSelection(pickCandidates[size_t(clickCycleIndex)], false);
            } else if (!pickCandidates.empty()) {
                selection.AddToSelection(pickCandidates.front(), false);
                clickCycleIndex = 0;
            }
            editor.CloseStep("Selection Change");
            ++clickCycleIndex;
        }
        // Every plain click restarts the double-click window, including the one that selected a
        // hierarchy.
        lastClickPosition = at;
        clickTimer = kDoubleClickSeconds;
    }
}

void SelectTool::RubberBandPick(EditorTools& editor, bool ctrl, bool alt)
{
    EditorSelection& selection = editor.Selection();
    // Cleared first so that a released band is applied exactly once.
    rubberBandReleased = false;
    pickCandidates.clear();
    const CameraKV* camera = g_CurrentCamera;
    if (camera) {
        const D3DXMATRIX viewMatrix = camera->GetView();
        const D3DXMATRIX projection = camera->GetProjection();
        const IntSize layout = editor.GetHost().GetLayoutSize();
        ForEachVisible(editor.CurrentScene(), [&](RenderObject* object) {
            RefreshWorld(object);
            Box8 corners;
            object->GetBoxCorners(corners, true);
            D3DXVECTOR2 screen[8];
            // Each of the box's 8 corners is projected to the screen. An object is a candidate if
            // any of its 12 box triangles overlaps the band. The break on the first overlap adds
            // each object only once.
            for (int i = 0; i < 8; ++i) screen[i] = ProjectToScreen(corners[i], viewMatrix, projection, layout);
            for (const auto& t : kBoxTriangles) {
                const D3DXVECTOR2 triangle[3] = {screen[t[0]], screen[t[1]], screen[t[2]]};
                if (TriangleRectOverlap2D(triangle, rubberBand)) {
                    pickCandidates.push_back(object);
                    selection.MarkPivotDirty();
                    break;
                }
            }
        });
    }

    if (ctrl && !pickCandidates.empty()) {
        // Ctrl adds every candidate that is not yet selected. Alt removes every candidate that is
        // selected.
        for (RenderObject* candidate : pickCandidates)
            if (!selection.IsSelected(candidate)) selection.AddToSelection(candidate, false);
    } else if (alt && !pickCandidates.empty()) {
        for (RenderObject* candidate : pickCandidates)
            if (selection.IsSelected(candidate)) selection.RemoveFromSelection(candidate, false);
    } else {
        // A band over nothing clears the selection, with Ctrl or Alt too.
        if (selection.empty() && pickCandidates.empty()) return;
        selection.ClearSelection(false);
        for (RenderObject* candidate : pickCandidates) selection.AddToSelection(candidate, false);
    }
    // Each band that gets past the empty check records one "Selection Change" step.
    editor.CloseStep("Selection Change");
}

void SelectTool::AfterSelectionChange(EditorTools& editor, int countAtEntry)
{
    EditorSelection& selection = editor.Selection();
    const int count = int(selection.size());
    // A change is detected by a different first object or a different count. For example, Ctrl
    // adding a second object to one changes the count from 1 to 2, so singleSelection becomes
    // null.
    if (!selection.empty() && (selection.front() != primarySelected || count != countAtEntry)) {
        singleSelection = count == 1 ? selection.front() : nullptr;
        primarySelected = selection.front();
        editor.UpdateOrbitTarget();
        editor.MarkParamBoxesDirty();
    } else if (primarySelected && selection.empty()) {
        primarySelected = nullptr;
        editor.MarkParamBoxesDirty();
    }
    editor.RefreshTitle();
    // Cleared on every update, so a released band that was not picked does not carry over to the
    // next update.
    rubberBandReleased = false;
}

void SelectTool::End()
{
    // Drops the band state so that switching tools in the middle of a drag leaves no band pending.
    rubberBandActive = false;
    rubberBandReleased = false;
}

void SelectTool::Reset()
{
    // Only the candidates and the cached pointers are cleared. clickCycleIndex and clickTimer keep
    // their values.
    pickCandidates.clear();
    primarySelected = nullptr;
    singleSelection = nullptr;
}

void SelectTool::Forget(const RenderObject* object)
{
    // Removes every reference the tool holds to the object, so no later update reads it through
    // pickCandidates or the cached pointers.
    EditorTools::RemoveFromList(pickCandidates, object);
    if (primarySelected == object) primarySelected = nullptr;
    if (singleSelection == object) singleSelection = nullptr;
}
