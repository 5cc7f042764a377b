// Audio CPU: four music tracks streamed through their rings and the refill
// thread while 64 voices play and the sound manager and music player tick,
// next to a plain loop doing the same work by hand: vorbisfile decoding of
// the same four files mixed with the same 64 voices (the same samples, gain
// applied, summed and clamped into a stereo float mix) over the same
// 8 seconds. BM_MixerWith64Voices is the engine's mixer alone with the voices,
// so the streaming share can be read off.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "audio/SoundManager.h"
#include "audio/StreamingSound.h"
#include "audio/WaveFile.h"
#include "core/ScopedSingleton.h"
#include "platform/OggVorbisDecoder.h"
#include "platform/OggVorbisEncoder.h"

namespace {

constexpr int kRate = 22050;
constexpr double kSeconds = 8.0;
constexpr int kTracks = 4;

std::vector<uint8_t> EncodeTrack(double hz)
{
    size_t frames = size_t(kSeconds * kRate);
    std::vector<float> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double t = double(i) / kRate;
        pcm[2 * i] = float(0.4 * std::sin(2 * M_PI * hz * t) + 0.1 * std::sin(2 * M_PI * 3.1 * hz * t));
        pcm[2 * i + 1] = float(0.4 * std::sin(2 * M_PI * hz * 1.26 * t));
    }
    return EncodeOggVorbis(pcm, 2, kRate, 0.4f, int(hz));
}

struct Media {
    std::string folder;
    std::vector<std::vector<uint8_t>> tracks;
    std::optional<ScopedSingleton<SoundManager>> soundManager;

    Media()
    {
        AudioSetOpenMode(AudioOpenMode::Loopback);
        EnsureSoundDevice();
        soundManager.emplace(g_SoundManager);
        folder = (std::filesystem::temp_directory_path() / ("vt_bench_audio_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kTracks; ++i) {
            tracks.push_back(EncodeTrack(220.0 * (i + 1)));
            std::ofstream(folder + "/track" + std::to_string(i) + ".ogg", std::ios::binary)
                .write(reinterpret_cast<const char*>(tracks.back().data()), std::streamsize(tracks.back().size()));
        }
        // Eight one-second effects of eight voices each: 64 voices.
        for (int s = 0; s < 8; ++s) {
            std::vector<uint8_t> pcm(size_t(kRate) * 2);
            for (int i = 0; i < kRate; ++i) {
                auto v = int16_t(8000 * std::sin(2 * M_PI * (300 + 50 * s) * i / kRate));
                std::memcpy(&pcm[size_t(i) * 2], &v, 2);
            }
            WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
            WaveFile w;
            w.CreateImage();
            w.WriteHeader(&f);
            DWORD written = 0;
            w.Write(DWORD(pcm.size()), pcm.data(), &written);
            w.Close();
            std::ofstream(folder + "/fx" + std::to_string(s) + ".wav", std::ios::binary)
                .write(reinterpret_cast<const char*>(w.GetImage().data()), std::streamsize(w.GetImage().size()));
        }
    }
    ~Media() { std::filesystem::remove_all(folder); }
};

Media& GetMedia()
{
    static Media media;
    return media;
}

// 64 looping voices for the length of a run.
std::vector<std::unique_ptr<SoundEffect>> StartVoices(const Media& m)
{
    std::vector<std::unique_ptr<SoundEffect>> fx;
    for (int s = 0; s < 8; ++s) {
        fx.push_back(
            std::make_unique<SoundEffect>(("fx" + std::to_string(s) + ".wav").c_str(), m.folder.c_str(), nullptr, 8));
        for (int v = 0; v < 8; ++v) fx.back()->Play(true, nullptr);
    }
    return fx;
}

// Renders kSeconds of output in ticks of 1/60 s, updating the managers.
void RunTicks(MusicPlayer* player)
{
    std::vector<float> out(size_t(kRate / 60 + 1) * 2);
    for (int tick = 0; tick < int(kSeconds * 60); ++tick) {
        AudioLoopbackRender(out.data(), kRate / 60);
        g_SoundManager->Update(1.0f / 60.0f);
        if (player) player->Update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(out.data());
}

void BM_PlainDecodeAndMix(benchmark::State& state)
{
    Media& m = GetMedia();
    // The voices' samples: the same eight effects, eight voices each, looping.
    std::vector<std::vector<int16_t>> effects;
    for (int s = 0; s < 8; ++s) {
        std::vector<int16_t> pcm(static_cast<size_t>(kRate));
        for (int i = 0; i < kRate; ++i)
            pcm[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * (300 + 50 * s) * i / kRate));
        effects.push_back(std::move(pcm));
    }
    const size_t frames = size_t(kSeconds * kRate);
    std::vector<float> mix(frames * 2);
    std::vector<char> buf(4096);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (const auto& t : m.tracks) {
            VorbisMemorySource src{t.data(), uint32_t(t.size()), 0};
            OggVorbis_File vf;
            ov_open_callbacks(&src, &vf, nullptr, 0, {VorbisRead, VorbisSeek, VorbisClose, VorbisTell});
            int bs = 0;
            size_t at = 0;
            long got = 0;
            while (at < frames && (got = ov_read(&vf, buf.data(), int(buf.size()), 0, 2, 1, &bs)) > 0) {
                const auto* pcm = reinterpret_cast<const int16_t*>(buf.data());
                for (long i = 0; i + 1 < got / 2 && at < frames; i += 2, ++at) {
                    mix[2 * at] += pcm[i] * (0.5f / 32768.0f);
                    mix[2 * at + 1] += pcm[i + 1] * (0.5f / 32768.0f);
                }
            }
            ov_clear(&vf);
        }
        for (const auto& fx : effects)
            for (int v = 0; v < 8; ++v)
                for (size_t i = 0; i < frames; ++i) {
                    const float x = fx[(i + size_t(v) * 97) % fx.size()] * (0.25f / 32768.0f);
                    mix[2 * i] += x;
                    mix[2 * i + 1] += x;
                }
        for (float& x : mix) x = std::clamp(x, -1.0f, 1.0f);
        benchmark::DoNotOptimize(mix.data());
    }
}

void BM_MixerWith64Voices(benchmark::State& state)
{
    Media& m = GetMedia();
    for (auto _ : state) {
        auto fx = StartVoices(m);
        RunTicks(nullptr);
    }
}

void BM_FourStreamsAnd64Voices(benchmark::State& state)
{
    Media& m = GetMedia();
    for (auto _ : state) {
        auto fx = StartVoices(m);
        std::vector<std::unique_ptr<StreamingSound>> streams;
        for (int i = 0; i < kTracks; ++i) {
            streams.push_back(std::make_unique<StreamingSound>(("track" + std::to_string(i) + ".ogg").c_str(),
                                                               m.folder.c_str(), nullptr));
            streams.back()->Play(0, DSBPLAY_LOOPING);
        }
        MusicPlayer player;
        RunTicks(&player);
    }
}

}  // namespace

BENCHMARK(BM_PlainDecodeAndMix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MixerWith64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FourStreamsAnd64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
