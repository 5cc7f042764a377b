// Shared set-up of the game tests: a private media folder, the engine's
// singletons and imports as the program makes them (offscreen device,
// loopback audio, a live physics world), a scene host with a camera looking
// down on the play plane, and small media written by the tests themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "audio/SoundManager.h"
#include "core/Math.h"
#include "core/MediaArchive.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "effects/EffectLibrary.h"
#include "effects/ParticlesManager.h"
#include "game/TestDriftfold.h"
#include "game/shell/ShellMediaFiles.h"
#include "physics/CollisionData.h"
#include "physics/PhysicsWorld.h"
#include "platform/AudioDevice.h"
#include "platform/OffscreenDevice.h"
#include "render/CubeTextureManager.h"
#include "render/FontManager.h"
#include "render/MovieManager.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/TextureEffectsManager.h"
#include "render/TextureManager.h"
#include "scene/CameraKV.h"
#include "scene/CameraNodeList.h"
#include "scene/LightList.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshManager.h"
#include "scene/MeshTagPoints.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "scene/SceneManager.h"
#include "scene/SplineList.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/core/MediaFixture.h"
#include "tests/effects/EffectsTestImports.h"
#include "tests/physics/PhysicsTestImports.h"
#include "tests/scene/TestSceneHost.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIFormManager.h"

// The host as the game sees it: a current scene over the start scene it
// owns, SetScene, and the running test mode.
class TestHost final : public TestSceneHost {
public:
    explicit TestHost(CameraKV* camera) : start(std::make_unique<Scene>(camera)), hostScope(*this)
    {
        scene = start.get();
    }
    void SetScene(Scene* next, bool deleteOld) override
    {
        if (deleteOld && scene != next && scene != start.get()) delete scene;
        scene = next;
    }
    TestEditor* GetTest() const override { return test; }

    std::unique_ptr<Scene> start;
    TestEditor* test = nullptr;

private:
    ScopedSceneHost hostScope;
};

// The layout the forms and the play area see; index 1 (800 x 600) unless a
// test picks another among the three 4:3 ones.
inline int g_testLayout = 1;
inline IntSize TestLayoutSize(int index)
{
    const IntSize sizes[3] = {{640, 480}, {800, 600}, {1024, 768}};
    return index >= 0 && index < 3 ? sizes[index] : IntSize{};
}

// A form file with the given controls (form-file blocks).
inline std::string FormText(const std::string& name, const std::string& controls = "")
{
    return "$form {\r\n\t$name\t\"" + name + "\"\r\n}\r\n" + controls + "end_file\r\n";
}

// The value at an offset of a record's bytes.
template <class T>
T ValueAt(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Voices of the sound that are playing now.
inline int PlayingVoices(const SoundEffect* sound)
{
    int n = 0;
    for (DWORD v = 0; v < sound->GetSound()->GetVoiceCount(); ++v) {
        DWORD status = 0;
        sound->GetSound()->GetVoice(v)->GetStatus(&status);
        if (status & DSBSTATUS_PLAYING) ++n;
    }
    return n;
}

class GameTest : public MediaFolderTest {
protected:
    static constexpr float kTick = 0.01666666567f;  // the main loop's step
    static constexpr const char* kMedia = "Testing/Vantrel/Media/";

    // The device's back buffer; tests that read pixels make it the layout's size.
    explicit GameTest(int width = 64, int height = 48) : screen(width, height) {}

    void SetUp() override
    {
        MediaFolderTest::SetUp();
        ASSERT_NE(device, nullptr);
        g_testLayout = 1;
        FillPhysicsTestImports();
        FillEffectsTestImports();
        FillUITestImports({[] { return g_testLayout; }, [] { return TestLayoutSize(g_testLayout); }, TestLayoutSize});
        audiotest::ChooseAudioOutput(AudioOpenMode::Loopback);
        camera.emplace(g_CameraKV, static_cast<Scene*>(nullptr), 4.0f / 3.0f);
        g_CurrentCamera = g_CameraKV;
        // Straight down on the play plane from 60 units up.
        g_CameraKV->SetPosition({0, 60, 0});
        g_CameraKV->SetOrientation(QuaternionFromYawPitchRoll(0.0f, kPi / 2, 0.0f));
        missingFileLog.emplace(g_MissingFileLog);
        renderStateCache.emplace(g_RenderStateCache, device);
        mediaArchiveList.emplace(g_MediaArchiveList);
        shaderManager.emplace(g_ShaderManager);
        sceneManager.emplace(g_SceneManager);
        meshManager.emplace(g_MeshManager);
        particlesManager.emplace(g_ParticlesManager);
        splineList.emplace(g_SplineList);
        lightList.emplace(g_LightList);
        cameraNodeList.emplace(g_CameraNodeList);
        effectLibrary.emplace(g_EffectLibrary);
        textureEffectsManager.emplace(g_TextureEffectsManager, false);
        cubeTextureManager.emplace(g_CubeTextureManager);
        movieManager.emplace(g_MovieManager);
        textureManager.emplace(g_TextureManager);
        fontManager.emplace(g_FontManager);
        soundManager.emplace(g_SoundManager);
        musicPlayer.emplace(g_MusicPlayer);
        formManager.emplace(g_UIFormManager);
        physicsWorld.emplace(g_PhysicsWorld);
        host.emplace(g_CameraKV);
    }
    void TearDown() override
    {
        StopGame();
        host.reset();
        physicsWorld.reset();
        PhysicsWorld::ClearPairCallbacks();
        formManager.reset();
        musicPlayer.reset();
        soundManager.reset();
        fontManager.reset();
        textureManager.reset();
        movieManager.reset();
        cubeTextureManager.reset();
        textureEffectsManager.reset();
        effectLibrary.reset();
        cameraNodeList.reset();
        lightList.reset();
        splineList.reset();
        particlesManager.reset();
        meshManager.reset();
        sceneManager.reset();
        shaderManager.reset();
        mediaArchiveList.reset();
        renderStateCache.reset();
        missingFileLog.reset();
        g_CurrentCamera = nullptr;
        camera.reset();
        g_ProjectorHooks = ProjectorHooks();
        FillUITestImports();
        audiotest::ResetAudioOutput();
        MediaFolderTest::TearDown();
    }

    // Builds the game as the host does: the test mode, its Start, then the
    // physics simulation; the host holds it from then on.
    TestDriftfold* StartGame()
    {
        game = std::make_unique<TestDriftfold>();
        host->test = game.get();
        game->Start();
        if (g_PhysicsWorld) g_PhysicsWorld->SetSimulation(true);
        return game.get();
    }
    void StopGame()
    {
        if (!game) return;
        if (g_PhysicsWorld) g_PhysicsWorld->SetSimulation(false);
        game.reset();
        host->test = nullptr;
    }
    DFWorld& World() { return *game->GetWorld(); }
    DFGame& Shell() { return *game->GetGame(); }
    // What the game handed its screens.
    const ScreenContext& Context() const { return game->GetScreens(); }
    // One pass of the host: scene, physics step, then the game.
    void Tick()
    {
        host->GetScene()->Update(kTick);
        g_PhysicsWorld->Step(kTick, true);
        game->Update(kTick);
    }

    // Media by name under the game's media folder.
    void WriteMedia(const std::string& name, const std::string& bytes) { WriteFile(kMedia + name, bytes); }
    void WriteMedia(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(kMedia + name, std::string(bytes.begin(), bytes.end()));
    }
    // A second of a tone, distinct per sound.
    void WriteSound(const std::string& name, double hz = 440)
    {
        WriteMedia(name, audiotest::WaveImage(audiotest::Tone(hz, 1.0), audiotest::PcmFormat(1, 22050, 16)));
    }
    // Every form of the shell, empty, under its own name.
    void WriteShellForms()
    {
        for (const char* name : kGameFormNames) WriteMedia(name + std::string(kGameFormExtension), FormText(name));
    }
    // Every sound of the shell, each a tone of its own (ShellSoundTone).
    void WriteShellSounds()
    {
        for (int i = 0; i < kSoundCount; ++i) WriteSound(kGameSoundFiles[i].file, ShellSoundTone(i));
    }
    static double ShellSoundTone(int sound) { return 200.0 + 20.0 * sound; }
    // A unit cube; with a category, a dynamic sphere body of that collision
    // category as well. With a radius, an octahedron whose bounding radius
    // is exactly that, and a body sphere of the same radius.
    // Tag points, when given, follow in their own section.
    void WriteMesh(const std::string& name, int category = 0, float radius = 0.0f, float density = 1.0f,
                   const std::vector<TagPoint>& tags = {})
    {
        MeshBuilder shape;
        if (radius > 0.0f) {
            shape.AddOctahedron(radius);
        } else {
            for (int f = 0; f < 6; ++f) shape.AddCubeFace(f);
        }
        const std::string path = kMedia + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(shape.Save(path.c_str()));
        if (category == 0 && tags.empty()) return;
        std::string bytes = ReadFile(path);
        const std::string end = "end_file\r\n";
        ASSERT_EQ(bytes.substr(bytes.size() - end.size()), end);
        bytes.resize(bytes.size() - end.size());
        if (!tags.empty()) {
            MeshTagPoints points(nullptr);
            for (const TagPoint& tag : tags) points.Add(tag);
            std::vector<uint8_t> section;
            points.Write(section);
            bytes += std::string(section.begin(), section.end());
        }
        if (category == 0) {
            WriteFile(path, bytes + end);
            return;
        }
        CollisionData data;
        data.body = std::make_shared<BodyInfo>();
        data.body->mode = kBodyDynamic;
        data.body->category = category;
        data.body->density = density;
        GeomInfo sphere;
        sphere.type = kGeomSphere;
        sphere.size = {radius > 0.0f ? radius : 0.5f, 0, 0};
        data.geoms = {sphere};
        std::vector<uint8_t> section;
        WriteCollisionData(data, section);
        WriteFile(path, bytes + std::string(section.begin(), section.end()) + end);
    }

    OffscreenDevice screen;
    GraphicsDevice* device = screen.Device();
    std::optional<ScopedSingleton<CameraKV>> camera;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
    std::optional<ScopedSingleton<RenderStateCache>> renderStateCache;
    std::optional<ScopedSingleton<MediaArchiveList>> mediaArchiveList;
    std::optional<ScopedSingleton<ShaderManager>> shaderManager;
    std::optional<ScopedSingleton<SceneManager>> sceneManager;
    std::optional<ScopedSingleton<MeshManager>> meshManager;
    std::optional<ScopedSingleton<ParticlesManager>> particlesManager;
    std::optional<ScopedSingleton<SplineList>> splineList;
    std::optional<ScopedSingleton<LightList>> lightList;
    std::optional<ScopedSingleton<CameraNodeList>> cameraNodeList;
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<TextureEffectsManager>> textureEffectsManager;
    std::optional<ScopedSingleton<CubeTextureManager>> cubeTextureManager;
    std::optional<ScopedSingleton<MovieManager>> movieManager;
    std::optional<ScopedSingleton<TextureManager>> textureManager;
    std::optional<ScopedSingleton<FontManager>> fontManager;
    std::optional<ScopedSingleton<SoundManager>> soundManager;
    std::optional<ScopedSingleton<MusicPlayer>> musicPlayer;
    std::optional<ScopedSingleton<UIFormManager>> formManager;
    std::optional<ScopedSingleton<PhysicsWorld>> physicsWorld;
    std::optional<TestHost> host;
    std::unique_ptr<TestDriftfold> game;
};
