#include "effects/KeyTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "effects/EffectTokens.h"

namespace {

// A bake never makes more samples than this, whatever rate and end time a
// file or tool asks for (a day at 10 samples a second is far below it).
constexpr size_t kMaxBakedSamples = size_t(1) << 20;

D3DXVECTOR2 Point(const KeyTrackKey& k) { return {k.time, k.value}; }
D3DXVECTOR2 Left(const KeyTrackKey& k) { return {k.leftDt, k.leftDv}; }
D3DXVECTOR2 Right(const KeyTrackKey& k) { return {k.rightDt, k.rightDv}; }
void SetLeft(KeyTrackKey& k, const D3DXVECTOR2& v) { k.leftDt = v.x, k.leftDv = v.y; }
void SetRight(KeyTrackKey& k, const D3DXVECTOR2& v) { k.rightDt = v.x, k.rightDv = v.y; }

// Shortens a handle (dt, dv) to the new dt, keeping its slope.
void ShortenHandle(float& dt, float& dv, float newDt)
{
    if (dt != 0.0f) dv *= newDt / dt;
    dt = newDt;
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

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

void KeyTrack::SetFlat(float value, float end)
{
    KeyTrackKey k;
    k.value = value;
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
    for (int round = 0; round < 50 && (d > 0.01f || d < -0.01f); ++round) {
        d = Bezier2D(p0, p3, c1, c2, u).x - x;
        if (d > 0.01f || d < -0.01f) u -= d / span * 0.5f;
        u = std::clamp(u, 0.0f, 1.0f);
    }
    return u;
}

float KeyTrack::SegmentValue(const KeyTrackKey& a, const KeyTrackKey& b, float x, float* uOut)
{
    const D3DXVECTOR2 p0 = Point(a), p3 = Point(b);
    const D3DXVECTOR2 c1 = p0 + Right(a), c2 = p3 + Left(b);
    const float u = SolveBezierTime(x, p0, p3, c1, c2);
    if (uOut) *uOut = u;
    return Bezier2D(p0, p3, c1, c2, u).y;
}

void KeyTrack::Bake(float end)
{
    if (keys.empty()) return;
    std::vector<KeyTrackSample> baked;
    if (rate > 0) {
        const float step = 1.0f / float(rate);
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
            if (n == 1) {
                baked[s].value = keys[0].value;
                continue;
            }
            // Past the last key the last segment clamps to its end point.
            const size_t seg = std::min(i, n - 2);
            baked[s].value = SegmentValue(keys[seg], keys[seg + 1], x);
        }
        baked.back().value = keys.back().value;
    } else {
        baked.reserve(keys.size());
        for (const KeyTrackKey& k : keys) baked.push_back({k.value, k.time});
    }
    samples.swap(baked);
}

bool KeyTrack::IsFlat(float value, float epsilon) const
{
    auto near = [&](float v) { return std::fabs(v - value) <= epsilon; };
    for (const KeyTrackKey& k : keys)
        if (!near(k.value) || !near(k.leftDv) || !near(k.rightDv)) return false;
    return true;
}

bool KeyTrack::Read(MemoryFile& file)
{
    channel = 0;
    keys.clear();
    samples.clear();
    rate = 0;
    char token[kEffectTokenSize];
    while (file.HasData()) {
        token[0] = '\0';
        file.ReadToken(token, sizeof token);
        if (std::strcmp(token, "}") == 0) {
            if (file.HasData()) file.Skip(1);
            return true;
        }
        if (std::strcmp(token, "$type") == 0) {
            channel = ReadIntToken(file);
        } else if (std::strcmp(token, "$rate") == 0) {
            rate = ReadIntToken(file);
        } else if (std::strcmp(token, "$spline") == 0 || std::strcmp(token, "$linear") == 0) {
            const bool isKeys = token[1] == 's';
            const int count = ReadIntToken(file);
            file.Skip(1);
            const size_t record = isKeys ? sizeof(KeyTrackKey) : sizeof(KeyTrackSample);
            if (count < 0 || uint64_t(count) * record > uint64_t(file.GetRemaining())) {
                keys.clear();
                samples.clear();
                return false;
            }
            if (isKeys) {
                keys.resize(size_t(count));
                file.Read(keys.data(), count * int(record));
            } else {
                samples.resize(size_t(count));
                file.Read(samples.data(), count * int(record));
            }
        }
    }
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
    if (time > end || time < 0.0f) return -1;
    size_t pos = 0;
    while (pos < keys.size() && keys[pos].time <= time) ++pos;
    KeyTrackKey k;
    k.value = value;
    k.time = time;
    keys.insert(keys.begin() + std::ptrdiff_t(pos), k);
    SetTangentMode({int(pos)}, kTangentSmooth, end);
    return int(pos);
}

int KeyTrack::DeleteKeys(const std::vector<int>& indices)
{
    if (indices.empty()) return 0;
    const int last = int(keys.size()) - 1;
    std::vector<KeyTrackKey> kept;
    kept.reserve(keys.size());
    for (int i = 0; i <= last; ++i)
        if (i == 0 || i == last || !Contains(indices, i)) kept.push_back(keys[size_t(i)]);
    keys.swap(kept);
    return int(keys.size());
}

void KeyTrack::SetTangentMode(const std::vector<int>& indices, int mode, float end)
{
    const int count = int(keys.size());
    for (int i : indices) {
        if (i < 0 || i >= count) continue;
        KeyTrackKey& k = keys[size_t(i)];
        k.mode = mode;
        if (mode == kTangentFree) {
            SetLeft(k, {0, 0});
            SetRight(k, {0, 0});
            continue;
        }
        if (mode != kTangentSmooth) continue;
        D3DXVECTOR2 tangent{0.25f, 0.0f};
        if (i > 0 && i < count - 1) {
            KeyTrackKey& prev = keys[size_t(i - 1)];
            KeyTrackKey& next = keys[size_t(i + 1)];
            tangent = (Point(k) - Point(prev)) * 0.125f + (Point(next) - Point(k)) * 0.125f;
            // A smooth neighbour's handle must not reach across this key.
            if (next.mode == kTangentSmooth && next.time + next.leftDt < k.time)
                ShortenHandle(next.leftDt, next.leftDv, k.time - next.time);
            if (prev.mode == kTangentSmooth && prev.time + prev.rightDt > k.time)
                ShortenHandle(prev.rightDt, prev.rightDv, k.time - prev.time);
        }
        MoveKeys({i}, {tangent}, kMoveRightTangents, end);
    }
}

void KeyTrack::MirrorTangent(int index, float limit, int side)
{
    if (index < 0 || index >= int(keys.size())) return;
    KeyTrackKey& k = keys[size_t(index)];
    if (side == kMoveLeftTangents) {
        SetLeft(k, -Right(k));
        if (k.rightDt != 0.0f && k.time + k.leftDt < limit) ShortenHandle(k.leftDt, k.leftDv, limit - k.time);
    } else if (side == kMoveRightTangents) {
        SetRight(k, -Left(k));
        if (k.leftDt != 0.0f && k.time + k.rightDt > limit) ShortenHandle(k.rightDt, k.rightDv, limit - k.time);
    }
}

void KeyTrack::MoveKeys(const std::vector<int>& indices, std::vector<D3DXVECTOR2> vectors, int kind, float end)
{
    if (indices.empty() || indices.size() != vectors.size()) return;
    const int count = int(keys.size());
    for (int i : indices)
        if (i < 0 || i >= count) return;
    // One correction of the time components for the whole selection, so it
    // moves together and stops at the first limit any key meets.
    float c = 0.0f;
    auto atLeast = [&c](float value, float limit) { c = std::max(c, limit - value); };
    auto atMost = [&c](float value, float limit) { c = std::min(c, limit - value); };
    for (size_t n = 0; n < indices.size(); ++n) {
        const int i = indices[n];
        const KeyTrackKey& k = keys[size_t(i)];
        const float v = vectors[n].x;
        if (kind == kMoveLeftTangents) {
            atMost(v, -0.001f);
            atLeast(k.time + v, 0.0f);
            if (i > 0) atLeast(k.time + v, keys[size_t(i - 1)].time);
        } else if (kind == kMoveRightTangents) {
            atLeast(v, 0.001f);
            atMost(k.time + v, end);
            if (i < count - 1) atMost(k.time + v, keys[size_t(i + 1)].time);
        } else if (i > 0 && i < count - 1) {
            const KeyTrackKey& prev = keys[size_t(i - 1)];
            const KeyTrackKey& next = keys[size_t(i + 1)];
            atLeast(v + k.leftDt, 0.001f);
            atMost(v + k.rightDt, end - 0.001f);
            if (!Contains(indices, i - 1)) {
                atLeast(v + k.leftDt, prev.time + 0.001f);
                atLeast(v, prev.time + prev.rightDt + 0.001f);
            }
            if (!Contains(indices, i + 1)) {
                atMost(v + k.rightDt, next.time - 0.001f);
                atMost(v, next.time + next.leftDt - 0.001f);
            }
        }
    }
    if (c != 0.0f)
        for (D3DXVECTOR2& v : vectors) v.x += c;
    for (size_t n = 0; n < indices.size(); ++n) {
        const int i = indices[n];
        KeyTrackKey& k = keys[size_t(i)];
        if (kind == kMoveLeftTangents) {
            SetLeft(k, vectors[n]);
            if (k.mode == kTangentSmooth)
                MirrorTangent(i, i < count - 1 ? keys[size_t(i + 1)].time : end, kMoveRightTangents);
        } else if (kind == kMoveRightTangents) {
            SetRight(k, vectors[n]);
            if (k.mode == kTangentSmooth) MirrorTangent(i, i > 0 ? keys[size_t(i - 1)].time : 0.0f, kMoveLeftTangents);
        } else if (kind == kMoveKeyPoints) {
            k.value = vectors[n].y;
            if (i > 0 && i < count - 1) k.time = vectors[n].x;
        }
    }
}
