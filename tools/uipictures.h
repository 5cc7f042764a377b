// UI pictures: every image the game's forms name besides the skins: the logo,
// the publisher mark and the demo banner of the splash, the thirty mission
// pictures and the highlight of the campaign screen, the head-up display's
// life, bomb, upgrade, multiplier, progress and music icons, the ten
// achievement icons and the pictures of the in-game tips. Made by code as
// 32-bit TGA files, the same every run.
#pragma once

#include <filesystem>

bool WriteUiPictures(const std::filesystem::path& folder);
