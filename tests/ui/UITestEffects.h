// Effect sets for the form tests: one effect per kind asked, each running
// its channels from one value to another over the given time.
#pragma once

#include <initializer_list>

#include "effects/Effect.h"
#include "effects/KeyTrack.h"
#include "ui/UIEffectSet.h"

inline bool WriteEffectSet(const char* path, std::initializer_list<int> kinds, float seconds,
                           std::initializer_list<int> channels, float from, float to)
{
    KeyTrackKey start, end;
    start.value = from;
    end.time = seconds;
    end.value = to;
    UIEffectSet set;
    for (int kind : kinds) {
        auto* effect = new Effect(seconds, "test");
        for (int channel : channels) effect->SetTrackKeys(channel, {start, end});
        set.Add(kind, effect);
    }
    return set.Write(path);
}
