// The imports records the forms' tests need: the window's layouts (a test's
// own, or none), what the forms give the effect library, and the forms' kind
// operations, as the program shell fills them.
#pragma once

#include "effects/EffectsImports.h"
#include "ui/UIControlKinds.h"
#include "ui/UIHooks.h"
#include "ui/UIImports.h"

inline void FillUITestImports(const UIWindowHooks& window = {})
{
    g_UIImports.window = window;
    g_EffectsImports.uiEffectSets = FormEffectSetOps();
    g_EffectsImports.relativeChannel = UIControlChannel;
    InstallControlKindOps();
}
