// UndoRecord: one elementary action of the editor's undo history (an object
// created, deleted, selected, moved, re-parented, a scene setting changed):
// which object or scene it applies to, the action code, and the state before
// and after it, each as a value and as a data block or object. Scenes apply
// the records of their environment settings (handler kind 1); the editor
// applies those of scene objects (kind 2) and frees what a record owns.
#pragma once

#include <cstdint>

class UIForm;

// What freeing one side of a record does with its data.
enum UndoOwnership : int32_t {
    // Both sides are plain memory blocks of the record: freeing either side
    // frees both.
    kUndoOwnBothBlocks = 0,
    // The side is a RenderTexture the record owns.
    kUndoOwnTexture = 1,
    // The side is one plain memory block.
    kUndoOwnBlock = 2,
    // The side is a scene object (deleted through its virtual destructor).
    kUndoOwnObject = 3,
    // The sides name live scene objects (a parent link): nothing is freed.
    kUndoNotOwned = 4,
};

// Who applies a record.
enum UndoHandlerKind : int32_t { kUndoSceneSettings = 1, kUndoSceneObject = 2 };

struct UndoRecord {
    int32_t step = 0;  // the history step the record belongs to
    void* target = nullptr;  // a RenderObject (kind 2) or a Scene (kind 1)
    int32_t handlerKind = 0;
    int32_t code = 0;
    int32_t beforeValue = 0;
    void* beforeData = nullptr;
    int32_t afterValue = 0;
    void* afterData = nullptr;
    UIForm* form = nullptr;  // editor form shown again once the record is applied
    int32_t ownership = kUndoOwnBothBlocks;
};
