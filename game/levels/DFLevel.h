// DFLevel: a level being played: its sector name, hi-score, background
// picture and clocks, and whether it runs. The world owns at most one. Its
// scripts, play order and file come with the level reader.
#pragma once

#include <cstdint>

#include "core/EngineString.h"

class DFLevel {
public:
    DFLevel() = default;
    DFLevel(const DFLevel&) = delete;
    DFLevel& operator=(const DFLevel&) = delete;

    EngineString name{"Level Name"};
    int32_t hiScore = 1000;
    int32_t background = 0;
    float elapsed = 0.0f;
    float duration = 0.0f;
    int32_t orderIndex = 0;
    bool running = false;
};
