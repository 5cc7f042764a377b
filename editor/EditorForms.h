// EditorForms: what the editor's forms besides its two panels do. The test
// settings (form 22) choose the test mode the next run starts and run it;
// the object list (23) lists the scene's objects with their kinds, children
// indented under their parents, and the rows chosen there become the
// selection; the hotkeys (26) list the editor's whole input map; about (32)
// names the program and its version; the window size (33) lists the layouts
// the display supports and applies one through the window. The font
// composer, the munger and the user-interface composer (34, 35, 38) are
// tools this editor does not have: their forms say so. Each of these forms,
// and the missing-files list (24), closes with its "bnClose" button, and
// Escape closes the topmost of them.
#pragma once

#include <string>
#include <vector>

class EditorPanelHost;
class RenderObject;
class UIForm;

class EditorForms {
public:
    // The editor that makes the forms hands them what they use of it.
    explicit EditorForms(EditorPanelHost& editor_);
    EditorForms(const EditorForms&) = delete;
    EditorForms& operator=(const EditorForms&) = delete;

    // Binds the controls of the editor's forms once they are loaded; the
    // forms it binds get this as their user data, where their callbacks find it.
    void Bind();
    // Escape, read once, closes the topmost shown form that closes; true
    // when it closed one (the key is left alone when none is shown).
    bool HandleEscape();
    // The form of that index is one Escape and its close button close.
    static bool Closes(int index);

    // The object list: refilled from the scene, the selection's first row
    // chosen; the objects in row order (null for one deleted since).
    void FillObjectList();
    const std::vector<RenderObject*>& GetListedObjects() const { return listed; }
    // The rows chosen in the list become the selection, in one undoable step.
    void ApplyObjectListChoice();
    // A double click on a row: the chosen object framed, the list closed.
    void FrameObjectListChoice();
    // The object is being deleted, or the scene goes: no row names it any more.
    void ForgetObject(const RenderObject* object);
    void ForgetObjects() { listed.clear(); }

    // The test settings: the host's test kinds, the chosen one marked.
    void FillTestSettings();
    void ChooseTest();
    // Closes the form and starts the chosen test mode.
    void RunTest();

    // The window size: the display's layouts, the current one chosen.
    void FillWindowSizes();
    // Gives the window the chosen layout.
    void ApplyWindowSize();
    const std::vector<int>& GetListedLayouts() const { return layouts; }

    // The rows of the hotkeys form: the input and what it does.
    struct Hotkey {
        const char* input;
        const char* action;
    };
    static const std::vector<Hotkey>& Hotkeys();
    // "Kestrav Editor <version>".
    static std::string ProgramTitle();

private:
    EditorPanelHost& editor;
    std::vector<RenderObject*> listed;
    std::vector<int> layouts;
};
