// EditorPanelHost: what the editor's file panel (EditorFiles) and its other
// forms (EditorForms) ask of the editor that makes them: its forms by index,
// the scene host, the shell's hooks, the selection and the few commands they
// run. The editor (EditorTools) implements it and hands itself to them when
// it makes them; the forms' callbacks find them through the forms' user data.
#pragma once

#include <vector>

#include "core/MathTypes.h"

class EditorHost;
class EditorSelection;
class RenderObject;
class UIForm;
struct EditorShellHooks;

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

class EditorPanelHost {
public:
    virtual ~EditorPanelHost() = default;

    // Null when the index names no loaded form.
    virtual UIForm* GetEditorForm(int index) const = 0;
    virtual EditorHost& GetHost() const = 0;
    virtual EditorShellHooks& GetShellHooks() = 0;
    virtual EditorSelection& Selection() = 0;
    // Every object of the opaque list, then of the transparent list (appended).
    virtual void GetAllObjects(std::vector<RenderObject*>& out) const = 0;
    // Selects the objects as the select tool does, in one undoable step.
    virtual void ChooseSelection(const std::vector<RenderObject*>& objects) = 0;
    // Frames the selection (the whole scene when nothing is selected).
    virtual void ZoomSelected() = 0;
    // A line on the status line, and the short beep of refusals and saves.
    virtual void ShowStatus(const char* text) = 0;
    virtual void MessageBeep() = 0;
    // Loads the scene in the background while the load-progress form shows.
    virtual void OpenSceneInBackground(const char* path, const char* folder, void* owner) = 0;
    // The modified objects and the scene, under saveAs when given (Save As),
    // else under the scene's own file; false when the scene or any of the
    // objects was not saved.
    virtual bool SaveSceneAndModified(const char* saveAs = nullptr) = 0;
    // The scene as it is now is the one in its file: it was just saved.
    virtual void MarkSceneSaved() = 0;
    // Before the scene goes (the editor closes, another scene opens; leaving
    // says which, as in "before opening another scene"): when it has changes
    // not saved, asks whether to save them. True when it may go: nothing
    // changed, it was saved, or the changes are to be dropped; false when it
    // stays: the question was cancelled or could not be shown, or the save
    // failed or was cancelled.
    virtual bool MayLeaveScene(const char* leaving) = 0;
    // Adds an object made by a command to the scene as the selection's only
    // object, in one undoable step.
    virtual void AddCreatedObject(RenderObject* object, bool transparent, const char* status, const char* step) = 0;
    // The point distance straight ahead of the current camera, and its orientation.
    static void AheadOfCamera(float distance, D3DXVECTOR3& position, D3DXQUATERNION& orientation);
};
