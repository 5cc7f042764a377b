// Audio CPU: four music tracks streamed through their rings and the refill
// thread while 64 voices play and the sound manager and music player tick,
// 8 seconds of output per iteration from a fresh start (the sounds loaded,
// the tracks opened and played to their end), next to a plain loop doing the
// same work by hand: vorbisfile decoding the same four tracks and the same
// 64 looping voices mixed into the same interleaved stereo floats, exactly as
// the engine's mixer mixes them (the tracks' channels as they are, every
// voice at the gain the mixer's pan law gives a centred voice on each side,
// each voice from its start), in plain loops over runs of samples. Each plain
// run first checks its mix against the engine's output over the whole 8
// seconds (max_difference). BM_MixerWith64Voices and BM_PlainMix64Voices are
// the voices alone, so the streams' share can be read off.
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
    std::vector<std::vector<int16_t>> effects;  // the samples of the eight sound effects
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
            std::vector<int16_t> samples(static_cast<size_t>(kRate));
            for (int i = 0; i < kRate; ++i)
                samples[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * (300 + 50 * s) * i / kRate));
            std::vector<uint8_t> pcm(samples.size() * 2);
            std::memcpy(pcm.data(), samples.data(), pcm.size());
            effects.push_back(std::move(samples));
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

// Renders frames of output into out (or, without it, into scratch memory)
// while the managers tick at 60 Hz. The mixer renders the device's periods
// (1,024 frames, OpenAL's default update), as the sound card asks for them in
// the program, ahead of the ticks.
void RenderTicks(MusicPlayer* player, size_t frames, float* out)
{
    constexpr size_t kTick = kRate / 60;
    constexpr size_t kPeriod = 1024;
    std::vector<float> scratch(kPeriod * 2);
    size_t rendered = 0;
    for (size_t at = 0; at < frames; at += kTick) {
        while (rendered < std::min(at + kTick, frames)) {
            const size_t n = std::min(kPeriod, frames - rendered);
            AudioLoopbackRender(out ? out + 2 * rendered : scratch.data(), int(n));
            rendered += n;
        }
        g_SoundManager->Update(1.0f / 60.0f);
        if (player) player->Update(1.0f / 60.0f);
    }
}

// kSeconds of output, as the timed iterations render it.
void RunTicks(MusicPlayer* player) { RenderTicks(player, size_t(kSeconds * kRate), nullptr); }

std::vector<std::unique_ptr<StreamingSound>> StartStreams(const Media& m)
{
    std::vector<std::unique_ptr<StreamingSound>> streams;
    for (int i = 0; i < kTracks; ++i) {
        streams.push_back(std::make_unique<StreamingSound>(("track" + std::to_string(i) + ".ogg").c_str(),
                                                           m.folder.c_str(), nullptr));
        streams.back()->Play(0, DSBPLAY_LOOPING);
    }
    return streams;
}

// The gain the mixer's pan law gives each side of a centred mono voice:
// about -4.5 dB (platform/AudioDevice.h).
constexpr float kCentreGain = 0.595662f;

// The plain mix: the four tracks decoded by vorbisfile, played once as the
// streams play them, and the 64 voices, each at its own position, added into
// interleaved stereo floats.
class PlainMixer {
public:
    explicit PlainMixer(const Media& m, bool withTracks = true) : effects(&m.effects)
    {
        if (!withTracks) return;
        for (const auto& t : m.tracks) {
            auto track = std::make_unique<Track>();
            track->source = {t.data(), uint32_t(t.size()), 0};
            ov_open_callbacks(&track->source, &track->file, nullptr, 0,
                              {VorbisRead, VorbisSeek, VorbisClose, VorbisTell});
            tracks.push_back(std::move(track));
        }
    }
    ~PlainMixer()
    {
        for (auto& t : tracks) ov_clear(&t->file);
    }
    PlainMixer(const PlainMixer&) = delete;
    PlainMixer& operator=(const PlainMixer&) = delete;

    void AddTracks(float* mix, size_t frames)
    {
        for (auto& t : tracks) {
            size_t at = 0;
            int section = 0;
            while (at < frames) {
                const long got =
                    ov_read(&t->file, buffer, int(std::min(sizeof buffer, (frames - at) * 4)), 0, 2, 1, &section);
                if (got <= 0) break;
                const auto* pcm = reinterpret_cast<const int16_t*>(buffer);
                float* out = mix + 2 * at;
                const size_t n = size_t(got) / 4;
                for (size_t i = 0; i < 2 * n; ++i) out[i] += float(pcm[i]) * (1.0f / 32768.0f);
                at += n;
            }
        }
    }

    // Voices loop.
    void AddVoices(float* mix, size_t frames)
    {
        for (size_t s = 0; s < effects->size(); ++s) {
            const std::vector<int16_t>& pcm = (*effects)[s];
            for (size_t& position : positions[s]) {
                // Runs of samples up to the loop's end.
                for (size_t at = 0; at < frames;) {
                    const size_t run = std::min(frames - at, pcm.size() - position);
                    const int16_t* in = pcm.data() + position;
                    float* out = mix + 2 * at;
                    for (size_t i = 0; i < run; ++i) {
                        const float x = float(in[i]) * (1.0f / 32768.0f);
                        out[2 * i] += x * kCentreGain;
                        out[2 * i + 1] += x * kCentreGain;
                    }
                    at += run;
                    position = (position + run) % pcm.size();
                }
            }
        }
    }

private:
    struct Track {
        VorbisMemorySource source;
        OggVorbis_File file;
    };
    std::vector<std::unique_ptr<Track>> tracks;
    const std::vector<std::vector<int16_t>>* effects;
    size_t positions[8][8] = {};
    char buffer[4096];
};

// The largest difference between the engine's output and the plain mix over
// a whole run of both.
double EngineDifference(const Media& m)
{
    const size_t frames = size_t(kSeconds * kRate);
    std::vector<float> engine(frames * 2), plain(frames * 2, 0.0f);
    {
        auto fx = StartVoices(m);
        auto streams = StartStreams(m);
        MusicPlayer player;
        RenderTicks(&player, frames, engine.data());
    }
    PlainMixer mixer(m);
    mixer.AddTracks(plain.data(), frames);
    mixer.AddVoices(plain.data(), frames);
    double difference = 0;
    for (size_t i = 0; i < engine.size(); ++i)
        difference = std::max(difference, double(std::fabs(engine[i] - plain[i])));
    return difference;
}

void BM_PlainDecodeAndMix(benchmark::State& state)
{
    Media& m = GetMedia();
    const double difference = EngineDifference(m);
    const size_t frames = size_t(kSeconds * kRate);
    std::vector<float> mix(frames * 2);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        PlainMixer mixer(m);
        mixer.AddTracks(mix.data(), frames);
        mixer.AddVoices(mix.data(), frames);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["max_difference"] = difference;
}

void BM_PlainMix64Voices(benchmark::State& state)
{
    Media& m = GetMedia();
    const size_t frames = size_t(kSeconds * kRate);
    std::vector<float> mix(frames * 2);
    for (auto _ : state) {
        std::fill(mix.begin(), mix.end(), 0.0f);
        PlainMixer mixer(m, false);
        mixer.AddVoices(mix.data(), frames);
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
        auto streams = StartStreams(m);
        MusicPlayer player;
        RunTicks(&player);
    }
}

}  // namespace

BENCHMARK(BM_PlainDecodeAndMix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PlainMix64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MixerWith64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FourStreamsAnd64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
