// UI skins: the frame, button, tooltip and focus images that the forms draw,
// made by code as 32-bit TGA files.
#pragma once

#include <filesystem>

bool WriteUiSkins(const std::filesystem::path& folder);
