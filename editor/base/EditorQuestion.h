// EditorQuestion: the editor's questions to the designer, each in a message
// box under the editor's name (the question before work not saved goes is
// built in ui/UnsavedWorkQuestion.h).
#pragma once

#include "editor/base/EditorMedia.h"
#include "platform/MessageBox.h"

// The box with the type flags given; the button pressed, or 0 when none
// was: the box was closed without an answer (its close button, Alt+F4), or
// it could not be shown at all (said on stderr). Either is a Cancel.
inline int AskInEditorBox(const char* question, unsigned type)
{
    return PlatformMessageBox(question, kEditorWindowTitle, type);
}
