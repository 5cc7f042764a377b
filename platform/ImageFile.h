// Image files: decoding TGA, JPEG, PNG and BMP bytes into pixels, and saving
// pixels as BMP or JPEG (screenshots).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/D3DTypes.h"

struct DecodedImage {
    int width = 0, height = 0;
    D3DXIMAGE_FILEFORMAT format = D3DXIFF_BMP;
    std::vector<uint8_t> rgba;  // top row first
};

// False for data no decoder accepts, or images larger than maxSide in either direction.
bool DecodeImage(const uint8_t* data, int size, DecodedImage& out, int maxSide = 8192);
// Writes 8-bit RGBA pixels (top row first) as BMP or JPEG; '\' in the path
// counts as a folder separator. False when the file cannot be written.
bool SaveImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* rgba, int width, int height);
