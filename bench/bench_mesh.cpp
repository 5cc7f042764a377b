// Mesh loading: 200 meshes of 2,000 triangles read from an archive by our
// mesh reader (with its checks), next to a plain read of the same archive
// entries copied into vertex and index arrays; and 200 loads of one name,
// which clone instead of reading. Mesh drawing: 1,000 instances per frame
// through the scene (culling, states, stages) next to a bare loop of world
// transforms and draw calls over the same buffers on the device, both under
// the same camera, both warmed up (shaders built, buffers uploaded) before
// they are timed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"

namespace {

constexpr int kMeshes = 200;
constexpr int kGrid = 32;  // 31 x 31 quads, about 2,000 triangles

std::string EntryName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "grid%03d.kmf", i);
    return name;
}

struct Media {
    Media()
    {
        path =
            (std::filesystem::temp_directory_path() / ("kv_bench_mesh_" + std::to_string(getpid()) + ".kzf")).string();
        std::vector<ArchiveSource> entries;
        const std::string file = path + ".kmf";
        for (int m = 0; m < kMeshes; ++m) {
            MeshBuilder b;
            for (int y = 0; y < kGrid; ++y)
                for (int x = 0; x < kGrid; ++x)
                    b.AddVertex({float(x), float(m % 7), float(y)}, {0, 1, 0}, 0xFFFFFFFF,
                                {x / float(kGrid), y / float(kGrid)});
            for (int y = 0; y + 1 < kGrid; ++y)
                for (int x = 0; x + 1 < kGrid; ++x) {
                    const int a = y * kGrid + x;
                    b.AddTriangle(a, a + kGrid, a + kGrid + 1);
                    b.AddTriangle(a, a + kGrid + 1, a + 1);
                }
            b.Save(file.c_str());
            ArchiveSource s;
            s.name = EntryName(m);
            s.data = std::vector<uint8_t>(std::filesystem::file_size(file));
            FILE* f = std::fopen(file.c_str(), "rb");
            s.data.resize(std::fread(s.data.data(), 1, s.data.size(), f));
            std::fclose(f);
            entries.push_back(std::move(s));
        }
        std::remove(file.c_str());
        WriteArchive(path.c_str(), entries);
        archive = std::make_unique<MediaArchive>(path.c_str());
    }
    ~Media()
    {
        archive.reset();
        std::remove(path.c_str());
    }
    std::string path;
    std::unique_ptr<MediaArchive> archive;
};

Media& GetMedia()
{
    static Media media;
    return media;
}

void BM_LoadMeshes(benchmark::State& state)
{
    Media& media = GetMedia();
    const ScopedSingleton<TextureEffectsManager> textureEffectsManager(g_TextureEffectsManager, false);
    int triangles = 0;
    for (auto _ : state) {
        const ScopedSingleton<MeshManager> meshManager(g_MeshManager);  // deletes the meshes
        for (int m = 0; m < kMeshes; ++m) {
            auto* mesh = new MeshKV(nullptr, EntryName(m).c_str(), nullptr, media.archive.get(), false);
            triangles = mesh->GetGeometry()->GetTriangleCount();
        }
    }
    if (triangles < 1800) state.SkipWithError("meshes did not load");
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_LoadMeshes)->Unit(benchmark::kMillisecond);

// The floor: the same entries read and their arrays copied, nothing checked.
void BM_PlainEntryCopy(benchmark::State& state)
{
    Media& media = GetMedia();
    for (auto _ : state) {
        for (int m = 0; m < kMeshes; ++m) {
            std::unique_ptr<MemoryFile> file(media.archive->OpenEntry(EntryName(m).c_str()));
            std::vector<uint8_t> vertices(size_t(file->GetSize()) / 2);
            std::vector<uint16_t> indices(size_t(file->GetSize()) / 8);
            std::memcpy(vertices.data(), file->GetData(), vertices.size());
            std::memcpy(indices.data(), file->GetData() + vertices.size(), indices.size() * 2);
            benchmark::DoNotOptimize(vertices.data());
            benchmark::DoNotOptimize(indices.data());
        }
    }
}
BENCHMARK(BM_PlainEntryCopy)->Unit(benchmark::kMillisecond);

// Loads of one name after the first are clones: no file is read.
void BM_LoadClones(benchmark::State& state)
{
    Media& media = GetMedia();
    const ScopedSingleton<TextureEffectsManager> textureEffectsManager(g_TextureEffectsManager, false);
    for (auto _ : state) {
        const ScopedSingleton<MeshManager> meshManager(g_MeshManager);  // deletes the meshes
        for (int m = 0; m < kMeshes; ++m)
            new MeshKV(nullptr, EntryName(0).c_str(), nullptr, media.archive.get(), false);
    }
}
BENCHMARK(BM_LoadClones)->Unit(benchmark::kMillisecond);

constexpr int kInstances = 1000;

// A device, a camera looking at a field of 1,000 small grids, all clones of one mesh.
struct DrawSetup {
    DrawSetup()
        : screen(320, 240),
          camera(nullptr, 4.0f / 3.0f),
          scene(&camera),
          renderStateCache(g_RenderStateCache, screen.Device()),
          shaderManager(g_ShaderManager),
          textureEffectsManager(g_TextureEffectsManager, false),
          meshManager(g_MeshManager)
    {
        Media& media = GetMedia();
        camera.SetPosition({0, 40, -60});
        camera.SetOrientation(QuaternionFromAxisAngle({1, 0, 0}, 0.6f));
        for (int i = 0; i < kInstances; ++i) {
            auto* m = new MeshKV(&scene, EntryName(0).c_str(), nullptr, media.archive.get(), false);
            m->SetPosition({float(i % 40) * 3 - 60, 0, float(i / 40) * 3});
            m->SetUniformScale(0.08f);
            scene.AddRenderObject(m);
        }
    }
    ~DrawSetup()
    {
        while (scene.GetOpaqueCount()) {
            RenderObject* o = scene.GetOpaqueObject(0);
            scene.RemoveObject(o);
            delete o;
        }
    }
    OffscreenDevice screen;
    CameraKV camera;
    Scene scene;
    // Deleted in reverse after the scene is emptied, before the scene goes.
    ScopedSingleton<RenderStateCache> renderStateCache;
    ScopedSingleton<ShaderManager> shaderManager;
    ScopedSingleton<TextureEffectsManager> textureEffectsManager;
    ScopedSingleton<MeshManager> meshManager;
};

constexpr int kWarmUpFrames = 3;

void BM_DrawInstances(benchmark::State& state)
{
    DrawSetup setup;
    GraphicsDevice* device = setup.screen.Device();
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        setup.scene.Render(0, nullptr, nullptr, nullptr);
        device->EndScene();
        device->Present();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    const uint64_t drawsBefore = device->Calls().draw;
    for (auto _ : state) frame();
    state.counters["draws"] = double(device->Calls().draw - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_DrawInstances)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: the same buffers, a world matrix and one draw call per instance.
void BM_DrawDeviceLoop(benchmark::State& state)
{
    DrawSetup setup;
    GraphicsDevice* device = setup.screen.Device();
    auto* first = static_cast<MeshKV*>(setup.scene.GetOpaqueObject(0));
    MeshGeometry* g = first->GetGeometry();
    std::vector<D3DXMATRIX> worlds;
    for (int i = 0; i < setup.scene.GetOpaqueCount(); ++i) {
        auto* m = static_cast<MeshKV*>(setup.scene.GetOpaqueObject(i));
        m->UpdateWorldMatrix(nullptr);
        worlds.push_back(m->GetWorldMatrix());
    }
    // The scene's camera, as the scene sets it.
    setup.camera.Update(0);
    const D3DXMATRIX view = *setup.camera.GetViewMatrix(), projection = *setup.camera.GetProjectionMatrix();
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetVertexShader(g_ShaderManager->GetVertexFVF(g->formatIndex));
        device->SetStreamSource(0, g->GetDeviceVertexBuffer(), UINT(g->GetVertexStride()));
        device->SetIndices(g->GetDeviceIndexBuffer(), 0);
        for (const D3DXMATRIX& w : worlds) {
            device->SetTransform(D3DTS_WORLD, &w);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(g->GetVertexCount()), 0,
                                         UINT(g->GetTriangleCount()));
        }
        device->EndScene();
        device->Present();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    const uint64_t drawsBefore = device->Calls().draw;
    for (auto _ : state) frame();
    state.counters["draws"] = double(device->Calls().draw - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_DrawDeviceLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
