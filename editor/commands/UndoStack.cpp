/*
 * Keeps every record in one vector in step order: recordPosition divides the applied records from
 * the redo tail, position counts applied steps, and labels holds one entry per closed step. Record
 * trims the history to maxSteps, drops the redo tail, and then tags the new record with the step
 * that the next BeginStep closes. Undo and Redo walk the records by those step numbers and hand
 * each one to the scene or to the editor's applier. savedPosition follows the save mark through
 * drops and trims, judged by whether the steps involved do more than select.
 */
#include "editor/commands/UndoStack.h"

#include <algorithm>
#include <utility>

#include "render/RenderTexture.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"

// Asking for 0 or 5 steps keeps 8.
UndoStack::UndoStack(uint32_t maxSteps_, ObjectApplier applyObject_)
    : maxSteps(std::max<uint32_t>(maxSteps_, 8)), applyObject(std::move(applyObject_))
{}

UndoStack::~UndoStack() { FreeAll(); }

// With maxSteps 8 and position 8, step 0 is forgotten and the rest renumbered, leaving position 7,
// before the tail goes; tail records free their after side as DropLastRecord removes them.
void UndoStack::Record(void* target, int32_t handlerKind, int32_t code, int32_t beforeValue, int32_t afterValue,
                       void* beforeData, void* afterData, UIForm* form, int32_t ownership)
{
    while (position >= maxSteps) DropOldestStep();
    // The redo tail goes: a mark in it stands for the state here when its
    // steps only chose objects, and for no state of the history otherwise.
    if (savedPosition != kNoMark && savedPosition > position && labels.size() > position)
        savedPosition = StepsChangeScene(position, savedPosition) ? kNoMark : position;
    while (records.size() > recordPosition) DropLastRecord();
    while (labels.size() > position) labels.pop_back();
    // The record takes the number of the step still open, which the next BeginStep closes and Undo
    // later matches.
    UndoRecord record;
    record.step = int32_t(position);
    record.target = target;
    record.handlerKind = handlerKind;
    record.code = code;
    record.beforeValue = beforeValue;
    record.beforeData = beforeData;
    record.afterValue = afterValue;
    record.afterData = afterData;
    record.form = form;
    record.ownership = ownership;
    records.push_back(record);
    ++recordPosition;
}

// Records made since the last call already carry this step's number; a null label is kept as an
// empty one.
void UndoStack::BeginStep(const char* label)
{
    labels.emplace_back(label ? label : "");
    ++position;
}

// Nothing happens at the start of the history; otherwise every applied record of the step just
// below position is undone, newest first.
void UndoStack::Undo()
{
    if (recordPosition == 0 || position == 0) return;
    --position;
    while (recordPosition > 0 && records[recordPosition - 1].step == int32_t(position)) {
        ApplyRecord(records[recordPosition - 1], true);
        --recordPosition;
    }
}

// Applies the records numbered position, oldest first, then counts the step; with no record left
// to redo, nothing happens.
void UndoStack::Redo()
{
    if (recordPosition >= records.size()) return;
    while (recordPosition < records.size() && records[recordPosition].step == int32_t(position)) {
        ApplyRecord(records[recordPosition], false);
        ++recordPosition;
    }
    ++position;
}

void UndoStack::Clear()
{
    // The mark becomes 0, the empty history, only when nothing changed since it; the data is freed
    // before the vectors are emptied.
    savedPosition = IsChangedSinceSaved() ? kNoMark : 0;
    FreeAll();
    records.clear();
    labels.clear();
    position = 0;
    recordPosition = 0;
}

void UndoStack::MarkSaved() { savedPosition = position; }

// With the mark at 3 and position at 5, steps 3 and 4 are checked, whichever of the two lies
// lower; if both only selected, nothing changed.
bool UndoStack::IsChangedSinceSaved() const
{
    if (savedPosition == kNoMark) return true;
    return StepsChangeScene(std::min(position, savedPosition), std::max(position, savedPosition));
}

bool UndoStack::StepChangesScene(uint32_t step) const
{
    for (const UndoRecord& record : records) {
        if (record.step != int32_t(step)) continue;
        const bool choosing =
            record.handlerKind == kUndoSceneObject && (record.code == kUndoSelected || record.code == kUndoDeselected);
        if (!choosing) return true;
    }
    return false;
}

bool UndoStack::StepsChangeScene(uint32_t from, uint32_t to) const
{
    for (uint32_t step = from; step < to; ++step)
        if (StepChangesScene(step)) return true;
    return false;
}

// Data a record owns is not compared; not-owned data, such as the new parent of a kUndoParent
// record, is.
bool UndoStack::Names(const void* object) const
{
    if (!object) return false;
    for (const UndoRecord& record : records) {
        if (record.target == object) return true;
        if (record.ownership == kUndoNotOwned && (record.beforeData == object || record.afterData == object))
            return true;
    }
    return false;
}

void UndoStack::ApplyRecord(const UndoRecord& record, bool undo)
{
    // Scene-settings records go to the scene they target with the flag negated, and scene-object
    // records go to the editor's applier; any other kind only refreshes its form.
    if (record.handlerKind == kUndoSceneSettings && record.target)
        static_cast<Scene*>(record.target)->ApplyUndoAction(&record, !undo);
    else if (record.handlerKind == kUndoSceneObject && applyObject)
        applyObject(record, undo);
    // A shown form that the record names shows the applied state.
    if (record.form && record.form->GetState() == kUIShown) record.form->Show(true, record.form->IsModal(), false);
}

void UndoStack::FreeRecordData(UndoRecord& record, int side)
{
    // Freed pointers are nulled, so freeing the same side again does nothing; kUndoOwnBothBlocks
    // frees both blocks whichever side is asked.
    void*& data = side == 0 ? record.beforeData : record.afterData;
    switch (record.ownership) {
    case kUndoOwnBothBlocks:
        std::free(record.beforeData);
        std::free(record.afterData);
        record.beforeData = nullptr;
        record.afterData = nullptr;
        break;
    case kUndoOwnTexture:
        delete static_cast<RenderTexture*>(data);
        data = nullptr;
        break;
    case kUndoOwnBlock:
        std::free(data);
        data = nullptr;
        break;
    case kUndoOwnObject:
        delete static_cast<RenderObject*>(data);
        data = nullptr;
        break;
    default:
        // Not owned: the objects belong to the scene.
        break;
    }
}

// A mark at 3 becomes 2 as the steps move down. Records lie in step order, so step 0's records
// lead the vector; they free their before side, and every later record's step drops by one.
void UndoStack::DropOldestStep()
{
    // A mark before the forgotten step still holds when the step only chose
    // objects; after it, it moves down with the steps.
    if (savedPosition == 0 && StepChangesScene(0))
        savedPosition = kNoMark;
    else if (savedPosition != kNoMark && savedPosition > 0)
        --savedPosition;
    size_t dropped = 0;
    while (dropped < records.size() && records[dropped].step == 0) {
        FreeRecordData(records[dropped], 0);
        ++dropped;
    }
    records.erase(records.begin(), records.begin() + std::ptrdiff_t(dropped));
    recordPosition -= uint32_t(std::min<size_t>(dropped, recordPosition));
    if (!labels.empty()) labels.erase(labels.begin());
    if (position > 0) --position;
    for (UndoRecord& record : records) --record.step;
}

// Only the redo tail is trimmed this way, so the after side is the one freed.
void UndoStack::DropLastRecord()
{
    FreeRecordData(records.back(), 1);
    records.pop_back();
}

void UndoStack::FreeAll()
{
    // Tail records free their after side and applied ones their before side, matching what each
    // still owns.
    for (size_t i = records.size(); i > recordPosition; --i) FreeRecordData(records[i - 1], 1);
    for (size_t i = std::min<size_t>(recordPosition, records.size()); i > 0; --i) FreeRecordData(records[i - 1], 0);
}
