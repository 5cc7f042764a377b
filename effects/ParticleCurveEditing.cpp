// The editing operations of the particle-system node for tools: record
// count, texture grid, end times, default curves and key editing. Keys are
// edited by the same code as key tracks (CurveKeyEditing.h); the curves
// live in the clone group, so every member sees each change.
#include <algorithm>
#include <cmath>

#include "core/Math.h"
#include "effects/CurveKeyEditing.h"
#include "effects/KeyTrack.h"
#include "effects/Particles.h"
#include "effects/ParticlesManager.h"

// Flat (0) keys keep their zero handles when a neighbour is made smooth;
// smooth and free ones give way.
template <>
struct CurveKeyAccess<ParticleKey> {
    static float Time(const ParticleKey& k) { return k.time; }
    static void SetTime(ParticleKey& k, float t) { k.time = t; }
    static D3DXVECTOR2 Point(const ParticleKey& k) { return {k.time, k.value}; }
    static D3DXVECTOR2 Left(const ParticleKey& k) { return {k.leftTangent[0], k.leftTangent[1]}; }
    static D3DXVECTOR2 Right(const ParticleKey& k) { return {k.rightTangent[0], k.rightTangent[1]}; }
    static void SetLeft(ParticleKey& k, const D3DXVECTOR2& v) { k.leftTangent[0] = v.x, k.leftTangent[1] = v.y; }
    static void SetRight(ParticleKey& k, const D3DXVECTOR2& v) { k.rightTangent[0] = v.x, k.rightTangent[1] = v.y; }
    static int Mode(const ParticleKey& k) { return k.tangentMode; }
    static void SetMode(ParticleKey& k, int mode) { k.tangentMode = mode; }
    // The random band moves with the key.
    static void SetValue(ParticleKey& k, float v)
    {
        const float d = v - k.value;
        k.value = v;
        k.upper += d;
        k.lower += d;
    }
    static void ApplyValue(ParticleKey& k, int kind, float v)
    {
        if (kind == 1)
            k.upper = v;
        else if (kind == 2)
            k.lower = v;
    }
    static bool BoundsNeighbour(const ParticleKey& k) { return k.tangentMode != CurveKeys::kFree; }
};

// System keys are straight runs between points: no handles.
template <>
struct CurveKeyAccess<SystemKey> {
    static float Time(const SystemKey& k) { return k.time; }
    static void SetTime(SystemKey& k, float t) { k.time = t; }
    static D3DXVECTOR2 Point(const SystemKey& k) { return {k.time, k.value}; }
    static D3DXVECTOR2 Left(const SystemKey&) { return {0, 0}; }
    static D3DXVECTOR2 Right(const SystemKey&) { return {0, 0}; }
    static void SetLeft(SystemKey&, const D3DXVECTOR2&) {}
    static void SetRight(SystemKey&, const D3DXVECTOR2&) {}
    static int Mode(const SystemKey&) { return CurveKeys::kFree; }
    static void SetMode(SystemKey&, int) {}
    static void SetValue(SystemKey& k, float v) { k.value = v; }
    static void ApplyValue(SystemKey&, int, float) {}
    static bool BoundsNeighbour(const SystemKey&) { return false; }
};

namespace {

enum : int { kSideLeft = 3 };

// Scales every handle's dt and the key times to a new end time; the first
// key stays at 0, the last lands on end, inner keys keep off both ends.
template <class Key>
void RescaleKeys(std::vector<Key>& keys, float scale, float end)
{
    using A = CurveKeyAccess<Key>;
    const size_t n = keys.size();
    for (size_t k = 0; k < n; ++k) {
        Key& key = keys[k];
        D3DXVECTOR2 l = A::Left(key), r = A::Right(key);
        l.x *= scale;
        r.x *= scale;
        A::SetLeft(key, l);
        A::SetRight(key, r);
        if (k + 1 == n) {
            A::SetTime(key, end);
        } else if (k > 0) {
            float t = A::Time(key) * scale;
            t = std::max(t, CurveKeys::kMargin);
            t = std::min(t, end - CurveKeys::kMargin);
            A::SetTime(key, t);
        }
    }
}

// Moves every present curve to the new end time. A zero or negative end
// leaves no room between the first and last key: refused (false).
template <class Curves>
bool RescaleCurves(Curves& curves, float newEnd, float& end)
{
    if (!(newEnd > 0.0f) || !std::isfinite(newEnd)) return false;
    const float scale = end > 0.0f ? std::max(newEnd / end, 0.01f) : 1.0f;
    for (auto& curve : curves)
        if (curve) RescaleKeys(curve->keys, scale, newEnd);
    end = newEnd;
    return true;
}

// A new key goes before the first later key. With none later it goes
// before the last key instead, held just inside the end, so the curve
// keeps its first key at 0, its last at the end and rising times.
template <class Key>
int InsertBeforeEnd(std::vector<Key>& keys, Key key, float end)
{
    using A = CurveKeyAccess<Key>;
    const float time = A::Time(key);
    if (time > end || time < 0.0f || keys.size() < 2) return -1;
    const float lastTime = A::Time(keys.back());
    if (time >= lastTime) A::SetTime(key, std::max(A::Time(keys[keys.size() - 2]), lastTime - CurveKeys::kMargin));
    return CurveKeys::Insert(keys, key, end);
}

}  // namespace

// --- Records and settings ----------------------------------------------------------

void Particles::SetMax(int32_t max)
{
    if (!group) return;
    max = std::clamp(max, 1, kMaxParticleRecords);
    group->settings.max = max;
    // Spares of the old size would never serve again.
    group->ReleaseSpares(true);
    // Every member of the group draws from the same count: each gets records
    // and buffers of the new size now, before its next step or draw.
    std::vector<Particles*> members;
    if (g_ParticlesManager) g_ParticlesManager->CollectClones(this, members, true);
    if (std::find(members.begin(), members.end(), this) == members.end()) members.push_back(this);
    for (Particles* p : members) {
        p->particles.assign(size_t(max), Particle());
        p->liveCount = 0;
        p->drawnCount = 0;
        p->CreateVertexBuffer();
        p->CreateIndexBuffer();
    }
    SetModified(true, false);
}

void Particles::SetTexGrid(int32_t n)
{
    if (!group || n == group->settings.texGrid) return;
    group->settings.texGrid = n;
    if (n == 0) {
        // The grid is shared, so every member's quads lose their cells.
        std::vector<Particles*> members;
        if (g_ParticlesManager) g_ParticlesManager->CollectClones(this, members, true);
        if (std::find(members.begin(), members.end(), this) == members.end()) members.push_back(this);
        for (Particles* p : members) p->SetDefaultTexCoords();
    }
    SetModified(true, false);
}

void Particles::Rename(const char* name, bool allClones)
{
    if (!name) return;
    filePath.SetNamePart(name);
    SetModified(true, false);
    if (!allClones || !g_ParticlesManager) return;
    std::vector<Particles*> others;
    g_ParticlesManager->CollectClones(this, others, false);
    for (Particles* p : others) p->Rename(name, false);
}

// --- End times and default curves ----------------------------------------------------

void Particles::SetParticleEnd(float t)
{
    if (!group || !RescaleCurves(group->particleCurves, t, group->settings.partEnd)) return;
    for (int i = 0; i < kParticleCurveCount; ++i) BuildCurveTable(i);
}

void Particles::SetSystemEnd(float t)
{
    if (group) RescaleCurves(group->systemCurves, t, group->settings.sysEnd);
}

void Particles::ResetParticleCurve(int i)
{
    if (!group || i < 0 || i >= kParticleCurveCount) return;
    // Colours, alpha and scales start at 1; positions and rotation at 0.
    const float v = i >= 3 && i <= 8 ? 1.0f : 0.0f;
    const ParticleKey key{0.0f, v, v, v, {-0.25f, 0.0f}, {0.25f, 0.0f}, 2};
    std::vector<ParticleKey> keys(2, key);
    keys[1].time = group->settings.partEnd;
    SetParticleCurve(i, keys, KeyTrack::kDefaultRate, 0);
}

void Particles::ResetSystemCurve(int i)
{
    if (!group || i < 0 || i >= kSystemCurveCount) return;
    // The rate curve starts at 20 particles a second (its value is tens).
    const float v = i == 0 ? 2.0f : 1.0f;
    SetSystemCurve(i, {{0.0f, v}, {group->settings.sysEnd, v}});
}

int Particles::GetCurveRate(int i) const
{
    const ParticleCurve* curve = group && i >= 0 && i < kParticleCurveCount ? group->particleCurves[i].get() : nullptr;
    return curve ? curve->rate : KeyTrack::kDefaultRate;
}

void Particles::SetCurveRate(int i, int32_t r)
{
    if (!group || i < 0 || i >= kParticleCurveCount || !group->particleCurves[i]) return;
    group->particleCurves[i]->rate = r;
    BuildCurveTable(i);
    Reset(true);
}

// --- Keys ------------------------------------------------------------------------------

int Particles::FindParticleKey(int i, float time) const
{
    if (!group || i < 0 || i >= kParticleCurveCount || time > group->settings.partEnd || time < 0.0f) return -1;
    const ParticleCurve* curve = group->particleCurves[i].get();
    if (!curve) return -1;
    int k = int(curve->keys.size());
    while (k > 0 && curve->keys[size_t(k - 1)].time > time) --k;
    return k == int(curve->keys.size()) ? 0 : k;
}

int Particles::InsertParticleKey(int i, float time, float value)
{
    if (!group || i < 0 || i >= kParticleCurveCount || !group->particleCurves[i]) return -1;
    std::vector<ParticleKey>& keys = group->particleCurves[i]->keys;
    const ParticleKey key{time, value, value, value, {0, 0}, {0, 0}, CurveKeys::kFree};
    const int k = InsertBeforeEnd(keys, key, group->settings.partEnd);
    if (k <= 0 || k + 1 >= int(keys.size())) return k;
    // The random band takes the width it had at that time between the
    // neighbours.
    const ParticleKey& prev = keys[size_t(k - 1)];
    const ParticleKey& next = keys[size_t(k + 1)];
    const float span = next.time - prev.time;
    const float m = span > 0.0f ? (keys[size_t(k)].time - prev.time) / span : 0.0f;
    const float up = std::max(0.0f, LerpFloat(prev.upper - prev.value, next.upper - next.value, m));
    const float down = std::min(0.0f, LerpFloat(prev.lower - prev.value, next.lower - next.value, m));
    keys[size_t(k)].upper = value + up;
    keys[size_t(k)].lower = value + down;
    SetTangentMode(i, {k}, CurveKeys::kSmooth);
    return k;
}

int Particles::InsertSystemKey(int i, float time, float value)
{
    if (!group || i < 0 || i >= kSystemCurveCount || !group->systemCurves[i]) return -1;
    return InsertBeforeEnd(group->systemCurves[i]->keys, SystemKey{time, value}, group->settings.sysEnd);
}

int Particles::DeleteParticleKeys(int i, const std::vector<int>& keys)
{
    if (!group || i < 0 || i >= kParticleCurveCount || !group->particleCurves[i]) return 0;
    const int count = CurveKeys::Delete(group->particleCurves[i]->keys, keys);
    BuildCurveTable(i);
    return count;
}

int Particles::DeleteSystemKeys(int i, const std::vector<int>& keys)
{
    if (!group || i < 0 || i >= kSystemCurveCount || !group->systemCurves[i]) return 0;
    return CurveKeys::Delete(group->systemCurves[i]->keys, keys);
}

void Particles::MoveParticleKeys(int i, const std::vector<int>& keys, const std::vector<D3DXVECTOR2>& points, int kind)
{
    if (!group || i < 0 || i >= kParticleCurveCount || !group->particleCurves[i] || kind < 0 ||
        kind > CurveKeys::kMoveRight)
        return;
    CurveKeys::Move(group->particleCurves[i]->keys, keys, points, kind, group->settings.partEnd);
    BuildCurveTable(i);
}

void Particles::MoveSystemKeys(int i, const std::vector<int>& keys, const std::vector<D3DXVECTOR2>& points)
{
    if (!group || i < 0 || i >= kSystemCurveCount || !group->systemCurves[i]) return;
    CurveKeys::Move(group->systemCurves[i]->keys, keys, points, CurveKeys::kMovePoints, group->settings.sysEnd);
}

void Particles::SetTangentMode(int i, const std::vector<int>& keys, int mode)
{
    if (!group || i < 0 || i >= kParticleCurveCount || !group->particleCurves[i]) return;
    CurveKeys::SetTangentMode(group->particleCurves[i]->keys, keys, mode, group->settings.partEnd);
    BuildCurveTable(i);
}

void Particles::ClampTangent(ParticleKey& key, float limit, int side)
{
    CurveKeys::Mirror(key, limit, side == kSideLeft ? CurveKeys::kMoveLeft : CurveKeys::kMoveRight);
}
