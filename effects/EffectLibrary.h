// EffectLibrary: Cache of keyframe effects and interface effect sets. Created empty among
// the engine singletons; the effects work fills it.
#pragma once

class EffectLibrary {
public:
    EffectLibrary() = default;
    ~EffectLibrary() = default;
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;
};

extern EffectLibrary* g_EffectLibrary;
