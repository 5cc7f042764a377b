// KeyTrack: the animation curve of one animated channel. Authored as cubic
// Bezier keys in the (time, value) plane and played from samples baked at a
// fixed rate, so the per-frame lookup is a forward search from a cached
// index and one linear interpolation. The "$keys" block stores both lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class MemoryFile;
class TrackPlayer;

// One Bezier key, stored raw (28 bytes little-endian). Tangents are offsets
// from the key's own point (time, value).
struct KeyTrackKey {
    float value = 0.0f;
    float leftDt = 0.0f;  // incoming handle, normally negative
    float leftDv = 0.0f;
    float rightDt = 0.0f;  // outgoing handle, normally positive
    float rightDv = 0.0f;
    float time = 0.0f;
    int32_t mode = 0;  // 0 free, 1 smooth (handles mirror each other)
};
static_assert(sizeof(KeyTrackKey) == 28);

// One baked sample, stored raw (8 bytes).
struct KeyTrackSample {
    float value = 0.0f;
    float time = 0.0f;
};
static_assert(sizeof(KeyTrackSample) == 8);

enum KeyTrackTangentMode : int32_t { kTangentFree = 0, kTangentSmooth = 1 };
// Kinds of KeyTrack::MoveKeys; any other value moves interior keys only
// checking the limits, and kMoveKeyPoints also writes them.
enum KeyTrackMoveKind : int { kMoveKeyPoints = 0, kMoveLeftTangents = 3, kMoveRightTangents = 4 };

class KeyTrack {
public:
    static constexpr int kDefaultRate = 10;

    // A track read from a file starts empty with rate 0.
    KeyTrack() = default;
    // Two smooth keys holding value at 0 and end, baked at the default rate.
    KeyTrack(int channel, float value, float end);
    KeyTrack(int channel, const std::vector<KeyTrackKey>& keys, int rate, float end);
    KeyTrack(const KeyTrack&) = default;
    KeyTrack& operator=(const KeyTrack& other);

    // Reads a "$keys" block whose key the caller has consumed. False when a
    // count asks for more bytes than the data holds; the track is then left
    // empty and the caller treats the file as bad. With whole, whether the
    // block read whole: up to its "}", with no token that is no key of it.
    bool Read(MemoryFile& file, bool* whole = nullptr);
    // Appends the "$keys" block.
    void Write(std::string& out) const;

    int GetChannel() const { return channel; }
    void SetChannel(int c) { channel = c; }
    int GetRate() const { return rate; }
    int GetKeyCount() const { return int(keys.size()); }
    int GetSampleCount() const { return int(samples.size()); }
    const std::vector<KeyTrackKey>& GetKeys() const { return keys; }
    std::vector<KeyTrackKey>& GetKeys() { return keys; }
    const std::vector<KeyTrackSample>& GetSamples() const { return samples; }
    float GetEndTime() const { return samples.empty() ? 0.0f : samples.back().time; }

    void SetFlat(float value, float end);
    void Bake(float end);
    void SetRate(int newRate, float end);

    // The run-time lookup: index is the caller's cached sample index. Before
    // the first sample the curve extrapolates the first segment; at or after
    // the last sample the output is the last sample's value. Without samples
    // out keeps what it held.
    void Evaluate(float t, uint32_t& index, float& fraction, float& out) const;
    void EvaluateForPlayer(float t, TrackPlayer& player) const;
    // The common case of Evaluate over a sample array: the walk forward from
    // the cached index. False, changing nothing, when it does not apply (no
    // samples, an index past them, a time before the cached sample or NaN).
    static bool StepForward(const KeyTrackSample* samples, uint32_t count, float t, uint32_t& index, float& fraction,
                            float& out);

    // Every key's value and both handle heights lie within epsilon of value.
    bool IsFlat(float value, float epsilon) const;

    // Editing operations for tools; none of them bakes.
    int InsertKey(float time, float value, float end);
    int DeleteKeys(const std::vector<int>& indices);
    void SetTangentMode(const std::vector<int>& indices, int mode, float end);
    void MoveKeys(const std::vector<int>& indices, std::vector<D3DXVECTOR2> vectors, int kind, float end);
    void MirrorTangent(int key, float limit, int side);

    // The curve parameter u of the segment (p0, c1, c2, p3) whose time is x,
    // by the damped iteration baking uses.
    static float SolveBezierTime(float x, const D3DXVECTOR2& p0, const D3DXVECTOR2& p3, const D3DXVECTOR2& c1,
                                 const D3DXVECTOR2& c2);
    // The value of the segment from key a to key b at time x, as baked.
    static float SegmentValue(const KeyTrackKey& a, const KeyTrackKey& b, float x, float* u = nullptr);

private:
    // Evaluate from the first sample, with every guard.
    void Search(float t, uint32_t& index, float& fraction, float& out) const;
    // Read without its sample players; whole says whether the block read whole.
    bool ReadBlock(MemoryFile& file, bool& whole);
    // Brings the players that keep the sample array up to date; called
    // after every change of it.
    void SamplesChanged();
    friend class TrackPlayer;

    int32_t channel = 0;
    std::vector<KeyTrackKey> keys;
    std::vector<KeyTrackSample> samples;
    int32_t rate = 0;
    // Some player took the sample array (so a change must look for them).
    bool samplesKept = false;
};

inline bool KeyTrack::StepForward(const KeyTrackSample* s, uint32_t count, float t, uint32_t& index, float& fraction,
                                  float& out)
{
    uint32_t i = index;
    if (i >= count || !(t >= s[i].time)) [[unlikely]]
        return false;
    // Steps are short next to the sample spacing: most stay in their segment.
    while (i + 1 < count && t >= s[i + 1].time) [[unlikely]]++ i;
    index = i;
    if (i + 1 < count) {
        // s[i].time <= t < s[i + 1].time, so the span is positive.
        const float f = (t - s[i].time) / (s[i + 1].time - s[i].time);
        fraction = f;
        out = s[i].value + (s[i + 1].value - s[i].value) * f;
    } else {
        // At or after the end the curve has reached its last sample.
        out = s[i].value;
    }
    return true;
}

// Inline: it runs for every player on every frame. The rest (time gone
// back, a stale index after a re-bake, no samples, a NaN time) takes the
// full search, so the forward path needs no guard on the span.
inline void KeyTrack::Evaluate(float t, uint32_t& index, float& fraction, float& out) const
{
    if (!StepForward(samples.data(), uint32_t(samples.size()), t, index, fraction, out)) [[unlikely]]
        Search(t, index, fraction, out);
}
