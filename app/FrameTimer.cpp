/*
 * Measures real time between Update calls in seconds, from the counter and its frequency or else
 * from the millisecond reader, and raises the tick flag once a fixed step has built up, keeping
 * the remainder for later passes. The constructor reads the clock so that the first Update
 * measures from construction. Each Update also pushes its instantaneous rate into rings of 10, 30
 * and 60 passes with running sums.
 */
#include "app/FrameTimer.h"

#include <chrono>

FrameTimer* g_FrameTimer = nullptr;

namespace {
// The step as double is the float step widened, not the double nearest 1/60.
constexpr double kTickSeconds = double(kFrameStep);

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t SteadyMilliseconds() { return SteadyNanoseconds() / 1000000; }

template <int N>
void PushRing(int32_t (&ring)[N], int32_t& index, int32_t& sum, int32_t value)
{
    // Subtracting the overwritten slot keeps the sum equal to the ring's total; the rings start
    // zeroed, so early sums cover fewer passes.
    sum = sum - ring[index] + value;
    ring[index] = value;
    if (++index == N) index = 0;
}
}  // namespace

FrameTimer::FrameTimer() : FrameTimer(Clock{SteadyNanoseconds, 1000000000, SteadyMilliseconds}) {}

// A null counter forces the frequency to 0, so Read uses milliseconds, or returns 0 when neither
// reader is set.
FrameTimer::FrameTimer(const Clock& clock) : m_clock(clock), m_frequency(clock.counter ? clock.frequency : 0)
{
    m_current = Read();
    m_previous = m_current;
}

int64_t FrameTimer::Read() const
{
    if (m_frequency != 0) return m_clock.counter();
    return m_clock.milliseconds ? m_clock.milliseconds() : 0;
}

bool FrameTimer::Update()
{
    m_previous = m_current;
    m_current = Read();
    const double elapsed = m_frequency != 0 ? double(m_current - m_previous) / double(m_frequency)
                                            : double(m_current - m_previous) / 1000.0;
    // A pass with no measurable time reports 0 rather than dividing by zero.
    const double rate = elapsed > 0.0 ? 1.0 / elapsed : 0.0;
    m_fps = rate < 2147483647.0 ? int32_t(rate) : 2147483647;

    m_accumulator += elapsed;
    if (m_accumulator >= kTickSeconds) {
        while (m_accumulator >= kTickSeconds) m_accumulator -= kTickSeconds;
        m_tick = true;
    } else {
        m_tick = false;
    }

    PushRing(m_ring10, m_index10, m_sum10, m_fps);
    PushRing(m_ring30, m_index30, m_sum30, m_fps);
    PushRing(m_ring60, m_index60, m_sum60, m_fps);
    return m_tick;
}

double FrameTimer::SecondsToNextTick() const
{
    const double left = kTickSeconds - m_accumulator;
    return left > 0.0 ? left : 0.0;
}
