#include "platform/ImageFile.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <string>

#include "platform/AtomicFile.h"

// stb reads only TGA and BMP: JPEG and PNG go to libjpeg-turbo and libpng,
// which are fuzzed upstream and patched by the distribution's security
// updates (the stb JPEG reader writes out of bounds on Huffman tables whose
// counts sum above 256).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

D3DXIMAGE_FILEFORMAT FormatOf(const uint8_t* data, int size)
{
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') return D3DXIFF_BMP;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8) return D3DXIFF_JPG;
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return D3DXIFF_PNG;
    return D3DXIFF_TGA;
}

bool SizeAccepted(int w, int h, int maxSide) { return w > 0 && h > 0 && w <= maxSide && h <= maxSide; }

bool DecodeJpeg(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(tj, data, (unsigned long)size, &w, &h, &subsampling, &colourspace) == 0 &&
        SizeAccepted(w, h, maxSide);
    if (ok) {
        out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
        // Progressive files may hold any number of scans; a few hundred is
        // plenty for a real picture and keeps a hostile one from taking minutes.
        const int result =
            tjDecompress2(tj, data, (unsigned long)size, out.rgba.data(), w, 0, h, TJPF_RGBA, TJFLAG_LIMITSCANS);
        // A warning (a truncated file, say) still leaves a complete picture,
        // the missing part grey, as the stb decoder gave it.
        ok = result == 0 || tjGetErrorCode(tj) == TJERR_WARNING;
    }
    tjDestroy(tj);
    if (!ok) return false;
    out.width = w;
    out.height = h;
    return true;
}

bool DecodePng(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size_t(size))) return false;
    if (!SizeAccepted(int(std::min<png_uint_32>(image.width, 1u << 30)),
                      int(std::min<png_uint_32>(image.height, 1u << 30)), maxSide)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    return true;
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The decoder fills pixels missing from a truncated uncompressed file with
// zeros; such a file's header lies about its size, and it is refused here.
bool UncompressedDataFits(const uint8_t* data, int size, D3DXIMAGE_FILEFORMAT format, int w, int h)
{
    uint64_t need = 0;
    if (format == D3DXIFF_TGA && size >= 18) {
        const uint8_t type = data[2];
        if (type != 1 && type != 2 && type != 3) return true;  // run-length data: the decoder checks as it goes
        const uint64_t colourMap = data[1] ? uint64_t(Le16(data + 5)) * ((data[7] + 7u) / 8u) : 0;
        need = 18 + uint64_t(data[0]) + colourMap + uint64_t(w) * uint64_t(h) * ((data[16] + 7u) / 8u);
    } else if (format == D3DXIFF_BMP && size >= 34) {
        const uint32_t compression = Le32(data + 30);
        if (compression != 0 && compression != 3) return true;
        const uint64_t bits = Le16(data + 28);
        const uint64_t row = (bits * uint64_t(w) + 31) / 32 * 4;
        need = uint64_t(Le32(data + 10)) + row * uint64_t(h);
    }
    return need <= uint64_t(size);
}

bool DecodeTgaOrBmp(const uint8_t* data, int size, D3DXIMAGE_FILEFORMAT format, DecodedImage& out, int maxSide)
{
    // The decoders' format probes may read a few bytes past the end of what
    // they are given; give them a copy with zeros behind it.
    std::vector<uint8_t> padded(size_t(size) + 64, 0);
    std::copy(data, data + size, padded.begin());
    data = padded.data();
    int w = 0, h = 0, channels = 0;
    // Check the header's size before decoding, so a lying header allocates nothing.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return false;
    if (!SizeAccepted(w, h, maxSide)) return false;
    if (!UncompressedDataFits(data, size, format, w, h)) return false;
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool DecodeImage(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    out = DecodedImage();
    // No image file of any of these formats is shorter than a TGA header.
    if (!data || size < 18) return false;
    const D3DXIMAGE_FILEFORMAT format = FormatOf(data, size);
    bool ok = false;
    switch (format) {
    case D3DXIFF_JPG: ok = DecodeJpeg(data, size, out, maxSide); break;
    case D3DXIFF_PNG: ok = DecodePng(data, size, out, maxSide); break;
    default: ok = DecodeTgaOrBmp(data, size, format, out, maxSide); break;
    }
    if (!ok) {
        out = DecodedImage();
        return false;
    }
    out.format = format;
    return true;
}

bool SaveImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* rgba, int width, int height)
{
    if (!path || !rgba || width <= 0 || height <= 0) return false;
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::vector<uint8_t> bytes;
    bool encoded = false;
    if (format == D3DXIFF_JPG) {
        encoded = stbi_write_jpg_to_func(AppendBytes, &bytes, width, height, 4, rgba, 90) != 0;
    } else {
        // BMP keeps no alpha on screen grabs: write RGB.
        std::vector<uint8_t> rgb(size_t(width) * height * 3);
        for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
            rgb[i * 3] = rgba[i * 4];
            rgb[i * 3 + 1] = rgba[i * 4 + 1];
            rgb[i * 3 + 2] = rgba[i * 4 + 2];
        }
        encoded = stbi_write_bmp_to_func(AppendBytes, &bytes, width, height, 3, rgb.data()) != 0;
    }
    return encoded && WriteFileAtomically(p, bytes.data(), bytes.size());
}
