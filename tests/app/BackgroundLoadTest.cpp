// A scene of many textured meshes opened in the background by the editor:
// the worker reads, parses and decodes while the main thread keeps its
// frames short, the load-progress form shows the counters climbing, and the
// scene that arrives is whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/AppWindow.h"
#include "app/EngineServices.h"
#include "app/SceneEditor.h"
#include "core/AsyncLoader.h"
#include "core/MissingFileLog.h"
#include "core/Random.h"
#include "editor/commands/UndoStack.h"
#include "platform/ImageFile.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "tests/core/MediaFixture.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"

namespace {

constexpr int kMeshes = 120;
constexpr int kTextureSide = 128;

class BackgroundLoad : public MediaFolderTest {
protected:
    void SetUp() override
    {
        MediaFolderTest::SetUp();
        ASSERT_NE(screen.Device(), nullptr);
        g_GraphicsDevice = screen.Device();
        g_AppWindow.SetLayoutSize(2);
        services = std::make_unique<EngineServices>();
        g_CurrentCamera = g_CameraKV;
        // The editor's media as the build made them.
        std::filesystem::create_directories("Testing/Kestrav");
        std::filesystem::copy(std::filesystem::path(VANTREL_BINARY_DIR) / "run/Testing/Kestrav/Editor",
                              "Testing/Kestrav/Editor");
        host = std::make_unique<SceneEditor>(false);
    }
    void TearDown() override
    {
        host.reset();
        g_CurrentCamera = nullptr;
        services.reset();
        g_GraphicsDevice = nullptr;
        MediaFolderTest::TearDown();
    }

    // Meshes "mNNN.kmf", each a cube with a texture "tNNN.png" of noise of
    // its own, and the scene "many.ksf" placing them, all in "Scenes".
    static void WriteScene()
    {
        std::filesystem::create_directories("Scenes");
        MeshBuilder cube;
        for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
        std::string text = "$render_objects " + std::to_string(kMeshes) + " {\r\n";
        std::vector<uint8_t> rgba(size_t(kTextureSide) * kTextureSide * 4);
        for (int i = 0; i < kMeshes; ++i) {
            char mesh[32], texture[32];
            std::snprintf(mesh, sizeof mesh, "m%03d.kmf", i);
            std::snprintf(texture, sizeof texture, "t%03d.png", i);
            for (uint8_t& v : rgba) v = uint8_t(RandomInt(0, 255));
            std::vector<uint8_t> png;
            ASSERT_TRUE(EncodePng(rgba.data(), kTextureSide, kTextureSide, PngOptions(), png));
            WriteFile(std::string("Scenes/") + texture, std::string(png.begin(), png.end()));
            std::unique_ptr<MeshKV> node = cube.Build(mesh);
            node->SetStageTexture(0, new RenderTexture(texture, "Scenes", nullptr, 0, 0, 0), true);
            ASSERT_TRUE(node->WriteFile((std::string("Scenes/") + mesh).c_str()));
            text += "\t" + std::to_string(i) + " $mesh \"" + mesh + "\" 0 1 " + std::to_string(i % 12 * 2) + " 0 " +
                std::to_string(i / 12 * 2) + " 0 0 0 1 0\r\n";
        }
        text += "}\r\nend_file\r\n";
        WriteFile("Scenes/many.ksf", text);
    }

    OffscreenDevice screen{1024, 768};
    std::unique_ptr<EngineServices> services;
    std::unique_ptr<SceneEditor> host;
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST_F(BackgroundLoad, TheCountersClimbOnTheFormWhileTheMainThreadKeepsItsFramesShort)
{
    WriteScene();
    EditorTools* editor = host->GetEditor();
    ASSERT_NE(editor, nullptr);
    UIForm* progress = editor->GetEditorForm(kFormLoadProgress);
    ASSERT_NE(progress, nullptr);
    auto* status = static_cast<UILabel*>(progress->FindControl("lbStatus"));
    ASSERT_NE(status, nullptr);
    Scene* before = host->GetScene();

    const Clock::time_point start = Clock::now();
    editor->OpenSceneInBackground("Scenes\\many.ksf", nullptr, nullptr);
    EXPECT_TRUE(progress->IsVisible());
    std::set<int> shown;  // the counts of objects read the form showed
    double longest = 0;
    while (host->GetScene() == before && Seconds(Clock::now() - start) < 120) {
        // One frame of the main thread: the forms, the loader's completions
        // and the host, as the program's frame runs them.
        const Clock::time_point frame = Clock::now();
        g_UIFormManager->Update(1.0f / 60);
        g_AsyncLoader->Poll();
        host->Update(1.0f / 60);
        longest = std::max(longest, Seconds(Clock::now() - frame));
        int read = 0, declared = 0;
        if (std::sscanf(status->GetText().CStr(), "%d / %d", &read, &declared) == 2 && declared == kMeshes)
            shown.insert(read);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double whole = Seconds(Clock::now() - start);
    ASSERT_NE(host->GetScene(), before);

    int intermediate = 0;
    for (int read : shown) intermediate += read > 0 && read < kMeshes ? 1 : 0;
    std::printf(
        "background load of %d meshes: %.1f ms in all, longest main-thread frame %.1f ms, %d intermediate "
        "counts shown\n",
        kMeshes, whole * 1000, longest * 1000, intermediate);
    EXPECT_GE(intermediate, 2);
    EXPECT_LT(longest, whole / 4);

    // The scene is whole: every mesh, each with its texture on the device.
    Scene* scene = host->GetScene();
    ASSERT_EQ(scene->GetOpaqueCount(), kMeshes);
    for (int i = 0; i < kMeshes; ++i) {
        auto* mesh = static_cast<MeshKV*>(scene->GetOpaqueObject(i));
        ASSERT_NE(mesh->GetTextureStage(0)->texture, nullptr);
        EXPECT_NE(mesh->GetTextureStage(0)->texture->GetD3DTexture(), nullptr);
    }
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
    EXPECT_FALSE(progress->IsVisible());
    EXPECT_EQ(host->GetUndoStack()->GetStepCount(), 1u);
}

}  // namespace
