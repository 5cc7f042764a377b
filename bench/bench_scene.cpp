// One tick of a scene of about 5,000 nodes: a tenth of the nodes move, the
// scene updates, and every node is brought up to date, its bounding sphere
// moved into the world and tested against the camera's frustum.
//
// The baseline is a flat loop over arrays in parent order doing the same
// work with the same math (pose times parent, point transform, sphere test):
// it rebuilds exactly the world matrices the engine has to (the moved nodes
// and everything below them, a stale flag passed down), transforms every
// node's sphere and makes the same frustum test. Both run for trees of
// depth 4 (each node with two children) and for chains of 1,000 nodes, so the
// engine's cost per node can be read off against the depth.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Geometry.h"
#include "core/Math.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/Scene.h"

namespace {

constexpr int kNodes = 5000;

// A shape of the forest: trees of depth 4 of 15 nodes each (333 trees), or
// chains of `depth` nodes (5 chains of 1,000).
struct Shape {
    int perTree;
    bool chain;
    int Trees() const { return kNodes / perTree; }
    // Index within the tree of a node's parent; -1 for the root.
    int ParentInTree(int i) const { return i == 0 ? -1 : (chain ? i - 1 : (i - 1) / 2); }
};

Shape ShapeOf(const benchmark::State& state)
{
    return state.range(0) == 4 ? Shape{15, false} : Shape{int(state.range(0)), true};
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

void BM_SceneGraphTick(benchmark::State& state)
{
    const Shape shape = ShapeOf(state);
    Scene scene(nullptr);
    AimCamera(*scene.GetCamera());
    std::vector<RenderObject*> nodes;
    for (int t = 0; t < shape.Trees(); ++t) {
        for (int i = 0; i < shape.perTree; ++i) {
            const D3DXVECTOR3 p = i == 0 ? TreeOrigin(t, shape.chain) : LocalOffset(i, shape.chain);
            auto* node = new CulledNode(&scene, p, LocalTurn(i, shape.chain), 0.9f, "n");
            if (i > 0) AttachToParent(nodes[size_t(t * shape.perTree + shape.ParentInTree(i))], node);
            scene.AddRenderObject(node);
            nodes.push_back(node);
        }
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
BENCHMARK(BM_SceneGraphTick)->Arg(4)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FlatArraysTick(benchmark::State& state)
{
    const Shape shape = ShapeOf(state);
    const int count = shape.Trees() * shape.perTree;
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
BENCHMARK(BM_FlatArraysTick)->Arg(4)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
