// The editor's pictures: the tiles of the rubber band ("focimage.tga") and
// the plain skins of its forms (panel, button, pressed button, and the skin
// sheet of its text fields), made by code as 32-bit TGA files.
#pragma once

#include <filesystem>

bool WriteEditorMedia(const std::filesystem::path& folder);
