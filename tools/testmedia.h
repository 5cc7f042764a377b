// Media the engine's own tests draw, beside the game's: a skinned ship with
// folding wings, a drone casting a soft shadow and a ground with collision
// triangles that catches it.
#pragma once

#include <filesystem>

bool WriteTestMedia(const std::filesystem::path& folder);
