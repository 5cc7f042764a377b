// UI skins: the frame, panel, button, tooltip and focus images that the forms
// draw, the control skin (box frames, check and option cells, spinner and
// drop-button pieces, the scroll bar, the group frame), the slider's bar and
// knob, the forms' own check box and heading rule, made by code as 32-bit
// TGA files.
#pragma once

#include <filesystem>

bool WriteUiSkins(const std::filesystem::path& folder);
