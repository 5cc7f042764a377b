// Stands in for the saved game state until the world's own writer exists:
// the game-state section alone, with the shell's mode and mission and the
// score, lives and bombs, so that a saved game has its shape and bytes.
#include <cstdio>

#include "core/MemoryFile.h"
#include "game/DFWorld.h"
#include "game/shell/DFGame.h"

void DFWorld::SaveState(MemoryFile* file)
{
    if (!file) return;
    file->WriteString("$gamestate {\n");
    const int32_t values[5] = {game ? game->GetGameMode() : 0, game ? game->GetSelectedMission() : 0, int32_t(score),
                               lives, bombs};
    file->Write(values, int(sizeof values));
    file->WriteString("}\n");
}
