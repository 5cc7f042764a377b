// UndoStack: the editor's history of editing steps. A command records one
// UndoRecord per elementary action and then closes its step with a label;
// undo takes back every record of the last step, newest first, and redo
// applies them again, oldest first. At most maxSteps steps are kept: the
// oldest is forgotten when a new one would exceed them, and recording after
// an undo discards what could have been redone. A record frees the data it
// owns once it can no longer be applied: an applied record owns its before
// side (a deleted object), one in the redo tail its after side (a created
// object that undo took out of the scene).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "scene/UndoRecord.h"

// The 28-byte block of moves and rotations: a local position and orientation.
struct UndoPose {
    UndoPose(const D3DXVECTOR3& position_, const D3DXQUATERNION& orientation_)
        : position(position_), orientation(orientation_)
    {}
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
};
static_assert(sizeof(UndoPose) == 28, "the pose block is three floats and a quaternion");

// Undo action codes of scene objects (records of handler kind
// kUndoSceneObject).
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

// A plain memory block holding a copy of value, for a record's data; the
// record that holds it frees it.
template <class T>
void* NewUndoBlock(const T& value)
{
    void* block = std::malloc(sizeof(T));
    if (block) std::memcpy(block, &value, sizeof(T));
    return block;
}

class UndoStack {
public:
    // Applies a scene-object record (handler kind 2) in one direction; the
    // editor provides it, as it owns the selection and the scene.
    using ObjectApplier = std::function<void(const UndoRecord& record, bool undo)>;

    // Keeps at least 8 steps whatever is asked.
    UndoStack(uint32_t maxSteps_, ObjectApplier applyObject_);
    // Frees the data the records still own.
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Appends a record to the step being built, first forgetting the oldest
    // step when the history is full and the redo tail.
    void Record(void* target, int32_t handlerKind, int32_t code, int32_t beforeValue, int32_t afterValue,
                void* beforeData, void* afterData, UIForm* form, int32_t ownership);
    // Closes the step built since the last call under the label.
    void BeginStep(const char* label);
    void Undo();
    void Redo();
    // Frees what the records own and forgets every step: the objects they
    // name are about to go with their scene. Changes not saved before stay
    // unsaved.
    void Clear();
    // The scene as it is now is the one in its file (saved or opened).
    void MarkSaved();
    // Whether the scene differs from the one at the mark: a step between the
    // two that changes more than the selection, or the mark's state no longer
    // reachable (its steps forgotten or replaced).
    bool IsChangedSinceSaved() const;
    // Whether a record names the object: as its target, or as data it does
    // not own (a parent link).
    bool Names(const void* object) const;

    // Steps applied ("Undo" is possible above 0).
    uint32_t GetPosition() const { return position; }
    // Closed steps ("Redo" is possible while the position is below it).
    uint32_t GetStepCount() const { return uint32_t(labels.size()); }
    // The code of record index, or 0 past the last record.
    int32_t GetRecordCode(size_t index) const { return index < records.size() ? records[index].code : 0; }
    uint32_t GetMaxSteps() const { return maxSteps; }
    uint32_t GetRecordPosition() const { return recordPosition; }
    size_t GetRecordCount() const { return records.size(); }
    const UndoRecord& GetRecord(size_t index) const { return records[index]; }
    const std::string& GetLabel(size_t index) const { return labels[index]; }

private:
    void ApplyRecord(const UndoRecord& record, bool undo);
    // side 0 the before side, 1 the after side.
    static void FreeRecordData(UndoRecord& record, int side);
    void DropOldestStep();
    void DropLastRecord();
    void FreeAll();
    // Whether a record of the step does more than choose objects.
    bool StepChangesScene(uint32_t step) const;
    // Whether the steps from..to (to excluded) change the scene.
    bool StepsChangeScene(uint32_t from, uint32_t to) const;

    uint32_t maxSteps;
    uint32_t position = 0;
    uint32_t recordPosition = 0;
    // The position of the last save or open; kNoMark once no position of
    // the history holds that state.
    static constexpr uint32_t kNoMark = UINT32_MAX;
    uint32_t savedPosition = 0;
    std::vector<UndoRecord> records;
    std::vector<std::string> labels;
    ObjectApplier applyObject;
};
