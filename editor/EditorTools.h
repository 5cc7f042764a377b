// EditorTools: the editing side of the scene host, made only when the host
// runs in editor mode. It keeps the selection with its pivot, the undo
// history, the current tool, the editor's forms, the grid and the display
// switches, and carries out the select tool, the object commands and the
// camera framing. It reaches the host (scene, views, test mode) through the
// scene library's SceneHost; the host owns it and calls it from its update
// and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "scene/UndoRecord.h"

class Font;
class PhysicsObject;
class RenderObject;
class Scene;
class SceneHost;
class SoundEffect;
class Sprite;
class UIForm;
class UndoStack;
struct LoadNode;

// The editor's tools (SetTool).
enum EditorTool : int {
    kToolSelect = 0,
    kToolTranslate = 1,
    kToolRotate = 2,
    kToolSelectTripod = 3,
    kToolZoom = 4,
    kToolArcRotate = 5,
    kToolWalkThrough = 6,
    kToolLocalAxes = 7,
    kToolLink = 8,
};

// Undo action codes of scene objects.
enum UndoCode : int32_t {
    kUndoCreated = 1,
    kUndoDeleted = 2,
    kUndoSelected = 3,
    kUndoDeselected = 4,
    kUndoPosition = 5,
    kUndoPose = 6,
    kUndoUnhidden = 8,
    kUndoHidden = 9,
    kUndoRenderPass = 10,
    kUndoParent = 11,
    kUndoLightOff = 51,  // a light a deletion switched off
    kUndoSoundStopped = 53,  // a sound node a deletion stopped
};

// The editor's forms by index, as the commands use them.
enum EditorFormIndex : int {
    kFormTools = 0,
    kFormFiles = 2,
    kFormTestSettings = 22,
    kFormObjectList = 23,
    kFormMissingFiles = 24,
    kFormLoadProgress = 25,
    kFormHotkeys = 26,
    kFormAbout = 32,
    kFormWindowSize = 33,
    kFormFontComposer = 34,
    kFormMunger = 35,
    kFormUIComposer = 38,
};

// Where the editor's media live: "Data.kzf" by the program, and this folder
// of the build's run folder.
inline constexpr const char* kEditorMediaFolder = "Testing\\Kestrav\\Editor";

class EditorTools {
public:
    explicit EditorTools(SceneHost& host_);
    ~EditorTools();
    EditorTools(const EditorTools&) = delete;
    EditorTools& operator=(const EditorTools&) = delete;

    // --- The host's update and drawing (editor mode) ---
    // While no test runs and no form is modal: the keys, then the current tool.
    void UpdateInput(float dt);
    // Every update: the pivot and the parameter boxes a change asked for.
    void UpdateRefresh();
    // After the scene's update while no test runs: the drag state and the
    // status line's time.
    void UpdateIdle(float dt);
    // The scene's render callback while the grid is shown and no test runs.
    void DrawGrid();
    void DrawAxisLegend();
    // After the scene while no test runs: the selection boxes and the rubber band.
    void DrawOverlays();
    // After the forms while no test runs: the status line.
    void DrawAfterUI();
    // The host's scene is about to be replaced. The history is cleared when
    // the old scene goes (deleted) or when the editor itself replaces it (no
    // test runs); the selection, which holds only the current scene's
    // objects, is emptied either way.
    void OnSceneReplaced(bool oldDeleted, bool testRunning);
    // The scene deletes one of its objects outside the history (a node that
    // removes itself): the selection lets go of it, and a history that names
    // it is forgotten, since none of its steps could be applied safely.
    void ForgetObject(const RenderObject* object);

    // --- Selection ---
    // Appends without a check for duplicates; records code 3 unless silent.
    void AddToSelection(RenderObject* object, bool silent);
    // Removes the first occurrence; records code 4 unless silent; false when
    // the object was not selected.
    bool RemoveFromSelection(RenderObject* object, bool silent);
    void ClearSelection(bool silent);
    // Not silent: every change recorded and the step "Selection Change" closed.
    void SetSelection(const std::vector<RenderObject*>& list, bool silent);
    bool IsSelected(const RenderObject* object) const;
    int GetSelectionCount() const { return int(selection.size()); }
    RenderObject* GetFirstSelected() const { return selection.empty() ? nullptr : selection.front(); }
    const std::vector<RenderObject*>& GetSelectionList() const { return selection; }
    // The mean of the selected objects' world positions; (0, 0, 0) for none.
    D3DXVECTOR3 GetSelectionCenter() const;
    void SetGizmoPivot(const D3DXVECTOR3& point) { pivot = point; }
    const D3DXVECTOR3& GetPivot() const { return pivot; }
    // The one selected object while exactly one is selected, as of the last
    // selection change the select tool noticed; else null.
    RenderObject* GetSingleSelection() const { return singleSelection; }
    // One update of the select tool: click picks, cycling through
    // overlapping objects, Ctrl adds, Alt removes, a double click takes a
    // hierarchy, a drag selects by rubber band; Ctrl+A, Delete.
    void UpdateSelectTool(float dt);
    // Moves the orbit target to where the view axis crosses the plane
    // through the pivot that faces the camera.
    void UpdateOrbitTarget();
    bool IsRubberBandActive() const { return rubberBandActive; }
    const IntRect& GetRubberBand() const { return rubberBand; }
    int GetClickCycleIndex() const { return clickCycleIndex; }
    const std::vector<RenderObject*>& GetPickCandidates() const { return pickCandidates; }
    // The gizmo handle under a drag (0 none); the gizmo's hit test sets it.
    int GetActiveHandle() const { return activeHandle; }
    void SetActiveHandle(int handle) { activeHandle = handle; }

    // --- Object commands ---
    void SetTool(int tool_);
    int GetTool() const { return tool; }
    // Null when the index names no loaded form.
    UIForm* GetEditorForm(int index) const;
    // Every object of the opaque list, then of the transparent list (appended).
    void GetAllObjects(std::vector<RenderObject*>& out) const;
    void GetVisibleObjects(std::vector<RenderObject*>& out) const;
    // Replaces out's contents.
    void GetUnselectedVisibleObjects(std::vector<RenderObject*>& out) const;
    void GetSelection(std::vector<RenderObject*>& out) const { out = selection; }
    static void RemoveFromList(std::vector<RenderObject*>& list, const RenderObject* object);
    // Removes every selected object of the type, silently.
    void DeselectType(int type);
    // Named groups of scene objects; a group left empty goes.
    struct ObjectGroup {
        std::string name;
        std::vector<RenderObject*> objects;
    };
    std::vector<ObjectGroup>& GetObjectGroups() { return objectGroups; }
    void RemoveFromGroups(const RenderObject* object);
    // The side panel, right of the 3-D view.
    IntRect GetPanelRect() const;
    void SelectAll();
    void SelectInverse();
    void SelectClones();
    void DeleteSelected();
    void CloneSelection();
    void UnlinkSelected();
    void HideSelected(bool silent);
    void HideUnselected(bool silent);
    void UnhideAll(bool silent);
    // The three typed values: a local position under the move tool, angles in
    // degrees under the rotate tool.
    void ApplyParamValues(const D3DXVECTOR3& values);
    void RefreshParamBoxes();
    // Saves the selected objects, or the modified ones and the scene; the
    // status line reports what was saved and names what could not be.
    void SaveAll();
    // Shown on the status line at the bottom of the view for 3 s.
    void ShowStatus(const char* text);
    const std::string& GetStatusText() const { return statusText; }
    float GetStatusTime() const { return statusTime; }
    // The short beep of the editor's refusals and saves.
    void MessageBeep();
    // Loads the scene on the background loader while the load-progress form
    // shows; OnSceneLoaded installs it.
    void OpenSceneInBackground(const char* path, const char* folder, void* owner);
    void OnSceneLoaded(Scene* loaded);

    // --- Undo ---
    UndoStack* GetUndoStack() const { return undoStack.get(); }
    // Records when the history exists (silent calls do not come here).
    void Record(RenderObject* target, int32_t code, int32_t beforeValue, int32_t afterValue, void* beforeData,
                void* afterData, int32_t ownership);
    void CloseStep(const char* label);
    // The action of one scene-object record in one direction.
    void ApplyUndoAction(const UndoRecord& record, bool undo, RenderObject* object);

    // --- Views ---
    // Along the look axis; positive toward the target.
    void ZoomCamera(float delta);
    // About the orbit target; the perspective view only.
    void OrbitCamera(float yaw, float pitch);
    // Frames the selection (the whole scene when nothing is selected).
    void ZoomSelected();
    void ZoomExtents();
    // The plane through the point that faces the current view.
    D3DXPLANE GetViewPlane(const D3DXVECTOR3& point) const;
    bool IsGridShown() const { return gridShown; }
    void SetGridShown(bool on) { gridShown = on; }
    const D3DXVECTOR3* GetGridVertices() const { return gridVertices; }
    static constexpr int kGridVertexCount = 60;
    // Off, physics shapes, physics shapes with their meshes hidden.
    void CyclePhysicsDisplay();
    bool IsPhysicsDisplayOn() const;
    void SetEffectsOn(bool on);
    bool AreEffectsOn() const { return effectsOn; }
    const D3DXVECTOR3& GetLegendOrigin() const { return legendOrigin; }

    Font* GetLabelFont() const { return labelFont; }
    Sprite* GetFocusSprite() const { return focusSprite.get(); }
    SceneHost& GetHost() const { return host; }

private:
    Scene* CurrentScene() const;
    bool TestRunning() const;
    void HandleHotkeys(float dt);
    void LoadEditorForms();
    void DrawSelectionBoxes();
    void DrawSelectionRect(IntRect& rect);
    void ClickPick(bool ctrl, bool alt);
    void RubberBandPick(bool ctrl, bool alt);
    void AfterSelectionChange(int countAtEntry);
    // In perspective the camera backs off from the bounds' centre (or from
    // the pivot) by distanceScale times their radius; in the orthographic
    // views it centres the window and the depth range on the bounds.
    void FrameBounds(const D3DXVECTOR3& maximum, const D3DXVECTOR3& minimum, float distanceScale, bool aroundPivot);

    SceneHost& host;
    std::unique_ptr<UndoStack> undoStack;
    int tool = kToolSelect;

    // Selection.
    std::vector<RenderObject*> selection;
    std::vector<RenderObject*> pickCandidates;
    RenderObject* primarySelected = nullptr;
    RenderObject* singleSelection = nullptr;
    D3DXVECTOR3 pivot{0, 0, 0};
    bool pivotDirty = false;
    bool paramBoxesDirty = false;
    IntRect rubberBand{0, 0, 0, 0};
    bool rubberBandActive = false;
    bool rubberBandReleased = false;
    bool pickingEnabled = true;
    D3DXVECTOR2 pressPosition{0, 0};
    D3DXVECTOR2 mousePosition{0, 0};
    int clickCycleIndex = 0;
    IntSize lastClickPosition{0, 0};
    float clickTimer = 0.5f;
    int activeHandle = 0;
    bool linkDragActive = false;

    // Commands and forms.
    std::vector<ObjectGroup> objectGroups;
    std::vector<UIForm*> editorForms;  // the form manager's, by index
    std::string statusText;
    float statusTime = 0.0f;
    Font* labelFont = nullptr;  // the font manager's
    std::unique_ptr<Sprite> focusSprite;
    std::unique_ptr<SoundEffect> beep;

    // Views.
    D3DXVECTOR3 legendOrigin{0, 0, 0};
    bool gridShown = true;
    D3DXVECTOR3 gridVertices[kGridVertexCount];
    std::vector<PhysicsObject*> physicsHiddenObjects;
    bool effectsOn = true;
};

// The editor while it exists, else null: the form callbacks bound to its
// forms carry no context and find it here.
inline EditorTools* g_EditorTools = nullptr;
