// States tool: makes saved game states by playing the real game headless.
// Each state is its own replay (game/app replay harness): a fixed seed, idle
// input, a scripted set-up on the first pass in which the game exists, then
// the world runs on its own for a fixed number of ticks and is saved with
// DFWorld::SaveState. The same build writes the same bytes every time.
//
//   statestool <run folder> <fixtures folder>
//
// The attract demos "snapshot1.bin".."snapshot3.bin" and "Credits.bin" go
// into the run folder's media folder (packed into "VTMedia.kzf" afterwards);
// the saved-state tests' fixtures go into the fixtures folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameReplay.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFEnemy.h"
#include "game/entities/DFShip.h"
#include "game/entities/EntityTypes.h"
#include "game/screens/FieldHandOver.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "game/world/LevelLaunch.h"
#include "platform/AudioDevice.h"
#include "ui/UIForm.h"

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kSeed = 20261213;
constexpr const char* kCreditsLevel = "LevelCredits.lvl";
// The credits level keeps its demo at this difficulty and above.
constexpr unsigned kCreditsDifficulty = 4;

// How long a save waits for a ship that is down at its tick.
constexpr int kRespawnWait = 600;

struct StateRecipe {
    const char* fileName;
    bool mediaKit;  // into the media folder, else among the fixtures
    int ticks;  // the world runs this long after the set-up, then is saved
    std::function<void(DFGame*, DFWorld*)> setUp;
};

// The front end's launch: every form goes, the world plays the level over
// the mission's scene.
void Launch(DFGame* shell, DFWorld* world, DFLevel* level, int mission, int mode)
{
    for (int f = 0; f < shell->GetFormCount(); ++f)
        if (UIForm* form = shell->GetForm(f)) form->Show(false, false, false);
    shell->SetGameMode(mode);
    shell->SetSelectedMission(mission);
    HandOverField(GetRunningGame()->GetScreens(), FieldChange::kLaunch);
    StartLevelPlay(shell, world, level, mission);
}

// A ship flown by the autopilot, as the attract modes spawn it.
void AutopilotShip(DFWorld* world)
{
    world->loadout.autopilot = 1;
    if (DFShip* ship = world->SpawnShip(false, false)) ship->autopilot = true;
}

// Rocks of every size drifting in from around the field.
void AsteroidField(DFWorld* world, int count)
{
    for (int i = 0; i < count; ++i) {
        const float x = float(i % 5) * 16.0f - 32.0f, z = float(i / 5) * 18.0f - 24.0f;
        const D3DXVECTOR3 velocity{float((i * 7) % 5) - 2.0f, 0, float((i * 3) % 5) - 2.0f};
        world->CreateAsteroid(kEntityAsteroidBig + i % 3, {x, 0, z}, velocity, -1, false);
    }
}

// An attract demo: attract mode, running, full speed, a busy field.
std::function<void(DFGame*, DFWorld*)> AttractDemo(int mission, int rocks)
{
    return [mission, rocks](DFGame* shell, DFWorld* world) {
        Launch(shell, world, MakeCampaignLevel(mission), mission, 0);
        world->attractMode = true;
        world->paused = false;
        world->timeScale = 1.0f;
        world->timeScaleRamp = true;
        AutopilotShip(world);
        AsteroidField(world, rocks);
    };
}

void Credits(DFGame* shell, DFWorld* world)
{
    auto* level = new DFLevel(kCreditsLevel, kGameMediaFolder, GameArchive());
    level->Restart();
    Launch(shell, world, level, 0, 0);
    level->StartAtDifficulty(kCreditsDifficulty, false);
    world->attractMode = false;
    AutopilotShip(world);
}

// A boss fight in mission 30: the boss with its turrets, every enemy kind,
// a pod beside the ship and a laser turret's cycle under way.
void BossFight(DFGame* shell, DFWorld* world)
{
    Launch(shell, world, MakeCampaignLevel(29), 29, 0);
    AutopilotShip(world);
    world->SpawnPod(true);
    AsteroidField(world, 4);
    world->CreateEnemy(kEntityBoss1, {-30, 0, 0}, {3, 0, 0}, kWeaponEmpty, -1, false, false);
    for (int type = kEntityGunship; type <= kEntityLancer; ++type) {
        const int i = type - kEntityGunship;
        world->CreateEnemy(type, {float(i % 4) * 18.0f - 27.0f, 0, i < 4 ? 22.0f : -22.0f}, {0, 0, 0}, kWeaponEmpty, -1,
                           false, false);
    }
}

void EmptyField(DFGame* shell, DFWorld* world)
{
    Launch(shell, world, MakeCampaignLevel(0), 0, 0);
    world->Reset(false);
}

const std::vector<StateRecipe>& Recipes()
{
    static const std::vector<StateRecipe> recipes = {
        {"snapshot1.bin", true, 240, AttractDemo(2, 12)},  {"snapshot2.bin", true, 240, AttractDemo(12, 14)},
        {"snapshot3.bin", true, 240, AttractDemo(24, 15)}, {"Credits.bin", true, 300, Credits},
        {"BossFight.bin", false, 150, BossFight},          {"EmptyField.bin", false, 1, EmptyField},
    };
    return recipes;
}

// Plays one recipe and returns the saved state; empty when the game never
// reached the save.
std::vector<uint8_t> MakeState(const StateRecipe& recipe)
{
    GameRecording recording;
    recording.seed = kSeed;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    // The game exists from the second pass; set up there, save ticks later.
    // A state set up with a ship is saved with one: when the ship is down at
    // the save's tick, the save waits for its respawn (a second at most).
    const int setUpPass = 2, savePass = setUpPass + recipe.ticks, lastPass = savePass + kRespawnWait;
    recording.frames.assign(size_t(lastPass + 1), rest);
    std::vector<uint8_t> bytes;
    bool withShip = false;
    ReplayGame(recording, [&](int pass) {
        TestDriftfold* game = GetRunningGame();
        if (pass == setUpPass) {
            recipe.setUp(game->GetGame(), game->GetWorld());
            withShip = game->GetWorld()->GetShip() != nullptr;
        }
        if (pass >= savePass && bytes.empty() && (!withShip || game->GetWorld()->GetShip() || pass == lastPass)) {
            MemoryFile file(4096);
            game->GetWorld()->SaveState(&file);
            bytes.assign(file.GetData(), file.GetCursor());
        }
    });
    return bytes;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: statestool <run folder> <fixtures folder>\n");
        return 2;
    }
    const fs::path run = fs::absolute(argv[1]), fixtures = fs::absolute(argv[2]);
    const fs::path media = run / "Testing" / "Vantrel" / "Media";
    // The game runs on the media folder alone: a private root holding only
    // it and the font, so neither an older archive nor older states (which
    // are removed first) can reach the play. Settings and profiles go there
    // too, not into the user's home.
    const fs::path root = fs::temp_directory_path() / ("vantrel-states-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root / "config");
    fs::create_directories(fixtures);
    fs::create_directory_symlink(run / "Testing", root / "Testing");
    fs::copy_file(run / "arial.kft", root / "arial.kft", ec);
    for (const StateRecipe& recipe : Recipes())
        if (recipe.mediaKit) fs::remove(media / recipe.fileName, ec);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    AudioSetOpenMode(AudioOpenMode::Loopback);
    fs::current_path(root);
    SetMediaRoot(root.string());

    int failures = 0;
    for (const StateRecipe& recipe : Recipes()) {
        const std::vector<uint8_t> bytes = MakeState(recipe);
        const fs::path out = (recipe.mediaKit ? media : fixtures) / recipe.fileName;
        if (bytes.empty() || !WriteWholeFile(out.c_str(), bytes.data(), bytes.size())) {
            std::fprintf(stderr, "statestool: could not make %s\n", out.c_str());
            ++failures;
        }
    }
    fs::current_path(run);
    fs::remove_all(root, ec);
    return failures == 0 ? 0 : 1;
}
