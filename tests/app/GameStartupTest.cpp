// Start-up of the whole game on the generated media, headless (offscreen GL,
// null audio): the load screen, then the splash over the world, with every
// form, sound, scene and template the game uses loaded and nothing missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "core/MissingFileLog.h"
#include "effects/Particles.h"
#include "game/TestDriftfold.h"
#include "game/entities/WorldTemplates.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMediaFiles.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsObject.h"
#include "platform/Window.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIForm.h"

namespace {

// What the second pass, which builds the game, left behind.
struct StartupSeen {
    // A state stays -1 when it is never recorded, including when the load-screen form is null at
    // that pass, so no UI state can match it by accident.
    int loadScreenAfterFirstPass = -1;
    int loadScreenLater = -1;
    int splash = -1;
    std::vector<std::string> forms;
    // Each entry is built as "name xN", e.g. "Shot.wav x4", so one string comparison checks both
    // the file and its voice count against the shell's list.
    std::vector<std::string> sounds;  // as loaded: the file's name and its voices
    std::vector<std::string> scenes;
    bool warpCutScenes = false;
    std::vector<std::string> meshes;
    int meshesParked = 0, meshesInPlayScene = 0, liveTemplateBodies = 0;
    std::vector<std::string> particles;
    int particlesPlaced = 0, particlesEnabledAsListed = 0, particlesTransparent = 0;
    int missing = -1;
    std::string missingText;
};

void Inspect(StartupSeen& seen)
{
    const TestDriftfold* running = GetRunningGame();
    // ASSERT_NE in a void helper returns only from Inspect, so with no running game the fields
    // keep their defaults and the test's later checks fail on them.
    ASSERT_NE(running, nullptr);
    const DFGame& shell = *running->GetGame();
    const DFWorld& world = *running->GetWorld();
    seen.splash = shell.GetForm(kFormSplashScreen)->GetState();
    for (int i = 0; i < shell.GetFormCount(); ++i) seen.forms.push_back(shell.GetForm(i)->GetName());
    for (int i = 0; i < shell.GetSoundCount(); ++i) {
        const SoundEffect& sound = *shell.GetSound(i);
        // Sounds whose file did not load or that have no sound object are left out, which shortens
        // the list and makes the whole-vector comparison in the test fail.
        if (sound.GetFilePath().IsLoaded() && sound.GetSound())
            seen.sounds.push_back(std::string(sound.GetFilePath().GetFileName()) + " x" +
                                  std::to_string(sound.GetSound()->GetVoiceCount()));
    }
    // Only the file name of each scene is kept, so the comparison ignores which folder the media
    // came from.
    for (int i = 0; i < DFGame::kSceneCount; ++i) seen.scenes.push_back(shell.GetScene(i)->GetFilePath().GetFileName());
    seen.warpCutScenes = shell.GetShipWarpScene()->GetCutScene() != nullptr;
    for (size_t i = 0; i < world.meshTemplates.size(); ++i) {
        const MeshKV* mesh = world.meshTemplates[i].get();
        seen.meshes.push_back(mesh->GetAssetName().GetFileName());
        D3DXVECTOR3 p;
        mesh->GetPosition(&p, false);
        // Each mesh template must sit at its own parking spot, spaced 100 apart along z; template
        // 2, for example, must be at exactly (1000, 0, 200), compared with float equality.
        if (p == D3DXVECTOR3(1000.0f, 0.0f, 100.0f * float(i))) ++seen.meshesParked;
        // A template counts if it is in either the opaque or the transparent list of the play
        // scene; the test expects none to be.
        if (world.scene->ContainsOpaque(mesh) || world.scene->ContainsTransparent(mesh)) ++seen.meshesInPlayScene;
        // Only a physics object that has a live body counts, so a template with an object but no
        // body passes.
        if (const PhysicsObject* body = mesh->GetPhysicsObject(); body && body->GetBody()) ++seen.liveTemplateBodies;
    }
    for (size_t i = 0; i < world.particleTemplates.size(); ++i) {
        const Particles* particles = world.particleTemplates[i];
        seen.particles.push_back(particles->GetAssetName().GetFileName());
        D3DXVECTOR3 p;
        particles->GetPosition(&p, false);
        // The big warp ring is expected at y 20 and every ripple from the small to the big index,
        // inclusive, at y 25; all other particle templates at y 0.
        const float y = i == kParticleWarpRingBig                        ? 20.0f
            : i >= kParticleWarpRippleSml && i <= kParticleWarpRippleBig ? 25.0f
                                                                         : 0.0f;
        if (p == D3DXVECTOR3(0.0f, y, 0.0f)) ++seen.particlesPlaced;
        // This counts a template whenever its playing state matches the enabled flag listed for
        // it, so templates listed as disabled must be stopped.
        if (particles->IsPlaying() == kParticleTemplates[i].enabled) ++seen.particlesEnabledAsListed;
        if (world.scene->ContainsTransparent(particles)) ++seen.particlesTransparent;
    }
    seen.missing = g_MissingFileLog->GetCount();
    seen.missingText = g_MissingFileLog->ToText();
}
}  // namespace

TEST(GameStartup, TheLoadScreenThenTheSplashOverAWorldWithEverythingLoaded)
{
    ProgramRun run(1, 0);
    ASSERT_TRUE(run.CopyPackedMedia());
    StartupSeen seen;
    // The harness calls this after each pass: pass 1 records the load screen, and pass 2 records
    // it again, inspects the whole game and asks the window to close.
    ProgramRun::onPass = [&](int pass) {
        if (pass == 1) seen.loadScreenAfterFirstPass = g_LoadScreenForm ? g_LoadScreenForm->GetState() : -1;
        if (pass == 2) {
            seen.loadScreenLater = g_LoadScreenForm ? g_LoadScreenForm->GetState() : -1;
            Inspect(seen);
            // Without this close request the run would not end and Run would never return.
            PlatformPushCloseRequest(g_AppWindow.GetHwnd());
        }
    };
    EXPECT_EQ(run.Run(), 0);

    EXPECT_EQ(seen.loadScreenAfterFirstPass, kUIShown);
    EXPECT_EQ(seen.loadScreenLater, kUIHidden);
    EXPECT_NE(seen.splash, kUIHidden);
    // Every form, and every sound on its voices, of the shell's lists came
    // from the generated media.
    EXPECT_EQ(seen.forms, std::vector<std::string>(std::begin(kGameFormNames), std::end(kGameFormNames)));
    std::vector<std::string> sounds;
    for (const GameSoundFile& sound : kGameSoundFiles)
        sounds.push_back(std::string(sound.file) + " x" + std::to_string(sound.voices));
    EXPECT_EQ(seen.sounds, sounds);

    std::vector<std::string> scenes;
    char name[32];
    // This builds "DFScene01.ksf" through "DFScene30.ksf"; the %.2d pads single digits with a
    // zero.
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(name, sizeof name, "DFScene%.2d.ksf", i);
        scenes.push_back(name);
    }
    // The fail scene comes last, so the check passes only if the shell's scenes are exactly these
    // 31 names in this order.
    scenes.push_back("DFSceneFail.ksf");
    EXPECT_EQ(seen.scenes, scenes);
    EXPECT_TRUE(seen.warpCutScenes);

    std::vector<std::string> meshes, particles;
    for (const char* mesh : kMeshTemplateNames) meshes.push_back(std::string(mesh) + ".kmf");
    for (const ParticleTemplateEntry& entry : kParticleTemplates) particles.push_back(std::string(entry.name) + ".kps");
    EXPECT_EQ(seen.meshes, meshes);
    EXPECT_EQ(seen.meshesParked, kMeshTemplateCount);
    EXPECT_EQ(seen.meshesInPlayScene, 0);
    EXPECT_EQ(seen.liveTemplateBodies, 0);
    EXPECT_EQ(seen.particles, particles);
    EXPECT_EQ(seen.particlesPlaced, kParticleTemplateCount);
    EXPECT_EQ(seen.particlesEnabledAsListed, kParticleTemplateCount);
    EXPECT_EQ(seen.particlesTransparent, kParticleTemplateCount);
    // On failure, the missing-file log's text is streamed into the message, naming each file that
    // was not found.
    EXPECT_EQ(seen.missing, 0) << seen.missingText;
}
