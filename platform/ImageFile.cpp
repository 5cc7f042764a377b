#include "platform/ImageFile.h"

#include <SDL.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <string>

#include "platform/AtomicFile.h"

// stb reads only TGA and BMP: JPEG and PNG go to libjpeg-turbo and libpng,
// which are fuzzed upstream and patched by the distribution's security
// updates (the stb JPEG reader writes out of bounds on Huffman tables whose
// counts sum above 256). Run-length encoded BMPs, which stb refuses, go to
// SDL's BMP reader.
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

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

// Whether the file carries Adobe's APP14 marker before its first scan. Files
// with it (Photoshop's, and most other writers' CMYK) store the ink amounts
// inverted: 255 is no ink.
bool HasAdobeMarker(const uint8_t* data, size_t size)
{
    size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;  // start of scan, end of image
        const size_t length = Be16(data + at + 2);
        if (length < 2) break;
        if (marker == 0xEE && length >= 7 && at + 9 <= size && std::memcmp(data + at + 4, "Adobe", 5) == 0) return true;
        at += 2 + length;
    }
    return false;
}

// CMYK ink amounts to RGB, the plain way (no colour profile): each colour
// channel is what its ink and the black leave of white.
void CmykToRgba(std::vector<uint8_t>& pixels, bool inverted)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const int k = inverted ? pixels[i + 3] : 255 - pixels[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            const int left = inverted ? pixels[i + c] : 255 - pixels[i + c];
            pixels[i + c] = uint8_t((left * k + 127) / 255);
        }
        pixels[i + 3] = 255;
    }
}

// Whether the file goes on, past the headers and its first scan, to an end
// of image. One cut short stops inside its scans: the decoder would fill the
// rest of the picture with grey and call that a warning. Segments are
// passed over by their lengths (so an embedded thumbnail's end of image does
// not count), and junk between them as the decoder passes it; inside the
// scans a 0xFF byte is always followed by 0x00 or a marker, so the bytes
// FF D9 there are the end of image.
bool ReachesEndOfImage(const uint8_t* data, size_t size)
{
    size_t at = 2;
    for (;;) {
        while (at < size && data[at] != 0xFF) ++at;
        while (at + 1 < size && data[at + 1] == 0xFF) ++at;  // fill bytes
        if (at + 4 > size) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xD9) return false;  // an end before any scan: no picture
        const size_t length = Be16(data + at + 2);
        if (length < 2) return false;
        at += 2 + length;
        if (marker == 0xDA) break;
    }
    for (size_t end = size; end >= at + 2; --end)
        if (data[end - 2] == 0xFF && data[end - 1] == 0xD9) return true;
    return false;
}

bool DecodeJpeg(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    if (!ReachesEndOfImage(data, size_t(size))) return false;
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    bool ok = tjDecompressHeader3(tj, data, (unsigned long)size, &w, &h, &subsampling, &colourspace) == 0 &&
        SizeAccepted(w, h, maxSide);
    // Four-channel files (CMYK, or YCCK as Adobe stores it) decode as ink
    // amounts, which become RGB here; the library converts no further.
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    if (ok) {
        out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
        // Progressive files may hold any number of scans; a few hundred is
        // plenty for a real picture and keeps a hostile one from taking minutes.
        const int result = tjDecompress2(tj, data, (unsigned long)size, out.rgba.data(), w, 0, h,
                                         cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS);
        // A warning about data the decoder could pass over (junk between
        // segments, say) still leaves the whole picture; a file cut short
        // was refused above.
        ok = result == 0 || tjGetErrorCode(tj) == TJERR_WARNING;
    }
    tjDestroy(tj);
    if (!ok) return false;
    if (cmyk) CmykToRgba(out.rgba, HasAdobeMarker(data, size_t(size)));
    out.width = w;
    out.height = h;
    return true;
}

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) png_error(png, "cut short");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Errors jump back to the reader's or writer's setjmp; warnings are dropped.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports an error by a long jump back into this function: nothing
// in it may need a destructor, and what it fills belongs to the caller.
bool ReadPngPixels(png_structp png, png_infop info, int maxSide, DecodedImage& out, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, png_uint_32(maxSide), png_uint_32(maxSide));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!SizeAccepted(int(width), int(height), maxSide)) return false;
    // Palettes, small grey samples and transparency chunks become 8-bit RGBA.
    // Sixteen-bit samples keep their high byte, as other decoders take them,
    // and no gamma or colour-space chunk changes a value: a picture saved
    // with 8 or 16 bits decodes alike.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) return false;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    out.width = int(width);
    out.height = int(height);
    return true;
}

bool DecodePng(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngSource source{data, size_t(size), 0};
    std::vector<png_bytep> rows;
    bool ok = false;
    if (info) {
        png_set_read_fn(png, &source, ReadPngBytes);
        ok = ReadPngPixels(png, info, maxSide, out, rows);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return ok;
}

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// Whether the run-length packets of a TGA, from byte at on, cover its w x h
// pixels of pixelBytes each within size bytes.
bool RunLengthTgaFits(const uint8_t* data, int size, uint64_t at, int w, int h, uint64_t pixelBytes)
{
    uint64_t left = uint64_t(w) * uint64_t(h);
    while (left > 0) {
        if (at >= uint64_t(size)) return false;
        const uint8_t packet = data[at++];
        const uint64_t count = (packet & 0x7Fu) + 1;
        at += packet & 0x80 ? pixelBytes : count * pixelBytes;
        left -= std::min(left, count);
    }
    return at <= uint64_t(size);
}

// The decoder fills pixels missing from a truncated file (uncompressed, or a
// run-length TGA) with zeros; such a file's header lies about its size, and
// it is refused here.
bool UncompressedDataFits(const uint8_t* data, int size, D3DXIMAGE_FILEFORMAT format, int w, int h)
{
    uint64_t need = 0;
    if (format == D3DXIFF_TGA && size >= 18) {
        const uint8_t type = data[2];
        const uint64_t colourMap = data[1] ? uint64_t(Le16(data + 5)) * ((data[7] + 7u) / 8u) : 0;
        const uint64_t pixels = 18 + uint64_t(data[0]) + colourMap, pixelBytes = (data[16] + 7u) / 8u;
        if (type == 9 || type == 10 || type == 11) return RunLengthTgaFits(data, size, pixels, w, h, pixelBytes);
        if (type != 1 && type != 2 && type != 3) return true;
        need = pixels + uint64_t(w) * uint64_t(h) * pixelBytes;
    } else if (format == D3DXIFF_BMP && size >= 34) {
        const uint32_t compression = Le32(data + 30);
        if (compression != 0 && compression != 3) return true;
        const uint64_t bits = Le16(data + 28);
        const uint64_t row = (bits * uint64_t(w) + 31) / 32 * 4;
        need = uint64_t(Le32(data + 10)) + row * uint64_t(h);
    }
    return need <= uint64_t(size);
}

// BMP's compression field: 1 and 2 are run-length encoded rows of 8 and 4 bits.
bool IsRunLengthBmp(const uint8_t* data, int size)
{
    if (size < 34 || Le32(data + 14) < 40) return false;
    const uint32_t compression = Le32(data + 30);
    return compression == 1 || compression == 2;
}

// Run-length encoded BMPs through SDL's reader: the header's size is checked
// first, then the palette's colours become RGBA. Such files are stored
// bottom row first, and SDL turns them upright.
bool DecodeRunLengthBmp(const uint8_t* data, int size, DecodedImage& out, int maxSide)
{
    const int w = int(Le32(data + 18)), h = int(Le32(data + 22));
    if (!SizeAccepted(w, h, maxSide)) return false;
    SDL_RWops* source = SDL_RWFromConstMem(data, size);
    if (!source) return false;
    SDL_Surface* loaded = SDL_LoadBMP_RW(source, 1);
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    const bool ok = rgba->w == w && rgba->h == h && SDL_LockSurface(rgba) == 0;
    if (ok) {
        out.rgba.resize(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.rgba.data() + size_t(y) * size_t(w) * 4,
                        static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch), size_t(w) * 4);
        SDL_UnlockSurface(rgba);
        out.width = w;
        out.height = h;
    }
    SDL_FreeSurface(rgba);
    return ok;
}

bool DecodeTgaOrBmp(const uint8_t* data, int size, D3DXIMAGE_FILEFORMAT format, DecodedImage& out, int maxSide)
{
    if (format == D3DXIFF_BMP && IsRunLengthBmp(data, size)) return DecodeRunLengthBmp(data, size, out, maxSide);
    // The decoders' format probes may read a few bytes past the end of what
    // they are given; give them a copy with zeros behind it.
    std::vector<uint8_t> padded(size_t(size) + 64, 0);
    std::copy(data, data + size, padded.begin());
    data = padded.data();
    int w = 0, h = 0, channels = 0;
    // Check the header's size before decoding, so a lying header allocates nothing.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return false;
    // A BMP whose rows are stored top row first gives a negative height; the
    // decoder turns it upright, and its size is the height's magnitude.
    if (format == D3DXIFF_BMP && h < 0 && h != INT_MIN) h = -h;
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
    } else if (format == D3DXIFF_TGA) {
        encoded = EncodeTga(rgba, width, height, bytes);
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

namespace {

void WritePngBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

// The rows as the file stores them (colour type and samples chosen by the
// options), and the palette with its alpha for indexed colours.
struct PngRows {
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int channels = 4;
    std::vector<uint8_t> bytes;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;
};

bool MakePngRows(const uint8_t* rgba, size_t pixels, const PngOptions& options, PngRows& rows)
{
    bool alpha = false;
    for (size_t i = 0; i < pixels; ++i) alpha = alpha || rgba[i * 4 + 3] != 255;
    if (options.palette) {
        rows.colourType = PNG_COLOR_TYPE_PALETTE;
        rows.channels = 1;
        std::vector<uint32_t> colours;
        for (size_t i = 0; i < pixels; ++i) {
            uint32_t c;
            std::memcpy(&c, rgba + i * 4, 4);
            auto at = std::find(colours.begin(), colours.end(), c);
            if (at == colours.end()) {
                if (colours.size() == 256) return false;
                at = colours.insert(colours.end(), c);
            }
            rows.bytes.push_back(uint8_t(at - colours.begin()));
        }
        for (uint32_t c : colours) {
            uint8_t p[4];
            std::memcpy(p, &c, 4);
            rows.palette.push_back({p[0], p[1], p[2]});
            if (alpha) rows.paletteAlpha.push_back(p[3]);
        }
        return true;
    }
    rows.colourType = options.grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                   : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    const int kept[4] = {0, options.grey ? 3 : 1, 2, 3};
    rows.channels = (options.grey ? 1 : 3) + (alpha ? 1 : 0);
    const int bytesPerSample = options.bitDepth == 16 ? 2 : 1;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < rows.channels; ++c) {
            const uint8_t v = rgba[i * 4 + size_t(kept[c])];
            for (int b = 0; b < bytesPerSample; ++b) rows.bytes.push_back(v);  // big-endian v * 257
        }
    return true;
}

// libpng reports an error by a long jump back into this function: nothing
// in it may need a destructor, and what it uses belongs to the caller.
bool WritePngImage(png_structp png, png_infop info, int width, int height, const PngOptions& options, PngRows& rows,
                   std::vector<png_bytep>& rowPointers)
{
    if (setjmp(png_jmpbuf(png))) return false;
    const int depth = rows.colourType == PNG_COLOR_TYPE_PALETTE ? 8 : options.bitDepth;
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, rows.colourType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!rows.palette.empty()) png_set_PLTE(png, info, rows.palette.data(), int(rows.palette.size()));
    if (!rows.paletteAlpha.empty())
        png_set_tRNS(png, info, rows.paletteAlpha.data(), int(rows.paletteAlpha.size()), nullptr);
    if (options.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    const size_t stride = size_t(width) * size_t(rows.channels) * (depth == 16 ? 2 : 1);
    rowPointers.resize(size_t(height));
    for (int y = 0; y < height; ++y) rowPointers[size_t(y)] = rows.bytes.data() + size_t(y) * stride;
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool EncodePng(const uint8_t* rgba, int width, int height, const PngOptions& options, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || width <= 0 || height <= 0 || (options.bitDepth != 8 && options.bitDepth != 16) ||
        (options.palette && options.bitDepth != 8))
        return false;
    PngRows rows;
    if (!MakePngRows(rgba, size_t(width) * size_t(height), options, rows)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rowPointers;
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &out, WritePngBytes, FlushPng);
        ok = WritePngImage(png, info, width, height, options, rows, rowPointers);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok) out.clear();
    return ok;
}

bool EncodeJpeg(const uint8_t* rgba, int width, int height, const JpegOptions& options, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || width <= 0 || height <= 0) return false;
    tjhandle tj = tjInitCompress();
    if (!tj) return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok =
        tjCompress2(tj, rgba, width, 0, height, TJPF_RGBA, &jpeg, &size, options.grey ? TJSAMP_GRAY : TJSAMP_420,
                    options.quality, options.progressive ? TJFLAG_PROGRESSIVE : 0) == 0;
    if (ok) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return ok;
}

bool EncodeTga(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || width <= 0 || height <= 0) return false;
    stbi_write_tga_with_rle = 0;
    return stbi_write_tga_to_func(AppendBytes, &out, width, height, 4, rgba) != 0;
}

bool EncodeTgaRle(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgba || width <= 0 || height <= 0) return false;
    stbi_write_tga_with_rle = 1;
    return stbi_write_tga_to_func(AppendBytes, &out, width, height, 4, rgba) != 0;
}
