// The media generator's particles: the shared sprite atlas drawn by code and
// the particle systems of a particle recipe, written with the engine's own
// ".kps" writer.
#pragma once

#include <filesystem>

// Writes the atlas and every system of the recipe into the folder given.
// False, with the reason on stderr, when the recipe is wrong or a file
// cannot be written.
bool WriteParticleMedia(const std::filesystem::path& recipe, const std::filesystem::path& folder);
