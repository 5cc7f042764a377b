#include "game/world/LevelLaunch.h"

#include <cstdio>

#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"

namespace {
constexpr const char* kChallengeLevel = "LevelChallenge.lvl";
// The challenge keeps d + 1 scripts of each difficulty d below this.
constexpr int kChallengeOpenDifficulty = 6;
}  // namespace

std::string CampaignLevelFile(int mission)
{
    char name[32];
    std::snprintf(name, sizeof name, "Level%.2d.lvl", mission + 1);
    return name;
}

DFLevel* MakeCampaignLevel(int mission)
{
    auto* level = new DFLevel(CampaignLevelFile(mission).c_str(), kGameMediaFolder, GameArchive());
    level->Restart();
    return level;
}

DFLevel* MakeChallengeLevel(bool limit)
{
    auto* level = new DFLevel(kChallengeLevel, kGameMediaFolder, GameArchive());
    level->ShuffleByDifficulty(0);
    if (limit)
        for (int d = 0; d < kChallengeOpenDifficulty; ++d) level->LimitDifficulty(d, unsigned(d + 1));
    level->Restart();
    return level;
}

void StartLevelPlay(DFGame* game, DFWorld* world, DFLevel* level, int mission)
{
    // Whose game it is the launch has settled before: the field changes hands
    // in one place (FieldHandOver).
    world->SetLevel(level);
    world->Reset(true);
    Scene* scene = game ? game->GetScene(mission) : nullptr;
    // The mission's scene keeps the picture its backdrop shows; a level's own
    // picture is applied only when the level editor tests it.
    if (g_SceneHost && scene && g_SceneHost->GetScene() != scene) g_SceneHost->SetScene(scene, false);
    // What play draws gets its device buffers with the level, not at its first draw.
    world->MakeDrawingBuffers();
    if (scene) scene->MakeMeshDeviceBuffers();
}
