// FrameTimer: the main loop's clock. It turns measured real time into at most
// one fixed step of 1/60 s per loop pass (missed steps are dropped, so the
// game slows down rather than catching up) and keeps frame-rate sums.
#pragma once

#include <bit>
#include <cstdint>

// The engine's fixed step: the single-precision 1/60 one unit below the
// nearest float. Every update receives exactly this value.
inline constexpr float kFrameStep = std::bit_cast<float>(0x3C888888u);

class FrameTimer {
public:
    // A counter read and its counts per second. A frequency of 0 means no
    // high-resolution counter: the millisecond clock is read instead.
    using CounterFn = int64_t (*)();
    struct Clock {
        CounterFn counter = nullptr;
        int64_t frequency = 0;
        CounterFn milliseconds = nullptr;
    };

    FrameTimer();  // steady clock
    explicit FrameTimer(const Clock& clock_);

    bool Update();
    bool IsTick() const { return tick; }
    int GetFps() const { return fps; }
    int GetFpsSum10() const { return sum10; }
    int GetFpsSum30() const { return sum30; }
    int GetFpsSum60() const { return sum60; }
    bool HasPerformanceCounter() const { return counterFrequency != 0; }
    // Time still to run, as of the last Update, before a step is due.
    double SecondsToNextTick() const;

private:
    int64_t Read() const;

    Clock clock;
    int64_t counterFrequency = 0;
    int64_t current = 0;
    int64_t previous = 0;
    double accumulator = 0.0;
    bool tick = false;
    int32_t fps = 0;
    int32_t sum10 = 0, sum30 = 0, sum60 = 0;
    int32_t index10 = 0, index30 = 0, index60 = 0;
    int32_t ring10[10] = {}, ring30[30] = {}, ring60[60] = {};
};

// Created by WinMain after the window is shown, deleted by ShutdownGraphics.
extern FrameTimer* g_FrameTimer;
