// Loudness as the audio kit measures it, for the generator's levelling and
// the sound audit alike: the power of the signal after a 100 Hz high-pass
// (rumble is felt more than heard), in dB of full scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// The high-pass in front of every measurement: two one-pole sections, 12 dB
// per octave below 100 Hz.
class LoudnessWeighting {
public:
    explicit LoudnessWeighting(int rate) : a(std::exp(-2.0 * M_PI * 100.0 / rate)) {}
    // Power of the next sample after the high-pass.
    double Power(double x)
    {
        const double h1 = a * (y1 + x - x1);
        x1 = x;
        y1 = h1;
        const double h2 = a * (y2 + h1 - x2);
        x2 = h1;
        y2 = h2;
        return h2 * h2;
    }

private:
    double a, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Frame i of frames x channels interleaved samples (full scale 1.0), the
// channels summed at half gain each (a centred mono sound reads the same in
// stereo).
inline double MonoSample(const float* samples, size_t i, int channels)
{
    if (channels == 1) return samples[i];
    double x = 0;
    for (int c = 0; c < channels; ++c) x += samples[i * size_t(channels) + size_t(c)];
    return x / 2.0;
}

// A short sound: its loudest 50 ms.
inline double ShortTermLoudness(const float* samples, size_t frames, int channels, int rate)
{
    if (frames == 0) return -200.0;
    LoudnessWeighting weighting(rate);
    const size_t window = std::min(frames, size_t(rate / 20));
    std::vector<double> ring(window);
    double sum = 0, loudest = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double p = weighting.Power(MonoSample(samples, i, channels));
        sum += p - ring[i % window];
        ring[i % window] = p;
        if (i + 1 >= window) loudest = std::max(loudest, sum / double(window));
    }
    return loudest > 0 ? 10.0 * std::log10(loudest) : -200.0;
}

// A whole piece of music: its mean.
inline double MeanLoudness(const float* samples, size_t frames, int channels, int rate)
{
    LoudnessWeighting weighting(rate);
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) sum += weighting.Power(MonoSample(samples, i, channels));
    return sum > 0 ? 10.0 * std::log10(sum / double(frames)) : -200.0;
}

inline double PeakOf(const float* samples, size_t count)
{
    double peak = 0;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, double(std::fabs(samples[i])));
    return peak;
}
