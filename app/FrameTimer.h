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
    explicit FrameTimer(const Clock& clock);

    bool Update();
    bool IsTick() const { return m_tick; }
    int GetFps() const { return m_fps; }
    int GetFpsSum10() const { return m_sum10; }
    int GetFpsSum30() const { return m_sum30; }
    int GetFpsSum60() const { return m_sum60; }
    bool HasPerformanceCounter() const { return m_frequency != 0; }
    // Time still to run, as of the last Update, before a step is due.
    double SecondsToNextTick() const;

private:
    int64_t Read() const;

    Clock m_clock;
    int64_t m_frequency = 0;
    int64_t m_current = 0;
    int64_t m_previous = 0;
    double m_accumulator = 0.0;
    bool m_tick = false;
    int32_t m_fps = 0;
    int32_t m_sum10 = 0, m_sum30 = 0, m_sum60 = 0;
    int32_t m_index10 = 0, m_index30 = 0, m_index60 = 0;
    int32_t m_ring10[10] = {}, m_ring30[30] = {}, m_ring60[60] = {};
};

// Created by WinMain after the window is shown, deleted by ShutdownGraphics.
extern FrameTimer* g_FrameTimer;
