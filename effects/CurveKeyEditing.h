// CurveKeyEditing: the key-editing operations every curve the tools shape
// shares (key tracks, particle curves, particle system curves): insert,
// delete, move with limits, tangent modes and mirroring. The key records
// differ, so each kind of key gives a CurveKeyAccess specialisation in the
// file that edits it.
#pragma once

#include <algorithm>
#include <vector>

#include "core/MathTypes.h"

// Specialised per key record: Time/SetTime, Point, Left/Right/SetLeft/
// SetRight (tangent offsets (dt, dv)), Mode/SetMode, SetValue (a moved
// point's value), ApplyValue (kinds other than points and tangents),
// BoundsNeighbour (whether this key's handles are shortened when a
// neighbour is made smooth).
template <class Key>
struct CurveKeyAccess;

namespace CurveKeys {

// Keeps keys and handles apart, in seconds.
constexpr float kMargin = 0.001f;
enum : int { kFree = 0, kSmooth = 1 };
enum : int { kMovePoints = 0, kMoveLeft = 3, kMoveRight = 4 };

inline bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Shortens a handle (dt, dv) to the new dt, keeping its slope.
inline void ShortenHandle(D3DXVECTOR2& h, float newDt)
{
    if (h.x != 0.0f) h.y *= newDt / h.x;
    h.x = newDt;
}

// The index key takes: before the first key strictly later than time.
template <class Key>
int InsertIndex(const std::vector<Key>& keys, float time)
{
    using A = CurveKeyAccess<Key>;
    size_t pos = 0;
    while (pos < keys.size() && A::Time(keys[pos]) <= time) ++pos;
    return int(pos);
}

// Inserts key in time order; -1 when its time lies outside [0, end].
template <class Key>
int Insert(std::vector<Key>& keys, const Key& key, float end)
{
    const float time = CurveKeyAccess<Key>::Time(key);
    if (time > end || time < 0.0f) return -1;
    const int pos = InsertIndex(keys, time);
    keys.insert(keys.begin() + pos, key);
    return pos;
}

// The first and last keys are never deleted. Returns the new key count.
template <class Key>
int Delete(std::vector<Key>& keys, const std::vector<int>& indices)
{
    if (indices.empty()) return int(keys.size());
    const int last = int(keys.size()) - 1;
    std::vector<Key> kept;
    kept.reserve(keys.size());
    for (int i = 0; i <= last; ++i)
        if (i == 0 || i == last || !Contains(indices, i)) kept.push_back(keys[size_t(i)]);
    keys.swap(kept);
    return int(keys.size());
}

// Side kLeft: the left handle mirrors the right one; otherwise the right
// mirrors the left. A handle reaching past limit is shortened to it.
template <class Key>
void Mirror(Key& k, float limit, int side)
{
    using A = CurveKeyAccess<Key>;
    const float t = A::Time(k);
    if (side == kMoveLeft) {
        D3DXVECTOR2 h = -A::Right(k);
        if (h.x != 0.0f && t + h.x < limit) ShortenHandle(h, limit - t);
        A::SetLeft(k, h);
    } else if (side == kMoveRight) {
        D3DXVECTOR2 h = -A::Left(k);
        if (h.x != 0.0f && t + h.x > limit) ShortenHandle(h, limit - t);
        A::SetRight(k, h);
    }
}

template <class Key>
void Move(std::vector<Key>& keys, const std::vector<int>& indices, std::vector<D3DXVECTOR2> vectors, int kind,
          float end)
{
    using A = CurveKeyAccess<Key>;
    if (indices.empty() || indices.size() != vectors.size()) return;
    const int count = int(keys.size());
    for (int i : indices)
        if (i < 0 || i >= count) return;
    auto inner = [count](int i) { return i > 0 && i < count - 1; };
    // One correction of the time components for the whole selection, so it
    // moves together and stops at the first limit any key meets.
    float c = 0.0f;
    auto atLeast = [&c](float value, float limit) { c = std::max(c, limit - value); };
    auto atMost = [&c](float value, float limit) { c = std::min(c, limit - value); };
    for (size_t n = 0; n < indices.size(); ++n) {
        const int i = indices[n];
        const Key& k = keys[size_t(i)];
        const float t = A::Time(k), v = vectors[n].x;
        if (kind == kMoveLeft) {
            atMost(v, -kMargin);
            atLeast(t + v, 0.0f);
            if (i > 0) atLeast(t + v, A::Time(keys[size_t(i - 1)]));
        } else if (kind == kMoveRight) {
            atLeast(v, kMargin);
            atMost(t + v, end);
            if (i < count - 1) atMost(t + v, A::Time(keys[size_t(i + 1)]));
        } else if (inner(i)) {
            const Key& prev = keys[size_t(i - 1)];
            const Key& next = keys[size_t(i + 1)];
            atLeast(v + A::Left(k).x, kMargin);
            atMost(v + A::Right(k).x, end - kMargin);
            if (!Contains(indices, i - 1)) {
                atLeast(v + A::Left(k).x, A::Time(prev) + kMargin);
                atLeast(v, A::Time(prev) + A::Right(prev).x + kMargin);
            }
            if (!Contains(indices, i + 1)) {
                atMost(v + A::Right(k).x, A::Time(next) - kMargin);
                atMost(v, A::Time(next) + A::Left(next).x - kMargin);
            }
        }
    }
    if (c != 0.0f)
        for (size_t n = 0; n < indices.size(); ++n)
            if (kind == kMoveLeft || kind == kMoveRight || inner(indices[n])) vectors[n].x += c;
    for (size_t n = 0; n < indices.size(); ++n) {
        const int i = indices[n];
        Key& k = keys[size_t(i)];
        if (kind == kMoveLeft) {
            A::SetLeft(k, vectors[n]);
            if (A::Mode(k) == kSmooth) Mirror(k, i < count - 1 ? A::Time(keys[size_t(i + 1)]) : end, kMoveRight);
        } else if (kind == kMoveRight) {
            A::SetRight(k, vectors[n]);
            if (A::Mode(k) == kSmooth) Mirror(k, i > 0 ? A::Time(keys[size_t(i - 1)]) : 0.0f, kMoveLeft);
        } else if (kind == kMovePoints) {
            A::SetValue(k, vectors[n].y);
            if (inner(i)) A::SetTime(k, vectors[n].x);
        } else {
            A::ApplyValue(k, kind, vectors[n].y);
        }
    }
}

template <class Key>
void SetTangentMode(std::vector<Key>& keys, const std::vector<int>& indices, int mode, float end)
{
    using A = CurveKeyAccess<Key>;
    const int count = int(keys.size());
    for (int i : indices) {
        if (i < 0 || i >= count) continue;
        Key& k = keys[size_t(i)];
        A::SetMode(k, mode);
        if (mode == kFree) {
            A::SetLeft(k, {0, 0});
            A::SetRight(k, {0, 0});
            continue;
        }
        if (mode != kSmooth) continue;
        D3DXVECTOR2 tangent{0.25f, 0.0f};
        if (i > 0 && i < count - 1) {
            Key& prev = keys[size_t(i - 1)];
            Key& next = keys[size_t(i + 1)];
            tangent = (A::Point(k) - A::Point(prev)) * 0.125f + (A::Point(next) - A::Point(k)) * 0.125f;
            // A neighbour's handle must not reach across this key.
            const float t = A::Time(k);
            if (A::BoundsNeighbour(next) && A::Time(next) + A::Left(next).x < t) {
                D3DXVECTOR2 h = A::Left(next);
                ShortenHandle(h, t - A::Time(next));
                A::SetLeft(next, h);
            }
            if (A::BoundsNeighbour(prev) && A::Time(prev) + A::Right(prev).x > t) {
                D3DXVECTOR2 h = A::Right(prev);
                ShortenHandle(h, t - A::Time(prev));
                A::SetRight(prev, h);
            }
        }
        Move(keys, {i}, {tangent}, kMoveRight, end);
    }
}

}  // namespace CurveKeys
