// The imports records the forms' tests need: the window's layouts and the
// input devices (a test's own fakes, or nothing), what the forms give the
// effect library, and the forms' kind operations, as the program shell fills
// them.
#pragma once

#include "effects/EffectsImports.h"
#include "ui/UIControlKinds.h"
#include "ui/UIHooks.h"
#include "ui/UIImports.h"

inline void FillUITestImports(const UIWindowHooks& window = {}, const UIInputHooks& input = {})
{
    g_UIImports.window = window;
    g_UIImports.input = input;
    g_EffectsImports.uiEffectSets = FormEffectSetOps();
    g_EffectsImports.relativeChannel = UIControlChannel;
    InstallControlKindOps();
}
