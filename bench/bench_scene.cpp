// One tick of a scene of 5,000 nodes in trees of depth 4 (each node with two
// children): a tenth of the nodes move, the scene updates, and every node is
// brought up to date and tested against the camera's frustum. The baseline is
// a flat loop over arrays that recomputes every world matrix in parent order
// and makes the same sphere tests.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/Math.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/Scene.h"

namespace {

constexpr int kTrees = 333;  // 15 nodes each: 4,995 nodes
constexpr int kPerTree = 15;

int g_visible = 0;

// A node whose draw is the cull test.
class CulledNode : public CameraNode {
public:
    using CameraNode::CameraNode;
    void Render(uint32_t) override
    {
        if (dirty) UpdateWorldMatrix(nullptr);
        const Frustum& f = GetScene()->GetCamera()->GetFrustum();
        if (f.TestSphere(MatrixGetTranslation(world), 1.0f) != 1) ++g_visible;
    }
};

D3DXVECTOR3 LocalOffset(int i) { return {float(i % 7) - 3.0f, float(i % 5) * 0.5f, float(i % 11) - 5.0f}; }

D3DXVECTOR3 TreeOrigin(int t) { return {float(t % 20) * 12.0f - 120.0f, 0, float(t / 20) * 12.0f}; }

void BM_SceneGraphTick(benchmark::State& state)
{
    Scene scene(nullptr);
    scene.GetCamera()->SetPosition({0, 30, -60});
    scene.GetCamera()->LookAt({0, 0, 60}, false);
    scene.GetCamera()->Update(0);
    std::vector<RenderObject*> nodes;
    for (int t = 0; t < kTrees; ++t) {
        for (int i = 0; i < kPerTree; ++i) {
            const D3DXVECTOR3 p = i == 0 ? TreeOrigin(t) : LocalOffset(i);
            auto* node = new CulledNode(&scene, p, QuaternionFromYawPitchRoll(0.1f * i, 0, 0), 0.9f, "n");
            if (i > 0) AttachToParent(nodes[size_t(t * kPerTree + (i - 1) / 2)], node);
            scene.AddRenderObject(node);
            nodes.push_back(node);
        }
    }
    int tick = 0;
    for (auto _ : state) {
        ++tick;
        for (size_t i = size_t(tick % 10); i < nodes.size(); i += 10) {
            D3DXVECTOR3 p = nodes[i]->GetPositionValue(false);
            p.y = float(tick % 3);
            nodes[i]->SetPosition(p);
        }
        scene.Update(1.0f / 60);
        g_visible = 0;
        scene.RenderOpaque(0);
        benchmark::DoNotOptimize(g_visible);
    }
    state.counters["visible"] = g_visible;
}
BENCHMARK(BM_SceneGraphTick);

void BM_FlatArraysTick(benchmark::State& state)
{
    const int count = kTrees * kPerTree;
    std::vector<D3DXVECTOR3> position(size_t(count), D3DXVECTOR3{});
    std::vector<D3DXQUATERNION> orientation(size_t(count), D3DXQUATERNION{});
    std::vector<int> parent(size_t(count), -1);
    std::vector<D3DXMATRIX> world(static_cast<size_t>(count), D3DXMATRIX{});
    for (int t = 0; t < kTrees; ++t)
        for (int i = 0; i < kPerTree; ++i) {
            const size_t n = size_t(t * kPerTree + i);
            position[n] = i == 0 ? TreeOrigin(t) : LocalOffset(i);
            orientation[n] = QuaternionFromYawPitchRoll(0.1f * i, 0, 0);
            parent[n] = i == 0 ? -1 : t * kPerTree + (i - 1) / 2;
        }
    CameraKV camera(nullptr, 4.0f / 3.0f);
    camera.SetPosition({0, 30, -60});
    camera.LookAt({0, 0, 60}, false);
    camera.Update(0);
    int tick = 0;
    int visible = 0;
    for (auto _ : state) {
        ++tick;
        for (size_t i = size_t(tick % 10); i < position.size(); i += 10) position[i].y = float(tick % 3);
        visible = 0;
        // Parents come before their children in the arrays.
        for (size_t n = 0; n < position.size(); ++n) {
            D3DXMATRIX m = MatrixFromPositionOrientation(&position[n], &orientation[n]);
            if (parent[n] >= 0) m = m * world[size_t(parent[n])];
            world[n] = m;
            if (camera.GetFrustum().TestSphere(MatrixGetTranslation(m), 1.0f) != 1) ++visible;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
}
BENCHMARK(BM_FlatArraysTick);

}  // namespace
