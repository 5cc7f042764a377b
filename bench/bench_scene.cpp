// One tick of a scene of 1,000 to 50,000 nodes: a tenth of the nodes move,
// the scene updates, and every node is brought up to date, its bounding
// sphere moved into the world and tested against the camera's frustum.
//
// The baseline is a flat loop over arrays in parent order doing the same
// work with the same math (pose times parent, point transform, sphere test):
// it rebuilds exactly the world matrices the engine has to (the moved nodes
// and everything below them, a stale flag passed down), transforms every
// node's sphere and makes the same frustum test. Both run for trees of
// depth 4 (each node with two children) and for chains of 1,000 nodes, so the
// engine's cost per node can be read off against the depth.
//
// The engine runs twice over the same trees and lists: with its nodes made in
// list order, so that they lie next to each other on the heap (the best
// case), and made in a shuffled order, as on the churned heap of a game that
// creates and deletes nodes all the time. The flat loop is the same for both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Math.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/Scene.h"

namespace {

// A shape of the forest of about `nodes` nodes: trees of depth 4 of 15 nodes
// each (333 trees of 5,000), or chains of `depth` nodes (5 chains of 1,000).
struct Shape {
    int perTree;
    bool chain;
    int nodes;
    int Trees() const { return nodes / perTree; }
    int Count() const { return Trees() * perTree; }
    // Index within the tree of a node's parent; -1 for the root.
    int ParentInTree(int i) const { return i == 0 ? -1 : (chain ? i - 1 : (i - 1) / 2); }
};

// Arguments: the depth (4 for trees, else the chain length), then the nodes.
Shape ShapeOf(const benchmark::State& state)
{
    const int nodes = int(state.range(1));
    return state.range(0) == 4 ? Shape{15, false, nodes} : Shape{int(state.range(0)), true, nodes};
}

const D3DXVECTOR3 kSphereCentre{0.0f, 0.5f, 0.0f};
constexpr float kSphereRadius = 1.0f;

int g_visible = 0;
double g_rebuilt = 0;

// A node whose draw is the engine's cull test: the sphere into the world, then
// the frustum.
class CulledNode : public CameraNode {
public:
    using CameraNode::CameraNode;
    void UpdateWorldMatrix(D3DXMATRIX* out) override
    {
        ++g_rebuilt;
        CameraNode::UpdateWorldMatrix(out);
    }
    void Render(uint32_t) override
    {
        if (dirty) UpdateWorldMatrix(nullptr);
        const Frustum& f = GetScene()->GetCamera()->GetFrustum();
        if (f.TestSphere(VectorTransformCoord(kSphereCentre, world), kSphereRadius) != 1) ++g_visible;
    }
};

D3DXVECTOR3 LocalOffset(int i, bool chain)
{
    if (chain) return {float(i % 3) * 0.01f - 0.01f, 0.002f, float(i % 2) * 0.01f};
    return {float(i % 7) - 3.0f, float(i % 5) * 0.5f, float(i % 11) - 5.0f};
}

D3DXVECTOR3 TreeOrigin(int t, bool chain)
{
    if (chain) return {float(t) * 6.0f - 12.0f, 0, 10.0f};
    return {float(t % 20) * 12.0f - 120.0f, 0, float(t / 20) * 12.0f};
}

D3DXQUATERNION LocalTurn(int i, bool chain)
{
    return QuaternionFromYawPitchRoll(chain ? 0.001f * (i % 7) : 0.1f * i, 0, 0);
}

void AimCamera(CameraKV& camera)
{
    camera.SetPosition({0, 30, -60});
    camera.LookAt({0, 0, 60}, false);
    camera.Update(0);
}

// The nodes moving on a tick: every tenth, starting where the tick says.
template <typename Move>
void MoveTenth(int tick, size_t count, Move move)
{
    for (size_t i = size_t(tick % 10); i < count; i += 10) move(i, float(tick % 3) * 0.001f);
}

// Third argument: 0 makes the nodes in list order, 1 in a shuffled order.
void BM_SceneGraphTick(benchmark::State& state)
{
    const Shape shape = ShapeOf(state);
    Scene scene(nullptr);
    AimCamera(*scene.GetCamera());
    // The order the nodes are made in; the same shuffle on every run.
    std::vector<int> made(size_t(shape.Count()));
    std::iota(made.begin(), made.end(), 0);
    if (state.range(2) != 0) std::shuffle(made.begin(), made.end(), std::mt19937(12345));
    std::vector<RenderObject*> nodes(made.size());
    for (const int n : made) {
        const int i = n % shape.perTree;
        const D3DXVECTOR3 p = i == 0 ? TreeOrigin(n / shape.perTree, shape.chain) : LocalOffset(i, shape.chain);
        nodes[size_t(n)] = new CulledNode(&scene, p, LocalTurn(i, shape.chain), 0.9f, "n");
    }
    // The same trees and the same list either way.
    for (int n = 0; n < shape.Count(); ++n) {
        const int i = n % shape.perTree;
        if (i > 0) AttachToParent(nodes[size_t(n - i + shape.ParentInTree(i))], nodes[size_t(n)]);
        scene.AddRenderObject(nodes[size_t(n)]);
    }
    int tick = 0;
    g_rebuilt = 0;
    for (auto _ : state) {
        ++tick;
        MoveTenth(tick, nodes.size(), [&](size_t i, float y) {
            D3DXVECTOR3 p = nodes[i]->GetPositionValue(false);
            p.y = y;
            nodes[i]->SetPosition(p);
        });
        scene.Update(1.0f / 60);
        g_visible = 0;
        scene.RenderOpaque(0);
        benchmark::DoNotOptimize(g_visible);
    }
    state.counters["visible"] = g_visible;
    state.counters["rebuilt"] = benchmark::Counter(g_rebuilt, benchmark::Counter::kAvgIterations);
}
// Trees and chains of 1,000 to 50,000 nodes, with and without the order.
void Sizes(benchmark::internal::Benchmark* b, bool withOrder)
{
    for (const int depth : {4, 1000})
        for (const int nodes : {1000, 5000, 20000, 50000})
            for (const int shuffled : {0, 1}) {
                if (withOrder)
                    b->Args({depth, nodes, shuffled});
                else if (shuffled == 0)
                    b->Args({depth, nodes});
            }
    b->ArgNames(withOrder ? std::vector<std::string>{"depth", "nodes", "shuffled"}
                          : std::vector<std::string>{"depth", "nodes"});
}
void SceneGraphSizes(benchmark::internal::Benchmark* b) { Sizes(b, true); }
BENCHMARK(BM_SceneGraphTick)->Apply(SceneGraphSizes)->Unit(benchmark::kMicrosecond);

void BM_FlatArraysTick(benchmark::State& state)
{
    const Shape shape = ShapeOf(state);
    const int count = shape.Count();
    std::vector<D3DXVECTOR3> position(size_t(count), D3DXVECTOR3{});
    std::vector<D3DXQUATERNION> orientation(size_t(count), D3DXQUATERNION{});
    std::vector<int> parent(size_t(count), -1);
    std::vector<D3DXMATRIX> world(static_cast<size_t>(count), D3DXMATRIX{});
    // Moved since the last tick; every node starts stale, as new nodes do.
    std::vector<uint8_t> moved(size_t(count), 1);
    std::vector<uint8_t> stale(size_t(count), 0);
    for (int t = 0; t < shape.Trees(); ++t)
        for (int i = 0; i < shape.perTree; ++i) {
            const size_t n = size_t(t * shape.perTree + i);
            position[n] = i == 0 ? TreeOrigin(t, shape.chain) : LocalOffset(i, shape.chain);
            orientation[n] = LocalTurn(i, shape.chain);
            parent[n] = i == 0 ? -1 : t * shape.perTree + shape.ParentInTree(i);
        }
    CameraKV camera(nullptr, 4.0f / 3.0f);
    AimCamera(camera);
    int tick = 0;
    int visible = 0;
    double rebuilt = 0;
    for (auto _ : state) {
        ++tick;
        // The setter rule: nothing when equal.
        MoveTenth(tick, position.size(), [&](size_t i, float y) {
            if (position[i].y == y) return;
            position[i].y = y;
            moved[i] = 1;
        });
        visible = 0;
        // Parents come before their children in the arrays.
        for (size_t n = 0; n < position.size(); ++n) {
            const int p = parent[n];
            stale[n] = uint8_t(moved[n] | (p >= 0 ? stale[size_t(p)] : 0));
            if (stale[n]) {
                world[n] = p >= 0 ? MatrixFromPoseTimes(position[n], orientation[n], world[size_t(p)])
                                  : MatrixFromPositionOrientation(&position[n], &orientation[n]);
                moved[n] = 0;
                ++rebuilt;
            }
            if (camera.GetFrustum().TestSphere(VectorTransformCoord(kSphereCentre, world[n]), kSphereRadius) != 1)
                ++visible;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.counters["rebuilt"] = benchmark::Counter(rebuilt, benchmark::Counter::kAvgIterations);
}
void FlatArraySizes(benchmark::internal::Benchmark* b) { Sizes(b, false); }
BENCHMARK(BM_FlatArraysTick)->Apply(FlatArraySizes)->Unit(benchmark::kMicrosecond);

}  // namespace
