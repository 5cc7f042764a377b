// Audio CPU in steady state: four music tracks streamed through their rings
// and the refill thread while 64 voices play and the sound manager and music
// player tick, about a second of output per iteration, next to a plain loop doing
// the same work by hand: vorbisfile decoding the same four tracks and the
// same 64 looping voices mixed into the same interleaved stereo floats,
// exactly as the engine's mixer mixes them (the tracks' channels as they are,
// every voice at the gain the mixer's pan law gives a centred voice on each
// side), in plain loops over runs of samples. Both sides are set up once
// (sounds loaded, tracks opened), warmed up by as much output, and then
// go on from where they are, the tracks starting again at their end as the
// looping streams do. Each plain run first checks its mix against the
// engine's output over the tracks' whole 8 seconds from a fresh start
// (max_difference); the streams case reports the frames from one start of a
// track to the next (track_cycle_s, against the tracks' 8 seconds), so that
// its decoding can be checked against the plain side's. BM_MixerWith64Voices
// and BM_PlainMix64Voices are the voices alone, so the streams' share can be
// read off. Times are the whole process's CPU (the refill thread's included).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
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

// The engine's side: the 64 voices and, with the streams, the four tracks
// playing while the music player ticks.
struct EngineMix {
    EngineMix(const Media& m, bool withStreams) : voices(StartVoices(m))
    {
        if (!withStreams) return;
        streams = StartStreams(m);
        started.assign(streams.size(), 0);
    }

    // Renders frames of output into out (or, without it, into scratch
    // memory) while the managers tick at 60 Hz, going on from where the last
    // call ended; a track that has ended starts again at a tick, as the
    // game's music player starts the next one. The mixer renders the
    // device's periods (1,024 frames, OpenAL's default update), as the sound
    // card asks for them in the program, ahead of the ticks.
    void Render(size_t frames, float* out)
    {
        constexpr size_t kTick = kRate / 60;
        constexpr size_t kPeriod = 1024;
        size_t rendered = 0;
        for (size_t at = 0; at < frames; at += kTick) {
            while (rendered < std::min(at + kTick, frames)) {
                const size_t n = std::min(kPeriod, frames - rendered);
                AudioLoopbackRender(out ? out + 2 * rendered : scratch, int(n));
                rendered += n;
            }
            g_SoundManager->Update(1.0f / 60.0f);
            if (streams.empty()) continue;
            player.Update(1.0f / 60.0f);
            for (size_t i = 0; i < streams.size(); ++i)
                if (!streams[i]->IsPlaying()) {
                    streams[i]->Reset();
                    streams[i]->Play(0, DSBPLAY_LOOPING);
                    cycle = clock + rendered - started[i];
                    started[i] = clock + rendered;
                }
        }
        clock += rendered;
    }

    std::vector<std::unique_ptr<SoundEffect>> voices;
    std::vector<std::unique_ptr<StreamingSound>> streams;
    MusicPlayer player;
    float scratch[1024 * 2];
    // Frames rendered so far; where each stream last started; the frames
    // from one start of a stream to its next, as last seen.
    size_t clock = 0;
    std::vector<size_t> started;
    size_t cycle = 0;
};

// The output of one iteration, and of the warm-up before the first: about a
// second, in whole device periods.
constexpr size_t kBlockFrames = 22 * 1024;

// The gain the mixer's pan law gives each side of a centred mono voice:
// about -4.5 dB (platform/AudioDevice.h).
constexpr float kCentreGain = 0.595662f;

// The plain mix: the four tracks decoded by vorbisfile, each starting again
// at its end as the looping streams do, and the 64 voices, each at its own
// position, added into interleaved stereo floats. Each call goes on where the
// last one ended.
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
                if (got < 0) break;
                if (got == 0) {
                    if (ov_pcm_seek(&t->file, 0) != 0) break;
                    continue;
                }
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
    EngineMix(m, true).Render(frames, engine.data());
    PlainMixer mixer(m);
    mixer.AddTracks(plain.data(), frames);
    mixer.AddVoices(plain.data(), frames);
    double difference = 0;
    for (size_t i = 0; i < engine.size(); ++i)
        difference = std::max(difference, double(std::fabs(engine[i] - plain[i])));
    return difference;
}

// Each iteration is timed by the CPU time the whole process spends on it
// (threads included), after one untimed block: on a shared, loaded core the
// wall clock also counts the time others ran, and a process of two threads
// (the engine's, with the refill thread) loses less of it to them than one of
// a single thread, which flattered the engine.
template <typename Block>
void TimeBlocks(benchmark::State& state, Block block)
{
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    block();
    for (auto _ : state) {
        const double start = cpuSeconds();
        block();
        state.SetIterationTime(cpuSeconds() - start);
    }
}

// The plain side's iterations: a block of output mixed anew each time.
void RunPlainBlocks(benchmark::State& state, PlainMixer& mixer, bool withTracks)
{
    std::vector<float> mix(kBlockFrames * 2);
    TimeBlocks(state, [&] {
        std::fill(mix.begin(), mix.end(), 0.0f);
        if (withTracks) mixer.AddTracks(mix.data(), kBlockFrames);
        mixer.AddVoices(mix.data(), kBlockFrames);
        benchmark::DoNotOptimize(mix.data());
    });
}

// The engine's: a block rendered with the managers ticking.
void RunEngineBlocks(benchmark::State& state, EngineMix& mix)
{
    TimeBlocks(state, [&] { mix.Render(kBlockFrames, nullptr); });
}

void BM_PlainDecodeAndMix(benchmark::State& state)
{
    Media& m = GetMedia();
    const double difference = EngineDifference(m);
    PlainMixer mixer(m);
    RunPlainBlocks(state, mixer, true);
    state.counters["max_difference"] = difference;
}

void BM_PlainMix64Voices(benchmark::State& state)
{
    Media& m = GetMedia();
    PlainMixer mixer(m, false);
    RunPlainBlocks(state, mixer, false);
}

void BM_MixerWith64Voices(benchmark::State& state)
{
    EngineMix mix(GetMedia(), false);
    RunEngineBlocks(state, mix);
}

void BM_FourStreamsAnd64Voices(benchmark::State& state)
{
    EngineMix mix(GetMedia(), true);
    RunEngineBlocks(state, mix);
    // Against the tracks' 8 seconds: the streams decode each track whole once
    // per cycle, so the decoding matches the plain side's but for the stop
    // and restart at the end of each pass.
    state.counters["track_cycle_s"] = double(mix.cycle) / kRate;
}

}  // namespace

BENCHMARK(BM_PlainDecodeAndMix)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime();
BENCHMARK(BM_PlainMix64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime();
BENCHMARK(BM_MixerWith64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime();
BENCHMARK(BM_FourStreamsAnd64Voices)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseManualTime();
