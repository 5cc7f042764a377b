// Shared set-up of the mesh tests: the registries a mesh needs, a temp
// folder of its own per test, and a lit cube built in code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/D3DXMath.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "tests/scene/SceneTestImports.h"

class MeshFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillSceneTestImports();
        dir = std::filesystem::temp_directory_path() /
            ("kv_mesh_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        missingFileLog.emplace(g_MissingFileLog);
        textureEffectsManager.emplace(g_TextureEffectsManager, false);
        meshManager.emplace(g_MeshManager);
    }
    void TearDown() override
    {
        // Here rather than with the fixture: derived fixtures call this after
        // their own clean-up and before their members (scenes, nodes) go.
        meshManager.reset();
        textureEffectsManager.reset();
        missingFileLog.reset();
        std::filesystem::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // A unit cube around the origin, faces outward (clockwise seen from outside).
    static MeshBuilder Cube(int materials = 1)
    {
        MeshBuilder b;
        for (int f = 0; f < 6; ++f) {
            b.AddCubeFace(f, 0xFFFF0000);
            if (materials > 1 && f == 2) b.EndMaterial(MeshMaterial());
        }
        if (materials > 1) {
            MeshMaterial red;
            red.SetDiffuseRGB(1, 0, 0);
            b.EndMaterial(red);
        }
        return b;
    }

    std::string SaveCube(const std::string& name, int materials = 1)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(Cube(materials).Save(path.c_str()));
        return path;
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::filesystem::path dir;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<TextureEffectsManager>> textureEffectsManager;
    std::optional<ScopedSingleton<MeshManager>> meshManager;
};

// The render-state cache and vertex-format table on a device, a camera at
// `eye` looking at `at` through a 45-degree lens of aspect 1, no ambient
// light and one white directional light shining along +z; the two
// singletons go with it.
class LitView {
public:
    LitView(GraphicsDevice* device, const D3DXVECTOR3& eye, const D3DXVECTOR3& at);

private:
    ScopedSingleton<RenderStateCache> renderStateCache;
    ScopedSingleton<ShaderManager> shaderManager;
};
inline LitView::LitView(GraphicsDevice* device, const D3DXVECTOR3& eye, const D3DXVECTOR3& at)
    : renderStateCache(g_RenderStateCache, device), shaderManager(g_ShaderManager)
{
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 up{0, 1, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 1.0f, 0.1f, 100.0f);
    g_RenderStateCache->SetViewTransform(&view);
    g_RenderStateCache->SetProjectionTransform(&projection);
    g_RenderStateCache->SetAmbient(0);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
}

// Clears to a colour, draws one frame and reads it back (RGBA rows, top first).
template <typename F>
bool DrawAndReadFrame(GraphicsDevice* device, D3DCOLOR clear, std::vector<uint8_t>& pixels, F draw)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    device->BeginScene();
    draw();
    device->EndScene();
    int w = 0, h = 0;
    return device->ReadBackBuffer(pixels, w, h);
}

// A lit view of the origin from (0, 0, -3) on the fixture's offscreen device.
class LitViewFixture : public MeshFixture {
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        ASSERT_NE(device, nullptr);
        litView.emplace(device, D3DXVECTOR3{0, 0, -3}, D3DXVECTOR3{0, 0, 0});
    }
    void TearDown() override
    {
        litView.reset();
        MeshFixture::TearDown();
    }

    static constexpr int kSize = 128;
    OffscreenDevice screen{kSize, kSize};
    GraphicsDevice* device = screen.Device();
    std::optional<LitView> litView;
};
