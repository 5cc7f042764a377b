// Mesh loading: 200 meshes of 2,000 triangles read from an archive by our
// mesh reader (with its checks), next to a plain read of the same archive
// entries copied into vertex and index arrays; and 200 loads of one name,
// which clone instead of reading. Mesh drawing: 1,000 instances per frame
// through the scene (culling, states, stages) next to a bare loop of world
// transforms and draw calls over the same buffers on the device, both under
// the same camera, both warmed up (shaders built, buffers uploaded) before
// they are timed. Two fields: 1,000 grids of 2,000 triangles, where the
// software rasteriser's work hides the engine's (kept for the frame's
// allocations and draw count), and 1,000 cubes all in view, where the cost is
// in the calls: there the loop also sets, once a frame, every state a mesh's
// drawing sets, with the values the engine's frame left on the device. Both
// sides report the calls that reached the device per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/CountingAllocator.h"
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
constexpr const char* kSmallEntry = "cube.kmf";
constexpr int kGrid = 32;  // 31 x 31 quads, about 2,000 triangles

std::string EntryName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "grid%03d.kmf", i);
    return name;
}

// The entry a builder's mesh makes, written through a file as the tools do.
ArchiveSource Entry(const MeshBuilder& builder, const std::string& name, const std::string& file)
{
    builder.Save(file.c_str());
    ArchiveSource s;
    s.name = name;
    s.data = std::vector<uint8_t>(std::filesystem::file_size(file));
    FILE* f = std::fopen(file.c_str(), "rb");
    s.data.resize(std::fread(s.data.data(), 1, s.data.size(), f));
    std::fclose(f);
    std::remove(file.c_str());
    return s;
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
            entries.push_back(Entry(b, EntryName(m), file));
        }
        // The small mesh of the draw-call case: a cube, 12 triangles.
        MeshBuilder cube;
        for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
        entries.push_back(Entry(cube, kSmallEntry, file));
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

// Which mesh the 1,000 instances are clones of, and where they and the camera
// stand.
enum class Field {
    // The big grids on a plane seen from above at a slant; the camera culls
    // a few of them.
    BigGrids,
    // Cubes in a wall facing the camera, all in view: the cost is in the
    // draw calls, not in the triangles.
    SmallCubes,
};

// A device, a camera looking at a field of 1,000 clones of one mesh.
struct DrawSetup {
    explicit DrawSetup(Field field)
        : screen(320, 240),
          camera(nullptr, 4.0f / 3.0f),
          scene(&camera),
          renderStateCache(g_RenderStateCache, screen.Device()),
          shaderManager(g_ShaderManager),
          textureEffectsManager(g_TextureEffectsManager, false),
          meshManager(g_MeshManager)
    {
        Media& media = GetMedia();
        const bool small = field == Field::SmallCubes;
        if (small) {
            camera.SetPosition({0, 0, -100});
        } else {
            camera.SetPosition({0, 40, -60});
            camera.SetOrientation(QuaternionFromAxisAngle({1, 0, 0}, 0.6f));
        }
        for (int i = 0; i < kInstances; ++i) {
            auto* m =
                new MeshKV(&scene, small ? kSmallEntry : EntryName(0).c_str(), nullptr, media.archive.get(), false);
            if (small) {
                m->SetPosition({float(i % 40) * 2 - 39, float(i / 40) * 2 - 24, 0});
                m->SetUniformScale(0.5f);
            } else {
                m->SetPosition({float(i % 40) * 3 - 60, 0, float(i / 40) * 3});
                m->SetUniformScale(0.08f);
            }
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

// Runs frames (cleared, begun, drawn by draw, ended, presented) after a
// warm-up, and reports per frame what reached the device, so that the two
// sides can be seen to set the same states, and the heap allocations made in
// the whole process (the GL driver's included).
template <typename Draw>
void RunFrames(benchmark::State& state, GraphicsDevice* device, Draw draw)
{
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        device->Present();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    const GraphicsDevice::CallCounts before = device->Calls();
    const uint64_t allocationsBefore = HeapAllocationCount();
    for (auto _ : state) frame();
    const uint64_t allocations = HeapAllocationCount() - allocationsBefore;
    const GraphicsDevice::CallCounts& after = device->Calls();
    const auto perFrame = [&](uint64_t a, uint64_t b) { return double(a - b) / double(state.iterations()); };
    state.counters["allocs"] = perFrame(allocations, 0);
    state.counters["draws"] = perFrame(after.draw, before.draw);
    state.counters["transforms"] = perFrame(after.transform, before.transform);
    state.counters["states"] = perFrame(
        after.renderState + after.stageState + after.material + after.texture + after.vertexShader + after.light,
        before.renderState + before.stageState + before.material + before.texture + before.vertexShader + before.light);
}

// The scene's frame as the program draws it: the camera's change is taken
// at the end of each frame, so a camera that stands still does not make every
// mesh test the frustum again.
void DrawScene(DrawSetup& setup)
{
    setup.scene.Render(0, nullptr, nullptr, nullptr);
    setup.camera.ClearDirty();
}

void BM_DrawInstances(benchmark::State& state)
{
    DrawSetup setup(Field::BigGrids);
    RunFrames(state, setup.screen.Device(), [&] { DrawScene(setup); });
}
BENCHMARK(BM_DrawInstances)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct MeshDeviceStates;

// The floor's frames over the scene's meshes and buffers: the camera as the
// scene sets it and, when given, the states of the meshes' drawing, once a
// frame; then a world matrix and one draw call per instance.
void RunDeviceLoop(benchmark::State& state, DrawSetup& setup, const MeshDeviceStates* states);

// The floor: the same buffers, a world matrix and one draw call per instance.
void BM_DrawDeviceLoop(benchmark::State& state)
{
    DrawSetup setup(Field::BigGrids);
    RunDeviceLoop(state, setup, nullptr);
}
BENCHMARK(BM_DrawDeviceLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawSmallMeshes(benchmark::State& state)
{
    DrawSetup setup(Field::SmallCubes);
    RunFrames(state, setup.screen.Device(), [&] { DrawScene(setup); });
}
BENCHMARK(BM_DrawSmallMeshes)->Unit(benchmark::kMicrosecond);

// What drawing a mesh sets on the device: the render states of its depth,
// blending, alpha test, culling, material source and lighting, the colour and
// alpha set-up of the first two texture stages and their textures, and the
// material.
constexpr D3DRENDERSTATETYPE kMeshRenderStates[] = {
    D3DRS_ZENABLE,      D3DRS_ZFUNC,
    D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAREF,     D3DRS_ALPHAFUNC,
    D3DRS_CULLMODE,     D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,    D3DRS_ALPHABLENDENABLE,
    D3DRS_LIGHTING,     D3DRS_AMBIENT,
    D3DRS_FOGENABLE,    D3DRS_DIFFUSEMATERIALSOURCE,
};
constexpr D3DTEXTURESTAGESTATETYPE kMeshStageStates[] = {
    D3DTSS_COLOROP,       D3DTSS_COLORARG1, D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP,       D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2,
    D3DTSS_ADDRESSU,      D3DTSS_ADDRESSV,  D3DTSS_TEXTURETRANSFORMFLAGS,
    D3DTSS_TEXCOORDINDEX,
};

struct MeshDeviceStates {
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render;
    std::vector<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>> stages[2];
    GraphicsBaseTexture* textures[2] = {};
    D3DMATERIAL8 material{};

    // The values the engine's drawing left on the device.
    void ReadBack(const GraphicsDevice& device)
    {
        for (const D3DRENDERSTATETYPE rs : kMeshRenderStates) {
            DWORD value = 0;
            device.GetRenderState(rs, &value);
            render.emplace_back(rs, value);
        }
        for (DWORD stage = 0; stage < 2; ++stage) {
            for (const D3DTEXTURESTAGESTATETYPE ts : kMeshStageStates) {
                DWORD value = 0;
                device.GetTextureStageState(stage, ts, &value);
                stages[stage].emplace_back(ts, value);
            }
            device.GetTexture(stage, &textures[stage]);
        }
        device.GetMaterial(&material);
    }
    void Set(GraphicsDevice& device) const
    {
        for (const auto& [rs, value] : render) device.SetRenderState(rs, value);
        for (DWORD stage = 0; stage < 2; ++stage) {
            for (const auto& [ts, value] : stages[stage]) device.SetTextureStageState(stage, ts, value);
            device.SetTexture(stage, textures[stage]);
        }
        device.SetMaterial(&material);
    }
};

void RunDeviceLoop(benchmark::State& state, DrawSetup& setup, const MeshDeviceStates* states)
{
    GraphicsDevice* device = setup.screen.Device();
    auto* first = static_cast<MeshKV*>(setup.scene.GetOpaqueObject(0));
    MeshGeometry* g = first->GetGeometry();
    std::vector<D3DXMATRIX> worlds;
    for (int i = 0; i < setup.scene.GetOpaqueCount(); ++i) {
        auto* m = static_cast<MeshKV*>(setup.scene.GetOpaqueObject(i));
        m->UpdateWorldMatrix(nullptr);
        worlds.push_back(m->GetWorldMatrix());
    }
    setup.camera.Update(0);
    const D3DXMATRIX view = *setup.camera.GetViewMatrix(), projection = *setup.camera.GetProjectionMatrix();
    RunFrames(state, device, [&] {
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        if (states) states->Set(*device);
        device->SetVertexShader(g_ShaderManager->GetVertexFVF(g->formatIndex));
        device->SetStreamSource(0, g->GetDeviceVertexBuffer(), UINT(g->GetVertexStride()));
        device->SetIndices(g->GetDeviceIndexBuffer(), 0);
        for (const D3DXMATRIX& w : worlds) {
            device->SetTransform(D3DTS_WORLD, &w);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(g->GetVertexCount()), 0,
                                         UINT(g->GetTriangleCount()));
        }
    });
}

// The floor of many small meshes: also every state a mesh's drawing sets,
// with the values the engine's own frame left on the device.
void BM_DrawSmallMeshesDeviceLoop(benchmark::State& state)
{
    DrawSetup setup(Field::SmallCubes);
    // One frame of the engine, whose states the loop then sets itself.
    setup.scene.Render(0, nullptr, nullptr, nullptr);
    MeshDeviceStates states;
    states.ReadBack(*setup.screen.Device());
    RunDeviceLoop(state, setup, &states);
}
BENCHMARK(BM_DrawSmallMeshesDeviceLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
