// The moving and drawing half of the particle-system node: emission
// (continuous, burst, explicit), per-particle curve stepping, the back-to-
// front sort, billboard quads with atlas cells, mesh particles, and the
// node's device buffers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/Utilities.h"
#include "effects/Particles.h"
#include "effects/ParticlesManager.h"
#include "render/MeshMaterial.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"

namespace {
// The last spare of that size, taken off the list; null when there is none.
template <class Buffer>
Buffer* TakeSpare(std::vector<Buffer*>& spares, size_t size)
{
    // The search runs from the back, so the spare added last is reused first. Size is compared in
    // bytes, which the callers pass as 96 or 12 per record. Erasing inside the loop is harmless
    // because the function returns straight after.
    for (size_t i = spares.size(); i-- > 0;) {
        Buffer* buffer = spares[i];
        if (buffer->GetSize() != size) continue;
        spares.erase(spares.begin() + std::ptrdiff_t(i));
        return buffer;
    }
    return nullptr;
}

template <class Buffer>
void ReleaseAll(std::vector<Buffer*>& buffers)
{
    // Each buffer is released once and the list is then emptied, so a second call finds nothing to
    // release.
    for (Buffer* buffer : buffers) buffer->Release();
    buffers.clear();
}
}  // namespace

// Only buffers already moved into the spare lists are released here; buffers still held by members
// are not in these lists.
ParticleGroup::~ParticleGroup() { ReleaseSpares(true); }

// With all false only the vertex spares go. Those were made in D3DPOOL_DEFAULT by
// CreateVertexBuffer, while index buffers come from D3DPOOL_MANAGED, so a lost device needs only
// the first list dropped.
void ParticleGroup::ReleaseSpares(bool all)
{
    ReleaseAll(spareVertexBuffers);
    if (all) ReleaseAll(spareIndexBuffers);
}

namespace {

// 255 x, truncated toward zero, low byte.
inline uint32_t ColourByte(float x) { return uint32_t(int32_t(255.0f * x)) & 0xFFu; }

// Atlas edges per grid size (2, 3, 4 cells a side).
constexpr float kEdges2[] = {0.0f, 0.5f, 1.0f};
// Edges are indexed by column or row from 0 to n, so a grid of n cells a side needs n+1 entries.
constexpr float kEdges3[] = {0.0f, 0.33f, 0.66f, 1.0f};
constexpr float kEdges4[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// A span between two keys or samples, safe for keys that share a time.
inline float SpanFraction(float t, float t0, float t1)
{
    const float span = t1 - t0;
    // A zero span (two keys at one time) or a NaN span fails the test and gives 0. Otherwise, for
    // example, t=1.5 between 1 and 2 gives 0.5, and any t past t1 is held at 1.
    if (!(span > 0.0f)) return 0.0f;
    return std::clamp((t - t0) / span, 0.0f, 1.0f);
}

// At most max, then at least min. A NaN from damaged keys becomes min, so
// nothing downstream (the sort above all) ever sees one.
inline float Limit(float v, float minValue, float maxValue)
{
    // The order matters. A NaN fails the first test, and then fails v >= min, so it becomes min.
    // For example, Limit(1200, -1000, 1000) gives 1000 and Limit(-5, 0, 1) gives 0.
    if (v > maxValue) v = maxValue;
    if (!(v >= minValue)) v = minValue;
    return v;
}

// Between two samples at fraction f, at the height the seed gives within the
// band: +1 the upper edge, -1 the lower one, 0 the middle value.
inline float BandValue(const CurveSample& s0, const CurveSample& s1, float f, float seed)
{
    float a, b;
    // A seed of 0 takes the lower branch with weight 0 and yields the plain value. For example,
    // seed 0.5 with value 2 and upper 4 gives a = 3.
    if (seed > 0.0f) {
        a = LerpFloat(s0.value, s0.upper, seed);
        b = LerpFloat(s1.value, s1.upper, seed);
    } else {
        a = LerpFloat(s0.value, s0.lower, -seed);
        b = LerpFloat(s1.value, s1.lower, -seed);
    }
    return LerpFloat(a, b, f);
}

}  // namespace

// --- Update -------------------------------------------------------------------

void Particles::StepSystemCurves()
{
    // Each system curve keeps a key index that only moves forward. It returns to 0 when Update
    // wraps systemTime, or in Reset. Curves with fewer than two keys keep their last computed
    // value.
    for (int c = 0; c < kSystemCurveCount; ++c) {
        const SystemCurve* curve = group->systemCurves[c].get();
        if (!curve || curve->keys.size() < 2) continue;
        const auto& keys = curve->keys;
        int32_t& k = systemKeyIndex[c];
        const int32_t last = int32_t(keys.size()) - 2;
        // An index left out of range, for example by a curve whose keys were replaced, restarts
        // the walk from the first key.
        if (k < 0 || k > last) k = 0;
        while (k < last && systemTime >= keys[size_t(k) + 1].time) ++k;
        // Once systemTime is past the final key the fraction clamps to 1, so the final key's value
        // is held.
        systemFraction[c] = SpanFraction(systemTime, keys[size_t(k)].time, keys[size_t(k) + 1].time);
    }
    // Curve 0 drives emission. Its value is limited to 0..1000 and then multiplied by ten, so a
    // key value of 5 gives 50 particles per second in Update's accumulator.
    if (group->systemCurves[0]) rate = GetSystemCurveValue(0, 0.0f, 1000.0f) * 10.0f;
    // Curves 1 to 4 set the system-wide colour and alpha multipliers. BuildBillboards and
    // RenderMeshParticles apply them to every particle.
    if (group->systemCurves[1]) systemRed = GetSystemCurveValue(1, 0.0f, 1.0f);
    if (group->systemCurves[2]) systemGreen = GetSystemCurveValue(2, 0.0f, 1.0f);
    if (group->systemCurves[3]) systemBlue = GetSystemCurveValue(3, 0.0f, 1.0f);
    if (group->systemCurves[4]) systemAlpha = GetSystemCurveValue(4, 0.0f, 1.0f);
}

void Particles::Update(float dt)
{
    // The order is: the effect update, then emission, then stepping each record, then the optional
    // sort, then possible self-removal from the scene.
    UpdateEffect(dt);
    if (!group) return;
    ParticleSettings& s = group->settings;
    const int count = int(particles.size());
    // emit 1 is a burst. Every record spawns at once, but only when none is live, so a new burst
    // waits until the last one has died out. With play 0 it fires a single time.
    if (s.emit == 1) {
        if (playing && liveCount == 0) {
            for (Particle& p : particles) SpawnParticle(p, nullptr, nullptr, nullptr, nullptr, -1, nullptr);
            if (s.play == 0) playing = 0;
        }
    } else if (s.emit == 0 && playing) {
        systemTime += dt;
        // When a cycle ends, the curves restart from their first keys. With play 0 emission stops
        // after one cycle.
        if (systemTime >= s.sysEnd) {
            systemTime = 0.0f;
            std::fill(std::begin(systemKeyIndex), std::end(systemKeyIndex), 0);
            if (s.play == 0) playing = 0;
        }
        if (playing) StepSystemCurves();
        // Fractional units carry over between updates. At a rate of 50 and dt 0.016 the
        // accumulator reaches 0.8 and nothing spawns; on the next frame it reaches 1.6, so one
        // particle spawns and 0.6 is kept.
        accumulator += dt * rate;
        // The search start lasts for this update only. It restarts at 0 each update because
        // sorting moves free records around.
        int start = 0;
        while (accumulator >= 1.0f) {
            accumulator -= 1.0f;
            // A unit that finds no free record at or after the last spawn is
            // lost: the search does not wrap.
            int i = start;
            while (i < count && particles[size_t(i)].state != 0) ++i;
            if (i < count) {
                SpawnParticle(particles[size_t(i)], nullptr, nullptr, nullptr, nullptr, -1, nullptr);
                start = i;
            } else {
                // With no free record left, the remaining units of this update are used up without
                // spawning anything.
                start = count;
            }
        }
    }
    // The curve table pointers are gathered once per update rather than once per particle.
    const CurveView view = GatherCurves();
    // Both state 1 and state 2 records are stepped, so a particle spawned this update already
    // advances by dt before it is drawn.
    for (Particle& p : particles)
        if (p.state != 0) StepParticle(p, dt, view);
    // The sort moves free records to the end and orders live ones farthest first, using the
    // squared distances StepParticle stored.
    if (s.flags & kParticlesSort)
        std::sort(particles.begin(), particles.end(),
                  [](const Particle& a, const Particle& b) { return CompareParticles(a, b) < 0; });
    // Removal needs four things: no more emission, no live record, the delete-finished flag, and a
    // scene.
    if (!playing && liveCount == 0 && (s.flags & kParticlesDeleteFinished) && scene) {
        // Only a node its scene draws in the transparent list leaves it; a
        // node with no scene (a control's own) stays where its owner put it.
        if (scene->RemoveTransparentObject(this)) scene->QueueDelete(this);
    }
}

// The live count rises by one per spawn and falls only in StepParticle, so callers pass free
// records. The burst paths spawn every record only when liveCount is 0. Each null argument falls
// back to the node's own value.
void Particles::SpawnParticle(Particle& p, const D3DXVECTOR3* at, const D3DXQUATERNION* turn, const D3DXVECTOR3* colour,
                              const float* alpha, int cell, const float* spin)
{
    ++liveCount;
    p.state = 1;
    p.timer = 0.0f;
    // Without an explicit spawn point, the node's own position and orientation are recorded for
    // the space 1 and 2 offsets in StepParticle.
    p.spawnPosition = at ? *at : GetPositionValue(true);
    p.spawnOrientation = turn ? *turn : GetOrientationValue(true);
    const ParticleGroup& g = *group;
    // A given colour becomes the cap that StepParticle applies to the colour curves. Channels that
    // have no curve take the colour directly.
    if (colour) {
        p.colourLimit = *colour;
        if (!g.particleCurves[3]) p.red = colour->x;
        if (!g.particleCurves[4]) p.green = colour->y;
        if (!g.particleCurves[5]) p.blue = colour->z;
    } else {
        // A limit of 1 leaves colour curves, which are already limited to 0..1, uncapped.
        p.colourLimit = {1.0f, 1.0f, 1.0f};
    }
    p.alphaLimit = alpha ? *alpha : 1.0f;
    // -1 asks for a random atlas cell: 0 to 3 for a 2x2 grid, 0 to 8 for 3x3, and 0 to 15 for 4x4.
    // Without an atlas the cell is 0.
    if (cell == -1) {
        switch (g.settings.texGrid) {
        case 1: p.cell = RandomInt(0, 3); break;
        case 2: p.cell = RandomInt(0, 8); break;
        case 3: p.cell = RandomInt(0, 15); break;
        default: p.cell = 0; break;
        }
    } else {
        p.cell = cell;
    }
    // Without a spin, the record keeps its previous rotation unless a rotation curve sets one on
    // the next step.
    if (spin) p.rotation = *spin;
    // Curves flagged sharedSeed all take this one seed, so for example scale X and scale Y sit at
    // the same height within their bands.
    const float shared = RandomFloat(-1.0f, 1.0f);
    for (int i = 0; i < kParticleCurveCount; ++i) {
        const ParticleCurve* curve = g.particleCurves[i].get();
        p.seeds[i] = curve && curve->sharedSeed ? shared : RandomFloat(-1.0f, 1.0f);
        // A reused record starts its walk of every table from sample 0 again.
        p.keyIndex[i] = 0;
        p.fraction[i] = 0.0f;
    }
}

// Only the first free record is used. If every record is busy, nothing is emitted and nothing is
// reported.
void Particles::Emit(const D3DXVECTOR3* at, const D3DXQUATERNION* turn, const D3DXVECTOR3* colour, const float* alpha,
                     int cell, const float* spin)
{
    if (!group) return;
    for (Particle& p : particles)
        if (p.state == 0) {
            SpawnParticle(p, at, turn, colour, alpha, cell, spin);
            return;
        }
}

Particles::CurveView Particles::GatherCurves() const
{
    CurveView view;
    for (int i = 0; i < kParticleCurveCount; ++i) {
        const ParticleCurveTable* table = group->curveTables[i].get();
        // A curve takes part only when both the curve and its baked table exist and the table has
        // at least two samples. last marks the start of the final sample pair, or -1 when the
        // curve is unused.
        const bool usable = group->particleCurves[i] && table && table->samples.size() >= 2;
        view.samples[i] = usable ? table->samples.data() : nullptr;
        view.last[i] = usable ? int32_t(table->samples.size()) - 2 : -1;
    }
    return view;
}

void Particles::UpdateParticle(Particle& p, float dt) { StepParticle(p, dt, GatherCurves()); }

void Particles::StepParticle(Particle& p, float dt, const CurveView& view)
{
    // The ranges follow the curve order used below: position x, y and z; red, green, blue and
    // alpha; scale x and y; rotation. Scales cannot go below 0.
    static constexpr float kMin[kParticleCurveCount] = {-1000, -1000, -1000, 0, 0, 0, 0, 0, 0, -1000};
    static constexpr float kMax[kParticleCurveCount] = {1000, 1000, 1000, 1, 1, 1, 1, 1000, 1000, 1000};
    const ParticleSettings& s = group->settings;
    p.timer += dt;
    // A record reaching partEnd, even exactly, is freed and uncounted before any curve is read. It
    // is then skipped by drawing and moved last by the sort.
    if (p.timer >= s.partEnd) {
        --liveCount;
        p.state = 0;
        return;
    }
    // Walk each table forward from the particle's sample and take its value
    // between the band's edges by the particle's seed.
    float v[kParticleCurveCount];
    for (int i = 0; i < kParticleCurveCount; ++i) {
        const CurveSample* samples = view.samples[i];
        if (!samples) continue;
        const int32_t last = view.last[i];
        int32_t& k = p.keyIndex[i];
        if (k < 0 || k > last) k = 0;  // a damaged saved record
        while (k < last && p.timer >= samples[k + 1].time) ++k;
        const CurveSample& s0 = samples[k];
        const CurveSample& s1 = samples[k + 1];
        // The fraction is stored so that GetParticleCurveValue can rebuild the same value later
        // without walking the table again.
        const float f = SpanFraction(p.timer, s0.time, s1.time);
        p.fraction[i] = f;
        v[i] = Limit(BandValue(s0, s1, f, p.seeds[i]), kMin[i], kMax[i]);
    }
    // Assigned every step, so the spawn offset below is added once.
    p.position.x = view.samples[0] ? v[0] : 0.0f;
    p.position.y = view.samples[1] ? v[1] : 0.0f;
    p.position.z = view.samples[2] ? v[2] : 0.0f;
    // Colour and alpha curves are capped by the limits SpawnParticle took from Emit's arguments.
    if (view.samples[3]) p.red = std::min(v[3], p.colourLimit.x);
    if (view.samples[4]) p.green = std::min(v[4], p.colourLimit.y);
    if (view.samples[5]) p.blue = std::min(v[5], p.colourLimit.z);
    if (view.samples[6]) p.alpha = std::min(v[6], p.alphaLimit);
    if (view.samples[7]) p.scaleX = v[7];
    if (view.samples[8]) p.scaleY = v[8];
    if (view.samples[9]) p.rotation = v[9];
    // With axis 1, x is read as a radius and z as an angle in radians, and y is left as it is. For
    // example, r=2 and a=π/2 give x=2 and z≈0.
    if (s.axis == 1) {
        const float r = p.position.x;
        const float a = p.position.z;
        p.position.x = r * std::sin(a);
        p.position.z = r * std::cos(a);
    }
    // In space 1 particles are offset by their spawn point. In space 2 they are also turned by the
    // spawn orientation. Space 0 keeps them in the node's frame, and RenderBillboards applies the
    // world matrix.
    if (s.space == 1) {
        p.position += p.spawnPosition;
    } else if (s.space == 2) {
        p.position = RotateVectorByQuaternion(p.position, p.spawnOrientation) + p.spawnPosition;
    }
    if (s.flags & kParticlesSort) {
        // Without a scene (or a camera) there is nothing to sort toward.
        CameraKV* camera = scene ? scene->GetCamera() : nullptr;
        // Without a camera, sortKey keeps its previous value.
        if (camera) {
            const D3DXVECTOR3 c = camera->GetPositionValue(false);
            const D3DXVECTOR3 d = c - p.position;
            // The squared distance is enough to order particles, so no square root is taken.
            const float key = d.x * d.x + d.y * d.y + d.z * d.z;
            // The sort needs a strict order: a NaN distance counts as 0.
            p.sortKey = std::isnan(key) ? 0.0f : key;
        }
    }
    // Only state 2 records are drawn by BuildBillboards and RenderMeshParticles.
    p.state = 2;
}

float Particles::GetSystemCurveValue(int c, float minValue, float maxValue) const
{
    const SystemCurve* curve = group ? group->systemCurves[c].get() : nullptr;
    if (!curve || curve->keys.size() < 2) return minValue;
    // The index comes from the last StepSystemCurves and is clamped into range. A missing curve,
    // or one with fewer than two keys, returns minValue.
    const size_t k = std::min(size_t(std::max(systemKeyIndex[c], 0)), curve->keys.size() - 2);
    const float v = LerpFloat(curve->keys[k].value, curve->keys[k + 1].value, systemFraction[c]);
    return Limit(v, minValue, maxValue);
}

float Particles::GetParticleCurveValue(const Particle& p, int c, float minValue, float maxValue) const
{
    // Only the baked table is checked here, not the curve itself. The value is rebuilt from the
    // index, fraction and seed that StepParticle stored.
    const ParticleCurveTable* table = group ? group->curveTables[c].get() : nullptr;
    if (!table || table->samples.size() < 2) return minValue;
    const auto& s = table->samples;
    const size_t k = std::min(size_t(std::max(p.keyIndex[c], 0)), s.size() - 2);
    return Limit(BandValue(s[k], s[k + 1], p.fraction[c], p.seeds[c]), minValue, maxValue);
}

int Particles::CompareParticles(const Particle& a, const Particle& b)
{
    const bool aFree = a.state == 0, bFree = b.state == 0;
    // Two free records compare equal, and a free one always sorts after a live one. This keeps the
    // comparison a strict weak order for std::sort.
    if (aFree || bFree) return aFree == bFree ? 0 : (aFree ? 1 : -1);
    // A larger squared distance sorts first, so farther particles are drawn before nearer ones.
    if (a.sortKey < b.sortKey) return 1;
    if (a.sortKey > b.sortKey) return -1;
    return 0;
}

void Particles::Start(bool loop)
{
    if (!group) return;
    ParticleSettings& s = group->settings;
    // For a burst with loop false, the burst is spawned but playing stays 0, so it runs once
    // without refiring. play is written into the group's shared settings, so every clone sees the
    // change.
    if (s.emit == 1) {
        if (liveCount == 0)
            for (Particle& p : particles) SpawnParticle(p, nullptr, nullptr, nullptr, nullptr, -1, nullptr);
        playing = loop ? 1 : 0;
        s.play = loop ? 1 : 0;
    } else if (s.emit == 0) {
        // Continuous emission always starts playing. loop only decides whether it stops at sysEnd.
        playing = 1;
        s.play = loop ? 1 : 0;
    }
}

void Particles::Reset(bool allClones)
{
    // Records are freed directly, so liveCount is zeroed below rather than decremented per record.
    for (Particle& p : particles) p.state = 0;
    systemTime = 0.0f;
    std::fill(std::begin(systemKeyIndex), std::end(systemKeyIndex), 0);
    if (group) {
        // The entries follow the order of the system curve indices 0 to 4. Each value takes its
        // curve's first key as stored.
        float* values[kSystemCurveCount] = {&rate, &systemRed, &systemGreen, &systemBlue, &systemAlpha};
        for (int c = 0; c < kSystemCurveCount; ++c)
            if (const SystemCurve* curve = group->systemCurves[c].get(); curve && !curve->keys.empty())
                *values[c] = curve->keys[0].value;
    }
    liveCount = 0;
    drawnCount = 0;
    // Each clone is reset with false, so the reset does not spread further from the clones.
    if (allClones && g_ParticlesManager) {
        std::vector<Particles*> clones;
        g_ParticlesManager->CollectClones(this, clones, false);
        for (Particles* clone : clones) clone->Reset(false);
    }
}

// --- Drawing --------------------------------------------------------------------

void Particles::Render(uint32_t flags)
{
    // A settings alpha of 0 draws nothing at all.
    if (!group || group->settings.alpha == 0.0f) return;
    const ParticleSettings& s = group->settings;
    CameraKV* camera = scene ? scene->GetCamera() : nullptr;
    // The node culls again only when the camera's view changed or the node is dirty. The world
    // matrix is rebuilt first so that the bounds test sees the current placement.
    const bool recull = (camera && camera->IsViewChanged()) || dirty != 0;
    if (dirty) UpdateWorldMatrix(nullptr);
    // The reflection pass skips the frustum test and builds its quads along the reflection view's
    // axes.
    if (flags & kRenderReflection) {
        if (liveCount <= 0 || !g_TextureEffectsManager || !g_TextureEffectsManager->IsInReflection(this)) return;
        if (s.kind == 0) {
            BuildBillboards(g_TextureEffectsManager->GetReflectionLook(), g_TextureEffectsManager->GetReflectionRight(),
                            g_TextureEffectsManager->GetReflectionUp());
            RenderBillboards();
        } else if (s.kind == 1) {
            RenderMeshParticles();
        }
        return;
    }
    if (camera && recull) bounds.TestFrustum(camera->GetFrustum());
    // kRenderNoCull bypasses the bounds test but not the visibility or live-count checks.
    if (!IsVisible() || (!bounds.IsInView() && !(flags & kRenderNoCull)) || liveCount <= 0) return;
    if (s.kind == 0) {
        D3DXVECTOR3 dir{0, 0, 1}, side{-1, 0, 0}, up{0, 1, 0};
        // Particles in space 1 or 2 are placed in world coordinates, so the camera axes serve as
        // they are. With no camera, or in space 0, the axes are turned into the node's frame.
        if (camera && s.space != 0) {
            dir = camera->GetLook();
            side = camera->GetRight();
            up = camera->GetUp();
        } else {
            if (camera) {
                dir = camera->GetLook();
                side = camera->GetRight();
                up = camera->GetUp();
            }
            // The conjugate of a unit quaternion is its inverse. It brings world-space axes into
            // the node's local frame, where space 0 particles lie.
            const D3DXQUATERNION q = QuaternionConjugate(GetOrientationValue(true));
            dir = RotateVectorByQuaternion(dir, q);
            side = RotateVectorByQuaternion(side, q);
            up = RotateVectorByQuaternion(up, q);
        }
        BuildBillboards(dir, side, up);
        RenderBillboards();
    } else if (s.kind == 1) {
        RenderMeshParticles();
    }
}

void Particles::BuildBillboards(const D3DXVECTOR3& dir, const D3DXVECTOR3& side, const D3DXVECTOR3& up)
{
    if (!group) return;
    const ParticleSettings& s = group->settings;
    // Without an atlas (texGrid 0), edges is null and the quads keep the coordinates
    // SetDefaultTexCoords wrote.
    const float* edges = s.texGrid == 1 ? kEdges2 : s.texGrid == 2 ? kEdges3 : s.texGrid == 3 ? kEdges4 : nullptr;
    const int n = s.texGrid + 1;
    D3DXVECTOR3 rollAxis = dir;
    // With roll set, quads spin about the node's z axis instead of the view direction. In space 0
    // that axis is local z itself.
    if (s.roll != 0) rollAxis = s.space == 0 ? D3DXVECTOR3{0, 0, 1} : RotateVectorByQuaternion({0, 0, 1}, orientation);
    // The CPU copy holds four vertices per record. The break stops writes past its end if it is
    // shorter than the record list.
    const size_t capacity = vertices.size() / 4;
    size_t quad = 0;
    for (const Particle& p : particles) {
        // Fully transparent particles and ones spawned but not yet stepped take no quad.
        if (p.state != 2 || p.alpha == 0.0f) continue;
        if (quad >= capacity) break;
        D3DXVECTOR3 sv = side, uv = up;
        if (p.rotation != 0.0f) {
            D3DXQUATERNION q;
            D3DXQuaternionRotationAxis(&q, &rollAxis, p.rotation);
            sv = RotateVectorByQuaternion(side, q);
            uv = RotateVectorByQuaternion(up, q);
        }
        const D3DXVECTOR3 sx = sv * p.scaleX, uy = uv * p.scaleY;
        // The four corners go around the quad, and CreateIndexBuffer draws them as triangles 0-1-2
        // and 0-2-3.
        const D3DXVECTOR3 corners[4] = {p.position + sx - uy, p.position + sx + uy, p.position - sx + uy,
                                        p.position - sx - uy};
        // The colour is packed as ARGB bytes. For example, alpha 0.5 times systemAlpha 1 gives
        // 127, which becomes 0x7F in the top byte.
        const uint32_t colour = (ColourByte(p.alpha * systemAlpha) << 24) | (ColourByte(p.red * systemRed) << 16) |
            (ColourByte(p.green * systemGreen) << 8) | ColourByte(p.blue * systemBlue);
        ParticleVertex* v = &vertices[quad * 4];
        for (int c = 0; c < 4; ++c) {
            v[c].x = corners[c].x;
            v[c].y = corners[c].y;
            v[c].z = corners[c].z;
            v[c].colour = colour;
        }
        // A cell outside the grid leaves the quad's previous coordinates. For example, n=3 and
        // cell 5 give column 2 and row 1, so u runs 0.66..1 and v runs 0.33..0.66.
        if (edges && p.cell >= 0 && p.cell < n * n) {
            const int column = p.cell % n, row = p.cell / n;
            const float uLeft = edges[column], uRight = edges[column + 1];
            const float vTop = edges[row], vBottom = edges[row + 1];
            v[0].u = uLeft, v[0].v = vBottom;
            v[1].u = uLeft, v[1].v = vTop;
            v[2].u = uRight, v[2].v = vTop;
            v[3].u = uRight, v[3].v = vBottom;
        }
        ++quad;
    }
    // RenderBillboards draws exactly this many quads.
    drawnCount = int32_t(quad);
    if (!vertexBuffer || !g_RenderStateCache) return;
    BYTE* data = nullptr;
    if (SUCCEEDED(g_RenderStateCache->LockVertexBuffer(vertexBuffer, 0, 0, &data, 0)) && data) {
        // Only the quads filled in this pass are copied to the device buffer.
        std::memcpy(data, vertices.data(), sizeof(ParticleVertex) * 4 * quad);
        vertexBuffer->Unlock();
    }
}

void Particles::RenderBillboards()
{
    // There is nothing to draw without quads from BuildBillboards or without device buffers.
    if (drawnCount == 0 || !vertexBuffer || !g_RenderStateCache) return;
    const ParticleSettings& s = group->settings;
    RenderStateCache& c = *g_RenderStateCache;
    c.SetLighting(0);
    c.SetAlphaTest(false, 0, 7);
    // Space 0 vertices lie in the node's frame and take its world matrix. The other spaces pass
    // null, because StepParticle already placed their vertices in world coordinates.
    if (s.space == 0)
        c.SetWorldTransform(&world);
    else if (s.space == 1 || s.space == 2)
        c.SetWorldTransform(nullptr);
    c.SetDiffuseMaterialSource(0);
    c.SetTexture(0, s.texture.get());
    c.SetSrcBlend(D3DBLEND_SRCALPHA);
    c.SetDestBlend(D3DBLEND_INVSRCALPHA);
    // Depth writes are off so overlapping translucent quads do not hide one another. Back-to-front
    // order comes from the sort flag.
    c.SetZWriteEnable(0);
    c.SetColorOp(0, D3DTOP_MODULATE);
    c.SetColorArg1(0, D3DTA_DIFFUSE);
    c.SetColorArg2(0, D3DTA_TEXTURE);
    c.SetAlphaOp(0, D3DTOP_MODULATE);
    c.SetAlphaArg1(0, D3DTA_DIFFUSE);
    c.SetAlphaArg2(0, D3DTA_TEXTURE);
    c.SetTexCoordIndex(0, 0);
    c.SetTextureTransformFlags(0, 0);
    c.SetMinFilter(0, D3DTEXF_LINEAR);
    c.SetTexture(1, nullptr);
    // When the settings alpha is not 1, stage 1 multiplies alpha by a texture factor holding it.
    // For example, alpha 0.5 gives the factor 0x7FFFFFFF.
    if (s.alpha == 1.0f) {
        c.SetColorOp(1, D3DTOP_DISABLE);
        c.SetAlphaOp(1, D3DTOP_DISABLE);
    } else {
        c.SetColorOp(1, D3DTOP_SELECTARG1);
        c.SetColorArg1(1, D3DTA_CURRENT);
        c.SetAlphaOp(1, D3DTOP_MODULATE);
        c.SetAlphaArg1(1, D3DTA_CURRENT);
        c.SetAlphaArg2(1, D3DTA_TFACTOR);
        c.SetTextureFactor((ColourByte(s.alpha) << 24) | 0x00FFFFFFu);
        c.SetColorOp(2, D3DTOP_DISABLE);
        c.SetAlphaOp(2, D3DTOP_DISABLE);
    }
    if (g_ShaderManager) g_ShaderManager->SetVertexFormat(vertexFormat);
    c.SetStreamSource(vertexBuffer, sizeof(ParticleVertex));
    c.SetIndices(indexBuffer);
    // Each quad uses 4 vertices and 2 triangles, indexed by the pattern CreateIndexBuffer wrote.
    c.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(4 * drawnCount), 0, UINT(2 * drawnCount));
    // Only lighting is switched back on; every other state set here stays as it is.
    c.SetLighting(1);
}

void Particles::RenderMeshParticles()
{
    // One MeshKV is drawn once per drawable particle. Its world matrix, first material's colour
    // and alpha are reset before each draw.
    MeshKV* mesh = group ? group->settings.mesh.get() : nullptr;
    if (!mesh) return;
    const ParticleSettings& s = group->settings;
    D3DXMATRIX rotation, translation, system;
    D3DXMatrixRotationQuaternion(&rotation, &orientation);
    D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
    system = rotation * translation;
    // Normals are normalized because each draw scales the mesh.
    if (g_RenderStateCache) g_RenderStateCache->SetNormalizeNormals(1);
    for (const Particle& p : particles) {
        if (p.state != 2 || p.alpha == 0.0f) continue;
        D3DXMATRIX sc, turn, move;
        // Scaling is uniform by scaleX; scaleY plays no part for meshes.
        D3DXMatrixScaling(&sc, p.scaleX, p.scaleX, p.scaleX);
        // The rotation value turns the mesh as pitch, that is about its x axis.
        D3DXMatrixRotationYawPitchRoll(&turn, 0.0f, p.rotation, 0.0f);
        D3DXMatrixTranslation(&move, p.position.x, p.position.y, p.position.z);
        D3DXMATRIX m = sc * turn * move;
        // In space 0 the node's rotation and translation are appended after the particle's own
        // scale, turn and move.
        if (s.space == 0) m = m * system;
        mesh->SetWorldMatrix(m);
        if (mesh->GetMaterialCount() > 0)
            mesh->GetMaterial(0).SetDiffuseRGB(p.red * systemRed, p.green * systemGreen, p.blue * systemBlue);
        mesh->SetAlpha(p.alpha * systemAlpha);
        // The system has culled itself; the mesh's own bounds lie where the
        // mesh last was, not at this particle.
        mesh->Render(kRenderNoCull);
    }
    if (g_RenderStateCache) g_RenderStateCache->SetNormalizeNormals(0);
}

// --- Device buffers -------------------------------------------------------------

void Particles::SetDefaultTexCoords()
{
    // The coordinates go in the same corner order the atlas path uses: (0,1), (0,0), (1,0), (1,1).
    static constexpr float kUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].u = kUV[i % 4][0];
        vertices[i].v = kUV[i % 4][1];
    }
}

// 96 bytes per record are 4 vertices of 24 bytes. A spare of exactly that size from the group is
// preferred over a new dynamic, write-only buffer.
void Particles::CreateVertexBuffer()
{
    if (vertexBuffer) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    const size_t max = particles.size();
    if (g_RenderStateCache && max > 0) {
        vertexBuffer = group ? TakeSpare(group->spareVertexBuffers, 96 * max) : nullptr;
        if (!vertexBuffer)
            vertexBuffer = g_RenderStateCache->CreateVertexBuffer(UINT(96 * max), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                                  kParticleFVF, D3DPOOL_DEFAULT);
    }
    // The zeroed CPU copy holds four vertices per record. Default coordinates are written only
    // when there is no atlas.
    vertices.assign(max * 4, ParticleVertex{});
    if (!group || group->settings.texGrid == 0) SetDefaultTexCoords();
}

// 12 bytes per record are six 16-bit indices. 4*i stays within 16 bits while the record count
// stays within kMaxParticleRecords.
void Particles::CreateIndexBuffer()
{
    if (indexBuffer) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
    const size_t max = particles.size();
    if (!g_RenderStateCache || max == 0) return;
    // A spare of the size holds these indices already.
    if (group && (indexBuffer = TakeSpare(group->spareIndexBuffers, 12 * max))) return;
    indexBuffer = g_RenderStateCache->CreateIndexBuffer(UINT(12 * max), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    if (!indexBuffer) return;
    BYTE* data = nullptr;
    if (FAILED(g_RenderStateCache->LockIndexBuffer(indexBuffer, 0, 0, &data, 0)) || !data) return;
    auto* index = reinterpret_cast<uint16_t*>(data);
    for (size_t i = 0; i < max; ++i) {
        const auto base = uint16_t(4 * i);
        const uint16_t six[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                 base, uint16_t(base + 2), uint16_t(base + 3)};
        std::memcpy(index + 6 * i, six, sizeof six);
    }
    indexBuffer->Unlock();
}

// Only buffers in the default pool are dropped: the node's own vertex buffer and the group's spare
// vertex buffers. The managed index buffers survive a device loss. CreateVertexBuffer makes a new
// vertex buffer afterwards.
void Particles::OnLostDevice()
{
    if (vertexBuffer) {
        vertexBuffer->Release();
        vertexBuffer = nullptr;
    }
    if (group) group->ReleaseSpares(false);
}

// Buffers pass to the group only while other members remain (cloneCount > 0). Nulling the pointers
// moves ownership, so this member never releases them. The last member keeps its own buffers.
void Particles::SpareBuffers()
{
    if (!group || group->cloneCount == 0) return;
    if (vertexBuffer) group->spareVertexBuffers.push_back(vertexBuffer);
    if (indexBuffer) group->spareIndexBuffers.push_back(indexBuffer);
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

// group must be set, since it is not checked. For example, cloneCount 3 gives 4 members, and both
// lists reserve room for 8 when the vertex list holds fewer than 4.
void Particles::ReserveSpareRoom()
{
    // Room for every member's buffers, so that a member going adds its own
    // without allocating.
    const size_t members = size_t(group->cloneCount) + 1;
    if (group->spareVertexBuffers.capacity() >= members) return;
    group->spareVertexBuffers.reserve(2 * members);
    group->spareIndexBuffers.reserve(2 * members);
}

// OnLostDevice drops the vertex buffer and the group's spare vertex buffers, then the index buffer
// and the CPU copy go.
void Particles::ReleaseBuffers()
{
    OnLostDevice();
    if (indexBuffer) {
        indexBuffer->Release();
        indexBuffer = nullptr;
    }
    vertices.clear();
}
