// "settings.bin" written byte by byte as the game lays it out, for the tests
// that give the game a settings file or read the one it wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Full screen, layout, music and sound volume, four bytes each.
inline std::string SettingsBytes(int32_t fullscreen, int32_t layout, float music, float sound)
{
    std::string bytes(16, '\0');
    std::memcpy(&bytes[0], &fullscreen, 4);
    std::memcpy(&bytes[4], &layout, 4);
    std::memcpy(&bytes[8], &music, 4);
    std::memcpy(&bytes[12], &sound, 4);
    return bytes;
}
