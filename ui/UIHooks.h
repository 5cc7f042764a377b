// UIHooks: what the forms need of the program's window, which lives above
// them: the current layout index and size, and the size of a layout index.
// The program shell installs them once at start-up with the input hooks
// (UIInput.h; tests install their own); until then the forms see layout 1,
// 800 x 600, and no input. Installing also gives the
// effects layer below the forms' effect sets and control channels.
#pragma once

#include "core/MathTypes.h"
#include "ui/UIInput.h"

struct UIWindowHooks {
    int (*layoutIndex)() = nullptr;
    IntSize (*layoutSize)() = nullptr;
    // 0 x 0 for an index without a size.
    IntSize (*sizeFromIndex)(int index) = nullptr;
};

void InstallUIHooks(const UIWindowHooks& hooks = {}, const UIInputHooks& input = {});

int UILayoutIndex();
IntSize UILayoutSize();
// The size of a form's design layout. An index without a size (6, or any
// other) would give 0 x 0 and divide by zero when scaling: it counts as the
// default layout 1.
IntSize UIDesignLayoutSize(int index);
