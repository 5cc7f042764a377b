// UI effect sets: the intro and outro slides and fades, focus, hover, action
// and custom effects that the game's forms share, written with the engine's
// own effect-set writer (the set file holds raw key blocks, so it is made by
// code rather than by hand).
#pragma once

#include <filesystem>

bool WriteUiEffectSets(const std::filesystem::path& folder);
