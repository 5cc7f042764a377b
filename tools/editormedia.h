// The editor's pictures: the tiles of the rubber band ("focimage.tga"), the
// plain skins of its forms (panel, button, pressed button, and the skin
// sheet of its text fields) and the icons of camera nodes, lights and sound
// nodes, made by code as 32-bit TGA files.
#pragma once

#include <filesystem>

bool WriteEditorMedia(const std::filesystem::path& folder);
