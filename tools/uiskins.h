// UI skins: the frame, button, tooltip and focus images that the forms draw,
// the control skin (check and option cells, spinner pieces, group frame) and
// the slider's bar and knob, made by code as 32-bit TGA files.
#pragma once

#include <filesystem>

bool WriteUiSkins(const std::filesystem::path& folder);
