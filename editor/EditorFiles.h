// EditorFiles: the editor's file panel (form 2, "edFiles.kfr") and what its
// buttons do. Open asks for a file with the program's file dialog: a scene
// is opened in the background while the load-progress form shows; a mesh, a
// particle system or a spline is loaded through the engine's own loaders
// (a file already loaded becomes a clone; the files it names are found
// beside it too) and placed ahead of the camera as one undoable step. Save writes the scene with its modified objects, or the
// one selected mesh, particle system or spline, through the engine's
// writers; save-as asks for a name first (for an object the file written is
// a copy: the node keeps its own file), and so does saving a scene that was
// never saved. The status line says what happened.
#pragma once

#include <string>
#include <vector>

class EditorPanelHost;
class UIForm;

class EditorFiles {
public:
    // The editor that makes the panel hands it what the buttons use of it.
    explicit EditorFiles(EditorPanelHost& editor_);
    EditorFiles(const EditorFiles&) = delete;
    EditorFiles& operator=(const EditorFiles&) = delete;

    // Gives the panel's buttons their actions; the panel's user data
    // becomes this file panel, which its buttons' callbacks find there.
    void Bind(UIForm* panel);
    // What the named button of the panel does.
    void Press(const char* button);

    // Each asks for the file first; false when nothing was opened.
    bool OpenScene();
    bool OpenMesh();
    bool OpenParticles();
    bool OpenSpline();
    // The scene under a name the user gives.
    bool SaveSceneAs();
    // The one selected object of the render-object type (mesh, particle
    // system or spline), under its own file or, with askName, a new one.
    bool SaveSelected(int type, bool askName);
    // A name to save the edited scene under, from the save dialog; false
    // when cancelled.
    bool AskSceneName(std::string& path);
    // lead and the names, ", " between them, as many as fit in about room
    // characters (", ..." stands for the rest).
    static std::string NameList(const char* lead, const std::vector<std::string>& names, size_t room);

    // What the dialogs ask for one kind of file (EditorFiles.cpp).
    struct Kind;

private:
    bool OpenObject(const Kind& kind);
    bool Ask(const Kind& kind, bool save, std::string& path, const char* suggested);

    EditorPanelHost& editor;
};
