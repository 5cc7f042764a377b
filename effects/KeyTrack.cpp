/*
 * Implements key tracks: Bezier keys edited through CurveKeys and turned into time-ordered samples
 * that players step through, plus the block format that reads and writes keys and samples as raw
 * records. A positive rate bakes the curve every 1/rate seconds up to the end time; otherwise each
 * key becomes one sample. Every change of samples (bake, read, assignment) ends with
 * SamplesChanged.
 */
#include "effects/KeyTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "effects/CurveKeyEditing.h"
#include "effects/EffectTokens.h"

namespace {

// A bake never makes more samples than this, whatever rate and end time a
// file or tool asks for (a day at 10 samples a second is far below it).
constexpr size_t kMaxBakedSamples = size_t(1) << 20;

}  // namespace

// Only "smooth" keys give way to a neighbour made smooth; free handles were
// set by hand.
template <>
struct CurveKeyAccess<KeyTrackKey> {
    static float Time(const KeyTrackKey& k) { return k.time; }
    static void SetTime(KeyTrackKey& k, float t) { k.time = t; }
    static D3DXVECTOR2 Point(const KeyTrackKey& k) { return {k.time, k.value}; }
    static D3DXVECTOR2 Left(const KeyTrackKey& k) { return {k.leftDt, k.leftDv}; }
    static D3DXVECTOR2 Right(const KeyTrackKey& k) { return {k.rightDt, k.rightDv}; }
    static void SetLeft(KeyTrackKey& k, const D3DXVECTOR2& v) { k.leftDt = v.x, k.leftDv = v.y; }
    static void SetRight(KeyTrackKey& k, const D3DXVECTOR2& v) { k.rightDt = v.x, k.rightDv = v.y; }
    static int Mode(const KeyTrackKey& k) { return k.mode; }
    static void SetMode(KeyTrackKey& k, int mode) { k.mode = mode; }
    static void SetValue(KeyTrackKey& k, float v) { k.value = v; }
    // Other kinds only check the limits.
    static void ApplyValue(KeyTrackKey&, int, float) {}
    static bool BoundsNeighbour(const KeyTrackKey& k) { return k.mode == kTangentSmooth; }
};

// Two keys, at 0 and at end, with the same value, baked at the default rate.
KeyTrack::KeyTrack(int channelIndex, float value, float end) : channel(channelIndex), rate(kDefaultRate)
{
    SetFlat(value, end);
    Bake(end);
}

KeyTrack::KeyTrack(int channelIndex, const std::vector<KeyTrackKey>& source, int bakeRate, float end)
    : channel(channelIndex), keys(source), rate(bakeRate)
{
    Bake(end);
}

KeyTrack& KeyTrack::operator=(const KeyTrack& other)
{
    channel = other.channel;
    keys = other.keys;
    samples = other.samples;
    rate = other.rate;
    // Copies the samples too, then reports them changed like every other change of samples.
    SamplesChanged();
    return *this;
}

void KeyTrack::SetFlat(float value, float end)
{
    KeyTrackKey k;
    k.value = value;
    // Handles reach a quarter of the span each side with no value change; for end 4 they lie at
    // time -1 and 1, so the curve stays flat.
    k.leftDt = -end * 0.25f;
    k.rightDt = end * 0.25f;
    k.mode = kTangentSmooth;
    keys.assign(2, k);
    keys[0].time = 0.0f;
    keys[1].time = end;
}

void KeyTrack::SetRate(int newRate, float end)
{
    rate = newRate;
    Bake(end);
}

float KeyTrack::SolveBezierTime(float x, const D3DXVECTOR2& p0, const D3DXVECTOR2& p3, const D3DXVECTOR2& c1,
                                const D3DXVECTOR2& c2)
{
    const float span = p3.x - p0.x;
    // Two keys at one time make no segment to solve: its start before it,
    // its end from it on.
    if (!(span > 0.0f)) return x >= p3.x ? 1.0f : 0.0f;
    float u = x;
    float d = 1.0f;
    // A damped step: the time error over the span, halved, moves u, kept in 0..1, until the
    // curve's time is within 0.01 of x or 50 rounds pass.
    for (int round = 0; round < 50 && (d > 0.01f || d < -0.01f); ++round) {
        d = Bezier2D(p0, p3, c1, c2, u).x - x;
        if (d > 0.01f || d < -0.01f) u -= d / span * 0.5f;
        u = std::clamp(u, 0.0f, 1.0f);
    }
    return u;
}

float KeyTrack::SegmentValue(const KeyTrackKey& a, const KeyTrackKey& b, float x, float* uOut)
{
    using A = CurveKeyAccess<KeyTrackKey>;
    const D3DXVECTOR2 p0 = A::Point(a), p3 = A::Point(b);
    // The inner control points are the keys plus their handles: a's right handle and b's left one.
    const D3DXVECTOR2 c1 = p0 + A::Right(a), c2 = p3 + A::Left(b);
    const float u = SolveBezierTime(x, p0, p3, c1, c2);
    if (uOut) *uOut = u;
    return Bezier2D(p0, p3, c1, c2, u).y;
}

void KeyTrack::Bake(float end)
{
    // With no keys the old samples stay and nothing is reported.
    if (keys.empty()) return;
    std::vector<KeyTrackSample> baked;
    if (rate > 0) {
        const float step = 1.0f / float(rate);
        // Samples go at 0, step, 2·step, … below end, then one at end itself: rate 10 and end 0.25
        // give times 0, 0.1, 0.2 and 0.25; an end of 0 or less gives just the end sample.
        for (float t = 0.0f; t < end && baked.size() < kMaxBakedSamples;) {
            baked.push_back({0.0f, t});
            const float next = t + step;
            if (!(next > t)) break;  // the step no longer moves a huge time
            t = next;
        }
        baked.push_back({0.0f, end});
        const size_t n = keys.size();
        size_t i = 0;
        for (size_t s = 0; s + 1 < baked.size(); ++s) {
            const float x = baked[s].time;
            while (i + 1 < n && x >= keys[i + 1].time) ++i;
            // A single key makes the track constant.
            if (n == 1) {
                baked[s].value = keys[0].value;
                continue;
            }
            // Past the last key the last segment clamps to its end point.
            const size_t seg = std::min(i, n - 2);
            baked[s].value = SegmentValue(keys[seg], keys[seg + 1], x);
        }
        // The last sample takes the last key's value exactly.
        baked.back().value = keys.back().value;
    } else {
        baked.reserve(keys.size());
        // Unbaked, each key is a sample at its own time, so players interpolate linearly between
        // keys.
        for (const KeyTrackKey& k : keys) baked.push_back({k.value, k.time});
    }
    samples.swap(baked);
    SamplesChanged();
}

bool KeyTrack::IsFlat(float value, float epsilon) const
{
    auto near = [&](float v) { return std::fabs(v - value) <= epsilon; };
    for (const KeyTrackKey& k : keys)
        if (!near(k.value) || !near(k.leftDv) || !near(k.rightDv)) return false;
    return true;
}

bool KeyTrack::Read(MemoryFile& file, bool* whole)
{
    bool read = false;
    // ReadBlock clears keys and samples first, so SamplesChanged runs even after a failed read.
    const bool ok = ReadBlock(file, read);
    if (whole) *whole = ok && read;
    SamplesChanged();
    return ok;
}

bool KeyTrack::ReadBlock(MemoryFile& file, bool& whole)
{
    channel = 0;
    keys.clear();
    samples.clear();
    rate = 0;
    whole = false;
    // Turns false at the first token the format doesn't know; those don't stop the reading.
    bool read = true;  // every token so far as the format has it
    char token[kEffectTokenSize];
    while (file.HasData()) {
        token[0] = '\0';
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) {
            // Passes the byte after the brace, the newline Write puts there.
            if (file.HasData()) file.Skip(1);
            whole = read;
            return true;
        }
        if (std::strcmp(token, "$type") == 0) {
            channel = ReadIntToken(file);
        } else if (std::strcmp(token, "$rate") == 0) {
            rate = ReadIntToken(file);
        } else if (std::strcmp(token, "$spline") == 0 || std::strcmp(token, "$linear") == 0) {
            // "$spline" has 's' second and carries keys; "$linear" carries samples.
            const bool isKeys = token[1] == 's';
            const int count = ReadIntToken(file);
            // Passes the space Write puts between the count and the raw records.
            file.Skip(1);
            const size_t record = isKeys ? sizeof(KeyTrackKey) : sizeof(KeyTrackSample);
            // The product is taken in 64 bits so a huge count cannot overflow; a count needing
            // more bytes than remain fails the read and leaves both arrays empty.
            if (count < 0 || uint64_t(count) * record > uint64_t(file.GetRemaining())) {
                keys.clear();
                samples.clear();
                return false;
            }
            if (isKeys) {
                keys.resize(size_t(count));
                // Records are copied raw, so the file layout is the structs' memory layout, as
                // Write writes them.
                file.Read(keys.data(), count * int(record));
            } else {
                samples.resize(size_t(count));
                file.Read(samples.data(), count * int(record));
            }
        } else {
            read = false;
        }
    }
    // Data ran out before "}": still true, but not whole.
    return true;
}

void KeyTrack::Write(std::string& out) const
{
    AppendFormat(out, "$keys $type %d $rate %d $spline %d ", channel, rate, int(keys.size()));
    out.append(reinterpret_cast<const char*>(keys.data()), keys.size() * sizeof(KeyTrackKey));
    AppendFormat(out, "$linear %d ", int(samples.size()));
    out.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(KeyTrackSample));
    out += "}\n";
}

int KeyTrack::InsertKey(float time, float value, float end)
{
    KeyTrackKey k;
    k.value = value;
    k.time = time;
    const int pos = CurveKeys::Insert(keys, k, end);
    // A new key is made smooth against its neighbours.
    if (pos >= 0) SetTangentMode({pos}, kTangentSmooth, end);
    return pos;
}

int KeyTrack::DeleteKeys(const std::vector<int>& indices)
{
    // An empty list deletes nothing and returns 0.
    return indices.empty() ? 0 : CurveKeys::Delete(keys, indices);
}

void KeyTrack::SetTangentMode(const std::vector<int>& indices, int mode, float end)
{
    CurveKeys::SetTangentMode(keys, indices, mode, end);
}

void KeyTrack::MirrorTangent(int index, float limit, int side)
{
    // An index out of range changes nothing.
    if (index >= 0 && index < int(keys.size())) CurveKeys::Mirror(keys[size_t(index)], limit, side);
}

void KeyTrack::MoveKeys(const std::vector<int>& indices, std::vector<D3DXVECTOR2> vectors, int kind, float end)
{
    CurveKeys::Move(keys, indices, std::move(vectors), kind, end);
}

void KeyTrack::Search(float t, uint32_t& index, float& fraction, float& out) const
{
    const uint32_t count = uint32_t(samples.size());
    // No samples: index, fraction and value are left as they were.
    if (count == 0) return;
    const KeyTrackSample* s = samples.data();
    uint32_t i = index;
    // A stale index from before a re-bake starts the search again.
    if (i >= count || t < s[i].time) i = 0;
    while (i + 1 < count && t >= s[i + 1].time) ++i;
    index = i;
    if (i + 1 < count) {
        const float span = s[i + 1].time - s[i].time;
        // Two samples at one time give fraction 0, the earlier sample's value.
        const float f = span > 0.0f ? (t - s[i].time) / span : 0.0f;
        fraction = f;
        out = s[i].value + (s[i + 1].value - s[i].value) * f;
    } else {
        // At or after the end the curve has reached its last sample.
        out = s[i].value;
    }
}
