// One frame of 20 particle systems holding 10,000 live particles in all: each
// system steps (continuous emission, five particle curves from baked
// tables) and fills its 24-byte quad vertices. The baseline is a plain loop
// over arrays doing the same per-particle work: the same respawns and random
// seeds, the same table walks and interpolations, the same four vertices.
// Heap allocations made inside the timed loop are counted per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/Utilities.h"
#include "effects/Particles.h"

namespace {

// Twenty systems of 500 slots each, with a one-second life, stepped at 60 frames a second.
constexpr int kSystems = 20;
constexpr int kPerSystem = 500;
constexpr float kLife = 1.0f;
constexpr float kStep = 1.0f / 60.0f;
// Curves the systems carry: position Y, green, alpha, scale X, scale Y.
constexpr int kCurves[] = {1, 4, 6, 7, 8};

// Curve indices 1, 4, 6, 7 and 8 match kCurves, which the baseline uses to read their tables.
std::unique_ptr<Particles> MakeSystem()
{
    auto p = std::make_unique<Particles>(nullptr, static_cast<RenderTexture*>(nullptr), "bench.kps");
    ParticleSettings& s = *p->GetSettings();
    s.space = 1;
    s.partEnd = kLife;
    p->SetMax(kPerSystem);
    // 50 tens of particles a second over a life of one second fill the records.
    p->SetSystemCurve(0, StraightSystemKeys(55, 55, 3));
    p->SetParticleCurve(1, StraightParticleKeys(0, 3, kLife, 0.5f), 10, 0);
    p->SetParticleCurve(4, StraightParticleKeys(1, 0.2f, kLife), 10, 0);
    p->SetParticleCurve(6, StraightParticleKeys(1, 0, kLife), 10, 0);
    p->SetParticleCurve(7, StraightParticleKeys(0.2f, 1, kLife, 0.1f), 10, 0);
    p->SetParticleCurve(8, StraightParticleKeys(0.2f, 1, kLife, 0.1f), 10, 0);
    return p;
}

const D3DXVECTOR3 kDir{0, 0, 1}, kSide{-1, 0, 0}, kUp{0, 1, 0};

void BM_ParticlesEngine(benchmark::State& state)
{
    // Both benchmarks seed 1, so their spawns draw the same random sequence.
    SetRandomSeed(1);
    std::vector<std::unique_ptr<Particles>> systems;
    for (int i = 0; i < kSystems; ++i) systems.push_back(MakeSystem());
    // 120 steps are two seconds, twice the life, so emission and deaths are steady before timing
    // starts.
    for (int warm = 0; warm < 120; ++warm)
        for (auto& p : systems) p->Update(kStep);
    long long frames = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        // Only the step and the fill are counted; the counts are summed over frames and averaged
        // below.
        const uint64_t before = HeapAllocationCount();
        for (auto& p : systems) {
            p->Update(kStep);
            p->BuildBillboards(kDir, kSide, kUp);
        }
        allocations += HeapAllocationCount() - before;
        ++frames;
    }
    int live = 0;
    for (auto& p : systems) live += p->GetLiveCount();
    state.counters["live"] = live;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    benchmark::DoNotOptimize(systems[0]->GetVertices());
}
BENCHMARK(BM_ParticlesEngine);

// --- The baseline: the same work over plain arrays -----------------------------

struct Sample {
    float time, value, upper, lower;
};

// index holds, per curve, the table segment already reached, so each frame's walk resumes there
// instead of at the start.
struct PlainParticle {
    bool live = false;
    float timer = 0;
    D3DXVECTOR3 spawn{0, 0, 0};
    float seeds[5] = {};
    int index[5] = {};
};

// Four vertices per slot; accumulator carries fractional emissions from one frame to the next.
struct PlainSystem {
    std::vector<PlainParticle> particles{size_t(kPerSystem)};
    std::vector<ParticleVertex> vertices{size_t(kPerSystem) * 4};
    float accumulator = 0;
    int live = 0;
};

void BM_ParticlesNaiveLoop(benchmark::State& state)
{
    SetRandomSeed(1);
    // The same baked tables the engine's systems use.
    const std::unique_ptr<Particles> source = MakeSystem();
    std::vector<Sample> tables[5];
    for (int c = 0; c < 5; ++c)
        for (const CurveSample& s : source->GetGroup()->curveTables[kCurves[c]]->samples)
            tables[c].push_back({s.time, s.value, s.upper, s.lower});
    // Clamp ranges per curve, in kCurves order: position Y, green, alpha, scale X, scale Y.
    const float limits[5][2] = {{-1000, 1000}, {0, 1}, {0, 1}, {0, 1000}, {0, 1000}};
    std::vector<PlainSystem> systems(kSystems);
    // 550 a second over one-second lives asks for more than the 500 slots, so once warm some
    // emissions find every slot live and are dropped.
    const float rate = 550.0f;

    auto frame = [&](bool fill) {
        for (PlainSystem& sys : systems) {
            // Each frame adds 550/60, about 9.17, so nine particles spawn and the fraction carries
            // over; roughly every sixth frame spawns ten.
            sys.accumulator += kStep * rate;
            int start = 0;
            while (sys.accumulator >= 1.0f) {
                sys.accumulator -= 1.0f;
                int i = start;
                while (i < kPerSystem && sys.particles[size_t(i)].live) ++i;
                // A full system drops the rest of this frame's emissions. Setting start to
                // kPerSystem makes each later search fail at once, while the accumulator is still
                // drained.
                if (i >= kPerSystem) {
                    start = kPerSystem;
                    continue;
                }
                PlainParticle& p = sys.particles[size_t(i)];
                p.live = true;
                p.timer = 0;
                ++sys.live;
                RandomFloat(-1, 1);  // the shared seed the engine also draws
                // One draw for each of the ten curve slots, kept or not, so the sequence advances
                // as the engine's does; only the five in kCurves are stored.
                for (int c = 0; c < 10; ++c) {
                    const float seed = RandomFloat(-1, 1);
                    for (int k = 0; k < 5; ++k)
                        if (kCurves[k] == c) p.seeds[k] = seed;
                }
                // The timer restarts at zero, so every curve's walk restarts at the first segment.
                for (int& k : p.index) k = 0;
                start = i;
            }
            int quad = 0;
            for (PlainParticle& p : sys.particles) {
                if (!p.live) continue;
                // The timer is advanced before the test, so a new particle is first evaluated at
                // kStep. A particle dies on the frame its timer reaches kLife and is not drawn.
                p.timer += kStep;
                if (p.timer >= kLife) {
                    p.live = false;
                    --sys.live;
                    continue;
                }
                float v[5];
                for (int c = 0; c < 5; ++c) {
                    const std::vector<Sample>& s = tables[c];
                    int& k = p.index[c];
                    while (k < int(s.size()) - 2 && p.timer >= s[size_t(k) + 1].time) ++k;
                    // The fraction into the segment: samples at 0 and 0.5 with the timer at 0.2
                    // give 0.4.
                    const float f = (p.timer - s[size_t(k)].time) / (s[size_t(k) + 1].time - s[size_t(k)].time);
                    const float e = p.seeds[c];
                    // The seed picks a point in the band at both ends of the segment. e = 0.5 is
                    // halfway from value to upper, and e = -0.5 is halfway to lower. The two
                    // points are then interpolated by f and clamped.
                    const float a = e > 0 ? LerpFloat(s[size_t(k)].value, s[size_t(k)].upper, e)
                                          : LerpFloat(s[size_t(k)].value, s[size_t(k)].lower, -e);
                    const float b = e > 0 ? LerpFloat(s[size_t(k) + 1].value, s[size_t(k) + 1].upper, e)
                                          : LerpFloat(s[size_t(k) + 1].value, s[size_t(k) + 1].lower, -e);
                    v[c] = std::clamp(LerpFloat(a, b, f), limits[c][0], limits[c][1]);
                }
                // Warm-up frames and fully transparent particles write no quad, so there can be
                // fewer quads than live particles.
                if (!fill || v[2] == 0.0f) continue;
                const D3DXVECTOR3 at = D3DXVECTOR3(0, v[0], 0) + p.spawn;
                const D3DXVECTOR3 sx = kSide * v[3], uy = kUp * v[4];
                // The corners sit at ±sx ±uy, so the quad is 2·v[3] wide and 2·v[4] high.
                const D3DXVECTOR3 corners[4] = {at + sx - uy, at + sx + uy, at - sx + uy, at - sx - uy};
                // Alpha goes in bits 24-31 and green in bits 8-15, from their curves; red and blue
                // are fixed at 0xFF. For example, v[2] = 0.5 gives int(127.5) = 127, which is
                // 0x7F.
                const uint32_t colour = (uint32_t(int(255 * v[2])) & 0xFF) << 24 | 0xFF0000u |
                    (uint32_t(int(255 * v[1])) & 0xFF) << 8 | 0xFFu;
                // Quads pack from the front; vertices past the last quad keep data from earlier
                // frames.
                ParticleVertex* out = &sys.vertices[size_t(quad) * 4];
                for (int c = 0; c < 4; ++c) {
                    out[c].x = corners[c].x;
                    out[c].y = corners[c].y;
                    out[c].z = corners[c].z;
                    out[c].colour = colour;
                }
                ++quad;
            }
        }
    };
    for (int warm = 0; warm < 120; ++warm) frame(false);
    long long frames = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = HeapAllocationCount();
        frame(true);
        allocations += HeapAllocationCount() - before;
        ++frames;
    }
    int live = 0;
    for (const PlainSystem& sys : systems) live += sys.live;
    state.counters["live"] = live;
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    benchmark::DoNotOptimize(systems[0].vertices.data());
}
BENCHMARK(BM_ParticlesNaiveLoop);

}  // namespace
