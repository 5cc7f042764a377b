// The editor's commands on the selection and on whole objects: select all,
// inverse and clones, delete, clone, unlink, hide and unhide, the parameter
// boxes, and saving.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/FileNames.h"
#include "core/FilePath.h"
#include "core/Math.h"
#include "core/PathResolver.h"
#include "editor/EditorFiles.h"
#include "editor/EditorTools.h"
#include "editor/FilesReadInPart.h"
#include "editor/commands/UndoStack.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/Particles.h"
#include "effects/ParticlesManager.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/Scene.h"
#include "scene/SceneAssetNames.h"
#include "scene/SceneFile.h"
#include "editor/base/EditorHost.h"
#include "editor/base/EditorQuestion.h"
#include "scene/SoundNode.h"
#include "scene/Spline.h"
#include "scene/SplineList.h"
#include "ui/UIForm.h"
#include "ui/UITextBox.h"
#include "ui/UnsavedWorkQuestion.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 0.017453292f;
// The longest message the status line takes, and the room of a name and of
// a path in it.
constexpr size_t kMaxMessage = 259;
constexpr size_t kMaxNameInMessage = 60;
constexpr size_t kMaxPathInMessage = 160;

// A name as a message shows it: a file's name whole, a longer path cut at
// its folders (ShortPathForMessage).
std::string MessageName(const RenderObject* object)
{
    const char* name = object->GetName();
    return ShortPathForMessage(name && *name ? name : "(unnamed)", kMaxNameInMessage);
}

// "could not save: a, b, c" with as many names as fit.
std::string FailedList(const std::vector<std::string>& names, size_t room)
{
    return EditorFiles::NameList("could not save: ", names, room);
}

// A copy of a scene object by its kind's copy constructor; null for the
// kinds that are not copied.
RenderObject* CopyObject(RenderObject* source)
{
    switch (source->GetType()) {
    case kTypeMesh: return new MeshKV(*static_cast<MeshKV*>(source));
    case kTypeParticles: return new Particles(*static_cast<Particles*>(source));
    case kTypeSpline: return new Spline(*static_cast<Spline*>(source));
    case kTypeLight: return new LightKV(*static_cast<LightKV*>(source));
    case kTypeCameraNode: return new CameraNode(*static_cast<CameraNode*>(source));
    case kTypeSoundNode: return new SoundNode(*static_cast<SoundNode*>(source));
    default: return nullptr;
    }
}

}  // namespace

void EditorTools::GetAllObjects(std::vector<RenderObject*>& out) const
{
    const Scene* scene = CurrentScene();
    if (!scene) return;
    for (int i = 0; i < scene->GetOpaqueCount(); ++i) out.push_back(scene->GetOpaqueObject(i));
    for (int i = 0; i < scene->GetTransparentCount(); ++i) out.push_back(scene->GetTransparentObject(i));
}

void EditorTools::GetVisibleObjects(std::vector<RenderObject*>& out) const
{
    std::vector<RenderObject*> all;
    GetAllObjects(all);
    for (RenderObject* object : all)
        if (object->IsVisible()) out.push_back(object);
}

void EditorTools::GetUnselectedVisibleObjects(std::vector<RenderObject*>& out) const
{
    out.clear();
    GetVisibleObjects(out);
    std::erase_if(out, [this](const RenderObject* object) { return selection.IsSelected(object); });
}

void EditorTools::RemoveFromList(std::vector<RenderObject*>& list, const RenderObject* object)
{
    std::erase(list, object);
}

void EditorTools::RemoveFromGroups(const RenderObject* object)
{
    for (ObjectGroup& group : objectGroups) RemoveFromList(group.objects, object);
    std::erase_if(objectGroups, [](const ObjectGroup& group) { return group.objects.empty(); });
}

IntRect EditorTools::GetPanelRect() const
{
    const IntRect view = host.GetViewportRect();
    return {view.right, 123, host.GetLayoutSize().width - 1, view.bottom};
}

void EditorTools::SelectAll()
{
    selection.ClearSelection(false);
    // Hidden objects too.
    std::vector<RenderObject*> all;
    GetAllObjects(all);
    for (RenderObject* object : all) selection.AddToSelection(object, false);
    CloseStep("Select All");
}

void EditorTools::SelectInverse()
{
    std::vector<RenderObject*> others;
    GetUnselectedVisibleObjects(others);
    selection.ClearSelection(false);
    for (RenderObject* object : others) selection.AddToSelection(object, false);
    CloseStep("Select Inverse");
}

void EditorTools::SelectClones()
{
    if (selection.size() != 1 || !selectTool.GetSingleSelection()) return;
    RenderObject* source = selection.front();
    std::vector<RenderObject*> clones;
    if (source->GetType() == kTypeMesh && g_MeshManager) {
        std::vector<MeshKV*> meshes;
        g_MeshManager->CollectClones(static_cast<MeshKV*>(source), meshes, false);
        clones.assign(meshes.begin(), meshes.end());
    } else if (source->GetType() == kTypeParticles && g_ParticlesManager) {
        std::vector<Particles*> systems;
        g_ParticlesManager->CollectClones(static_cast<Particles*>(source), systems, false);
        clones.assign(systems.begin(), systems.end());
    } else if (source->GetType() == kTypeSpline && g_SplineList) {
        g_SplineList->CollectClones(static_cast<Spline*>(source), clones, false);
    } else {
        return;
    }
    // The selection holds objects of the current scene only; clones living
    // elsewhere (forms, other scenes) stay out.
    const Scene* scene = CurrentScene();
    int added = 0;
    for (RenderObject* clone : clones) {
        if (!scene || !(scene->ContainsOpaque(clone) || scene->ContainsTransparent(clone)) ||
            selection.IsSelected(clone))
            continue;
        selection.AddToSelection(clone, false);
        ++added;
    }
    if (added > 0) CloseStep("Select Clones");
}

void EditorTools::DeleteSelected()
{
    if (selection.empty()) return;
    if (selection.size() == 1) selectTool.DropSingleSelection();
    Scene* scene = CurrentScene();
    for (RenderObject* object : selection) {
        if (scene) {
            scene->RemoveRenderObject(object);
            scene->RemoveTransparentObject(object);
        }
        if (object->GetType() == kTypeLight && static_cast<LightKV*>(object)->IsOn()) {
            static_cast<LightKV*>(object)->SetEnabled(false);
            Record(object, kUndoLightOff, 0, 0, NewUndoBlock(uint8_t(1)), NewUndoBlock(uint8_t(0)), kUndoOwnBothBlocks);
        }
        if (object->GetType() == kTypeSoundNode && static_cast<SoundNode*>(object)->IsPlaying()) {
            static_cast<SoundNode*>(object)->SetPlaying(0);
            Record(object, kUndoSoundStopped, 0, 0, NewUndoBlock(int32_t(1)), NewUndoBlock(int32_t(0)),
                   kUndoOwnBothBlocks);
        }
        RemoveFromGroups(object);
        Record(object, kUndoDeselected, 0, 0, nullptr, nullptr, kUndoOwnBothBlocks);
        // From here on the history owns the object.
        Record(object, kUndoDeleted, 0, 0, object, nullptr, kUndoOwnObject);
    }
    CloseStep("Delete Selected");
    selection.ClearSelection(true);
}

void EditorTools::CloneSelection()
{
    if (selection.empty()) return;
    Scene* scene = CurrentScene();
    std::vector<std::pair<RenderObject*, RenderObject*>> copies;  // source, copy
    for (RenderObject* source : selection) {
        RenderObject* copy = CopyObject(source);
        if (!copy) continue;
        Record(copy, kUndoCreated, 0, 0, nullptr, copy, kUndoOwnObject);
        copies.emplace_back(source, copy);
        if (!scene) continue;
        if (copy->GetType() == kTypeParticles || (copy->GetType() == kTypeMesh && copy->GetRenderPass() != 0)) {
            // A particle system always lands in the transparent list.
            scene->AddTransparentObject(copy);
        } else {
            scene->AddRenderObject(copy);
        }
        if (copy->GetType() == kTypeMesh)
            if (MeshKV* volume = static_cast<MeshKV*>(copy)->GetShadowVolume()) scene->AddShadowVolume(volume);
    }
    // Nothing copied (no kind of the selection can be): the selection stays.
    if (copies.empty()) return;
    // A copy hangs under its source's parent, or under that parent's copy
    // when the parent was copied too: a linked group keeps its hierarchy.
    for (auto& [source, copy] : copies) {
        RenderObject* parent = source->GetParent();
        for (const auto& [otherSource, otherCopy] : copies)
            if (otherSource == parent) parent = otherCopy;
        if (parent) {
            AttachToParent(parent, copy);
            copy->AddDirtyFlags(kDirtyParent);
        }
    }
    selection.ClearSelection(false);
    for (const auto& entry : copies) selection.AddToSelection(entry.second, false);
    CloseStep("Clone Selected");
}

void EditorTools::UnlinkSelected()
{
    if (selection.empty()) return;
    for (RenderObject* object : selection) {
        RenderObject* oldParent = object->GetParent();
        if (object->GetDirtyFlags()) object->UpdateWorldMatrix(nullptr);
        const UndoPose local(object->GetPositionValue(false), object->GetOrientationValue(false));
        const D3DXMATRIX world = *object->GetWorldMatrixPtr();
        const UndoPose worldPose(MatrixGetTranslation(world), QuaternionFromMatrix(world));
        object->RemoveFromParent();
        object->AddDirtyFlags(kDirtyParent);
        // It stays where it was on the screen.
        object->SetPosition(worldPose.position);
        object->SetOrientation(worldPose.orientation);
        // The parent belongs to the scene: the record only names it.
        Record(object, kUndoParent, 0, 0, oldParent, nullptr, kUndoNotOwned);
        Record(object, kUndoPose, 0, 0, NewUndoBlock(local), NewUndoBlock(worldPose), kUndoOwnBothBlocks);
    }
    CloseStep("Unlink Selected");
}

void EditorTools::HideSelected(bool silent)
{
    if (!silent && !selection.empty()) {
        for (RenderObject* object : selection) {
            Record(object, kUndoDeselected, 0, 0, nullptr, nullptr, kUndoOwnBothBlocks);
            Record(object, kUndoHidden, 0, 0, nullptr, nullptr, kUndoOwnBothBlocks);
        }
        CloseStep("Hide Selected");
    }
    for (RenderObject* object : selection) object->SetVisible(false);
    selection.ClearSelection(true);
}

void EditorTools::HideUnselected(bool silent)
{
    std::vector<RenderObject*> targets;
    GetUnselectedVisibleObjects(targets);
    if (!silent && !targets.empty()) {
        for (RenderObject* object : targets) Record(object, kUndoHidden, 0, 0, nullptr, nullptr, kUndoOwnBothBlocks);
        CloseStep("Hide Unselected");
    }
    for (RenderObject* object : targets) object->SetVisible(false);
}

void EditorTools::UnhideAll(bool silent)
{
    std::vector<RenderObject*> targets;
    GetAllObjects(targets);
    if (!silent && !targets.empty()) {
        for (RenderObject* object : targets)
            if (!object->IsVisible()) Record(object, kUndoUnhidden, 0, 0, nullptr, nullptr, kUndoOwnBothBlocks);
        // A step even when nothing was hidden.
        CloseStep("Unhide All");
    }
    for (RenderObject* object : targets) object->SetVisible(true);
}

void EditorTools::RefreshParamBoxes()
{
    UIForm* form = GetEditorForm(kFormTools);
    UITextBox* boxes[3] = {};
    const char* names[3] = {"tbParamX", "tbParamY", "tbParamZ"};
    for (int i = 0; i < 3; ++i) {
        UIBaseControl* control = form ? form->FindControl(names[i]) : nullptr;
        if (control && control->GetType() == kUITextBox) boxes[i] = static_cast<UITextBox*>(control);
    }
    const bool shows = selection.size() == 1 && (tool == kToolTranslate || tool == kToolRotate) &&
        !host.IsPhysicsRunning() && !TestRunning();
    if (shows) {
        if (boxes[0] && boxes[1] && boxes[2]) {
            RenderObject* object = selection.front();
            const int type = object->GetType();
            const bool editable = type >= kTypeMesh && type <= kTypeSoundNode;
            D3DXVECTOR3 values(0, 0, 0);
            if (tool == kToolTranslate)
                values = object->GetPositionValue(false);
            else
                values = EulerFromQuaternion(object->GetOrientationValue(false)) * kDegreesPerRadian;
            const float shown[3] = {values.x, values.y, values.z};
            for (int i = 0; i < 3; ++i) {
                boxes[i]->SetEnabled(editable);
                if (editable) boxes[i]->SetFloat(shown[i], 2);
            }
        }
    } else {
        for (UITextBox* box : boxes) {
            if (!box) continue;
            box->SetEnabled(false);
            box->SetText("-", false);
        }
    }
    if (form) form->SetFocus(nullptr);
}

void EditorTools::ApplyParamValues(const D3DXVECTOR3& values)
{
    if (selection.size() != 1 || (tool != kToolTranslate && tool != kToolRotate)) return;
    RenderObject* object = selection.front();
    const D3DXVECTOR3 position = object->GetPositionValue(false);
    if (tool == kToolTranslate) {
        Record(object, kUndoPosition, 0, 0, NewUndoBlock(position), NewUndoBlock(values), kUndoOwnBothBlocks);
        CloseStep("Move Selected");
        object->SetPosition(values);
        selection.SetGizmoPivot(values);
        return;
    }
    // Degrees, in the Euler order the boxes show.
    EulerAngles angles;
    angles.x = values.x * kRadiansPerDegree;
    angles.y = values.y * kRadiansPerDegree;
    angles.z = values.z * kRadiansPerDegree;
    angles.order = kEulerYXZr;
    const D3DXQUATERNION turned = QuaternionFromEulerOrder(angles);
    Record(object, kUndoPose, 0, 0, NewUndoBlock(UndoPose(position, object->GetOrientationValue(false))),
           NewUndoBlock(UndoPose(position, turned)), kUndoOwnBothBlocks);
    CloseStep("Rotate Selected");
    object->SetOrientation(turned);
}

namespace {

// Saves objects with their effects, counting what was saved and naming what
// could not be.
struct ObjectSaver {
    int saved = 0;
    std::vector<std::string> failed;
    void operator()(RenderObject* object)
    {
        bool ok = object->Save();
        if (EffectInstance* instance = object->GetEffect(); instance && instance->GetEffect())
            ok = instance->GetEffect()->Save() && ok;
        if (ok)
            ++saved;
        else
            failed.push_back(MessageName(object));
    }
};

}  // namespace

void EditorTools::SaveAll()
{
    if (selection.empty()) {
        SaveSceneAndModified();
        return;
    }
    if (!MayWriteFilesOf(selection.GetSelectionList(), true, "objects")) return;
    ObjectSaver save;
    for (RenderObject* object : selection) save(object);
    char text[kMaxMessage + 1];
    if (save.failed.empty() && selection.size() < 2)
        std::snprintf(text, sizeof text, "saved %s", MessageName(selection.front()).c_str());
    else if (save.failed.empty())
        std::snprintf(text, sizeof text, "saved all %d selected objects.", save.saved);
    else
        std::snprintf(text, sizeof text, "saved %d of %d selected objects; ", save.saved, int(selection.size()));
    std::string message = text;
    if (!save.failed.empty()) message += FailedList(save.failed, kMaxMessage - message.size());
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    ShowStatus(message.c_str());
    MessageBeep();
}

bool EditorTools::ChooseSceneName(const Scene* scene, std::string& name)
{
    const bool named = scene && scene->GetFilePath().GetFullPath()[0];
    const int shownBefore = statusShown;
    if (!scene || named || (files && files->AskSceneName(name))) return true;
    // A dialog that refused the name chosen has said why.
    if (statusShown == shownBefore) ShowStatus("scene not saved: it has no file name yet");
    return false;
}

bool EditorTools::MayWriteSceneTo(const std::string& path)
{
    if (!WriteReplacesFile(path.c_str(), sceneReadInPart.c_str())) return true;
    const FilePath file(sceneReadInPart.c_str());
    if (MayReplaceFileReadInPart(file.GetFileName(), AskInEditorBox)) return true;
    ShowStatus(
        ("scene not saved: " + std::string(file.GetFileName()) + " was read only in part and stays as it was").c_str());
    MessageBeep();
    return false;
}

bool EditorTools::MayWriteFilesOf(const std::vector<RenderObject*>& objects, bool effects, const char* what)
{
    for (const FileReadInPart& file : FilesReadInPartOf(objects, effects)) {
        if (MayWriteOverFileReadInPart(file.path, file, AskInEditorBox)) continue;
        ShowStatus(KeptFileNotice(what, file).c_str());
        MessageBeep();
        return false;
    }
    return true;
}

std::vector<RenderObject*> EditorTools::ModifiedObjectsOf(const Scene* scene)
{
    std::vector<RenderObject*> modified;
    for (int i = 0; scene && i < scene->GetOpaqueCount(); ++i)
        if (scene->GetOpaqueObject(i)->IsModified()) modified.push_back(scene->GetOpaqueObject(i));
    for (int i = 0; scene && i < scene->GetTransparentCount(); ++i)
        if (scene->GetTransparentObject(i)->IsModified()) modified.push_back(scene->GetTransparentObject(i));
    return modified;
}

bool EditorTools::SaveSceneAndModified(const char* saveAs)
{
    // A scene that was never saved has no file to go to: its name first.
    std::string newName = saveAs ? saveAs : "";
    if (newName.empty() && !ChooseSceneName(CurrentScene(), newName)) return false;
    const Scene* scene = CurrentScene();
    if (!MayWriteSceneTo(newName.empty() && scene ? scene->GetFilePath().GetFullPath() : newName)) return false;
    // So may each modified object's file, and its effect's, that the save writes.
    if (!MayWriteFilesOf(ModifiedObjectsOf(scene), true, "scene")) return false;
    return WriteSceneAndModified(newName, saveAs && *saveAs);
}

bool EditorTools::WriteSceneAndModified(const std::string& newName, bool renamed, std::vector<std::string>* notWritten)
{
    Scene* scene = CurrentScene();
    const bool named = scene && scene->GetFilePath().GetFullPath()[0];
    const bool toNewFile = !named || renamed;
    // The objects first, each saved and its failure named here: the scene's
    // own writer would try them again and keep quiet about what failed.
    ObjectSaver save;
    for (RenderObject* object : ModifiedObjectsOf(scene)) save(object);
    SceneAssetNames names(toNewFile ? newName.c_str() : scene->GetFilePath().GetFullPath());
    const bool sceneSaved =
        scene && (toNewFile ? SaveSceneAs(scene, newName.c_str(), &names) : SaveScene(scene, &names));
    if (sceneSaved) MarkSceneSaved();
    // Written over the file read only in part, the file holds the scene.
    if (sceneSaved && WriteReplacesFile(scene->GetFilePath().GetFullPath(), sceneReadInPart.c_str()))
        sceneReadInPart.clear();
    // Save As names the file as chosen; Save the scene's file by its name.
    std::string file = renamed                         ? newName
        : scene && *scene->GetFilePath().GetFileName() ? scene->GetFilePath().GetFileName()
                                                       : "";
    if (!named && !sceneSaved) file = newName;
    // A chosen path keeps the file's name, and the folders above it that fit.
    file = ShortPathForMessage(file, kMaxPathInMessage);
    const char* as = renamed ? " as" : "";
    char text[kMaxMessage + 1];
    if (!sceneSaved)
        std::snprintf(text, sizeof text, "could not save scene%s: %s", as, file.empty() ? "(no file)" : file.c_str());
    else if (save.saved == 0)
        std::snprintf(text, sizeof text, "saved scene%s: %s", as, file.c_str());
    else
        std::snprintf(text, sizeof text, "saved %d dirty object(s) and scene%s: %s", save.saved, as, file.c_str());
    std::string message = text;
    if (!save.failed.empty()) message += "; " + FailedList(save.failed, kMaxMessage - message.size() - 2);
    if (sceneSaved && !names.NotFound().empty() && message.size() < kMaxMessage)
        message += EditorFiles::NameList("; the scene will not find: ", names.NotFound(), kMaxMessage - message.size());
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    ShowStatus(message.c_str());
    MessageBeep();
    if (notWritten) {
        if (!sceneSaved) notWritten->push_back(file.empty() ? "the scene" : file);
        notWritten->insert(notWritten->end(), save.failed.begin(), save.failed.end());
    }
    // An object that could not be written is work that only the editor holds.
    return sceneSaved && save.failed.empty();
}

void EditorTools::MarkSceneSaved() { undoStack->MarkSaved(); }

bool EditorTools::HasUnsavedChanges() const
{
    return undoStack->IsChangedSinceSaved() || HasModifiedObjects(CurrentScene());
}

bool EditorTools::HasModifiedObjects(const Scene* scene) { return !ModifiedObjectsOf(scene).empty(); }

bool EditorTools::MayLeaveScene(const char* leaving) { return AskBeforeSceneGoes(leaving, nullptr); }

bool EditorTools::AskBeforeSceneGoes(const char* leaving, SettledSaves* settled)
{
    // While a test mode runs the scene shown may be its own: the question is
    // about the edited one, which the history belongs to.
    const Scene* scene = host.GetEditedScene();
    if (!undoStack->IsChangedSinceSaved() && !HasModifiedObjects(scene)) return true;
    const char* file = scene ? scene->GetFilePath().GetFileName() : "";
    const std::string what = file && *file ? "\"" + std::string(file) + "\"" : std::string("the new scene");
    return MayLetWorkGo(what, leaving, AskInEditorBox, [this, scene, settled] {
        // The name of a scene never saved first, while a test mode still
        // runs: a Cancel in the dialog leaves it running. Saved as edited:
        // the test mode ends before the write, which puts back what its play
        // moved and makes the edited scene current again.
        std::string name;
        if (!ChooseSceneName(scene, name)) return false;
        if (!MayWriteSceneTo(name.empty() && scene ? scene->GetFilePath().GetFullPath() : name)) return false;
        if (!MayWriteFilesOf(ModifiedObjectsOf(scene), true, "scene")) return false;
        auto write = [this, name](std::vector<std::string>* notWritten) {
            if (host.GetTest()) host.EnterTest(false);
            return WriteSceneAndModified(name, false, notWritten);
        };
        if (!settled) return write(nullptr);
        settled->push_back([write](std::vector<std::string>& notWritten) { return write(&notWritten); });
        return true;
    });
}

bool EditorTools::MayCloseEditor()
{
    // Every question of the close is answered, and every file chosen, while
    // a test mode still runs: a Cancel at any of them leaves the editor and
    // the test as they were. Then the saves, the scene's first (its write
    // ends the test mode), each one tried: one that fails keeps the editor
    // open, and the status line names every file not written.
    SettledSaves saves;
    if (!AskBeforeSceneGoes("closing the editor", &saves) || !host.MayDropWorkBesideScene("closing the editor", saves))
        return false;
    std::vector<std::string> notWritten;
    bool written = true;
    for (const SettledSave& save : saves) written = save(notWritten) && written;
    if (written) return true;
    std::string list;
    for (const std::string& file : notWritten) list += (list.empty() ? "" : ", ") + file;
    ShowStatus(("Could not save " + list).c_str());
    return false;
}
