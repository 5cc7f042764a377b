// The credits over their demo game, through the replay harness on the packed
// media: "Credits.bin" becomes the backdrop without changing the player's
// mode, mission or the physics pause, the demo is kept alive for a minute
// (lives and bombs, a lost ship, the level looping at difficulty 4, no tip
// and no end), a click leaves to the campaign screen, and the story loads
// the same backdrop as carefully.
#include <gtest/gtest.h>

#include <algorithm>

#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFShip.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"
#include "game/shell/DFGame.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "ui/UIForm.h"

namespace {
constexpr int kSetUp = 2;  // the first pass with the game
constexpr int kCreditsPasses = 3600;  // a minute of credits
constexpr int kShipLost = kSetUp + 600;
constexpr int kDrained = kSetUp + 900;
constexpr int kLevelEnd = kSetUp + 1200;
constexpr int kLeave = kSetUp + kCreditsPasses;  // the click's frame
constexpr int kStory = kLeave + 30;
constexpr int kLast = kStory + 60;

struct CreditsSeen {
    int modeAfterLoad = -1, missionAfterLoad = -1;
    bool creditsLevel = false;
    int pauseMismatches = 0;
    int lowestLives = 99, lowestBombs = 99;
    bool tipShown = false, gameOver = false;
    bool levelStopped = false, postGame = false;
    int respawnPass = -1;
    bool respawnedOnAutopilot = false;
    int livesAfterDrain = -1, bombsAfterDrain = -1;
    int loopPosition = -1, loopDifficulty = -1;
    int creditsState = -1;
    bool campaignShown = false;
    int storyMode = -1, storyMission = -1;
    bool storyPauseMatches = false;
};
}  // namespace

TEST(CreditsRun, TheCreditsBackdropKeepsThePlayersChoicesAndItsDemoAlive)
{
    GameRecording recording;
    recording.seed = 11;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    recording.frames.assign(size_t(kLast + 1), rest);
    recording.frames[size_t(kLeave)].mouse.buttons[0] = 0x80;

    CreditsSeen seen;
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    ReplayGame(recording, [&](int pass) {
        TestDriftfold* running = GetRunningGame();
        DFGame* shell = running->GetGame();
        DFWorld* world = running->GetWorld();
        UIForm* credits = shell->GetForm(kFormCredits);
        if (pass == kSetUp) {
            // A player who chose the challenge and a mission, coming from a
            // paused game; the credits' saved state says otherwise on each.
            shell->AddProfile("Ann");
            shell->SetGameMode(kGameChallenge);
            shell->SetSelectedMission(7);
            world->SetPaused(true);
            for (int f = 0; f < shell->GetFormCount(); ++f) shell->GetForm(f)->Show(false, false, true);
            credits->Show(true, false, false);
            seen.modeAfterLoad = shell->GetGameMode();
            seen.missionAfterLoad = shell->GetSelectedMission();
            seen.creditsLevel = world->GetLevel() && world->GetLevel()->IsRunning();
            return;
        }
        if (g_PhysicsWorld && g_PhysicsWorld->IsPaused() != world->paused) ++seen.pauseMismatches;
        if (pass < kLeave) {
            // Kept up from the moment the credits stand (after their intro),
            // before each tick: a ship or a bomb that tick spends shows here
            // until the next pass raises it again.
            if (credits->GetState() == kUIShown) {
                seen.lowestLives = std::min(seen.lowestLives, world->lives);
                seen.lowestBombs = std::min(seen.lowestBombs, world->bombs);
            }
            seen.tipShown |= shell->GetForm(kFormJITT)->IsVisible();
            seen.gameOver |= world->gameOver;
            seen.postGame |= shell->GetForm(kFormPostCampaign)->IsVisible();
            seen.levelStopped |= !world->GetLevel() || !world->GetLevel()->IsRunning();
        }
        if (pass == kShipLost && world->ship) {
            world->RemoveEntity(world->ship);
        }
        if (pass > kShipLost && seen.respawnPass < 0 && world->ship) {
            seen.respawnPass = pass;
            seen.respawnedOnAutopilot = world->ship->autopilot;
        }
        if (pass == kDrained) world->lives = world->bombs = 0;
        if (pass == kDrained + 1) seen.livesAfterDrain = world->lives, seen.bombsAfterDrain = world->bombs;
        if (DFLevel* level = world->GetLevel(); level && pass == kLevelEnd) level->orderIndex = level->GetOrderCount();
        if (DFLevel* level = world->GetLevel(); level && pass == kLevelEnd + 1) {
            seen.loopPosition = level->GetPosition();
            const DFScript* script = level->GetScript(level->GetOrderEntry(level->GetPosition()));
            seen.loopDifficulty = script ? script->difficulty : -1;
        }
        if (pass == kLeave + 1) {
            seen.creditsState = credits->GetState();
            seen.campaignShown = shell->GetForm(kFormCampaignMenu)->IsVisible();
        }
        if (pass == kStory) {
            shell->GetForm(kFormCampaignMenu)->Show(false, false, true);
            shell->SetGameMode(kGameChallenge);
            shell->SetSelectedMission(7);
            world->SetPaused(true);
            shell->GetForm(kFormStory)->Show(true, false, false);
            seen.storyMode = shell->GetGameMode();
            seen.storyMission = shell->GetSelectedMission();
            seen.storyPauseMatches = g_PhysicsWorld && g_PhysicsWorld->IsPaused() == world->paused;
        }
    });

    EXPECT_EQ(seen.modeAfterLoad, 1);
    EXPECT_EQ(seen.missionAfterLoad, 7);
    EXPECT_TRUE(seen.creditsLevel);
    EXPECT_EQ(seen.pauseMismatches, 0);
    EXPECT_GE(seen.lowestLives, 1);
    EXPECT_GE(seen.lowestBombs, 1);
    EXPECT_FALSE(seen.gameOver);
    EXPECT_FALSE(seen.tipShown);
    EXPECT_FALSE(seen.levelStopped);
    EXPECT_FALSE(seen.postGame);
    // The lost ship comes back on autopilot a little over 2 s later.
    EXPECT_NEAR(seen.respawnPass - kShipLost, 121, 1);
    EXPECT_TRUE(seen.respawnedOnAutopilot);
    EXPECT_EQ(seen.livesAfterDrain, 2);
    EXPECT_EQ(seen.bombsAfterDrain, 2);
    EXPECT_GE(seen.loopPosition, 0);
    EXPECT_GE(seen.loopDifficulty, 4);
    EXPECT_EQ(seen.creditsState, kUIHiding);
    EXPECT_TRUE(seen.campaignShown);
    EXPECT_EQ(seen.storyMode, 1);
    EXPECT_EQ(seen.storyMission, 7);
    EXPECT_TRUE(seen.storyPauseMatches);
}
