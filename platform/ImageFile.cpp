#include "platform/ImageFile.h"

#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

D3DXIMAGE_FILEFORMAT FormatOf(const uint8_t* data, int size)
{
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return D3DXIFF_BMP;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8) return D3DXIFF_JPG;
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return D3DXIFF_PNG;
    return D3DXIFF_TGA;
}

}  // namespace

bool DecodeImage(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    out = DecodedImage();
    if (!data || size <= 0) return false;
    int w = 0, h = 0, channels = 0;
    // Check the header's size before decoding, so a lying header allocates nothing.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return false;
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return false;
    out.width = w;
    out.height = h;
    out.format = FormatOf(data, size);
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool SaveImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* rgba, int width, int height)
{
    if (!path || !rgba || width <= 0 || height <= 0) return false;
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (format == D3DXIFF_JPG) return stbi_write_jpg(p.c_str(), width, height, 4, rgba, 90) != 0;
    // BMP keeps no alpha on screen grabs: write RGB.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return stbi_write_bmp(p.c_str(), width, height, 3, rgb.data()) != 0;
}
