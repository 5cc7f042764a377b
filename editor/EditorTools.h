// EditorTools: the editing side of the scene host, made only when the host
// runs in editor mode. It keeps the selection with its pivot, the undo
// history, the current tool, the editor's forms, the grid and the display
// switches, and carries out the select tool, the object commands and the
// camera framing. It reaches the host (scene, views, test mode) through
// EditorHost; the host owns it and calls it from its update and drawing. It
// makes its file panel and other forms (EditorFiles, EditorForms) and hands
// them, as EditorPanelHost, what they use of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "editor/EditorSelection.h"
#include "editor/GizmoSet.h"
#include "editor/ToolBehaviours.h"
#include "editor/base/EditorMedia.h"
#include "editor/base/EditorPanelHost.h"
#include "editor/base/EditorShellHooks.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/QuadMenuControl.h"
#include "scene/UndoRecord.h"
#include "ui/UnsavedWorkQuestion.h"

class GraphicsVertexBuffer;

class EditorFiles;
class EditorForms;
class FileMenu;
class QuadMenu;
class Font;
class MeshKV;
class PhysicsObject;
class RenderTexture;
class RenderObject;
class Scene;
class EditorHost;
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

class EditorTools final : public EditorPanelHost {
public:
    explicit EditorTools(EditorHost& host_);
    ~EditorTools() override;
    EditorTools(const EditorTools&) = delete;
    EditorTools& operator=(const EditorTools&) = delete;

    // --- The host's update and drawing (editor mode) ---
    // While no test runs and no form is modal: the keys, then the current
    // tool. While the camera recorder flies the camera (recorderFlies), the
    // walk keys and the mouse are the recorder's: the tool keys that share
    // them and the current tool stand by.
    void UpdateInput(float dt, bool recorderFlies = false);
    // While no test runs, modal form or not: Escape closes the topmost of
    // the editor's forms that close, or else the open menu.
    void UpdateForms();
    // Every update: the pivot and the parameter boxes a change asked for.
    void UpdateRefresh();
    // After the scene's update while no test runs: the drag state and the
    // status line's time.
    void UpdateIdle(float dt);
    // The status line's time alone, for the game run inside the editor,
    // whose level editor says what its saves did there. It does not run
    // while one of the editor's forms stands modal over the view (the
    // missing-files form an open puts up, the load-progress form): what the
    // line says as an open ends lasts its whole time once they are closed.
    void TickStatus(float dt);
    // The scene's render callback while the grid is shown and no test runs.
    void DrawGrid();
    void DrawAxisLegend();
    // After the scene while no test runs: the selection boxes and the rubber band.
    void DrawOverlays();
    // After the forms while no test runs: the menu bar's strip and the status
    // line, below the recorder's mark and the menus.
    void DrawAfterUI();
    // The status line over the bottom of the 3-D view while its message lasts.
    void DrawStatusLine();
    // The host's scene is about to be replaced. The history is cleared when
    // the old scene goes (deleted) or when the editor itself replaces it (no
    // test runs); the selection, which holds only the current scene's
    // objects, is emptied either way.
    void OnSceneReplaced(bool oldDeleted, bool testRunning);
    // The scene deletes one of its objects outside the history (a node that
    // removes itself): the selection lets go of it (a recorded change), and
    // a history that names it is forgotten, since none of its steps could be
    // applied safely.
    void ForgetObject(RenderObject* object);

    // The keys and mouse gestures of the editor, once per update before the tool.
    void HandleHotkeys(float dt);

    // --- Selection ---
    // The selected objects and the pivot.
    EditorSelection& Selection() override { return selection; }
    const EditorSelection& Selection() const { return selection; }
    // The one selected object while exactly one is selected, as of the last
    // selection change the select tool noticed; else null.
    RenderObject* GetSingleSelection() const { return selectTool.GetSingleSelection(); }
    // One update of the select tool: click picks, cycling through
    // overlapping objects, Ctrl adds, Alt removes, a double click takes a
    // hierarchy, a drag selects by rubber band; Ctrl+A, Delete.
    void UpdateSelectTool(float dt) { selectTool.Update(*this, dt); }
    // Moves the orbit target to where the view axis crosses the plane
    // through the pivot that faces the camera.
    void UpdateOrbitTarget();
    bool IsRubberBandActive() const { return selectTool.IsRubberBandActive(); }
    const IntRect& GetRubberBand() const { return selectTool.GetRubberBand(); }
    int GetClickCycleIndex() const { return selectTool.GetClickCycleIndex(); }
    const std::vector<RenderObject*>& GetPickCandidates() const { return selectTool.GetPickCandidates(); }
    // Whether the tools may pick and drag.
    bool IsPickingEnabled() const { return pickingEnabled; }
    // The window title names the selection: its one object's label, the
    // number of objects, or the editor's name when it is empty. It is set
    // again whenever the selection differs from the one it last named, so
    // that no command, silent or not, leaves it stale; UpdateRefresh checks.
    void RefreshTitle();

    // --- Gizmos ---
    GizmoSet& Gizmos() { return gizmos; }
    const GizmoSet& Gizmos() const { return gizmos; }

    void SetQuadMenu(QuadMenuControl* menu) { quadMenu = menu; }
    // --- Menus ---
    // The menu bar, made with the editor from "filemenu.txt".
    FileMenu* GetFileMenu() const { return fileMenu.get(); }
    void BindFileMenu(FileMenu& menu);
    // The menus' input, before the keys and the tools so that a click on a
    // menu is taken before it can pick or drag.
    void UpdateMenus();
    // After the forms: the frame rate and cursor displays, the menu bar.
    void DrawMenus();
    EditorShellHooks& GetShellHooks() override { return shellHooks; }
    void RequestQuit() { quitRequested = true; }
    bool IsQuitRequested() const { return quitRequested; }
    void SetShowFps(bool on) { showFps = on; }
    bool IsShowingFps() const { return showFps; }
    void SetShowMouseCoords(bool on) { showMouseCoords = on; }
    bool IsShowingMouseCoords() const { return showMouseCoords; }
    // The right-click menu, made with the editor from "quadmenu.txt", and its
    // pop-up list.
    QuadMenu* GetQuadMenuWidget() const { return quadMenuOwned.get(); }
    void BindQuadMenu(QuadMenu& menu);
    // Enables and checks the quad menu's items by the selection and the tool.
    void RefreshQuadMenu(QuadMenu& menu);
    // A window-size change closes the menus.
    void CloseMenus();
    // The commands the quad menu's "Cinematics" lists in its pop-up list
    // (the camera recorder's); without any it opens nothing.
    struct PopupCommand {
        std::string label;
        std::function<void()> run;
    };
    void SetCinematicsCommands(std::vector<PopupCommand> commands) { cinematicsCommands = std::move(commands); }
    void OpenCinematicsList();
    // Presses the file panel's save (or save-as) button for the selection's
    // kind: the scene when nothing is selected, else the one selected mesh,
    // particle system or spline; nothing for other selections.
    void SaveSelectionByType(bool saveAs);
    // Each adds the object five units ahead of the camera, selected alone, in
    // one undoable step; the sound node from a WAVE file the user picks.
    // Return the object, or null when nothing was made.
    RenderObject* CreateLight();
    RenderObject* CreateCameraNode();
    RenderObject* CreateSoundNode();
    // Adds an object made by a command to the scene (the transparent list
    // when asked) as the selection's only object, the pivot and the orbit
    // target on it, in one undoable step.
    void AddCreatedObject(RenderObject* object, bool transparent, const char* status, const char* step) override;
    // Presses the named button of an editor form when both exist.
    void PressFormButton(int form, const char* name);
    // Shows the form modally, with its effects.
    void ShowEditorForm(int index);
    QuadMenuControl* GetQuadMenu() const { return quadMenu; }

    // --- Transform, link, zoom and arc-rotate tools ---
    // One update of each tool's own part (the handle tools' select part is
    // UpdateSelectTool).
    void UpdateTransformTool(float dt) { transformTool.Update(*this, dt); }
    void UpdateLinkTool(float dt) { linkTool.Update(*this, dt); }
    void UpdateZoomTool(float dt) { zoomTool.Update(*this, dt); }
    void UpdateArcRotateTool(float dt) { arcRotateTool.Update(*this, dt); }
    // The selected meshes' physics objects take their local poses.
    void SyncSelectionPhysics();
    bool IsLinkDragActive() const { return linkTool.IsDragActive(); }
    RenderObject* GetLinkTarget() const { return linkTool.GetTarget(); }
    float GetNavigationScale() const { return navigationScale; }
    const D3DXVECTOR3& GetDragLastPoint() const { return transformTool.GetDragLastPoint(); }
    size_t GetSavedPoseCount() const { return transformTool.GetSavedPoseCount(); }
    // The parameter boxes show the selection's values again at the next refresh.
    void MarkParamBoxesDirty() { paramBoxesDirty = true; }

    // --- Overlays ---
    // The billboards at camera nodes, lights and sound nodes; nothing while a
    // test runs (their textures are not even loaded then).
    void DrawCameraIcon(RenderObject* node);
    void DrawLightIcon(RenderObject* node);
    void DrawSoundIcon(RenderObject* node);
    // A camera-facing square of the texture.
    void DrawBillboard(RenderTexture* texture, const D3DXVECTOR3& centre, float size, bool setStates);
    // The extras of one selected mesh: its normals as lines (rebuilt by
    // BuildNormalLines), its bounds in wireframe and its tag points.
    void BuildNormalLines(MeshKV* mesh);
    void DrawNormals(MeshKV* mesh);
    void DrawBounds(MeshKV* mesh);
    void DrawTagPoints(MeshKV* mesh);
    // The three switches of the extras; switching normals on, and a new
    // single selection while they are on, rebuild the normal lines.
    void SetShowNormals(bool on);
    void SetShowBounds(bool on) { showBounds = on; }
    void SetShowTagPoints(bool on) { showTagPoints = on; }
    bool IsShowingNormals() const { return showNormals; }
    bool IsShowingBounds() const { return showBounds; }
    bool IsShowingTagPoints() const { return showTagPoints; }
    int GetNormalLineCount() const { return normalLineCount; }
    RenderTexture* GetCameraIcon() const { return cameraIcon.get(); }
    RenderTexture* GetLightIcon() const { return lightIcon.get(); }
    RenderTexture* GetSoundIcon() const { return soundIcon.get(); }
    // The extras of the single selected mesh, as the host draws them after
    // the scene (nothing unless exactly one mesh is selected).
    void DrawSelectedMeshExtras();
    // The rubber band as drawn: normalised in place, nothing when empty.
    // Returns the number of tiles drawn.
    int DrawSelectionRect(IntRect& rect);

    // --- Object commands ---
    void SetTool(int tool_);
    int GetTool() const { return tool; }
    // Null when the index names no loaded form.
    UIForm* GetEditorForm(int index) const override;
    // Every object of the opaque list, then of the transparent list (appended).
    void GetAllObjects(std::vector<RenderObject*>& out) const override;
    void GetVisibleObjects(std::vector<RenderObject*>& out) const;
    // Replaces out's contents.
    void GetUnselectedVisibleObjects(std::vector<RenderObject*>& out) const;
    static void RemoveFromList(std::vector<RenderObject*>& list, const RenderObject* object);
    // Named groups of scene objects; a group left empty goes.
    struct ObjectGroup {
        std::string name;
        std::vector<RenderObject*> objects;
    };
    std::vector<ObjectGroup>& GetObjectGroups() { return objectGroups; }
    void RemoveFromGroups(const RenderObject* object);
    // The side panel, right of the 3-D view.
    IntRect GetPanelRect() const;
    // The tool and file panels placed from the window's right edge: when the
    // editor is made and whenever the window's size changes.
    void LayOutPanels();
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
    // The modified objects and the scene, whatever is selected, under
    // saveAs when given. A scene that was never saved asks for a name first;
    // false when the scene or any of the objects was not saved. The status
    // line names every object that could not be written, which stays
    // modified.
    bool SaveSceneAndModified(const char* saveAs = nullptr) override;
    void MarkSceneSaved() override;
    // Whether the scene has changed since it was last saved or opened, as
    // the history tells, or one of its objects is modified: Save writes both.
    bool HasUnsavedChanges() const;
    // Whether an object of the scene is modified: its own file holds less
    // than the editor does. A new particle system not yet saved is, and so is
    // one whose record count, texture grid or name was set, none of which
    // makes a step in the history (its curve edits do not mark it).
    static bool HasModifiedObjects(const Scene* scene);
    bool MayLeaveScene(const char* leaving) override;
    // The same before the editor closes (File -> Exit, the close button,
    // Alt+F4), then the host's question about what it keeps beside the
    // scene; every question answered and every file chosen before anything
    // is written or a test mode ends, so that a Cancel at any of them leaves
    // everything as it was. The saves follow in their order, the scene's
    // first, every one tried; false when any failed, the status line then
    // naming each file not written ("Could not save a, b").
    bool MayCloseEditor();
    // Shown on the status line at the bottom of the view for 3 s.
    void ShowStatus(const char* text) override;
    const std::string& GetStatusText() const { return statusText; }
    float GetStatusTime() const { return statusTime; }
    // The short beep of the editor's refusals and saves.
    void MessageBeep() override;
    // Loads the scene on the background loader while the load-progress form
    // shows; OnSceneLoaded installs it.
    void OpenSceneInBackground(const char* path, const char* folder, void* owner) override;
    // Installs the loaded scene. Without one, or with one whose file could
    // not be read or was no scene file (empty and nameless), the scene being
    // edited stays with its history, the progress form closes and the status
    // line says the file (its name when given) could not be read. An
    // installed scene's name is the window title until something is selected.
    void OnSceneLoaded(Scene* loaded, const char* fileName = nullptr);
    // Where the missing-file log stood when the last scene load began: the
    // missing-files form lists the records from there on.
    int GetMissingFilesFrom() const { return missingFilesFrom; }
    // Selects the objects as the select tool does: one undoable step, and
    // the pivot, the orbit target and the parameter boxes follow.
    void ChooseSelection(const std::vector<RenderObject*>& objects) override;
    // The scene being edited (the host's).
    Scene* CurrentScene() const;
    // The file panel (form 2) and the editor's other forms.
    EditorFiles* GetFiles() const { return files.get(); }
    EditorForms* GetForms() const { return forms.get(); }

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
    void ZoomSelected() override;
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
    EditorHost& GetHost() const override { return host; }

private:
    bool TestRunning() const;
    // The name a scene never saved is to get, from the save dialog (a named
    // scene keeps its own: name stays empty). False when none was chosen,
    // said on the status line unless the dialog said why.
    bool ChooseSceneName(const Scene* scene, std::string& name);
    // MayLeaveScene's question; with settled, a "Yes" chooses the name and
    // settles the save there instead of writing it.
    bool AskBeforeSceneGoes(const char* leaving, SettledSaves* settled);
    // SaveSceneAndModified once the name is settled: newName is the file of
    // a scene never saved, or with renamed the one it is saved as. With
    // notWritten, the scene's file goes there when it was not written, and
    // each object that was not.
    bool WriteSceneAndModified(const std::string& newName, bool renamed,
                               std::vector<std::string>* notWritten = nullptr);
    // Whether the scene may be written to path: over the file it was read
    // only in part from, a question first, whose Yes alone writes; any other
    // answer writes nothing and the status line says so.
    bool MayWriteSceneTo(const std::string& path);
    // Whether a save that writes the objects' files (with effects, their
    // effects' files too) may go on: the first save over each such file that
    // was read only in part asks first, one question a file. At any answer
    // but Yes the save writes nothing: false, and the status line says
    // "<what> not saved: <file> was read only in part and stays as it was".
    bool MayWriteFilesOf(const std::vector<RenderObject*>& objects, bool effects, const char* what);
    // The modified objects of the scene, whose files a save of the scene
    // writes.
    static std::vector<RenderObject*> ModifiedObjectsOf(const Scene* scene);
    // The behaviour of a tool number; tools without an update of their own
    // have the idle one.
    ToolBehaviour& Behaviour(int tool_);
    void LoadEditorForms();
    // The current tool's button of the tool panel shows pressed, the others not.
    void ShowToolOnPanel();
    void DrawSelectionBoxes();
    void DrawSelectionBox(RenderObject* object);
    // An icon texture made on first use.
    RenderTexture* Icon(std::unique_ptr<RenderTexture>& slot, const char* file, const char* folder);
    void ReleaseNormalLines();
    // In perspective the camera backs off from the bounds' centre (or from
    // the pivot) by distanceScale times their radius; in the orthographic
    // views it centres the window and the depth range on the bounds.
    void FrameBounds(const D3DXVECTOR3& maximum, const D3DXVECTOR3& minimum, float distanceScale, bool aroundPivot);

    EditorHost& host;
    std::unique_ptr<UndoStack> undoStack;
    int tool = kToolSelect;

    // Selection.
    EditorSelection selection;
    bool paramBoxesDirty = false;
    bool pickingEnabled = true;
    // The selection the window title last named (-1: none yet).
    const RenderObject* titledFirst = nullptr;
    int titledCount = -1;

    // The tools, each with its drag state.
    SelectTool selectTool;
    TransformTool transformTool;
    LinkTool linkTool;
    ZoomTool zoomTool;
    ArcRotateTool arcRotateTool;
    WalkThroughTool walkThroughTool;
    IdleTool idleTool;

    QuadMenuControl* quadMenu = nullptr;  // the menus'

    // Menus.
    std::unique_ptr<FileMenu> fileMenu;
    std::unique_ptr<QuadMenu> quadMenuOwned;
    std::vector<PopupCommand> cinematicsCommands;
    EditorShellHooks shellHooks;
    bool showFps = false;
    bool showMouseCoords = false;
    bool quitRequested = false;
    float fpsTime = 0.0f;
    int fpsFrames = 0;
    float fpsShown = 0.0f;

    // Gizmos.
    GizmoSet gizmos;

    // The scale of camera moves (the zoom tool's, the hotkeys').
    float navigationScale = 0.0f;

    // Overlays.
    std::unique_ptr<RenderTexture> cameraIcon;
    std::unique_ptr<RenderTexture> lightIcon;
    std::unique_ptr<RenderTexture> soundIcon;
    bool showNormals = false;
    bool showBounds = false;
    bool showTagPoints = false;
    GraphicsVertexBuffer* normalLines = nullptr;  // the device's
    int normalLineCount = 0;
    const RenderObject* normalLinesOf = nullptr;  // the mesh the lines were built for

    // Commands and forms.
    std::unique_ptr<EditorFiles> files;
    std::unique_ptr<EditorForms> forms;
    bool recorderFlies = false;  // as of the last UpdateInput
    std::vector<ObjectGroup> objectGroups;
    std::vector<UIForm*> editorForms;  // the form manager's, by index
    std::string statusText;
    float statusTime = 0.0f;
    int statusShown = 0;  // messages shown so far: whether a dialog said why it gave no file
    int missingFilesFrom = 0;
    // The file the scene was opened from when it read only in part, until a
    // save over it: the first such save asks before it replaces the file.
    // Empty otherwise.
    std::string sceneReadInPart;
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
