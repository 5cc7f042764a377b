// ScreenForms: each screen form's handler binder, in GameForm order, and the
// binding the game hands the shell when it builds it, so that the shell
// loads the forms without knowing the screens.
#pragma once

#include "game/screens/ScreenSupport.h"
#include "game/shell/DFGame.h"

using ScreenFormBinder = void (*)(UIForm* form);
extern const ScreenFormBinder kScreenFormBinders[kFormCount];

// Hands the form the context for its callbacks, then binds its handlers
// (form index is a GameForm).
void BindScreenForm(int index, UIForm* form, const ScreenContext& screens);
// Takes the context back from every loaded form that holds it.
void DetachScreenForms(const ScreenContext& screens);
