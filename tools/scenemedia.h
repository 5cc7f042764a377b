// The media generator's scenes: the hand-written scene files put where the
// game loads them, and the cut-scene sets and keyframe effects they name,
// written with the engine's own writers from a scene recipe.
#pragma once

#include <filesystem>

// Copies every scene file (".ksf") of the recipe's folder and writes the
// recipe's cut scenes and effects, below the media folder. False, with the
// reason on stderr, when the recipe is wrong or a file cannot be written.
bool WriteSceneMedia(const std::filesystem::path& recipe, const std::filesystem::path& mediaFolder);
