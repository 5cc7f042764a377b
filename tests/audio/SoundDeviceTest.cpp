#include "audio/SoundDevice.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace audiotest;

TEST(SoundDevice, CreateSoundRejectsBadRequestsAndEmptyData)
{
    ChooseAudioOutput(AudioOpenMode::Loopback);
    EnsureSoundDevice();
    ASSERT_NE(g_AudioDevice, nullptr);
    std::vector<uint8_t> image = WaveImage(Tone(1000, 0.1), PcmFormat(1, 22050, 16));
    std::vector<uint8_t> empty = WaveImage({}, PcmFormat(1, 22050, 16));
    CSound* sound = nullptr;
    struct Case {
        const char* what;
        const uint8_t* image;
        size_t size;
        DWORD voices;
        HRESULT expected;
    } cases[] = {
        {"no voices", image.data(), image.size(), 0, E_INVALIDARG},
        {"no name and no image", nullptr, 0, 1, E_INVALIDARG},
        {"empty data chunk", empty.data(), empty.size(), 1, E_FAIL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, c.voices, c.image, DWORD(c.size)),
                  c.expected)
            << c.what;
        EXPECT_EQ(sound, nullptr) << c.what;
    }

    ASSERT_EQ(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, 4, image.data(), DWORD(image.size())), S_OK);
    EXPECT_EQ(sound->GetVoiceCount(), 4u);
    EXPECT_EQ(sound->GetVoice(4), nullptr);
    EXPECT_EQ(sound->Stop(5, true), S_OK);
    // Every voice plays the one copy of the samples.
    sound->Play(0, 0, nullptr);
    sound->Play(0, 0, nullptr);
    std::vector<float> two = Render(2048);
    sound->Stop(-1, true);
    sound->Play(0, 0, nullptr);
    std::vector<float> one = Render(2048);
    EXPECT_NEAR(Rms(two, 0, 512), 2 * Rms(one, 0, 512), 1e-3);
    delete sound;
}

namespace {
// A WAVE image in the extensible form: the record, valid bits, a speaker
// mask and the sub-format's GUID (PCM, or IEEE float with first byte 3).
std::vector<uint8_t> ExtensibleImage(const std::vector<uint8_t>& pcm, int channels, int bits, int validBits,
                                     uint8_t subFormat)
{
    struct Extensible {
        WAVEFORMATEX format;
        uint16_t validBits;
        uint32_t channelMask;
        uint8_t subFormat[16];
    } extensible{PcmFormat(channels, 22050, bits),
                 uint16_t(validBits),
                 channels == 1 ? 0x4u : 0x3u,
                 {subFormat, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    static_assert(sizeof(Extensible) == 40);
    extensible.format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    extensible.format.cbSize = 22;
    return WaveImage(pcm, extensible.format);
}

// What the sound made from the image plays, from the start.
std::vector<float> Played(const std::vector<uint8_t>& image)
{
    CSound* sound = nullptr;
    if (FAILED(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, 1, image.data(), DWORD(image.size()))))
        return {};
    sound->Play(0, 0, nullptr);
    std::vector<float> out = Render(2048);
    delete sound;
    Render(1024);  // the mix runs dry before the next sound
    return out;
}
}  // namespace

// Files in the extensible form holding plain 8- or 16-bit PCM (every bit
// valid, or fewer with the rest zero) play exactly as the plain file of the
// same samples; other sample kinds in that form are still refused.
TEST(SoundDevice, AnExtensibleFileOfPlainPcmPlaysAsThePlainFile)
{
    ChooseAudioOutput(AudioOpenMode::Loopback);
    EnsureSoundDevice();
    ASSERT_NE(g_AudioDevice, nullptr);
    std::vector<uint8_t> eight;
    for (uint8_t v : Tone(700, 0.1)) eight.push_back(uint8_t(128 + (int8_t(v) / 2)));
    std::vector<uint8_t> twelve = Tone(900, 0.1);
    for (size_t i = 0; i < twelve.size(); i += 2) twelve[i] &= 0xF0;
    struct Case {
        const char* what;
        const std::vector<uint8_t>* pcm;
        int channels, bits, validBits;
    };
    const std::vector<uint8_t> stereo = Tone(500, 0.1);
    const Case cases[] = {
        {"8-bit mono", &eight, 1, 8, 8},
        {"16-bit stereo", &stereo, 2, 16, 16},
        {"12 valid bits in 16", &twelve, 1, 16, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> plain = Played(WaveImage(*c.pcm, PcmFormat(c.channels, 22050, c.bits)));
        ASSERT_GT(Rms(plain, 0), 0.01);
        EXPECT_EQ(Played(ExtensibleImage(*c.pcm, c.channels, c.bits, c.validBits, 0x01)), plain);
    }
    EXPECT_TRUE(Played(ExtensibleImage(stereo, 2, 16, 16, 0x03)).empty());
    EXPECT_TRUE(Played(ExtensibleImage(stereo, 1, 32, 24, 0x01)).empty());
}

// The shutdown closes the output once its last sound has gone: while one is
// still held it plays on, and a sound made after the close opens it again.
TEST(SoundDevice, TheOutputClosesAfterItsLastSoundAndOpensAgainForANewOne)
{
    ChooseAudioOutput(AudioOpenMode::Loopback);
    EnsureSoundDevice();
    const std::vector<uint8_t> image = WaveImage(Tone(1000, 0.5), PcmFormat(1, 22050, 16));
    CSound* sound = nullptr;
    ASSERT_EQ(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, 1, image.data(), DWORD(image.size())), S_OK);
    CloseSoundDevice();
    EXPECT_EQ(g_SoundDevice, nullptr);
    ASSERT_GT(AudioMixingRate(), 0) << "closed under a sound still held";
    sound->Play(0, 0, nullptr);
    EXPECT_GT(Rms(Render(2048), 0, 512), 0.05);
    delete sound;
    CloseSoundDevice();
    EXPECT_EQ(AudioMixingRate(), 0);

    EnsureSoundDevice();
    ASSERT_NE(g_AudioDevice, nullptr);
    ASSERT_EQ(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, 1, image.data(), DWORD(image.size())), S_OK);
    sound->Play(0, 0, nullptr);
    EXPECT_GT(Rms(Render(2048), 0, 512), 0.05);
    delete sound;
    CloseSoundDevice();
}
