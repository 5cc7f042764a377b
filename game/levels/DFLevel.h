// DFLevel: a level being played: its sector name, hi-score, background
// picture and clocks, and whether it runs. The world owns at most one. Its
// scripts, play order and file come with the level reader.
#pragma once

#include <cstdint>
#include <vector>

#include "core/EngineString.h"

class DFWorld;

class DFLevel {
public:
    DFLevel() = default;
    DFLevel(const DFLevel&) = delete;
    DFLevel& operator=(const DFLevel&) = delete;

    // One tick of play (unscaled): the level clock runs on, also after the
    // last script has ended.
    void Update(DFWorld* world, float dt);
    // The play order again from the scripts of that difficulty (the
    // challenge's endless loop).
    void StartAtDifficulty(unsigned difficulty, bool shuffle);
    bool IsRunning() const { return running; }
    float GetElapsed() const { return elapsed; }
    float GetDuration() const { return duration; }
    int GetPosition() const { return orderIndex; }
    int GetOrderCount() const { return int(playOrder.size()); }

    EngineString name{"Level Name"};
    int32_t hiScore = 1000;
    int32_t background = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    std::vector<int32_t> playOrder;  // script indices in play order
    int32_t orderIndex = 0;
    bool running = false;
};
