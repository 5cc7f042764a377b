// EditorSelection: the objects selected in the editor, in the order they were
// selected, with the pivot the gizmos stand on. A change that is not silent is
// recorded in the editor's history, so that undo gives the selection back.
#pragma once

#include <cstddef>
#include <vector>

#include "core/MathTypes.h"

class RenderObject;
class UndoStack;

class EditorSelection {
public:
    explicit EditorSelection(UndoStack& history_) : history(history_) {}

    // Appends without a check for duplicates; records code 3 unless silent.
    void AddToSelection(RenderObject* object, bool silent);
    // Removes the first occurrence; records code 4 unless silent; false when
    // the object was not selected.
    bool RemoveFromSelection(RenderObject* object, bool silent);
    void ClearSelection(bool silent);
    // Not silent: every change recorded and the step "Selection Change" closed.
    void SetSelection(const std::vector<RenderObject*>& list, bool silent);
    // Takes out every occurrence of the object, silently.
    void Forget(const RenderObject* object);
    // Takes out, silently, every selected object of the type.
    void DeselectType(int type);
    bool IsSelected(const RenderObject* object) const;
    int GetSelectionCount() const { return int(list.size()); }
    RenderObject* GetFirstSelected() const { return list.empty() ? nullptr : list.front(); }
    const std::vector<RenderObject*>& GetSelectionList() const { return list; }
    void GetSelection(std::vector<RenderObject*>& out) const { out = list; }
    // The mean of the selected objects' world positions; (0, 0, 0) for none.
    D3DXVECTOR3 GetSelectionCenter() const;

    // The list read as a range.
    bool empty() const { return list.empty(); }
    size_t size() const { return list.size(); }
    RenderObject* front() const { return list.front(); }
    RenderObject* operator[](size_t i) const { return list[i]; }
    std::vector<RenderObject*>::const_iterator begin() const { return list.begin(); }
    std::vector<RenderObject*>::const_iterator end() const { return list.end(); }

    // The point the gizmos stand on and the transform tools turn about.
    void SetGizmoPivot(const D3DXVECTOR3& point) { pivot = point; }
    const D3DXVECTOR3& GetPivot() const { return pivot; }
    // Asks for the pivot to move to the selection's centre at the next refresh.
    void MarkPivotDirty() { pivotDirty = true; }
    // Moves the pivot to the centre when that was asked for.
    void RefreshPivot();

private:
    void Record(RenderObject* object, int code, int ownership);

    UndoStack& history;
    std::vector<RenderObject*> list;
    D3DXVECTOR3 pivot{0, 0, 0};
    bool pivotDirty = false;
};
