// ScreenForms: each screen form's handler binder, in GameForm order: what
// the game hands the shell when it builds it, so that the shell loads the
// forms without knowing the screens.
#pragma once

#include "game/shell/DFGame.h"

extern const DFGame::FormBinder kScreenFormBinders[kFormCount];
