// WAVE images of any shape: parse, read every byte, and make a sound of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/SoundDevice.h"
#include "audio/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The loopback device is set up once per process, on the first input, so sounds can be made
    // and played without sound hardware.
    static bool started = [] {
        AudioSetOpenMode(AudioOpenMode::Loopback);
        EnsureSoundDevice();
        return true;
    }();
    (void)started;

    WaveFile w;
    if (SUCCEEDED(w.Open(nullptr, nullptr, WaveFile::kRead, data, DWORD(size)))) {
        std::vector<uint8_t> buffer(4096);
        DWORD read = 0;
        // Reads through in 4096-byte chunks; the loop ends when a read fails or returns no bytes.
        while (SUCCEEDED(w.Read(buffer.data(), DWORD(buffer.size()), &read)) && read > 0) {
        }
        w.Rewind();
    }
    CSound* sound = nullptr;
    // The device may be missing, so it is checked before the same bytes are made into a sound from
    // memory.
    if (g_SoundDevice &&
        SUCCEEDED(g_SoundDevice->CreateSound(&sound, nullptr, 0x80E0, nullptr, 2, data, DWORD(size)))) {
        sound->Play(0, 0, nullptr);
        sound->Stop(-1, true);
        delete sound;
    }
    return 0;
}
