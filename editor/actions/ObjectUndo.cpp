// The actions of the undo records of scene objects (handler kind 2), in both
// directions, on the editor's current scene and selection.
#include "editor/EditorTools.h"
#include "editor/commands/UndoStack.h"
#include "scene/LightKV.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "scene/SoundNode.h"

namespace {

// Back into the list its render pass belongs to.
void AddByRenderPass(Scene* scene, RenderObject* object)
{
    if (object->GetRenderPass() == 0)
        scene->AddRenderObject(object);
    else
        scene->AddTransparentObject(object);
}

}  // namespace

void EditorTools::ApplyUndoAction(const UndoRecord& record, bool undo, RenderObject* object)
{
    if (!object) return;
    Scene* scene = CurrentScene();
    const void* data = undo ? record.beforeData : record.afterData;
    switch (record.code) {
    case kUndoCreated:
    case kUndoDeleted:
        if (!scene) break;
        // Undoing a creation and redoing a deletion take the object out.
        if ((record.code == kUndoCreated) == undo)
            scene->RemoveObject(object);
        else
            AddByRenderPass(scene, object);
        break;
    case kUndoSelected:
    case kUndoDeselected:
        if ((record.code == kUndoSelected) == undo)
            selection.RemoveFromSelection(object, true);
        else
            selection.AddToSelection(object, true);
        selection.MarkPivotDirty();
        break;
    case kUndoPosition:
        if (data) object->SetPosition(*static_cast<const D3DXVECTOR3*>(data));
        selection.MarkPivotDirty();
        paramBoxesDirty = true;
        break;
    case kUndoPose:
        if (const auto* pose = static_cast<const UndoPose*>(data)) {
            object->SetPosition(pose->position);
            object->SetOrientation(pose->orientation);
        }
        selection.MarkPivotDirty();
        paramBoxesDirty = true;
        break;
    case kUndoUnhidden: object->SetVisible(!undo); break;
    case kUndoHidden: object->SetVisible(undo); break;
    case kUndoRenderPass: {
        const uint8_t pass = uint8_t((undo ? record.beforeValue : record.afterValue) & 0xFF);
        object->SetRenderPass(pass);
        if (!scene) break;
        if (pass == 0) {
            if (scene->RemoveTransparentObject(object)) scene->AddRenderObject(object);
        } else if (scene->RemoveRenderObject(object)) {
            scene->AddTransparentObject(object);
        }
        break;
    }
    case kUndoParent:
        object->RemoveFromParent();
        AttachToParent(static_cast<RenderObject*>(const_cast<void*>(data)), object);
        // The world matrix follows the new parent even where the pose record
        // after it sets the same local values.
        object->AddDirtyFlags(kDirtyParent);
        break;
    case kUndoLightOff:
        // A deleted light that was on shines again when the deletion is undone.
        if (object->GetType() == kTypeLight && data)
            static_cast<LightKV*>(object)->SetEnabled(*static_cast<const uint8_t*>(data) != 0);
        break;
    case kUndoSoundStopped:
        if (object->GetType() == kTypeSoundNode && data)
            static_cast<SoundNode*>(object)->SetPlaying(*static_cast<const int32_t*>(data));
        break;
    default: break;
    }
}
