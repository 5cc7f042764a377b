/*
 * Measures the real time between Update calls, from the counter when the clock supplies one, else
 * from the millisecond clock, and adds it to an accumulator that yields at most one step per call.
 * Each Update also stores the whole frame rate of that call in three rings whose running sums
 * cover the last 10, 30 and 60 calls.
 */
#include "core/FrameTimer.h"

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
    // The sum drops the value about to be overwritten and adds the new one, so it costs the same
    // for any ring size. The rings start at zero, so a sum covers fewer real frames until N pushes
    // have been made.
    sum = sum - ring[index] + value;
    ring[index] = value;
    if (++index == N) index = 0;
}
}  // namespace

FrameTimer::FrameTimer() : FrameTimer(Clock{SteadyNanoseconds, 1000000000, SteadyMilliseconds}) {}

// Without a counter function the frequency is forced to 0, so Read falls back to milliseconds and
// HasPerformanceCounter reports false.
FrameTimer::FrameTimer(const Clock& clock_) : clock(clock_), counterFrequency(clock_.counter ? clock_.frequency : 0)
{
    current = Read();
    previous = current;
}

int64_t FrameTimer::Read() const
{
    if (counterFrequency != 0) return clock.counter();
    // With neither function the time stays 0, so every Update measures no time and never ticks.
    return clock.milliseconds ? clock.milliseconds() : 0;
}

bool FrameTimer::Update()
{
    previous = current;
    current = Read();
    const double elapsed = counterFrequency != 0 ? double(current - previous) / double(counterFrequency)
                                                 : double(current - previous) / 1000.0;
    // A pass with no measurable time reports 0 rather than dividing by zero.
    const double rate = elapsed > 0.0 ? 1.0 / elapsed : 0.0;
    // The rate is clamped to the int32 range and truncated: 0.016 s gives 62.5, reported as 62.
    fps = rate < 2147483647.0 ? int32_t(rate) : 2147483647;

    accumulator += elapsed;
    if (accumulator >= kTickSeconds) {
        while (accumulator >= kTickSeconds) accumulator -= kTickSeconds;
        tick = true;
    } else {
        tick = false;
    }

    PushRing(ring10, index10, sum10, fps);
    PushRing(ring30, index30, sum30, fps);
    PushRing(ring60, index60, sum60, fps);
    return tick;
}

double FrameTimer::SecondsToNextTick() const
{
    const double left = kTickSeconds - accumulator;
    return left > 0.0 ? left : 0.0;
}
