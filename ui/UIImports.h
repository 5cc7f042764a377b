// UIImports: every call the forms make upward (to the program shell above
// them), in one record. The program shell fills it at start-up
// (app/EngineWiring.cpp); tests fill what they need. An unset member means
// the feature is off, never a crash.
#pragma once

#include "core/MathTypes.h"

// The program window's layouts; app/ provides them from the window.
struct UIWindowHooks {
    // The current layout index and its size.
    int (*layoutIndex)() = nullptr;
    IntSize (*layoutSize)() = nullptr;
    // 0 x 0 for an index without a size.
    IntSize (*sizeFromIndex)(int index) = nullptr;
};

struct UIImports {
    // The window's layouts, which forms scale to; app/. Unset: layout 1, 800 x 600.
    UIWindowHooks window;
};
extern UIImports g_UIImports;
