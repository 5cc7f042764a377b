// The editor's tools behind one interface: each update of the current tool
// runs its behaviour, and choosing another tool ends the old one, which then
// drops what its drag held. Each tool keeps its own drag state; the editor
// (EditorTools) owns one of each and hands itself to every call.
#pragma once

#include <vector>

#include "core/MathTypes.h"
#include "editor/commands/UndoStack.h"

class EditorTools;
class RenderObject;

class ToolBehaviour {
public:
    virtual ~ToolBehaviour() = default;
    // One update while the tool is the current one.
    virtual void Update(EditorTools& editor, float dt) = 0;
    // Another tool was chosen: what a drag of this one held is dropped.
    virtual void End() {}
    // Whether the select tool's clicks and band run in this tool too.
    virtual bool Picks() const { return false; }
};

// Click picks in scene order with a cycling index, Ctrl and Alt clicks, the
// double click for a hierarchy, the rubber band, Ctrl+A and Delete.
class SelectTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
    // A band being dragged is dropped unselected.
    void End() override;
    bool Picks() const override { return true; }
    // After the selection changed by count or first object: the single
    // selection, the window title, the orbit target and the parameter boxes.
    void AfterSelectionChange(EditorTools& editor, int countAtEntry);
    // The scene went: nothing picked or noticed is kept.
    void Reset();
    // One object left the scene.
    void Forget(const RenderObject* object);
    // The one selected object while exactly one is selected, as of the last
    // selection change noticed; else null.
    RenderObject* GetSingleSelection() const { return singleSelection; }
    void DropSingleSelection() { singleSelection = nullptr; }
    bool IsRubberBandActive() const { return rubberBandActive; }
    const IntRect& GetRubberBand() const { return rubberBand; }
    // The band as the overlay draws it, which normalises it in place.
    IntRect& DrawnRubberBand() { return rubberBand; }
    int GetClickCycleIndex() const { return clickCycleIndex; }
    const std::vector<RenderObject*>& GetPickCandidates() const { return pickCandidates; }

private:
    void ClickPick(EditorTools& editor, bool ctrl, bool alt);
    void RubberBandPick(EditorTools& editor, bool ctrl, bool alt);

    std::vector<RenderObject*> pickCandidates;
    RenderObject* primarySelected = nullptr;
    RenderObject* singleSelection = nullptr;
    IntRect rubberBand{0, 0, 0, 0};
    bool rubberBandActive = false;
    bool rubberBandReleased = false;
    D3DXVECTOR2 pressPosition{0, 0};
    D3DXVECTOR2 mousePosition{0, 0};
    int clickCycleIndex = 0;
    IntSize lastClickPosition{0, 0};
    float clickTimer = 0.5f;
};

// Translate, rotate and the select tripod: the gizmo's handles drag the
// selection (Shift clones once per drag, the right button cancels, a
// finished drag is one undo step); the select tool runs after it.
class TransformTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
    // A drag in progress is dropped: its moves stay, unrecorded, as before
    // a release would have recorded them.
    void End() override;
    bool Picks() const override { return true; }
    // The left button is up: the next drag may clone again.
    void ButtonUp();
    void Reset() { savedPoses.clear(); }
    const D3DXVECTOR3& GetDragLastPoint() const { return dragLastPoint; }
    size_t GetSavedPoseCount() const { return savedPoses.size(); }

private:
    void SavePoses(EditorTools& editor);
    void RestorePoses(EditorTools& editor);
    // Moves the selection by a world delta constrained by the active handle.
    void Translate(EditorTools& editor, const D3DXVECTOR3& delta);
    // Turns the selection about the pivot by the active handle's rule.
    void Rotate(EditorTools& editor, const D3DXVECTOR3& delta);

    D3DXVECTOR3 dragLastPoint{0, 0, 0};
    bool dragHasPoint = false;  // dragLastPoint holds an intercept of this drag
    std::vector<UndoPose> savedPoses;
    bool transformMoved = false;
    bool clonedThisDrag = false;
};

// The selection becomes the children of the object a drag ends on, refusing
// loops; the select tool runs after it.
class LinkTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
    // A link drag in progress is dropped: nothing is linked.
    void End() override { dragActive = false; }
    bool Picks() const override { return true; }
    // The linked-to object's box fades after a while.
    void Tick(float dt);
    void Reset()
    {
        target = nullptr;
        dragActive = false;
    }
    void Forget(const RenderObject* object);
    // While a link drag lasts: a line from each selected object to the cursor.
    void DrawLinkLines(const EditorTools& editor) const;
    bool IsDragActive() const { return dragActive; }
    RenderObject* GetTarget() const { return target; }
    // The object last linked to while its box shows, else null.
    RenderObject* GetShownTarget() const { return targetTime != 0.0f ? target : nullptr; }

private:
    void LinkSelectionTo(EditorTools& editor, RenderObject* to);

    bool dragActive = false;
    RenderObject* target = nullptr;
    float targetTime = 0.0f;
};

// Dragging up or down moves the camera along its look axis.
class ZoomTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
};

// Dragging orbits the camera about the orbit target.
class ArcRotateTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
};

// The host's free-flying camera.
class WalkThroughTool final : public ToolBehaviour {
public:
    void Update(EditorTools& editor, float dt) override;
};

// The tools that have no update of their own (local axes).
class IdleTool final : public ToolBehaviour {
public:
    void Update(EditorTools&, float) override {}
};
