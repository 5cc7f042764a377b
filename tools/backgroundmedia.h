// The media generator's backdrops: dark, low-contrast starfields with a
// nebula of their own tint, drawn by code from a recipe and written as JPEG.
#pragma once

#include <filesystem>

// Writes every backdrop of the recipe into the folder given (and a copy
// into each further folder a backdrop names with "$also"). False, with the
// reason on stderr, when the recipe is wrong or a file cannot be written.
bool WriteBackgroundMedia(const std::filesystem::path& recipe, const std::filesystem::path& folder);
