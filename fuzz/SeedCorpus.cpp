// fuzzseeds <folder>: writes small seed files of the real formats the media
// readers take, made with the project's own writers and encoders, into
// <folder>/<fuzz target>/. The fuzz runs start from them beside the seeds
// kept in fuzz/corpus/. The same program writes the same bytes every time.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "platform/AtomicFile.h"
#include "platform/ImageFile.h"
#include "platform/OggVorbisEncoder.h"
#include "platform/TheoraWriter.h"

namespace {

namespace fs = std::filesystem;

// Root folder taken from the command line; each fuzz target gets a subfolder of this name under
// it.
fs::path g_root;
// Cleared by any failed Put, so main returns 1 while the remaining seeds are still written.
bool g_ok = true;

// Writes one seed into g_root/target/name. An empty byte vector, which Wave returns when a step
// fails, counts as a failure and is reported instead of written.
void Put(const char* target, const char* name, const std::vector<uint8_t>& bytes)
{
    const fs::path folder = g_root / target;
    std::error_code ec;
    // The error code is ignored here: a folder that could not be made shows up as a failed write
    // just below.
    fs::create_directories(folder, ec);
    if (bytes.empty() || !WriteFileAtomically((folder / name).string(), bytes.data(), bytes.size())) {
        std::fprintf(stderr, "fuzzseeds: could not make %s/%s\n", target, name);
        g_ok = false;
    }
}

// 16 x 12 pixels: two gradients, a few flat blocks and a soft alpha edge.
constexpr int kW = 16, kH = 12;
// Row-major RGBA with 4 bytes per pixel, 16*12*4 = 768 bytes. Red is x*16 (0..240) and green is
// y*21 (0..231). Blue alternates 200/40 over 4x4 blocks. Alpha is 255 up to x = 11, then falls
// 205, 155, 105, 55 for x = 12..15.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            rgba.insert(rgba.end(),
                        {uint8_t(x * 16), uint8_t(y * 21), uint8_t((x / 4 + y / 4) % 2 ? 200 : 40),
                         uint8_t(x < 12 ? 255 : 255 - (x - 11) * 50)});
    return rgba;
}

// The same picture in few colours, for an indexed file.
std::vector<uint8_t> FewColours()
{
    std::vector<uint8_t> rgba = Picture();
    // Masking with 0xC0 keeps only the top two bits of every channel, so each channel has at most
    // four values (for example 240 and 205 both become 192), and the picture fits a palette.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(rgba[i] & 0xC0);
    return rgba;
}

void Images()
{
    const std::vector<uint8_t> picture = Picture(), few = FewColours();
    // One output buffer serves every encoder call below, and each result is written out before the
    // next encode.
    std::vector<uint8_t> out;
    const struct {
        const char* name;
        JpegOptions options;
    } jpegs[] = {{"progressive.jpg", {85, false, true}},
                 {"grey.jpg", {85, true, false}},
                 {"grey_progressive.jpg", {60, true, true}}};
    for (const auto& j : jpegs) {
        EncodeJpeg(picture.data(), kW, kH, j.options, out);
        Put("fuzz_image", j.name, out);
    }
    const struct {
        const char* name;
        PngOptions options;
        const std::vector<uint8_t>* pixels;
    } pngs[] = {{"rgba16.png", {16, false, false, false, false}, &picture},
                {"rgba16_srgb.png", {16, false, false, true, false}, &picture},
                {"grey16_interlaced.png", {16, true, false, false, true}, &picture},
                {"palette.png", {8, false, true, false, false}, &few},
                {"palette_interlaced.png", {8, false, true, false, true}, &few}};
    for (const auto& p : pngs) {
        EncodePng(p.pixels->data(), kW, kH, p.options, out);
        Put("fuzz_image", p.name, out);
        // PNG and TGA seeds go to both the image and the font-image targets; the JPEGs go only to
        // fuzz_image.
        Put("fuzz_fontimage", p.name, out);
    }
    EncodeTgaRle(picture.data(), kW, kH, out);
    Put("fuzz_image", "rle.tga", out);
    Put("fuzz_fontimage", "rle.tga", out);
}

// A WAVE image of the format and its sample bytes, through the sound layer's
// writer; format points at the record and its extra bytes.
std::vector<uint8_t> Wave(const WAVEFORMATEX* format, const std::vector<uint8_t>& samples)
{
    // Any failing step of the writer gives an empty vector, which Put then reports.
    WaveFile wave;
    DWORD written = 0;
    if (FAILED(wave.CreateImage()) || FAILED(wave.WriteHeader(format)) ||
        FAILED(wave.Write(DWORD(samples.size()), samples.data(), &written)) || FAILED(wave.Close()))
        return {};
    return wave.GetImage();
}

void Waves()
{
    // 8-bit mono: unsigned samples around 128.
    std::vector<uint8_t> samples;
    // 128 + 100*sin stays within 28..228, inside the unsigned 8-bit range.
    for (int i = 0; i < 200; ++i) samples.push_back(uint8_t(128 + 100 * std::sin(i * 0.3)));
    // WAVEFORMATEX fields in order: tag, 1 channel, 11025 samples/s, 11025 bytes/s (rate times
    // block align 1), block align 1, 8 bits, no extra bytes.
    const WAVEFORMATEX pcm8{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    const std::vector<uint8_t> eight = Wave(&pcm8, samples);
    Put("fuzz_wavefile", "pcm8_mono.wav", eight);
    Put("fuzz_riff", "pcm8_mono.wav", eight);

    // 16-bit stereo in the extensible form: valid bits, channel mask and the
    // PCM sub-format's GUID after the record.
    struct Extensible {
        WAVEFORMATEX format;
        uint16_t validBits;
        uint32_t channelMask;
        uint8_t subFormat[16];
    } extensible{{0xFFFE, 2, 22050, 22050 * 4, 4, 16, 22},
                 16,
                 0x3,
                 {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // The record's 18 bytes plus the 22 extra bytes: this proves there is no padding, so the extra
    // bytes directly follow the record Wave is handed.
    static_assert(sizeof(Extensible) == 40);
    samples.clear();
    for (int i = 0; i < 100; ++i) {
        // Left stays within ±12000 and right is minus half of it, so both fit int16.
        const int16_t left = int16_t(12000 * std::sin(i * 0.2)), right = int16_t(-left / 2);
        // Each sample goes in little-endian byte order, left before right: 100 frames of 4 bytes,
        // 400 bytes in all.
        for (int16_t v : {left, right}) samples.insert(samples.end(), {uint8_t(v & 0xFF), uint8_t(uint16_t(v) >> 8)});
    }
    const std::vector<uint8_t> wide = Wave(&extensible.format, samples);
    Put("fuzz_wavefile", "extensible_16_stereo.wav", wide);
    Put("fuzz_riff", "extensible_16_stereo.wav", wide);
}

// Interleaved float frames, frames*channels values. Channel c runs at (c+1) times step, with
// amplitude 0.4.
std::vector<float> Tone(int channels, int frames, float step)
{
    std::vector<float> pcm;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) pcm.push_back(0.4f * std::sin(float(i) * step * float(c + 1)));
    return pcm;
}

void SoundAndVideo()
{
    Put("fuzz_ogg", "mono_22050.ogg", EncodeOggVorbis(Tone(1, 4000, 0.05f), 1, 22050, 0.0f, 3));
    // This stereo stream is kept because it also becomes the sound track of each Theora clip.
    const std::vector<uint8_t> sound = EncodeOggVorbis(Tone(2, 4000, 0.07f), 2, 22050, 0.1f, 9);
    Put("fuzz_ogg", "stereo_22050.ogg", sound);

    const struct {
        const char* name;
        TheoraChroma chroma;
    } clips[] = {{"chroma422_vorbis.ogv", TheoraChroma::k422}, {"chroma444_vorbis.ogv", TheoraChroma::k444}};
    for (const auto& c : clips) {
        TheoraClip clip;
        clip.width = 32;
        clip.height = 16;
        clip.fpsNumerator = 8;
        clip.quality = 32;
        clip.chroma = c.chroma;
        for (int f = 0; f < 4; ++f) {
            // Pixels are 0xAARRGGBB, fully opaque. Red shifts by 40 and blue by 60 per frame (blue
            // reaches 180 at f = 3), so all four frames differ.
            std::vector<uint32_t> frame(size_t(clip.width) * size_t(clip.height));
            for (int y = 0; y < clip.height; ++y)
                for (int x = 0; x < clip.width; ++x)
                    frame[size_t(y) * size_t(clip.width) + size_t(x)] =
                        0xFF000000u | uint32_t((x * 8 + f * 40) & 255) << 16 | uint32_t(y * 16) << 8 | uint32_t(f * 60);
            clip.frames.push_back(std::move(frame));
        }
        clip.soundTrack = sound;
        std::vector<uint8_t> out;
        EncodeTheoraClip(clip, out);
        Put("fuzz_movie", c.name, out);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is taken. A usage error returns 2, which keeps it apart from 1, the
    // code for a failed seed.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds <folder>\n");
        return 2;
    }
    g_root = argv[1];
    Images();
    Waves();
    SoundAndVideo();
    return g_ok ? 0 : 1;
}
