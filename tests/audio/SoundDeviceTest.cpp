#include "audio/SoundDevice.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace audiotest;

TEST(SoundDevice, CreateSoundRejectsBadRequestsAndEmptyData)
{
    AudioSetOpenMode(AudioOpenMode::Loopback);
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
