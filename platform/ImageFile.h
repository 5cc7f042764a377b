// Image files: decoding TGA, JPEG, PNG and BMP bytes into pixels, saving
// pixels as BMP or JPEG (screenshots), and encoding them in the forms the
// decoder reads, for the tools and tests that need files of a known picture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/D3DTypes.h"

struct DecodedImage {
    int width = 0, height = 0;
    D3DXIMAGE_FILEFORMAT format = D3DXIFF_BMP;
    std::vector<uint8_t> rgba;  // top row first
};

// The largest picture side the program decodes.
inline constexpr int kMaxImageSide = 8192;

// False for data no decoder accepts, or images larger than maxSide in either direction.
bool DecodeImage(const uint8_t* data, int size, DecodedImage& out, int maxSide = kMaxImageSide);
// Writes 8-bit RGBA pixels (top row first) as BMP (no alpha), JPEG or an
// uncompressed 32-bit TGA; '\' in the path counts as a folder separator.
// False when the file cannot be written.
bool SaveImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* rgba, int width, int height);

// The encoders take 8-bit RGBA pixels, top row first, and are false when the
// picture cannot be written in the form asked for.
struct PngOptions {
    int bitDepth = 8;  // 8, or 16: each sample v is stored as v * 257
    bool grey = false;  // grey samples, taken from the red channel
    bool palette = false;  // indexed colours (at most 256), alpha in a tRNS chunk
    bool srgb = false;  // an sRGB chunk
    bool interlaced = false;  // Adam7
};
bool EncodePng(const uint8_t* rgba, int width, int height, const PngOptions& options, std::vector<uint8_t>& out);
struct JpegOptions {
    int quality = 90;
    bool grey = false;
    bool progressive = false;
};
bool EncodeJpeg(const uint8_t* rgba, int width, int height, const JpegOptions& options, std::vector<uint8_t>& out);
// A run-length encoded 32-bit TGA.
// Uncompressed 32-bit TGA of the RGBA pixels, as SaveImageFile writes it.
bool EncodeTga(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);
bool EncodeTgaRle(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);
