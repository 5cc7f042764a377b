// The primitive meshes the physics debug display draws shapes with.
#pragma once

#include <filesystem>

// Writes the sphere, box and capsule pieces into that folder.
bool WritePhysicsDebugMeshes(const std::filesystem::path& folder);
