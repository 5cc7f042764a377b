#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/ImageFile.h"

namespace {

// A 5 x 3 picture with a different colour in every pixel, alpha included.
std::vector<uint8_t> Pattern()
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 15; ++i)
        rgba.insert(rgba.end(), {uint8_t(i * 17), uint8_t(255 - i * 9), uint8_t(i * 5), uint8_t(100 + i)});
    return rgba;
}

void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> Encoded(D3DXIMAGE_FILEFORMAT format, const std::vector<uint8_t>& rgba, int w, int h)
{
    std::vector<uint8_t> out;
    stbi_write_tga_with_rle = 0;
    switch (format) {
    case D3DXIFF_PNG: stbi_write_png_to_func(Append, &out, w, h, 4, rgba.data(), w * 4); break;
    case D3DXIFF_JPG: stbi_write_jpg_to_func(Append, &out, w, h, 4, rgba.data(), 100); break;
    case D3DXIFF_BMP: stbi_write_bmp_to_func(Append, &out, w, h, 4, rgba.data()); break;
    default: stbi_write_tga_to_func(Append, &out, w, h, 4, rgba.data()); break;
    }
    return out;
}

std::vector<uint8_t> SourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<uint8_t>& v, size_t at)
{
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// The same BMP with its rows stored top row first, as many programs write
// them: the rows in the other order and the height negative.
std::vector<uint8_t> TopRowFirst(const std::vector<uint8_t>& bmp)
{
    std::vector<uint8_t> out = bmp;
    const size_t offset = Le32(bmp, 10), width = Le32(bmp, 18), height = Le32(bmp, 22);
    const size_t row = (size_t(bmp[28] | bmp[29] << 8) * width + 31) / 32 * 4;
    for (size_t y = 0; y < height; ++y)
        std::copy_n(bmp.begin() + long(offset + y * row), row, out.begin() + long(offset + (height - 1 - y) * row));
    const uint32_t negative = uint32_t(-int32_t(height));
    for (int i = 0; i < 4; ++i) out[22 + size_t(i)] = uint8_t(negative >> (8 * i));
    return out;
}

DecodedImage Decoded(const std::vector<uint8_t>& file)
{
    DecodedImage image;
    EXPECT_TRUE(DecodeImage(file.data(), int(file.size()), image));
    return image;
}

// The largest difference of a colour channel; alpha must be the same.
int ColourDifference(const DecodedImage& a, const DecodedImage& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.rgba.size() != b.rgba.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (i % 4 == 3)
            EXPECT_EQ(a.rgba[i], b.rgba[i]) << "alpha at pixel " << i / 4;
        else
            most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return most;
}

}  // namespace

TEST(ImageFile, EveryFormatDecodesToItsPixels)
{
    const std::vector<uint8_t> rgba = Pattern();
    struct Case {
        D3DXIMAGE_FILEFORMAT format;
        int tolerance;  // JPEG is lossy, and keeps no alpha
        bool alpha;
    };
    for (const Case& c : {Case{D3DXIFF_TGA, 0, true}, Case{D3DXIFF_BMP, 0, true}, Case{D3DXIFF_PNG, 0, true},
                          Case{D3DXIFF_JPG, 60, false}}) {
        const std::vector<uint8_t> file = Encoded(c.format, rgba, 5, 3);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file.data(), int(file.size()), image)) << c.format;
        EXPECT_EQ(image.format, c.format);
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        ASSERT_EQ(image.rgba.size(), rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(image.rgba[i], c.alpha ? rgba[i] : 255) << c.format << " byte " << i;
                continue;
            }
            EXPECT_LE(std::abs(int(image.rgba[i]) - int(rgba[i])), c.tolerance) << c.format << " byte " << i;
        }
    }
}

// A JPEG whose Huffman table counts add up past 256: the old decoder wrote
// past its tables (the sanitizers stop this test there); now it is refused.
// One picture saved in the PNG forms files come in decodes to the same
// pixels: 16-bit samples give their high byte whether or not an sRGB chunk
// says how to take them, and palettes, grey, interlacing and transparency
// come out as 8-bit RGBA.
TEST(ImageFile, EveryPngFormOfAPictureDecodesAlike)
{
    const std::vector<uint8_t> rgba = {0x80, 0x40, 0x20, 0xFF, 0xFF, 0x00, 0x7F, 0x80, 0x00, 0x00, 0x00, 0xFF,
                                       0x12, 0x34, 0x56, 0x01, 0xC0, 0xC0, 0xC0, 0xFF, 0x80, 0x40, 0x20, 0xFF};
    std::vector<uint8_t> grey = rgba;
    for (size_t i = 0; i < grey.size(); i += 4) grey[i + 1] = grey[i + 2] = grey[i];
    struct Case {
        const char* name;
        PngOptions options;
        const std::vector<uint8_t>* picture;
    };
    const Case cases[] = {
        {"8-bit", {}, &rgba},
        {"16-bit", {16, false, false, false, false}, &rgba},
        {"16-bit with sRGB", {16, false, false, true, false}, &rgba},
        {"16-bit interlaced", {16, false, false, false, true}, &rgba},
        {"palette", {8, false, true, false, false}, &rgba},
        {"16-bit grey", {16, true, false, false, false}, &grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodePng(c.picture->data(), 3, 2, c.options, file));
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file.data(), int(file.size()), image));
        EXPECT_EQ(image.format, D3DXIFF_PNG);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.rgba, *c.picture);
    }
}

TEST(ImageFile, DamagedAndOversizedFilesAreRefused)
{
    const std::vector<uint8_t> dht = SourceFile("fuzz/corpus/fuzz_image/dht_counts_over_256.jpg");
    ASSERT_EQ(dht.size(), 81u);
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(dht.data(), int(dht.size()), image));
    EXPECT_TRUE(image.rgba.empty());

    const std::vector<uint8_t> rgba = Pattern();
    for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_PNG, D3DXIFF_JPG}) {
        std::vector<uint8_t> file = Encoded(format, rgba, 5, 3);
        // Cut before the pixel data: nothing to show.
        EXPECT_FALSE(DecodeImage(file.data(), 30, image)) << format;
        // Larger than the caller accepts.
        file = Encoded(format, std::vector<uint8_t>(40 * 4 * 4, 200), 40, 4);
        EXPECT_FALSE(DecodeImage(file.data(), int(file.size()), image, 32)) << format;
        EXPECT_TRUE(DecodeImage(file.data(), int(file.size()), image, 40)) << format;
    }
}

// A file cut short gives no picture in any format: the decoders would fill
// what is missing (zeros for a run-length TGA, grey for a JPEG) and call the
// rest a picture. A JPEG whose thumbnail ends inside the cut part, and one
// with bytes after its end, still decode whole.
TEST(ImageFile, APictureCutShortIsRefusedInEveryFormat)
{
    // A 64 x 64 picture of noise with runs in it, so each form has data to cut.
    std::vector<uint8_t> rgba;
    uint32_t seed = 7;
    for (int i = 0; i < 64 * 64; ++i) {
        if (i % 3 == 0) seed = seed * 1664525u + 1013904223u;
        rgba.insert(rgba.end(), {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255});
    }
    std::vector<uint8_t> rle, jpeg, thumbnail;
    ASSERT_TRUE(EncodeTgaRle(rgba.data(), 64, 64, rle));
    ASSERT_TRUE(EncodeJpeg(rgba.data(), 64, 64, {}, jpeg));
    ASSERT_TRUE(EncodeJpeg(rgba.data(), 8, 8, {}, thumbnail));
    // The thumbnail in an APP1 segment right after the start of image.
    std::vector<uint8_t> withThumbnail = {0xFF, 0xD8, 0xFF, 0xE1};
    const size_t length = 2 + 6 + thumbnail.size();
    withThumbnail.insert(withThumbnail.end(), {uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    withThumbnail.insert(withThumbnail.end(), thumbnail.begin(), thumbnail.end());
    withThumbnail.insert(withThumbnail.end(), jpeg.begin() + 2, jpeg.end());
    std::vector<uint8_t> trailing = jpeg;
    trailing.insert(trailing.end(), 100, 0x55);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"TGA", Encoded(D3DXIFF_TGA, rgba, 64, 64)},
        {"run-length TGA", rle},
        {"BMP", Encoded(D3DXIFF_BMP, rgba, 64, 64)},
        {"PNG", Encoded(D3DXIFF_PNG, rgba, 64, 64)},
        {"JPEG", jpeg},
        {"JPEG with a thumbnail", withThumbnail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(c.file.data(), int(c.file.size()), image));
        EXPECT_EQ(image.width, 64);
        for (size_t cut : {c.file.size() / 2, c.file.size() * 9 / 10}) {
            EXPECT_FALSE(DecodeImage(c.file.data(), int(cut), image)) << "cut to " << cut << " bytes";
            EXPECT_TRUE(image.rgba.empty());
        }
    }
    DecodedImage image;
    EXPECT_TRUE(DecodeImage(trailing.data(), int(trailing.size()), image));
    EXPECT_EQ(image.width, 64);
}

// BMP drops the alpha; TGA keeps it.
TEST(ImageFile, SavedPicturesReadBack)
{
    const std::vector<uint8_t> rgba = Pattern();
    for (const auto& [name, format, alpha] :
         {std::tuple{"shot.bmp", D3DXIFF_BMP, false}, std::tuple{"picture.tga", D3DXIFF_TGA, true}}) {
        ASSERT_TRUE(SaveImageFile(name, format, rgba.data(), 5, 3)) << name;
        std::ifstream in(name, std::ios::binary);
        const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(file.data(), int(file.size()), image)) << name;
        ASSERT_EQ(image.rgba.size(), rgba.size());
        for (size_t i = 0; i < rgba.size(); ++i)
            EXPECT_EQ(image.rgba[i], i % 4 == 3 && !alpha ? 255 : rgba[i]) << name << " " << i;
    }
    EXPECT_FALSE(SaveImageFile("no-such-folder\\shot.jpg", D3DXIFF_JPG, rgba.data(), 5, 3));
}

// Rows stored top row first (a negative height) decode upright, the same as
// the usual bottom-up file; cut short by a row, such a file is refused as
// the bottom-up one is.
TEST(ImageFile, ABmpStoredTopRowFirstDecodesUpright)
{
    const std::vector<uint8_t> rgba = Pattern();
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<uint8_t> bottomUp;
        ASSERT_TRUE(
            stbi_write_bmp_to_func(Append, &bottomUp, 5, 3, channels, channels == 4 ? rgba.data() : rgb.data()));
        const std::vector<uint8_t> topDown = TopRowFirst(bottomUp);
        ASSERT_NE(topDown, bottomUp);
        const DecodedImage upright = Decoded(bottomUp), image = Decoded(topDown);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        EXPECT_EQ(image.rgba, upright.rgba);
        const size_t row = (size_t(channels) * 8 * 5 + 31) / 32 * 4;
        DecodedImage cut;
        EXPECT_FALSE(DecodeImage(topDown.data(), int(topDown.size() - row), cut));
    }
}

// Files other programs write decode to the picture they were made from: a
// run-length encoded 8-bit BMP and an Adobe CMYK JPEG as ImageMagick writes
// them, and a YCCK JPEG (Photoshop's form) of the same inverted inks. A
// run-length BMP cut short is refused.
TEST(ImageFile, RunLengthBmpsAndCmykJpegsDecodeToThePicturesTheyWereMadeFrom)
{
    const std::string fixtures = "tests/platform/fixtures/";
    const DecodedImage rle = Decoded(SourceFile(fixtures + "rle8.bmp"));
    EXPECT_EQ(ColourDifference(rle, Decoded(SourceFile(fixtures + "rle8.png"))), 0);
    const DecodedImage cmykSource = Decoded(SourceFile(fixtures + "cmyk.png"));
    EXPECT_LE(ColourDifference(Decoded(SourceFile(fixtures + "cmyk.jpg")), cmykSource), 4);

    // Inverted inks: 255 is no ink. Black takes what the three share.
    std::vector<uint8_t> inks;
    for (size_t i = 0; i < cmykSource.rgba.size(); i += 4) {
        const uint8_t k = std::max({cmykSource.rgba[i], cmykSource.rgba[i + 1], cmykSource.rgba[i + 2]});
        for (size_t c = 0; c < 3; ++c) inks.push_back(uint8_t(k ? 255 * cmykSource.rgba[i + c] / k : 255));
        inks.push_back(k);
    }
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, inks.data(), cmykSource.width, 0, cmykSource.height, TJPF_CMYK, &jpeg, &size, TJSAMP_444,
                          100, 0),
              0);
    const std::vector<uint8_t> ycck(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    EXPECT_LE(ColourDifference(Decoded(ycck), cmykSource), 4);

    const std::vector<uint8_t> bmp = SourceFile(fixtures + "rle8.bmp");
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(bmp.data(), int(bmp.size()) - 40, image));
}
