#include "editor/EditorFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/FileNames.h"
#include "core/FilePath.h"
#include "editor/EditorSelection.h"
#include "editor/FilesReadInPart.h"
#include "editor/base/EditorPanelHost.h"
#include "editor/base/EditorQuestion.h"
#include "editor/base/EditorShellHooks.h"
#include "effects/Particles.h"
#include "scene/MeshKV.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "editor/base/EditorHost.h"
#include "scene/Spline.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"

// What the dialogs ask for each kind of file.
struct EditorFiles::Kind {
    int type;  // the render-object type; 0 a scene
    const char* noun;
    const char* filter;  // description and pattern pairs, "\0"-ended
    const char* folder;  // where the dialog starts: the kind's media folder
    const char* extension;
    const char* openStep;  // the undo step of opening one
};

namespace {

constexpr EditorFiles::Kind kScene = {0, "scene", "Scene File (*.ksf)\0*.ksf\0", "KVScenes", "ksf", "Open Scene"};
constexpr EditorFiles::Kind kObjectKinds[] = {
    {kTypeMesh, "mesh", "Mesh File (*.kmf)\0*.kmf\0", "KVMeshes", "kmf", "Open Mesh"},
    {kTypeParticles, "particle system", "Particle System (*.kps)\0*.kps\0", "KVParticles", "kps",
     "Open Particle System"},
    {kTypeSpline, "spline", "Spline File (*.kph)\0*.kph\0", "KVSplines", "kph", "Open Spline"},
};

const EditorFiles::Kind* KindOfType(int type)
{
    for (const EditorFiles::Kind& kind : kObjectKinds)
        if (kind.type == type) return &kind;
    return nullptr;
}

// An opened object stands this far ahead of the camera at least, and far
// enough that the whole of it is in front.
constexpr float kOpenDistance = 5.0f;

// The panel's buttons and what they do.
struct PanelButton {
    const char* name;
    bool (*run)(EditorFiles& files, EditorPanelHost& editor);
};
constexpr PanelButton kPanelButtons[] = {
    {"bnOpenScene", [](EditorFiles& f, EditorPanelHost&) { return f.OpenScene(); }},
    {"bnSaveScene", [](EditorFiles&, EditorPanelHost& e) { return e.SaveSceneAndModified(); }},
    {"bnSaveAsScene", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSceneAs(); }},
    {"bnOpenMesh", [](EditorFiles& f, EditorPanelHost&) { return f.OpenMesh(); }},
    {"bnSaveMesh", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeMesh, false); }},
    {"bnSaveAsMesh", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeMesh, true); }},
    {"bnOpenSystem", [](EditorFiles& f, EditorPanelHost&) { return f.OpenParticles(); }},
    {"bnSaveSystem", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeParticles, false); }},
    {"bnSaveAsSystem", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeParticles, true); }},
    {"bnOpenSpline", [](EditorFiles& f, EditorPanelHost&) { return f.OpenSpline(); }},
    {"bnSaveSpline", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeSpline, false); }},
    {"bnSaveAsSpline", [](EditorFiles& f, EditorPanelHost&) { return f.SaveSelected(kTypeSpline, true); }},
};

// The panel's user data is the file panel that bound it.
void OnPanelButton(UIForm* form, UIBaseControl* control)
{
    auto* files = form ? static_cast<EditorFiles*>(form->GetUserData()) : nullptr;
    if (files && control) files->Press(control->GetName().CStr());
}

// The room of a file's path in the panel's messages.
constexpr size_t kMaxPathInMessage = 200;

// "saved mesh: name" with a long path cut at its folders, the file's name
// whole (ShortPathForMessage).
void Report(EditorPanelHost& editor, const char* what, const char* noun, const char* name)
{
    const std::string shown = ShortPathForMessage(name && *name ? name : "(unnamed)", kMaxPathInMessage);
    editor.ShowStatus((std::string(what) + " " + noun + ": " + shown).c_str());
}

}  // namespace

EditorFiles::EditorFiles(EditorPanelHost& editor_) : editor(editor_) {}

void EditorFiles::Bind(UIForm* panel)
{
    if (!panel) return;
    panel->SetUserData(this);
    for (const PanelButton& button : kPanelButtons) panel->SetControlCallback(button.name, OnPanelButton, kUIAction);
}

void EditorFiles::Press(const char* button)
{
    for (const PanelButton& b : kPanelButtons)
        if (std::strcmp(b.name, button) == 0) b.run(*this, editor);
}

bool EditorFiles::Ask(const Kind& kind, bool save, std::string& path, const char* suggested)
{
    const EditorShellHooks& hooks = editor.GetShellHooks();
    char buffer[260] = {};
    if (suggested) std::snprintf(buffer, sizeof buffer, "%s", suggested);
    const bool chosen = save
        ? hooks.saveFileDialog && hooks.saveFileDialog(kind.filter, buffer, kind.folder, kind.extension)
        : hooks.openFileDialog && hooks.openFileDialog(kind.filter, buffer, kind.folder);
    if (!chosen || !buffer[0]) return false;
    path = buffer;
    return true;
}

bool EditorFiles::AskSceneName(std::string& path)
{
    // While a test mode runs the scene shown may be its own.
    const Scene* scene = editor.GetHost().GetEditedScene();
    const char* current = scene ? scene->GetFilePath().GetFileName() : nullptr;
    return Ask(kScene, true, path, current && *current ? current : "Untitled.ksf");
}

bool EditorFiles::OpenScene()
{
    std::string path;
    if (!editor.MayLeaveScene("opening another scene")) return false;
    if (!Ask(kScene, false, path, nullptr)) return false;
    editor.OpenSceneInBackground(path.c_str(), nullptr, nullptr);
    return true;
}

bool EditorFiles::OpenMesh() { return OpenObject(*KindOfType(kTypeMesh)); }
bool EditorFiles::OpenParticles() { return OpenObject(*KindOfType(kTypeParticles)); }
bool EditorFiles::OpenSpline() { return OpenObject(*KindOfType(kTypeSpline)); }

bool EditorFiles::OpenObject(const Kind& kind)
{
    std::string path;
    if (!Ask(kind, false, path, nullptr)) return false;
    Scene* scene = editor.GetHost().GetScene();
    RenderObject* object = nullptr;
    bool loaded = false;
    bool transparent = false;
    // Loaded as a scene file loads them: a file that is loaded already
    // makes a clone sharing its data, and the files it names (textures, a
    // shadow volume, the particles' mesh) are found beside it too, as a
    // scene's are beside the scene.
    char folder[kPathBufferSize] = {};
    GetDirectoryPart(folder, path.c_str());
    if (kind.type == kTypeMesh) {
        auto* mesh = new MeshKV(scene, path.c_str(), folder, nullptr, false);
        loaded = mesh->GetAssetName().IsLoaded() != 0;
        transparent = mesh->GetRenderPass() != 0;
        object = mesh;
    } else if (kind.type == kTypeParticles) {
        auto* particles = new Particles(scene, path.c_str(), folder, nullptr, true);
        loaded = particles->GetAssetName().IsLoaded() != 0;
        transparent = true;
        object = particles;
    } else if (kind.type == kTypeSpline) {
        auto* spline = new Spline(scene, path.c_str(), nullptr, nullptr);
        loaded = spline->GetFilePath().IsLoaded() != 0;
        object = spline;
    }
    const char* slash = std::max(std::strrchr(path.c_str(), '/'), std::strrchr(path.c_str(), '\\'));
    const char* name = slash ? slash + 1 : path.c_str();
    if (!object || !loaded) {
        delete object;  // its loader logged the file
        Report(editor, "could not open", kind.noun, name);
        editor.MessageBeep();
        return false;
    }
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    EditorPanelHost::AheadOfCamera(std::max(kOpenDistance, 2.0f * object->GetBoundingRadius()), position, orientation);
    object->SetPosition(position);
    std::string status = std::string("opened ") + kind.noun + ": " +
        ShortPathForMessage(object->GetName() ? object->GetName() : "", kMaxPathInMessage);
    // A file read only in part is named so, and a save over it asks first.
    if (const FileReadInPart own = OwnFileReadInPart(*object); !own.path.empty()) status = ReadInPartNotice(own.name);
    editor.AddCreatedObject(object, transparent, status.c_str(), kind.openStep);
    return true;
}

bool EditorFiles::SaveSceneAs()
{
    std::string path;
    if (!editor.GetHost().GetScene() || !AskSceneName(path)) return false;
    // Saved as Save saves it, the modified objects with it, every failure said.
    return editor.SaveSceneAndModified(path.c_str());
}

std::string EditorFiles::NameList(const char* lead, const std::vector<std::string>& names, size_t room)
{
    std::string text = lead;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string next = (i ? ", " : "") + names[i];
        if (text.size() + next.size() + 4 > room) {
            text += ", ...";
            break;
        }
        text += next;
    }
    return text;
}

bool EditorFiles::SaveSelected(int type, bool askName)
{
    const Kind* kind = KindOfType(type);
    RenderObject* object =
        editor.Selection().GetSelectionCount() == 1 ? editor.Selection().GetFirstSelected() : nullptr;
    if (!kind || !object || object->GetType() != type) {
        char text[96];
        std::snprintf(text, sizeof text, "select one %s to save it", kind ? kind->noun : "object");
        editor.ShowStatus(text);
        editor.MessageBeep();
        return false;
    }
    std::string path;
    if (askName && !Ask(*kind, true, path, object->GetName())) return false;
    // The first save over a file read only in part asks before it replaces
    // it: the object's own (Save As elsewhere writes a copy without asking),
    // or a modified descendant's that a mesh's save writes with it.
    const FilePath* own = object->GetAssetFile();
    for (const FileReadInPart& file : FilesReadInPartOf({object}, false)) {
        const bool copy = askName && own && file.path == own->GetFullPath();
        if (MayWriteOverFileReadInPart(copy ? path : file.path, file, AskInEditorBox)) continue;
        editor.ShowStatus(KeptFileNotice(kind->noun, file).c_str());
        editor.MessageBeep();
        return false;
    }
    const bool saved = askName ? object->SaveAs(path.c_str()) : object->Save();
    Report(editor, saved ? "saved" : "could not save", kind->noun, askName ? path.c_str() : object->GetName());
    editor.MessageBeep();
    return saved;
}
