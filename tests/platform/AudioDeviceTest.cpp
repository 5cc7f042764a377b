// The sound output's own thread against the program's: buffers released
// while the pump serves them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/AudioDevice.h"

namespace {

constexpr DWORD kBlock = 2048;
constexpr int kBlocks = 4;

// A ring of blocks with a notification at the end of each, as a stream makes.
AudioBuffer* MakeRing(AudioDevice* device)
{
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = kBlock * kBlocks;
    desc.lpwfxFormat = &format;
    AudioBuffer* ring = nullptr;
    if (FAILED(device->CreateSoundBuffer(&desc, &ring))) return nullptr;
    SoundPositionNotify positions[kBlocks];
    for (int i = 0; i < kBlocks; ++i) positions[i].dwOffset = DWORD(i + 1) * kBlock - 1;
    ring->SetNotificationPositions(kBlocks, positions, std::make_shared<AudioNotifyEvent>());
    return ring;
}

}  // namespace

// The pump thread of a sound card's output (the null output here) holds each
// ring it serves for a moment. A ring released meanwhile is freed once, by
// whichever of the two lets it go last, never used after; and once the last
// ring has gone the output closes, however the pump stood at that moment.
TEST(AudioDevicePump, RingsReleasedWhileThePumpServesThemGoOnceAndTheOutputCloses)
{
    AudioSetOpenMode(AudioOpenMode::Default);
    constexpr int kRounds = 20;
    constexpr int kRings = 200;
    int roundsLeftOpen = 0;
    for (int round = 0; round < kRounds; ++round) {
        AudioDevice* device = nullptr;
        ASSERT_EQ(AudioDevice::Create(&device), S_OK);
        std::vector<AudioBuffer*> rings;
        for (int i = 0; i < kRings; ++i) {
            AudioBuffer* ring = MakeRing(device);
            ASSERT_NE(ring, nullptr);
            rings.push_back(ring);
        }
        // The pump walks the rings in the order they were made: the last
        // made go first, while it has yet to reach them.
        for (auto it = rings.rbegin(); it != rings.rend(); ++it) (*it)->Release();
        roundsLeftOpen += !device->Release();
    }
    EXPECT_EQ(roundsLeftOpen, 0);
}
