// The payload inside a "profiles.bin" as the game writes it (compressed),
// for the tests that read the file the game wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Compress33.h"

// Empty when the file does not unwrap.
inline std::string Unwrap(const std::string& file)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> data(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    return data ? std::string(reinterpret_cast<const char*>(data.get()), size_t(length)) : std::string();
}
