// The media generator's particle part: sprite images and the first particle
// systems, written into the folder given.
#pragma once

#include <filesystem>

bool WriteParticleMedia(const std::filesystem::path& folder);
