// UIHooks: what the forms know of the program's window, which lives above
// them (UIImports.window): the current layout index and size, and the size of
// a layout index. Until the program shell fills it the forms see layout 1,
// 800 x 600.
#pragma once

#include "core/MathTypes.h"
#include "effects/EffectsImports.h"
#include "ui/UIImports.h"
#include "ui/UIInput.h"

int UILayoutIndex();
IntSize UILayoutSize();
// The size of a form's design layout. An index without a size (6, or any
// other) would give 0 x 0 and divide by zero when scaling: it counts as the
// default layout 1.
IntSize UIDesignLayoutSize(int index);

// What the forms give the effects layer below them: their effect sets
// (EffectsImports.uiEffectSets) and the offsets their relative channels drive
// (EffectsImports.relativeChannel).
UIEffectSetOps FormEffectSetOps();
float* UIControlChannel(UIBaseControl* control, int channel);
