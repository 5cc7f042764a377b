// EffectsImports: every call the effects layer makes upward (to the forms
// above it), in one record. The program shell fills it at start-up
// (app/EngineWiring.cpp); tests fill what they need. An unset member means
// the feature is off, never a crash.
#pragma once

class MediaArchive;
class UIBaseControl;
class UIEffectSet;

// The forms' effect sets, which the effect library only holds: how to make
// one from its file, delete one, and name one; ui/ provides them
// (FormEffectSetOps). Unset: no effect set is made.
struct UIEffectSetOps {
    UIEffectSet* (*load)(const char* file, const char* folder, MediaArchive* archive) = nullptr;
    void (*destroy)(UIEffectSet* set) = nullptr;
    const char* (*fileName)(const UIEffectSet* set) = nullptr;
};

struct EffectsImports {
    // The effect library's effect sets; ui/.
    UIEffectSetOps uiEffectSets;
    // The control's effect offset a relative channel drives, or null; ui/
    // provides UIControlChannel. Unset: relative channels drive nothing.
    float* (*relativeChannel)(UIBaseControl* control, int channel) = nullptr;
};
extern EffectsImports g_EffectsImports;
