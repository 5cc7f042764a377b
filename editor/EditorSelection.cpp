/*
 * Keeps the selected objects as a plain vector in selection order. Unless a call is silent, each
 * addition or removal is written to the undo history as a scene-object record. SetSelection
 * deselects every old object and selects every new one, each recorded, before beginning the
 * "Selection Change" step. Forget and DeselectType change the list without any record. The pivot
 * becomes the selection's mean world position only when it was marked dirty and RefreshPivot runs.
 */
#include "editor/EditorSelection.h"

#include <algorithm>

#include "core/Math.h"
#include "editor/base/RefreshWorld.h"
#include "editor/commands/UndoStack.h"
#include "scene/RenderObject.h"

void EditorSelection::Record(RenderObject* object, int code, int ownership)
{
    // Every record is of kind kUndoSceneObject and carries the object, the code and the ownership;
    // the other arguments are zero or null.
    history.Record(object, kUndoSceneObject, code, 0, 0, nullptr, nullptr, nullptr, ownership);
}

void EditorSelection::AddToSelection(RenderObject* object, bool silent)
{
    list.push_back(object);
    if (!silent) Record(object, kUndoSelected, kUndoOwnBothBlocks);
}

bool EditorSelection::RemoveFromSelection(RenderObject* object, bool silent)
{
    auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) return false;
    list.erase(it);
    if (!silent) Record(object, kUndoDeselected, kUndoOwnBothBlocks);
    return true;
}

void EditorSelection::ClearSelection(bool silent)
{
    // Clearing records each deselection with ownership 0, unlike the kUndoOwnBothBlocks of a
    // single removal.
    if (!silent)
        for (RenderObject* object : list) Record(object, kUndoDeselected, 0);
    list.clear();
}

void EditorSelection::SetSelection(const std::vector<RenderObject*>& objects, bool silent)
{
    if (silent) {
        list = objects;
        return;
    }
    // Iterates over a copy, because RemoveFromSelection erases from list. An object in both the
    // old and new lists gets a deselect record and then a select record.
    const std::vector<RenderObject*> old = list;
    for (RenderObject* object : old) RemoveFromSelection(object, false);
    for (RenderObject* object : objects) AddToSelection(object, false);
    history.BeginStep("Selection Change");
}

void EditorSelection::Forget(const RenderObject* object) { std::erase(list, object); }

void EditorSelection::DeselectType(int type)
{
    std::erase_if(list, [type](const RenderObject* object) { return object->GetType() == type; });
}

bool EditorSelection::IsSelected(const RenderObject* object) const
{
    return std::find(list.begin(), list.end(), object) != list.end();
}

D3DXVECTOR3 EditorSelection::GetSelectionCenter() const
{
    // An empty list returns the zero vector before the division. For example, objects at (0,0,0)
    // and (2,4,0) give (1,2,0).
    D3DXVECTOR3 sum(0, 0, 0);
    if (list.empty()) return sum;
    for (RenderObject* object : list) {
        RefreshWorld(object);
        sum += MatrixGetTranslation(*object->GetWorldMatrixPtr());
    }
    return sum / float(list.size());
}

void EditorSelection::RefreshPivot()
{
    // The flag is cleared first, so each MarkPivotDirty causes exactly one recomputation.
    if (!pivotDirty) return;
    pivotDirty = false;
    pivot = GetSelectionCenter();
}
