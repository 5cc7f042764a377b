// ScreenForms: each screen form's handler binder, in GameForm order: what
// the game hands the shell when it builds it, so that the shell loads the
// forms without knowing the screens.
#pragma once

#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"

extern const DFGame::FormBinder kScreenFormBinders[kFormCount];

// Hands the context to each of the shell's screen forms for its callbacks.
void AttachScreenForms(const DFGame& shell, const ScreenContext& screens);
// Takes it back from every loaded form that holds it.
void DetachScreenForms(const ScreenContext& screens);
