// The software mix of the 2-D voices (no 3-D position, no ring): each voice
// is added into interleaved stereo floats as OpenAL Soft's mixer adds a
// source on stereo output (its pan law, its linear resampler, its gain ramp),
// so that OpenAL plays one stream of all of them in place of a source each.
#pragma once

#include <cstddef>
#include <cstdint>

// Frames of a voice's position carry this many bits of fraction.
constexpr int kVoiceFractionBits = 12;
constexpr uint32_t kVoiceFractionOne = 1u << kVoiceFractionBits;

// The left and right gains the pan law gives a mono voice of gain 1 at a pan
// from -10000 (left) to +10000 (right): OpenAL's panning of a source at that
// angle in front, widened by 1.5 as it does for a stereo pair.
void VoicePanGains(long pan, float gains[2]);

// The fixed-point step per output frame of a voice played at pitch times its
// sample rate on a device at mixRate.
uint32_t VoiceStep(float pitch, uint32_t sampleRate, int mixRate);

struct VoiceMixState {
    uint64_t position = 0;  // frames, kVoiceFractionBits of fraction
    uint32_t step = kVoiceFractionOne;
    bool looping = false;
    float target[2] = {0, 0};  // gain on each side
    float current[2] = {0, 0};
    bool fresh = true;  // the next mix starts at the target gains, unramped
};

// Adds frames of output of a voice over samples (16-bit, channels
// interleaved, 1 or 2 channels, length frames) into out; a sample is read as
// AL reads it, v / 32768. A changed gain moves
// there evenly across the call. Returns false when a voice that does not
// loop has reached its end (its position is then 0).
bool MixVoice(VoiceMixState& v, const int16_t* samples, int channels, size_t length, float* out, size_t frames);

// A voice to mix and its samples (as for MixVoice).
struct VoiceMixSource {
    VoiceMixState* state;
    const int16_t* samples;
    int channels;
    size_t length;
};

// Mixes each voice as MixVoice does, in order; two mono voices that both
// play on at their own rate and a steady gain through the whole call are
// added together, reading and writing out once for both. ended[i] is set (1)
// when voice i has reached its end.
void MixVoices(const VoiceMixSource* voices, size_t count, float* out, size_t frames, uint8_t* ended);
