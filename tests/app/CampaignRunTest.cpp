// A campaign mission played to its end through the replay harness, on the
// packed media: the launch puts the mission's scene behind the play with its
// own backdrop, the player's click brings an autopilot ship, the level's
// scripts send in their waves, and when its time is up and the field is
// clear the in-game display goes and the post-campaign screen comes a second
// later. The same recording on the same build plays the same game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFEntity.h"
#include "game/entities/EntityTypes.h"
#include "game/levels/DFLevel.h"
#include "game/screens/FieldHandOver.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "game/world/LevelLaunch.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "ui/UIForm.h"

namespace {
constexpr int kClick = 100;  // the player clicks for a ship (the respawn cooldown is over)
constexpr int kFrames = 3000;  // Level01 lasts 45 s

// The picture the current scene's backdrop shows.
std::string Backdrop()
{
    Scene* scene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
    RenderObject* back = scene ? scene->FindRenderObject("back.kmf", -1) : nullptr;
    if (!back || back->GetType() != kTypeMesh) return "";
    const RenderTexture* picture = static_cast<MeshKV*>(back)->GetTextureStage(0)->texture;
    return picture ? picture->GetFilePath().GetFileName() : "";
}

struct CampaignRun {
    std::vector<uint64_t> hashes;
    std::vector<std::string> backdrops;  // after each launch
    std::vector<bool> missionScene;  // the launched mission's scene was current
    int shipPass = -1;  // the first pass with a ship
    int timeUpPass = -1;  // the first pass whose level clock reached the duration
    int completedPass = -1;  // the pass in which the level stopped running
    int inGameState = -1;  // uiInGame's state then
    int postShownPass = -1;  // the first pass with uiPostCampaign visible
    int made = 0;  // entities made from the launch until the time was up
};

CampaignRun PlayLevel01(uint32_t seed)
{
    GameRecording recording;
    recording.seed = seed;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    recording.frames.assign(kFrames, rest);
    recording.frames[kClick].mouse.buttons[0] = 0x80;

    CampaignRun run;
    int launchPass = -1;
    int ids = 0;
    ProgramRun program(-1, -1);
    EXPECT_TRUE(program.CopyPackedMedia());
    // Undrawn: nothing checked here is drawn, and it plays many times faster.
    ReplayOptions options;
    options.draw = false;
    run.hashes = ReplayGame(
        recording,
        [&](int pass) {
            TestDriftfold* game = GetRunningGame();
            DFGame* shell = game->GetGame();
            DFWorld* world = game->GetWorld();
            if (launchPass < 0) {
                // What the campaign screen's launch does: the menus go, the
                // display shows; mission 10 first, then mission 1 over it.
                launchPass = pass;
                for (int f = 0; f < shell->GetFormCount(); ++f) shell->GetForm(f)->Show(false, false, true);
                shell->GetForm(kFormInGame)->Show(true, false, false);
                shell->SetGameMode(kGameCampaign);
                HandOverField(game->GetScreens(), FieldChange::kLaunch);
                for (int mission : {9, 0}) {
                    shell->SetSelectedMission(mission);
                    StartLevelPlay(shell, world, MakeCampaignLevel(mission), mission);
                    run.backdrops.push_back(Backdrop());
                    run.missionScene.push_back(g_SceneHost->GetScene() == shell->GetScene(mission));
                }
                // The ship the click brings flies itself.
                world->loadout.autopilot = 1;
                ids = world->nextId;
                return;
            }
            DFLevel* level = world->GetLevel();
            // The autopilot now shoots and is shot at: the test's ship is never
            // lost, so that the level plays its whole time.
            world->invulnerableTime = 1.0f;
            if (world->ship && run.shipPass < 0) run.shipPass = pass;
            if (run.timeUpPass < 0 && level->GetElapsed() >= level->GetDuration()) {
                run.timeUpPass = pass;
                run.made = world->nextId - ids;
                // The test clears what is left of the field, without the pieces
                // and pickups that breaking it up would leave.
                std::vector<DFEntity*> hostile;
                for (const auto& e : world->entities)
                    if (HostileWeightOf(e->type) > 0) hostile.push_back(e.get());
                for (DFEntity* e : hostile) world->RemoveEntity(e);
            }
            if (run.completedPass < 0 && !level->IsRunning()) {
                run.completedPass = pass;
                run.inGameState = shell->GetForm(kFormInGame)->GetState();
            }
            if (run.postShownPass < 0 && shell->GetForm(kFormPostCampaign)->IsVisible()) run.postShownPass = pass;
        },
        options);
    return run;
}
}  // namespace

TEST(CampaignRun, Level01IsPlayedToItsEndAndThePostCampaignScreenFollowsASecondLater)
{
    const CampaignRun first = PlayLevel01(40);
    ASSERT_EQ(first.hashes.size(), size_t(kFrames - 1));
    // Each launch shows its mission's scene with the picture that scene carries.
    EXPECT_EQ(first.backdrops, (std::vector<std::string>{"background1.jpg", "background1.jpg"}));
    EXPECT_EQ(first.missionScene, (std::vector<bool>{true, true}));
    // The click (read in the pass after frame kClick's) brought the ship, and
    // the level ran from then for its 45 seconds, its scripts sending in ten
    // asteroids (the ship, its shots and what they broke off made more).
    EXPECT_EQ(first.shipPass, kClick + 1);
    EXPECT_NEAR(first.timeUpPass - first.shipPass, 45 * 60, 2);
    EXPECT_GT(first.made, 10 + 1);
    // The field cleared, the level ends on the next tick: the display goes,
    // and the post-campaign screen shows a second later, on the form
    // manager's 61st update from then (its countdown of 60 steps of 1/60 s
    // stays a hair above 0, as the manager's own tests pin for half a second).
    EXPECT_EQ(first.completedPass, first.timeUpPass + 1);
    EXPECT_EQ(first.inGameState, kUIHiding);
    EXPECT_EQ(first.postShownPass, first.completedPass + 61);

    const CampaignRun second = PlayLevel01(40);
    EXPECT_EQ(second.hashes, first.hashes);
    EXPECT_EQ(second.completedPass, first.completedPass);
}
