// Skinning: 100 skinned meshes of 2,000 vertices with four bone influences
// each, posed and skinned on the CPU every frame into the skins' own vertex
// buffers, next to a plain loop that builds the same eight-bone palette and
// does the same weighted matrix blend of positions and normals into a flat
// array of the same layout.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/D3DXMath.h"
#include "core/Math.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshSkin.h"

namespace {

// One hundred meshes of 2,000 vertices each: every frame skins 200,000 vertices, the count both
// benchmarks report through SetItemsProcessed.
constexpr int kMeshes = 100;
constexpr int kVertices = 2000;
constexpr int kBones = 8;
// Each frame moves the animation on by a sixtieth of a second, both on the engine's skins and on
// the plain loop's clock.
constexpr double kStep = 1.0 / 60.0;

D3DXMATRIX Translation(float x)
{
    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, x, 0, 0);
    return t;
}

D3DXMATRIX RotationZ(float a)
{
    D3DXMATRIX r;
    D3DXMatrixRotationZ(&r, a);
    return r;
}

// A chain of bones one unit apart along x, each bent by `bend` at its joint.
std::vector<D3DXMATRIX> ChainPose(float bend)
{
    std::vector<D3DXMATRIX> model(kBones);
    for (int b = 0; b < kBones; ++b) {
        const D3DXMATRIX local = b == 0 ? IdentityMatrix() : RotationZ(bend) * Translation(1.0f);
        // Row vectors: the joint's bend and offset apply first and the parent's model matrix after
        // them. With no bend, bone b sits at x = b, so bone 3 is at (3, 0, 0).
        model[size_t(b)] = b == 0 ? local : local * model[size_t(b - 1)];
    }
    return model;
}

SkinVertexWeights WeightsOf(int v)
{
    // The four weights sum to 1, so a blend of affine palette matrices keeps w at 1.
    SkinVertexWeights w{4, {0.4f, 0.3f, 0.2f, 0.1f}, {}};
    // Each row of 250 vertices takes bones row to row+3, wrapping past 7. For example, vertex 1800
    // is in row 7 and takes bones 7, 0, 1 and 2.
    for (int k = 0; k < 4; ++k) w.bone[k] = (v / 250 + k) % kBones;
    return w;
}

struct Scene {
    Scene()
    {
        MeshBuilder b;
        b.SetVertexColours(false);
        // The vertices form a flat grid 250 wide and 8 rows high, 0.03 apart in x and 0.1 in y,
        // with every normal facing -z.
        for (int v = 0; v < kVertices; ++v)
            b.AddVertex({float(v % 250) * 0.03f, float(v / 250) * 0.1f, 0}, {0, 0, -1}, 0xFFFFFFFF, {0, 0});
        // This makes 666 triangles; vertices 1998 and 1999 are in none of them.
        for (int v = 0; v + 2 < kVertices; v += 3) b.AddTriangle(v, v + 1, v + 2);
        const std::vector<D3DXMATRIX> bind = ChainPose(0.0f);
        std::vector<std::vector<BoneKey>> keys(kBones);
        // Keys at times 0, 1 and 2 bend every joint by -0.3, 0.3 and -0.3 radians, while the bind
        // pose is the straight chain.
        for (int k = 0; k < 3; ++k) {
            const std::vector<D3DXMATRIX> pose = ChainPose(k == 1 ? 0.3f : -0.3f);
            for (int bone = 0; bone < kBones; ++bone) {
                BoneKey key{};
                key.time = float(k);
                key.matrix = pose[size_t(bone)];
                keys[size_t(bone)].push_back(key);
            }
        }
        std::vector<SkinVertexWeights> weights;
        for (int v = 0; v < kVertices; ++v) weights.push_back(WeightsOf(v));
        for (int m = 0; m < kMeshes; ++m) {
            meshes.push_back(b.Build("skinned.kmf"));
            auto* skin = new MeshSkin(meshes.back().get());
            meshes.back()->SetSkin(skin);
            for (int bone = 0; bone < kBones; ++bone)
                skin->AddBone("bone", bone == 0 ? 0 : bone - 1, bind[size_t(bone)]);
            skin->SetWeights(weights);
            SkinAnimation wave;
            skin->AddAnimation(wave, keys);
            // Each mesh starts at its own time, 0.01 s after the previous one, as the plain loop's
            // 0.01 * m phase does.
            skin->SetTime(0.01 * m);
        }
    }
    // Members are built before the constructor body runs, so the device and both singletons exist
    // while the meshes are built.
    OffscreenDevice screen{64, 64};
    ScopedSingleton<RenderStateCache> renderStateCache{g_RenderStateCache, screen.Device()};
    ScopedSingleton<ShaderManager> shaderManager{g_ShaderManager};
    std::vector<std::unique_ptr<MeshKV>> meshes;  // destroyed first, while the singletons exist
};

void BM_SkinOnCpu(benchmark::State& state)
{
    Scene scene;
    if (!scene.meshes[0]->GetSkin()->GetDynamicBuffer()) state.SkipWithError("no vertex buffer");
    for (auto _ : state) {
        for (auto& mesh : scene.meshes) {
            MeshSkin* skin = mesh->GetSkin();
            // Update advances this skin's animation by one frame before SkinOnCpu poses and writes
            // its vertices.
            skin->Update(kStep);
            skin->SkinOnCpu();
        }
        // Keeps the compiler from treating the skinned vertex writes as unobserved and dropping
        // them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_SkinOnCpu)->Unit(benchmark::kMillisecond);

// The same work written plainly: each mesh's palette (inverse bind times a
// chain pose), then per vertex the weighted sum of four palette matrices
// applied to the bind position and normal, into a 32-byte vertex.
void BM_PlainPaletteBlend(benchmark::State& state)
{
    std::vector<D3DXVECTOR3> positions, normals;
    std::vector<SkinVertexWeights> weights;
    for (int v = 0; v < kVertices; ++v) {
        positions.push_back({float(v % 250) * 0.03f, float(v / 250) * 0.1f, 0});
        normals.push_back({0, 0, -1});
        weights.push_back(WeightsOf(v));
    }
    std::vector<D3DXMATRIX> inverseBind;
    // The bind pose never changes, so its inverses are taken once, outside the timed loop.
    for (const D3DXMATRIX& m : ChainPose(0.0f)) inverseBind.push_back(MatrixInverse(m));
    // Each mesh gets one 32-byte slot per vertex, 64,000 bytes in all; only the first 24 bytes of
    // each slot (position and normal) are written.
    std::vector<std::vector<uint8_t>> out(kMeshes, std::vector<uint8_t>(size_t(kVertices) * 32));
    std::vector<D3DXMATRIX> palette(kBones);
    double time = 0;
    for (auto _ : state) {
        time += kStep;
        for (int m = 0; m < kMeshes; ++m) {
            // The bend swings between -0.3 and 0.3, the range the engine's keys span, with each
            // mesh 0.01 s out of phase.
            const std::vector<D3DXMATRIX> pose = ChainPose(float(std::sin(time + 0.01 * m)) * 0.3f);
            // Inverse bind first, then the pose: a bind-pose vertex is taken into its bone's frame
            // and back out in the posed one.
            for (int b = 0; b < kBones; ++b) palette[size_t(b)] = inverseBind[size_t(b)] * pose[size_t(b)];
            uint8_t* dst = out[size_t(m)].data();
            for (int v = 0; v < kVertices; ++v) {
                const SkinVertexWeights& w = weights[size_t(v)];
                D3DXMATRIX s;
                // The blend accumulates from zero over all 16 entries.
                for (int e = 0; e < 16; ++e) (&s._11)[e] = 0;
                for (int k = 0; k < 4; ++k) {
                    const float* p = &palette[size_t(w.bone[k])]._11;
                    for (int e = 0; e < 16; ++e) (&s._11)[e] += p[e] * w.weight[k];
                }
                const D3DXVECTOR3& p = positions[size_t(v)];
                const D3DXVECTOR3& n = normals[size_t(v)];
                // h is the blended w, which is 1 for affine palettes; the divide matches a full
                // coordinate transform.
                const float h = p.x * s._14 + p.y * s._24 + p.z * s._34 + s._44;
                // Normals use only the upper 3x3, so the palette's translation never moves them.
                const float vertex[6] = {(p.x * s._11 + p.y * s._21 + p.z * s._31 + s._41) / h,
                                         (p.x * s._12 + p.y * s._22 + p.z * s._32 + s._42) / h,
                                         (p.x * s._13 + p.y * s._23 + p.z * s._33 + s._43) / h,
                                         n.x * s._11 + n.y * s._21 + n.z * s._31,
                                         n.x * s._12 + n.y * s._22 + n.z * s._32,
                                         n.x * s._13 + n.y * s._23 + n.z * s._33};
                std::memcpy(dst + size_t(v) * 32, vertex, 24);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}
BENCHMARK(BM_PlainPaletteBlend)->Unit(benchmark::kMillisecond);

}  // namespace
