// UI effect sets: the intro and outro slides and fades, focus, hover, action
// and custom effects of the game's forms, made from the readable recipe in
// media/forms and written with the engine's own effect-set writer (the set
// file holds raw key blocks, so it is made by code rather than by hand).
#pragma once

#include <filesystem>

// Writes every set the recipe names into folder; false, with the place of the
// fault on stderr, when the recipe cannot be read or a set not written.
bool WriteUiEffectSets(const std::filesystem::path& recipe, const std::filesystem::path& folder);
