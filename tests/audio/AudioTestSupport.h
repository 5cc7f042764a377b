// Helpers of the audio tests: offline (loopback) rendering, tones written as
// WAVE images and Ogg Vorbis files made with libvorbisenc, a private folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AudioOutputChoice.h"
#include "audio/SoundManager.h"
#include "audio/WaveFile.h"
#include "core/MissingFileLog.h"
#include "core/ScopedSingleton.h"
#include "platform/AudioDevice.h"
#include "platform/OggVorbisEncoder.h"

namespace audiotest {

// The folder is named by the process id, so test processes running side by side never share one,
// while the cases of one process all reuse it; creating a folder that already exists is not an
// error.
inline std::string MakeTempFolder()
{
    std::string path = (std::filesystem::temp_directory_path() / ("vt_audio_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(path);
    return path;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Any existing file is truncated, and a failed open writes nothing without any error being
    // reported.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file as bytes; a missing file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline WAVEFORMATEX PcmFormat(int channels, int rate, int bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = DWORD(rate);
    f.wBitsPerSample = WORD(bits);
    // Block align is the bytes of one frame: 2 channels of 16 bits give 4, so 22050 Hz gives 88200
    // bytes a second; cbSize stays zero from the value-initialisation.
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * DWORD(rate);
    return f;
}

// Mono 16-bit sine as PCM bytes.
inline std::vector<uint8_t> Tone(double hz, double seconds, int rate = 22050, double amplitude = 16000)
{
    // The sample count truncates: 0.1 seconds at 22050 gives 2205 samples, so 4410 bytes.
    size_t n = size_t(seconds * rate);
    std::vector<uint8_t> pcm(n * 2);
    for (size_t i = 0; i < n; ++i) {
        auto s = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
        // Stored little-endian, the low byte first; the default amplitude of 16000 keeps each
        // sample inside the int16 range.
        pcm[2 * i] = uint8_t(s & 0xFF);
        pcm[2 * i + 1] = uint8_t((s >> 8) & 0xFF);
    }
    return pcm;
}

// A RIFF WAVE image made by our writer.
inline std::vector<uint8_t> WaveImage(const std::vector<uint8_t>& pcm, const WAVEFORMATEX& format)
{
    WaveFile w;
    // The in-memory image is built in this order (header, samples, close), and only then is it
    // taken.
    w.CreateImage();
    w.WriteHeader(&format);
    DWORD written = 0;
    w.Write(DWORD(pcm.size()), pcm.data(), &written);
    w.Close();
    return w.GetImage();
}

// Stereo Ogg Vorbis of a different tone per channel.
inline std::vector<uint8_t> OggTone(double seconds, int rate = 22050, double hz = 440)
{
    size_t frames = size_t(seconds * rate);
    std::vector<float> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        // The left channel carries the tone at 0.5 and the right one 1.5 times higher at 0.3, so a
        // swapped or mixed channel shows in the samples.
        pcm[2 * i] = float(0.5 * std::sin(2 * M_PI * hz * t));
        pcm[2 * i + 1] = float(0.3 * std::sin(2 * M_PI * hz * 1.5 * t));
    }
    return EncodeOggVorbis(pcm, 2, rate, 0.3f, 1234);
}

// The whole stream decoded directly, 16-bit interleaved.
inline std::vector<int16_t> DecodeOgg(const std::string& path)
{
    std::vector<int16_t> pcm;
    OggVorbis_File vf;
    // A file that does not open gives an empty vector, which the callers' size checks then fail
    // on.
    if (ov_fopen(path.c_str(), &vf) != 0) return pcm;
    char buf[4096];
    int bs = 0;
    long r;
    // The arguments ask for little-endian, 2-byte, signed samples; ov_read returns bytes, so r / 2
    // samples are appended, and an error return ends the loop with what was decoded so far.
    while ((r = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) > 0) {
        size_t at = pcm.size();
        pcm.resize(at + size_t(r) / 2);
        std::memcpy(pcm.data() + at, buf, size_t(r));
    }
    ov_clear(&vf);
    return pcm;
}

// Interleaved stereo float rendered offline.
inline std::vector<float> Render(int frames)
{
    // Two floats per frame: 2048 frames give 4096 values.
    std::vector<float> out(size_t(frames) * 2);
    AudioLoopbackRender(out.data(), frames);
    return out;
}

inline double Rms(const std::vector<float>& s, int channel, size_t firstFrame = 0)
{
    double sum = 0;
    size_t n = 0;
    // Channel 0 is left and 1 is right; the loop stops at the last whole frame, and an empty range
    // returns 0 instead of dividing by zero.
    for (size_t i = firstFrame; i * 2 + size_t(channel) < s.size(); ++i, ++n)
        sum += double(s[i * 2 + size_t(channel)]) * s[i * 2 + size_t(channel)];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline DWORD PlayCursor(AudioBuffer* voice)
{
    DWORD play = 0;
    // Only the play position is asked for; the write position is passed as nullptr.
    voice->GetCurrentPosition(&play, nullptr);
    return play;
}

// Offline rendering, a sound manager, a missing-file log and a private folder.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The output mode is chosen, and an earlier case's output closed, before the singletons
        // below are made.
        ChooseAudioOutput(AudioOpenMode::Loopback);
        soundManager.emplace(g_SoundManager);
        missingFileLog.emplace(g_MissingFileLog);
        folder = MakeTempFolder();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        // The folder goes first, then the output is reset so that the next case opens the default
        // device.
        ResetAudioOutput();
    }
    std::string folder;
    // Held in optionals so that they are made in SetUp, after the output is chosen, rather than
    // when the fixture is constructed.
    std::optional<ScopedSingleton<SoundManager>> soundManager;
    std::optional<ScopedSingleton<MissingFileLog>> missingFileLog;
};

}  // namespace audiotest
