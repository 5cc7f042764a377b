// The media generator's meshes: every "$mesh" block of a mesh recipe becomes
// a mesh file, built from flat-shaded parts (faceted gems, slabs, rocks and
// picture quads) with its materials, tag points and collision data.
#pragma once

#include <filesystem>
#include <vector>

// Writes each mesh of the recipes into the media folder (or into the
// subfolder a mesh names with "$folder"); a mesh may take its parts from
// any other mesh of the recipes. False, with the reason on stderr, when a
// recipe is wrong or a file cannot be written.
bool WriteMeshMedia(const std::vector<std::filesystem::path>& recipes, const std::filesystem::path& mediaFolder);
