// WAVE files two ways: read from disk by name (the sound loader's path), and
// the raw memory path, whose first 18 bytes are taken as the caller's format
// and the rest as its PCM bytes; each is read through and made a sound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"
#include "audio/WaveFile.h"

namespace {

void ReadThrough(WaveFile& wave)
{
    std::vector<uint8_t> buffer(4096);
    DWORD read = 0;
    while (SUCCEEDED(wave.Read(buffer.data(), DWORD(buffer.size()), &read)) && read > 0) {
    }
    wave.Rewind();
}

void PlayAndDelete(CSound* sound)
{
    sound->Play(0, 0, nullptr);
    sound->Stop(-1, true);
    delete sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        AudioSetOpenMode(AudioOpenMode::Loopback);
        EnsureSoundDevice();
        return "/tmp/vantrel-fuzz-wave-" + std::to_string(getpid()) + ".wav";
    }();
    if (size > (1u << 20)) return 0;

    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        WaveFile fromDisk;
        if (SUCCEEDED(fromDisk.Open(path.c_str(), nullptr, WaveFile::kRead, nullptr, 0))) ReadThrough(fromDisk);
        CSound* sound = nullptr;
        if (g_SoundDevice &&
            SUCCEEDED(g_SoundDevice->CreateSound(&sound, path.c_str(), 0x80E0, nullptr, 2, nullptr, 0)))
            PlayAndDelete(sound);
        std::remove(path.c_str());
    }

    if (size < sizeof(WAVEFORMATEX)) return 0;
    WAVEFORMATEX format;
    std::memcpy(&format, data, sizeof format);
    const uint8_t* pcm = data + sizeof format;
    const DWORD bytes = DWORD(size - sizeof format);
    WaveFile raw;
    WAVEFORMATEX asked = format;
    if (SUCCEEDED(raw.OpenMemory(pcm, bytes, &asked, WaveFile::kRead))) ReadThrough(raw);
    CSound* sound = nullptr;
    asked = format;
    if (g_SoundDevice && SUCCEEDED(g_SoundDevice->CreateSoundFromPcm(&sound, pcm, bytes, &asked, 0x80E0, nullptr, 2)))
        PlayAndDelete(sound);
    return 0;
}
