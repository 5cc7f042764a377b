// Effect playback: 1,000 instances of one six-track effect driving the
// position and scale of mesh nodes, one update each, against a flat loop that
// evaluates the same baked samples into the same floats with the same cached
// indices, wrap and dirty bits. Heap allocations made during the timed
// updates are counted and reported per update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/CountingAllocator.h"
#include "core/ScopedSingleton.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "effects/KeyTrack.h"
#include "scene/MeshKV.h"

namespace {

constexpr int kNodes = 1000;
constexpr float kEnd = 2.0f;
constexpr float kStep = 1.0f / 60.0f;
const int kChannels[6] = {0, 1, 2, 6, 7, 8};

// One effect with six smooth curves, and the nodes it plays on.
struct Playfield {
    Playfield()
    {
        effect = std::make_unique<Effect>(kEnd, "bench.eff");
        for (int c : kChannels) {
            KeyTrackKey a, b, m;
            a.time = 0, a.value = 0, a.rightDt = 0.5f, a.mode = kTangentSmooth;
            m.time = 1, m.value = float(c + 1), m.leftDt = -0.5f, m.rightDt = 0.5f, m.mode = kTangentSmooth;
            b.time = kEnd, b.value = 0, b.leftDt = -0.5f, b.mode = kTangentSmooth;
            effect->SetTrackKeys(c, {a, m, b});
        }
        for (int i = 0; i < kNodes; ++i) nodes.push_back(std::make_unique<MeshKV>());
        for (int i = 0; i < kNodes; ++i) {
            EffectInstance* in = effect->CreateInstance(nodes[size_t(i)].get());
            in->SetLoopMode(EffectInstance::kLoop);
            in->SetTime(kEnd * float(i) / kNodes);  // spread over the pass
            nodes[size_t(i)]->SetEffect(in, true);
            instances.push_back(in);
        }
    }
    std::unique_ptr<Effect> effect;
    std::vector<std::unique_ptr<MeshKV>> nodes;
    // The instances in node order, as the flat loop holds its nodes: both
    // loops walk one array, not the nodes.
    std::vector<EffectInstance*> instances;
};

// The flat form of the same playback: per node a time, and per player its
// samples, cached index, base and float.
struct FlatPlayer {
    const KeyTrackSample* samples;
    uint32_t count;
    uint32_t index;
    float fraction;  // kept per player, as the players keep theirs
    float value;
    float base;
    float* target;
    uint32_t dirtyBit;
};
// The player count is read at run time, as the instances read theirs.
struct FlatNode {
    float time;
    MeshKV* node;
    int playerCount;
    FlatPlayer players[8];
};

void UpdateFlat(std::vector<FlatNode>& flat, float dt)
{
    for (FlatNode& n : flat) {
        n.time += dt;
        if (n.time >= kEnd) {
            n.time = std::fmod(n.time, kEnd);
            for (int k = 0; k < n.playerCount; ++k) n.players[k].index = 0;
        }
        uint32_t dirty = 0;
        for (int k = 0; k < n.playerCount; ++k) {
            FlatPlayer& p = n.players[k];
            const float t = n.time;
            if (t < p.samples[p.index].time) p.index = 0;
            while (p.index + 1 < p.count && t >= p.samples[p.index + 1].time) ++p.index;
            if (p.index + 1 < p.count) {
                const KeyTrackSample& a = p.samples[p.index];
                const KeyTrackSample& b = p.samples[p.index + 1];
                p.fraction = (t - a.time) / (b.time - a.time);
                p.value = a.value + (b.value - a.value) * p.fraction;
            } else {
                p.value = p.samples[p.index].value;
            }
            *p.target = p.base + p.value;
            dirty |= p.dirtyBit;
        }
        n.node->AddDirtyFlags(dirty);
    }
}

void EffectInstancesUpdate(benchmark::State& state)
{
    const ScopedSingleton<EffectLibrary> effectLibrary(g_EffectLibrary);
    {
        Playfield field;
        for (int i = 0; i < 60; ++i)  // warm up
            for (EffectInstance* in : field.instances) field.effect->Update(*in, kStep);
        const uint64_t before = HeapAllocationCount();
        for (auto _ : state) {
            for (EffectInstance* in : field.instances) field.effect->Update(*in, kStep);
            benchmark::ClobberMemory();
        }
        state.counters["allocs/update"] = double(HeapAllocationCount() - before) / double(state.iterations());
        benchmark::DoNotOptimize(field.nodes.front()->GetScale());
    }
}

void FlatLoopBaseline(benchmark::State& state)
{
    const ScopedSingleton<EffectLibrary> effectLibrary(g_EffectLibrary);
    {
        Playfield field;
        std::vector<FlatNode> flat(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            EffectInstance* in = field.nodes[size_t(i)]->GetEffect();
            FlatNode& f = flat[size_t(i)];
            f.time = in->GetTime();
            f.node = field.nodes[size_t(i)].get();
            f.playerCount = in->GetPlayerCount();
            for (int k = 0; k < f.playerCount; ++k) {
                const TrackPlayer* p = in->GetPlayer(k);
                const auto& s = p->GetTrack()->GetSamples();
                f.players[k] = {s.data(),
                                uint32_t(s.size()),
                                0,
                                0.0f,
                                0.0f,
                                p->base,
                                p->GetTarget(),
                                kChannels[k] < 3 ? uint32_t(kDirtyPosition) : uint32_t(kDirtyScale)};
            }
        }
        for (int i = 0; i < 60; ++i) UpdateFlat(flat, kStep);
        const uint64_t before = HeapAllocationCount();
        for (auto _ : state) {
            UpdateFlat(flat, kStep);
            benchmark::ClobberMemory();
        }
        state.counters["allocs/update"] = double(HeapAllocationCount() - before) / double(state.iterations());
        benchmark::DoNotOptimize(field.nodes.front()->GetScale());
    }
}

}  // namespace

BENCHMARK(EffectInstancesUpdate);
BENCHMARK(FlatLoopBaseline);
