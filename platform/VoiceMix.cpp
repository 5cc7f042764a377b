// The software mix of the 2-D voices. See VoiceMix.h.
#include "platform/VoiceMix.h"

#include <algorithm>
#include <cmath>

void VoicePanGains(long pan, float gains[2])
{
    // A 2-D voice stands at unit distance in front, at an angle of up to a
    // quarter turn either way; on a stereo pair the angle is widened by 1.5
    // (to the side at most), and the first-order panning gives each speaker
    // at most full gain.
    const double a = double(std::clamp(pan, -10000L, 10000L)) / 10000.0 * (M_PI / 2);
    const float half = float(M_PI / 2);
    const float azimuth = std::clamp(float(a) * 1.5f, -half, half);
    const float front = 0.0552305643f * 1.73205081f * std::cos(azimuth);
    const float side = 0.5f * std::sin(azimuth);
    gains[0] = std::min(0.5f - side + front, 1.0f);
    gains[1] = std::min(0.5f + side + front, 1.0f);
}

uint32_t VoiceStep(float pitch, uint32_t sampleRate, int mixRate)
{
    if (mixRate <= 0 || sampleRate == 0) return kVoiceFractionOne;
    const float ratio = pitch * float(sampleRate) / float(mixRate);
    if (ratio > 255.0f) return 255u << kVoiceFractionBits;
    return uint32_t(std::max(std::lrint(ratio * float(kVoiceFractionOne)), 1L));
}

namespace {

// A run at the voice's own rate and a steady gain: the common case.
constexpr float kSampleScale = 1.0f / 32768.0f;

void MixRun(const int16_t* in, int channels, const float gain[2], float* out, size_t n)
{
    // The scale is a power of two, so folding it into the gains rounds
    // exactly as scaling each sample first would.
    const float l = gain[0] * kSampleScale, r = gain[1] * kSampleScale;
    if (channels == 1) {
        for (size_t i = 0; i < n; ++i) {
            const float x = float(in[i]);
            out[2 * i] += x * l;
            out[2 * i + 1] += x * r;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            out[2 * i] += float(in[2 * i]) * l;
            out[2 * i + 1] += float(in[2 * i + 1]) * r;
        }
    }
}

// Two mono voices at once; each is at its loop's first frame when it
// reaches the end within the run.
void MixPair(const VoiceMixSource& a, const VoiceMixSource& b, float* out, size_t frames)
{
    const float la = a.state->current[0] * kSampleScale, ra = a.state->current[1] * kSampleScale;
    const float lb = b.state->current[0] * kSampleScale, rb = b.state->current[1] * kSampleScale;
    size_t fa = size_t(a.state->position >> kVoiceFractionBits), fb = size_t(b.state->position >> kVoiceFractionBits);
    for (size_t at = 0; at < frames;) {
        if (fa >= a.length) fa = 0;
        if (fb >= b.length) fb = 0;
        const size_t n = std::min({frames - at, a.length - fa, b.length - fb});
        const int16_t* ina = a.samples + fa;
        const int16_t* inb = b.samples + fb;
        float* o = out + 2 * at;
        for (size_t i = 0; i < n; ++i) {
            const float xa = float(ina[i]), xb = float(inb[i]);
            o[2 * i] += xa * la + xb * lb;
            o[2 * i + 1] += xa * ra + xb * rb;
        }
        at += n;
        fa += n;
        fb += n;
    }
    const uint32_t fractionMask = kVoiceFractionOne - 1;
    a.state->position = (uint64_t(fa % a.length) << kVoiceFractionBits) | (a.state->position & fractionMask);
    b.state->position = (uint64_t(fb % b.length) << kVoiceFractionBits) | (b.state->position & fractionMask);
}

// Whether a voice goes on through frames more at its own rate and a steady
// gain (after its first mix's gains are taken).
bool PlaysThrough(const VoiceMixSource& v, size_t frames)
{
    VoiceMixState& s = *v.state;
    if (v.channels != 1 || v.length == 0 || s.step != kVoiceFractionOne) return false;
    if (s.fresh) {
        s.current[0] = s.target[0];
        s.current[1] = s.target[1];
        s.fresh = false;
    }
    if (s.current[0] != s.target[0] || s.current[1] != s.target[1]) return false;
    const size_t frame = size_t(s.position >> kVoiceFractionBits);
    return frame < v.length && (s.looping || frame + frames < v.length);
}

}  // namespace

void MixVoices(const VoiceMixSource* voices, size_t count, float* out, size_t frames, uint8_t* ended)
{
    for (size_t i = 0; i < count;) {
        if (i + 1 < count && PlaysThrough(voices[i], frames) && PlaysThrough(voices[i + 1], frames)) {
            MixPair(voices[i], voices[i + 1], out, frames);
            ended[i] = ended[i + 1] = 0;
            i += 2;
            continue;
        }
        const VoiceMixSource& v = voices[i];
        ended[i] = !MixVoice(*v.state, v.samples, v.channels, v.length, out, frames);
        ++i;
    }
}

bool MixVoice(VoiceMixState& v, const int16_t* samples, int channels, size_t length, float* out, size_t frames)
{
    if (v.fresh) {
        v.current[0] = v.target[0];
        v.current[1] = v.target[1];
        v.fresh = false;
    }
    if (length == 0) {
        v.position = 0;
        return false;
    }
    const uint64_t end = uint64_t(length) << kVoiceFractionBits;
    if (v.position >= end) v.position = v.looping ? v.position % end : end;

    const bool ramp = v.current[0] != v.target[0] || v.current[1] != v.target[1];
    if (!ramp && v.step == kVoiceFractionOne) {
        // Whole frames from the first: runs up to the loop's end.
        size_t at = 0;
        size_t frame = size_t(v.position >> kVoiceFractionBits);
        while (at < frames) {
            if (frame >= length) {
                if (!v.looping) {
                    v.position = 0;
                    return false;
                }
                frame = 0;
            }
            const size_t run = std::min(frames - at, length - frame);
            MixRun(samples + frame * size_t(channels), channels, v.current, out + 2 * at, run);
            at += run;
            frame += run;
        }
        if (frame >= length && !v.looping) {
            v.position = 0;
            return false;
        }
        v.position = (uint64_t(frame % length) << kVoiceFractionBits) | (v.position & (kVoiceFractionOne - 1));
        return true;
    }

    // Frame by frame: a gain ramp, or another rate (linear interpolation
    // towards the next frame, which at the end is the loop's first or
    // silence).
    const float stepGain[2] = {(v.target[0] - v.current[0]) / float(frames),
                               (v.target[1] - v.current[1]) / float(frames)};
    float gain[2] = {v.current[0], v.current[1]};
    const float fraction = 1.0f / float(kVoiceFractionOne);
    bool playing = true;
    for (size_t i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!v.looping) {
                playing = false;
                break;
            }
            v.position %= end;
        }
        const size_t frame = size_t(v.position >> kVoiceFractionBits);
        const float mu = float(uint32_t(v.position) & (kVoiceFractionOne - 1)) * fraction;
        const size_t next = frame + 1 < length ? frame + 1 : v.looping ? 0 : length;
        for (int c = 0; c < 2; ++c) {
            const int ch = channels == 1 ? 0 : c;
            const float a = float(samples[frame * size_t(channels) + size_t(ch)]) * kSampleScale;
            const float b = next < length ? float(samples[next * size_t(channels) + size_t(ch)]) * kSampleScale : 0.0f;
            out[2 * i + size_t(c)] += (a + (b - a) * mu) * gain[c];
            gain[c] += stepGain[c];
        }
        v.position += v.step;
    }
    // Whatever the rounding, the ramp ends at the target.
    v.current[0] = v.target[0];
    v.current[1] = v.target[1];
    if (!playing || (!v.looping && (v.position >> kVoiceFractionBits) >= length)) {
        v.position = 0;
        return false;
    }
    if (v.looping) v.position %= end;
    return true;
}
