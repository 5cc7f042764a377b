// The tools that change objects or the view by dragging with the left
// button: translate and rotate by the gizmo's handles (Shift clones once per
// drag, the right button cancels, a finished drag is one undo step), link
// (the selection becomes the children of the object the drag ends on,
// refusing loops), zoom and arc-rotate.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/Mouse.h"
#include "editor/EditorTools.h"
#include "editor/base/RefreshWorld.h"
#include "effects/EffectInstance.h"
#include "physics/PhysicsObject.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/RenderObject.h"
#include "editor/base/EditorHost.h"

namespace {

constexpr float kRotateRate = 0.015f;  // radians per pixel
constexpr float kFreeRotateShare = 0.25f;
// World units of camera travel per pixel of vertical mouse travel, before the navigation scale: 40
// pixels at scale 1 give 40 × 0.0025 = 0.1 units, with the sign reversed.
constexpr float kZoomRate = 0.0025f;
// A 100 pixel horizontal drag orbits by 100 × 0.005 = 0.5 radians of yaw.
constexpr float kOrbitRate = 0.005f;  // radians per pixel
// How long GetShownTarget reports the last link target; Tick counts this down to zero.
constexpr float kLinkTargetSeconds = 0.5f;

// Intercepts and deltas pass this check before they reach any position, so a NaN or infinite value
// never gets into an object.
bool IsFinite(const D3DXVECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An object's attached effect lets go of its targets while the object moves
// and takes hold again after.
struct EffectHold {
    // The effect is looked up once, when the hold is made. An object without one makes the hold do
    // nothing, both here and in the destructor.
    explicit EffectHold(RenderObject* object) : effect(object->GetEffect())
    {
        if (effect) effect->RestoreTargets();
    }
    // The destructor runs at the end of each loop pass in Translate and Rotate, so the effect is
    // reapplied right after that object's new pose is set.
    ~EffectHold()
    {
        if (effect) effect->Reapply();
    }
    // Copying is deleted so that each hold reapplies its effect exactly once.
    EffectHold(const EffectHold&) = delete;
    EffectHold& operator=(const EffectHold&) = delete;
    EffectInstance* effect;
};

// Where the mouse's pick line meets the plane: from the camera (shifted by
// the cursor's offset in an orthographic view) along the pick direction to
// the camera's far distance. None when the line runs parallel to the plane.
std::optional<D3DXVECTOR3> DragIntercept(const D3DXPLANE& plane)
{
    const CameraKV* camera = g_CurrentCamera;
    // Both the camera and the mouse are globals; if either is missing there is no intercept, and
    // the drag does not move that frame.
    if (!camera || !g_Mouse) return std::nullopt;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!pick) return std::nullopt;
    D3DXVECTOR3 start = camera->GetPosition();
    // Orthographic pick rays are parallel, so the start point itself moves with the cursor instead
    // of only the direction changing.
    if (camera->IsOrthographic()) start += g_Mouse->GetOrthoOffset(*pick);
    const D3DXVECTOR3 end = start + g_Mouse->GetPickRayDirection(*pick) * camera->GetFar();
    D3DXVECTOR3 q;
    // A false result from PlaneIntersectLine covers the parallel case; a non-finite point is
    // dropped as well.
    if (!PlaneIntersectLine(plane, start, end, q) || !IsFinite(q)) return std::nullopt;
    // A nearly parallel line meets the plane out of sight: beyond the far
    // distance, or (in perspective) behind the camera. An orthographic view
    // sees on both sides of its camera.
    const bool behind = !camera->IsOrthographic() && VectorDot(q - start, end - start) < 0.0f;
    if (behind || VectorLength(q - start) > camera->GetFar()) return std::nullopt;
    return q;
}

// Whether an ancestor of the object, from its parent up, is the given one.
bool HasAncestor(const RenderObject* object, const RenderObject* ancestor)
{
    // The walk starts at the parent, so an object is never its own ancestor, and a top-level
    // object returns false at once.
    for (const RenderObject* p = object->GetParent(); p; p = p->GetParent())
        if (p == ancestor) return true;
    return false;
}

// These are the same values SetPosition and SetOrientation take, so RestorePoses and the undo
// records can put a saved pose straight back.
UndoPose LocalPose(const RenderObject* object)
{
    return UndoPose(object->GetPositionValue(false), object->GetOrientationValue(false));
}

}  // namespace

// --- Translate and rotate ---

void TransformTool::Update(EditorTools& editor, float)
{
    GizmoSet& gizmos = editor.Gizmos();
    // Every frame, a hidden or disabled gizmo or disabled picking leaves the drag state untouched.
    if (gizmos.IsGizmoHidden() || !editor.IsPickingEnabled() || !gizmos.IsGizmoEnabled() || !g_Mouse) return;
    EditorSelection& selection = editor.Selection();
    const int tool = editor.GetTool();
    Mouse& mouse = *g_Mouse;
    if (mouse.IsDown(0)) {
        // While the button is held with no selection or no active handle, nothing happens,
        // including the release branch below.
        if (selection.empty() || gizmos.GetActiveHandle() == kHandleNone) return;
        const std::optional<D3DXVECTOR3> q = DragIntercept(gizmos.GetDragPlane());
        // At the press the poses are saved before any move, so a right-click cancel and the undo
        // record both start from the pre-drag state.
        if (mouse.IsNewPress(0)) {
            // Without an intercept at the press the first one met starts the drag.
            dragHasPoint = q.has_value();
            if (q) dragLastPoint = *q;
            gizmos.BeginRotateDrag();
            SavePoses(editor);
        }
        // A right press during the drag cancels it. Both buttons are consumed so the select tool,
        // which runs after, sees no click, and transformMoved is cleared so the release records
        // nothing.
        if (mouse.IsNewPress(1)) {
            RestorePoses(editor);
            mouse.Consume(0);
            mouse.Consume(1);
            gizmos.SetActiveHandle(kHandleNone);
            transformMoved = false;
            editor.MarkParamBoxesDirty();
            return;
        }
        // Shift clones only once per drag; clonedThisDrag is reset only by ButtonUp and End.
        if (g_Keyboard && g_Keyboard->IsShiftDown() && !clonedThisDrag) {
            clonedThisDrag = true;
            editor.CloneSelection();
        }
        // A frame without an intercept keeps dragLastPoint, so the movement resumes from the next
        // intercept that is found.
        if (!q) return;
        // The delta is taken between successive intercepts. For example, a last point of (1,0,0)
        // and a new one of (1.5,0,0.2) give (0.5,0,0.2), which the X handle cuts down to 0.5 along
        // x.
        if (dragHasPoint) {
            if (tool == kToolTranslate)
                Translate(editor, *q - dragLastPoint);
            else if (tool == kToolRotate)
                Rotate(editor, *q - dragLastPoint);
        }
        dragLastPoint = *q;
        dragHasPoint = true;
        return;
    }

    // This is the first frame after a release that moved something. Physics follows the new poses,
    // then each selected object gets one record from its saved pose, and CloseStep makes them all
    // a single undo step.
    if (transformMoved) {
        editor.SyncSelectionPhysics();
        transformMoved = false;
        if (editor.GetUndoStack() && !selection.empty() && (tool == kToolTranslate || tool == kToolRotate)) {
            // Bounded by both sizes: savedPoses holds one extra entry, the pivot, at its end, and
            // entries pair with the selection by index.
            for (size_t i = 0; i < selection.size() && i < savedPoses.size(); ++i) {
                RenderObject* object = selection[i];
                if (tool == kToolTranslate)
                    editor.Record(object, kUndoPosition, 0, 0, NewUndoBlock(savedPoses[i].position),
                                  NewUndoBlock(object->GetPositionValue(false)), kUndoOwnBothBlocks);
                else
                    editor.Record(object, kUndoPose, 0, 0, NewUndoBlock(savedPoses[i]), NewUndoBlock(LocalPose(object)),
                                  kUndoOwnBothBlocks);
            }
            editor.CloseStep(tool == kToolTranslate ? "Translate" : "Rotate");
        }
    }
    // The active handle is cleared on every frame without a held button, then chosen again from
    // what is under the cursor.
    gizmos.SetActiveHandle(kHandleNone);
    // An open quad menu takes the mouse.
    if (editor.GetQuadMenu() && editor.GetQuadMenu()->IsOpen()) return;
    // Handles are re-picked only when nothing is open over the view and a selection exists to put
    // the gizmo on.
    if (!selection.empty()) gizmos.PickHandle(tool, selection.GetPivot());
}

void TransformTool::SavePoses(EditorTools& editor)
{
    const EditorSelection& selection = editor.Selection();
    savedPoses.clear();
    for (RenderObject* object : selection) {
        // Each effect lets go of its targets before the pose is read, as EffectHold does around
        // every move.
        if (EffectInstance* effect = object->GetEffect()) effect->RestoreTargets();
        savedPoses.push_back(LocalPose(object));
    }
    // The pivot is appended last with an identity orientation; RestorePoses reads it back through
    // back().
    savedPoses.emplace_back(selection.GetPivot(), QuaternionIdentity());
}

void TransformTool::RestorePoses(EditorTools& editor)
{
    EditorSelection& selection = editor.Selection();
    // Entries pair with the selection by index, so these poses only fit while the selection keeps
    // the order it had at the press.
    for (size_t i = 0; i < selection.size() && i < savedPoses.size(); ++i) {
        selection[i]->SetPosition(savedPoses[i].position);
        selection[i]->SetOrientation(savedPoses[i].orientation);
    }
    for (RenderObject* object : selection)
        if (EffectInstance* effect = object->GetEffect()) effect->Reapply();
    // The gizmo returns to the saved pivot. The list is then cleared, so the loop on the release
    // frame finds nothing to record.
    if (!savedPoses.empty()) selection.SetGizmoPivot(savedPoses.back().position);
    savedPoses.clear();
}

void TransformTool::Translate(EditorTools& editor, const D3DXVECTOR3& d)
{
    EditorSelection& selection = editor.Selection();
    D3DXVECTOR3 c(0, 0, 0);
    switch (editor.Gizmos().GetActiveHandle()) {
    // The handle keeps only its world components of the delta: with XZ, a delta of (0.5,2,0.2)
    // becomes (0.5,0,0.2). Any other handle leaves the delta at zero, and the code below returns.
    case kHandleX: c = {d.x, 0, 0}; break;
    case kHandleY: c = {0, d.y, 0}; break;
    case kHandleZ: c = {0, 0, d.z}; break;
    case kHandleXY: c = {d.x, d.y, 0}; break;
    case kHandleXZ: c = {d.x, 0, d.z}; break;
    case kHandleYZ: c = {0, d.y, d.z}; break;
    default: break;
    }
    if (VectorIsZero(c) || !IsFinite(c)) return;
    for (RenderObject* object : selection) {
        RenderObject* parent = object->GetParent();
        // A child of a selected object moves with it.
        if (parent && selection.IsSelected(parent)) continue;
        const EffectHold hold(object);
        D3DXVECTOR3 step = c;
        // A child's position is in its parent's frame, so the world step is turned by the inverse
        // of the parent's fresh world orientation.
        if (parent) {
            RefreshWorld(parent);
            step = RotateVectorByQuaternion(c, QuaternionConjugate(parent->GetOrientationValue(true)));
        }
        object->SetPosition(object->GetPositionValue(false) + step);
    }
    // The gizmo pivot moves by the unrotated world step, the same for every object.
    selection.SetGizmoPivot(selection.GetPivot() + c);
    transformMoved = true;
    editor.MarkParamBoxesDirty();
}

void TransformTool::Rotate(EditorTools& editor, const D3DXVECTOR3& d)
{
    EditorSelection& selection = editor.Selection();
    GizmoSet& gizmos = editor.Gizmos();
    const CameraKV* camera = g_CurrentCamera;
    if (!camera || !g_Mouse || VectorIsZero(d) || !IsFinite(d)) return;
    const float mx = float(g_Mouse->GetDeltaX()), my = float(g_Mouse->GetDeltaY());
    // The angle comes from how far the mouse moved in pixels; the intercept delta d only supplies
    // the drag's direction.
    float r = std::sqrt(mx * mx + my * my) * kRotateRate;
    const D3DXVECTOR3 direction = VectorNormalize(d);
    D3DXQUATERNION q = QuaternionIdentity();
    const int handle = gizmos.GetActiveHandle();
    switch (handle) {
    case kHandleX:
    case kHandleY:
    case kHandleZ: {
        // Projecting the drag direction onto the gizmo's rotate tangent sets the sign and size,
        // and the gizmo keeps the running total.
        const float a = VectorDot(gizmos.GetRotateTangent(), direction) * r;
        gizmos.AddRotateAngle(a);
        const D3DXVECTOR3 e(handle == kHandleX ? a : 0.0f, handle == kHandleY ? a : 0.0f,
                            handle == kHandleZ ? a : 0.0f);
        // The angle goes to the handle's own axis; the call takes yaw from y, pitch from x and
        // roll from z.
        q = QuaternionFromYawPitchRoll(e.y, e.x, e.z);
        break;
    }
    case kHandleViewRing: {
        // The ring's axis is the view direction: the camera's look in orthographic, or camera to
        // pivot in perspective. Its components, scaled by a, are passed as the three angles.
        const D3DXVECTOR3 v = camera->IsOrthographic() ? camera->GetLook()
                                                       : VectorNormalize(selection.GetPivot() - camera->GetPosition());
        const float a = VectorDot(gizmos.GetRotateTangent(), direction) * r;
        gizmos.AddRotateAngle(a);
        const D3DXVECTOR3 e = v * a;
        q = QuaternionFromYawPitchRoll(e.y, e.x, e.z);
        break;
    }
    case kHandleFree: {
        r *= kFreeRotateShare;
        const D3DXVECTOR3 look = camera->GetLook();
        const D3DXQUATERNION c =
            QuaternionFromYawPitchRoll(std::atan2(look.x, look.z), -std::asin(std::clamp(look.y, -1.0f, 1.0f)), 0);
        const D3DXQUATERNION t = QuaternionFromYawPitchRoll(-mx * r, -my * r, 0);
        // The mouse turn t is wrapped in c and its conjugate, so horizontal and vertical mouse
        // travel turn the selection about the view's own axes.
        q = QuaternionConjugate(c) * (t * c);
        break;
    }
    default: return;
    }
    // An identity turn moves nothing and leaves transformMoved as it was.
    if (QuaternionIsIdentity(q)) return;
    for (RenderObject* object : selection) {
        RenderObject* parent = object->GetParent();
        if (parent && selection.IsSelected(parent)) continue;
        const EffectHold hold(object);
        const D3DXVECTOR3 p = object->GetPositionValue(false);
        if (!parent) {
            // A top-level object swings around the pivot and turns by the same q.
            object->SetPosition(selection.GetPivot() + RotateVectorByQuaternion(p - selection.GetPivot(), q));
            object->SetOrientation(object->GetOrientationValue(false) * q);
            continue;
        }
        RefreshWorld(parent);
        RefreshWorld(object);
        const D3DXQUATERNION w = parent->GetOrientationValue(true);
        // For a child, v is the pivot expressed in the parent's frame. The position swings about
        // v, and the new world orientation, worldOrientation·q, goes back into the parent's frame
        // through conj(w).
        const D3DXVECTOR3 v =
            RotateVectorByQuaternion(selection.GetPivot() - parent->GetPositionValue(true), QuaternionConjugate(w));
        const D3DXQUATERNION worldOrientation = object->GetOrientationValue(true);
        object->SetPosition(v + RotateVectorByQuaternion(p - v, q));
        object->SetOrientation((worldOrientation * q) * QuaternionConjugate(w));
    }
    transformMoved = true;
    editor.MarkParamBoxesDirty();
}

void EditorTools::SyncSelectionPhysics()
{
    for (RenderObject* object : selection) {
        // Only mesh objects that have a physics object get their pose copied into it.
        if (object->GetType() != kTypeMesh) continue;
        PhysicsObject* physics = static_cast<MeshKV*>(object)->GetPhysicsObject();
        if (!physics) continue;
        physics->SetPosition(object->GetPositionValue(false));
        physics->SetOrientation(object->GetOrientationValue(false));
    }
}

// --- Link ---

// The nearest visible object the mouse's pick ray hits, or null.
static RenderObject* PickNearest(const EditorTools& editor)
{
    const CameraKV* camera = g_CurrentCamera;
    if (!camera || !g_Mouse) return nullptr;
    const std::optional<PickCamera> pick = PickCameraOf(camera);
    if (!pick) return nullptr;
    const D3DXVECTOR3 origin = g_Mouse->GetPickRayOrigin(*pick);
    const D3DXVECTOR3 direction = g_Mouse->GetPickRayDirection(*pick);
    std::vector<RenderObject*> visible;
    editor.GetVisibleObjects(visible);
    RenderObject* nearest = nullptr;
    float best = FLT_MAX;
    for (RenderObject* object : visible) {
        // Every visible object's world matrix is refreshed before it is hit-tested, so a pose
        // changed this frame is tested where it now is.
        RefreshWorld(object);
        D3DXVECTOR3 hit;
        if (!object->Intersect(origin, direction, true, &hit)) continue;
        // Distance is measured from the camera position, not the ray origin, and a tie keeps the
        // object met first.
        const float distance = VectorLength(hit - camera->GetPosition());
        if (distance < best) {
            best = distance;
            nearest = object;
        }
    }
    return nearest;
}

void LinkTool::Update(EditorTools& editor, float)
{
    const GizmoSet& gizmos = editor.Gizmos();
    if (gizmos.IsGizmoHidden() || !editor.IsPickingEnabled() || !gizmos.IsGizmoEnabled() || !g_Mouse) return;
    EditorSelection& selection = editor.Selection();
    Mouse& mouse = *g_Mouse;
    // A press on an unselected object makes it the whole selection, as one undo step. A press on
    // empty space starts no link drag.
    if (mouse.IsNewPress(0)) {
        if (RenderObject* object = PickNearest(editor)) {
            if (!selection.IsSelected(object)) {
                selection.ClearSelection(false);
                selection.AddToSelection(object, false);
                editor.CloseStep("Selection Change");
                selection.MarkPivotDirty();
            }
            dragActive = true;
        }
    }
    // The link happens on the first frame the button is up after a drag began.
    if (mouse.IsDown(0) || !dragActive) return;
    RenderObject* to = PickNearest(editor);
    // Releasing over nothing, or with an empty selection, links nothing, but the drag still ends.
    if (to && !selection.empty()) LinkSelectionTo(editor, to);
    dragActive = false;
}

void LinkTool::LinkSelectionTo(EditorTools& editor, RenderObject* to)
{
    // The target box shows even if every object is then refused.
    target = to;
    targetTime = kLinkTargetSeconds;
    bool linked = false;
    // A copy: nothing below changes the selection, but the records may.
    const std::vector<RenderObject*> objects = editor.Selection().GetSelectionList();
    for (RenderObject* s : objects) {
        if (s == target) continue;
        RenderObject* targetParent = target->GetParent();
        // The link is refused when this object is the target's grandparent or any higher ancestor.
        // Only that object is skipped; the rest still link.
        if (targetParent && targetParent != s && HasAncestor(targetParent, s)) {
            editor.ShowStatus("Cannot link: would create dependency loop");
            editor.MessageBeep();
            continue;
        }
        // The old parent and local pose are taken before anything changes, for the undo records
        // below.
        RenderObject* oldParent = s->GetParent();
        const UndoPose oldPose = LocalPose(s);
        if (targetParent == s) {
            // A parent linked under its own child: the child first goes to
            // the top level, keeping its place in the world.
            RefreshWorld(target);
            const UndoPose targetOld = LocalPose(target);
            const D3DXMATRIX world = *target->GetWorldMatrixPtr();
            target->RemoveFromParent();
            target->AddDirtyFlags(kDirtyParent);
            target->SetPosition(MatrixGetTranslation(world));
            target->SetOrientation(QuaternionFromMatrix(world));
            RefreshWorld(target);
            // The links name live objects of the scene: the records never free them.
            editor.Record(target, kUndoParent, 0, 0, s, nullptr, kUndoNotOwned);
            editor.Record(target, kUndoPose, 0, 0, NewUndoBlock(targetOld), NewUndoBlock(LocalPose(target)),
                          kUndoOwnBothBlocks);
        }
        RefreshWorld(s);
        RefreshWorld(target);
        // s's world matrix, multiplied by the inverse of the target's, gives its pose in the
        // target's frame, so it stays where it is in the world after attaching.
        const D3DXMATRIX m = *s->GetWorldMatrixPtr() * MatrixInverse(*target->GetWorldMatrixPtr());
        s->RemoveFromParent();
        AttachToParent(target, s);
        s->AddDirtyFlags(kDirtyParent);
        s->SetPosition(MatrixGetTranslation(m));
        s->SetOrientation(QuaternionFromMatrix(m));
        RefreshWorld(s);
        // Refused objects add no records, and CloseStep runs only if at least one object linked.
        editor.Record(s, kUndoParent, 0, 0, oldParent, target, kUndoNotOwned);
        editor.Record(s, kUndoPose, 0, 0, NewUndoBlock(oldPose), NewUndoBlock(LocalPose(s)), kUndoOwnBothBlocks);
        linked = true;
    }
    if (linked) editor.CloseStep("Link Selected");
}

void LinkTool::Tick(float dt)
{
    // From 0.5 seconds, ticks of 0.2 leave 0.3, then 0.1, then 0, clamped so that GetShownTarget's
    // exact zero test turns the box off.
    if (target && targetTime != 0.0f) targetTime = std::max(0.0f, targetTime - dt);
}

void LinkTool::Forget(const RenderObject* object)
{
    // The drag flag is left alone; only a pointer to a departing object is dropped.
    if (target == object) target = nullptr;
}

// --- Zoom and arc-rotate ---

void ZoomTool::Update(EditorTools& editor, float)
{
    if (!g_Mouse || !g_Mouse->IsDown(0) || g_Mouse->GetDeltaY() == 0) return;
    // The sign is reversed: a DeltaY of −40 at navigation scale 1 gives ZoomCamera +0.1.
    editor.ZoomCamera(-float(g_Mouse->GetDeltaY()) * editor.GetNavigationScale() * kZoomRate);
}

void ArcRotateTool::Update(EditorTools& editor, float)
{
    if (!g_Mouse || !g_Mouse->IsDown(0) || (g_Mouse->GetDeltaX() == 0 && g_Mouse->GetDeltaY() == 0)) return;
    // OrbitCamera acts only in the perspective view, so this does nothing in the others.
    editor.OrbitCamera(float(g_Mouse->GetDeltaX()) * kOrbitRate, float(g_Mouse->GetDeltaY()) * kOrbitRate);
}

// The host's walk-through gets the frame time with both factors at 1.
void WalkThroughTool::Update(EditorTools& editor, float dt) { editor.GetHost().UpdateWalkThru(dt, 1.0f, 1.0f); }

void TransformTool::ButtonUp()
{
    // This clears the poses kept since the press, once the release frame has recorded them.
    clonedThisDrag = false;
    savedPoses.clear();
}

void TransformTool::End()
{
    // The active handle and any moves already made are left as they are; the cleared flags mean a
    // later release records nothing from this drag.
    dragHasPoint = false;
    savedPoses.clear();
    transformMoved = false;
    clonedThisDrag = false;
}
