/*
 * Two process-wide single-instance locks, each built on first use as a function-local static and
 * kept until exit; the editor flag picks which one.
 */
#include "app/ProgramInstance.h"

#include "platform/SingleInstance.h"

namespace {
// Any fixed names do; other programs will not pick them.
constexpr const char* kInstanceLockName = "vantrel-6f1c2a9e-3b47-4d8e-9a05-d2c8e71b4f60";
constexpr const char* kEditorLockName = "kestrav-editor-0d5b7e31-82c4-4f1a-b6e9-3a7c95d40e12";

SingleInstanceLock& InstanceLock(bool editor)
{
    // The game's lock is constructed on the first call, whichever flag is passed.
    static SingleInstanceLock game(kInstanceLockName);
    if (!editor) return game;
    static SingleInstanceLock tools(kEditorLockName);
    return tools;
}
}  // namespace

bool InstanceAlreadyRunning(bool editor) { return InstanceLock(editor).AlreadyExists(); }

void ActivateRunningInstance(bool editor) { InstanceLock(editor).ActivateOwner(); }
