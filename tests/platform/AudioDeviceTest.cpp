// The sound output's own thread against the program's: buffers released
// while the pump serves them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

// Lets the ring asked for go, once, from another thread, in the pump's pass
// just after the pump read its reference count and before it takes a
// reference: the probe waits until the count has fallen to nothing.
struct ReleaseAtThePumpsReading {
    static inline std::atomic<AudioBuffer*> ring{nullptr};
    static inline std::atomic<bool> go{false};

    static void Probe(AudioBuffer* reached, const std::atomic<int>& references)
    {
        AudioBuffer* asked = reached;
        if (!ring.compare_exchange_strong(asked, nullptr)) return;
        go = true;
        while (references.load() != 0) std::this_thread::yield();
    }
    // The releasing side; its Release waits for the pump's pass to end.
    static std::thread Releaser(AudioBuffer* r)
    {
        go = false;
        ring = r;
        return std::thread([r] {
            while (!go) std::this_thread::yield();
            r->Release();
        });
    }
};

}  // namespace

// The pump thread of a sound card's output (the null output here) holds each
// ring it serves for a moment. A ring released meanwhile is freed once, by
// whichever of the two lets it go last, never used after: also one whose
// last reference goes between the pump's reading of its count and its
// taking a reference. Once the last ring has gone the output closes,
// however the pump stood at that moment.
TEST(AudioDevicePump, RingsReleasedWhileThePumpServesThemGoOnceAndTheOutputCloses)
{
    AudioSetOpenMode(AudioOpenMode::Default);
    // Set while no pump runs: each round's pump starts after it.
    AudioBuffer::pumpReferenceProbe = ReleaseAtThePumpsReading::Probe;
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
        std::thread releaser = ReleaseAtThePumpsReading::Releaser(rings.front());
        // The pump walks the rings in the order they were made: the last
        // made go first, while it has yet to reach them.
        for (auto it = rings.rbegin(); it != rings.rend() - 1; ++it) (*it)->Release();
        releaser.join();
        roundsLeftOpen += !device->Release();
    }
    AudioBuffer::pumpReferenceProbe = nullptr;
    EXPECT_EQ(roundsLeftOpen, 0);
}
