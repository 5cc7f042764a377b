// EditorQuestion: the editor's questions to the designer, each in a message
// box under the editor's name (the question before work not saved goes is
// built in ui/UnsavedWorkQuestion.h).
#pragma once

#include "editor/base/EditorMedia.h"
#include "platform/MessageBox.h"

// The box with the type flags given; the button pressed (0 when no box
// could be shown).
inline int AskInEditorBox(const char* question, unsigned type)
{
    return PlatformMessageBox(question, kEditorWindowTitle, type);
}
