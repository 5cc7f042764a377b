// Audio CPU in steady state: four music tracks streamed through their rings
// and the refill thread while 64 voices play and the sound manager and music
// player tick, about a second of output per iteration, next to a plain loop doing
// the same work by hand: vorbisfile decoding the same four tracks and the
// same 64 looping voices mixed into the same interleaved stereo floats,
// exactly as the engine's mixer mixes them (the tracks' channels as they are,
// every voice at the gain the mixer's pan law gives a centred voice on each
// side), in plain loops over runs of samples, the voices two at a time as
// the engine's mixer adds them (each pair's output read and written once),
// a device period at a time, each period then played through an OpenAL
// loopback device of its own as one stereo stream, as the engine plays its
// mix (so both sides hand the same output to the same kind of device).
// Both sides are set up once
// (sounds loaded, tracks opened), warmed up by as much output, and then
// go on from where they are, the tracks starting again at their end as the
// looping streams do. Each plain run first checks its rendered output
// against the engine's over the tracks' whole 8 seconds from a fresh start
// (max_difference); the streams case reports the frames from one start of a
// track to the next (track_cycle_s, against the tracks' 8 seconds), so that
// its decoding can be checked against the plain side's. BM_MixerWith64Voices
// and BM_PlainMix64Voices are the voices alone, so the streams' share can be
// read off. Times are the whole process's CPU (the refill thread's included).
#include <benchmark/benchmark.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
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
// The device periods the output is rendered in (OpenAL's default update).
constexpr size_t kPeriod = 1024;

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
    float scratch[kPeriod * 2];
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

// The plain output: a mix handed to the sound device the way a program that
// mixes in software plays it through OpenAL, on a loopback device of its own
// (current on this thread only, while it plays): each period of stereo floats
// queued as one buffer on a source whose channels go straight to the two
// sides, then rendered, as the engine's 2-D voices' stream is.
class PlainOutput {
public:
    PlainOutput()
    {
        device = alcLoopbackOpenDeviceSOFT(nullptr);
        const ALCint attrs[] = {ALC_FREQUENCY,
                                kRate,
                                ALC_FORMAT_CHANNELS_SOFT,
                                ALC_STEREO_SOFT,
                                ALC_FORMAT_TYPE_SOFT,
                                ALC_FLOAT_SOFT,
                                ALC_HRTF_SOFT,
                                ALC_FALSE,
                                0};
        context = device ? alcCreateContext(device, attrs) : nullptr;
        if (!context) return;
        const Current current(*this);
        alGenSources(1, &source);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    ~PlainOutput()
    {
        if (source) {
            const Current current(*this);
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
        }
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
    PlainOutput(const PlainOutput&) = delete;
    PlainOutput& operator=(const PlainOutput&) = delete;

    // Plays a period of mix (at most kPeriod frames) and renders it into out.
    void Play(const float* mix, size_t frames, float* out)
    {
        if (!source) return;
        const Current current(*this);
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint id = 0;
            alSourceUnqueueBuffers(source, 1, &id);
            free.push_back(id);
        }
        ALuint id = 0;
        if (free.empty()) {
            alGenBuffers(1, &id);
            buffers.push_back(id);
        } else {
            id = free.back();
            free.pop_back();
        }
        alBufferData(id, AL_FORMAT_STEREO_FLOAT32, mix, ALsizei(frames * 2 * sizeof(float)), kRate);
        alSourceQueueBuffers(source, 1, &id);
        ALint playing = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &playing);
        if (playing != AL_PLAYING) alSourcePlay(source);
        alcRenderSamplesSOFT(device, out, ALCsizei(frames));
    }

private:
    // This output's context for the calling thread, for the span of a scope.
    struct Current {
        explicit Current(const PlainOutput& o) : output(o) { alcSetThreadContext(output.context); }
        ~Current() { alcSetThreadContext(nullptr); }
        const PlainOutput& output;
    };
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint source = 0;
    std::vector<ALuint> buffers, free;
};

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The plain mix: the four tracks decoded by vorbisfile, each starting again
// at its end as the looping streams do, and the 64 voices, each at its own
// position, added into interleaved stereo floats a device period at a time,
// each period then played on the plain output. Each call goes on where the
// last one ended.
class PlainMixer {
public:
    explicit PlainMixer(const Media& m, bool withTracks = true) : effects(&m.effects)
    {
        for (auto& effect : gains)
            for (auto& voice : effect) voice[0] = voice[1] = kCentreGain * (1.0f / 32768.0f);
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

    // Mixes and plays frames of output, rendering them into out (or, without
    // it, into scratch memory).
    void Render(size_t frames, float* out)
    {
        for (size_t at = 0; at < frames; at += kPeriod) {
            const size_t n = std::min(kPeriod, frames - at);
            std::fill(period, period + 2 * n, 0.0f);
            AddTracks(period, n);
            AddVoices(period, n);
            const double start = ProcessSeconds();
            output.Play(period, n, out ? out + 2 * at : scratch);
            outputSeconds += ProcessSeconds() - start;
        }
    }
    // CPU seconds spent handing the mix to the device and rendering it.
    double outputSeconds = 0;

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

    // Voices loop. They are added two at a time, as the engine's mixer adds
    // two voices that play through a whole pass: each pair's samples are
    // read and the output read and written once for both, with the same
    // multiply-adds per side and the sample scale folded into the gains.
    void AddVoices(float* mix, size_t frames)
    {
        size_t count = 0;
        for (size_t s = 0; s < effects->size(); ++s)
            for (size_t v = 0; v < 8; ++v) voices[count++] = {&(*effects)[s], &positions[s][v], gains[s][v]};
        for (size_t i = 0; i + 1 < count; i += 2) {
            const std::vector<int16_t>& a = *voices[i].pcm;
            const std::vector<int16_t>& b = *voices[i + 1].pcm;
            size_t& pa = *voices[i].position;
            size_t& pb = *voices[i + 1].position;
            const float la = voices[i].gain[0], ra = voices[i].gain[1];
            const float lb = voices[i + 1].gain[0], rb = voices[i + 1].gain[1];
            // Runs of samples up to either loop's end.
            for (size_t at = 0; at < frames;) {
                if (pa >= a.size()) pa = 0;
                if (pb >= b.size()) pb = 0;
                const size_t run = std::min({frames - at, a.size() - pa, b.size() - pb});
                const int16_t* ina = a.data() + pa;
                const int16_t* inb = b.data() + pb;
                float* out = mix + 2 * at;
                for (size_t k = 0; k < run; ++k) {
                    const float xa = float(ina[k]), xb = float(inb[k]);
                    out[2 * k] += xa * la + xb * lb;
                    out[2 * k + 1] += xa * ra + xb * rb;
                }
                at += run;
                pa += run;
                pb += run;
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
    // Each voice's gain on each side, the sample scale folded in (a centred
    // voice's: the same on both sides, but kept apart as the mixer keeps them).
    float gains[8][8][2];
    struct Voice {
        const std::vector<int16_t>* pcm;
        size_t* position;
        const float* gain;
    };
    Voice voices[64] = {};
    char buffer[4096];
    float period[kPeriod * 2];
    float scratch[kPeriod * 2];
    PlainOutput output;
};

// The largest difference between the engine's output and the plain mix over
// a whole run of both.
double EngineDifference(const Media& m)
{
    const size_t frames = size_t(kSeconds * kRate);
    std::vector<float> engine(frames * 2), plain(frames * 2, 0.0f);
    EngineMix(m, true).Render(frames, engine.data());
    PlainMixer(m).Render(frames, plain.data());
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
    block();
    for (auto _ : state) {
        const double start = ProcessSeconds();
        block();
        state.SetIterationTime(ProcessSeconds() - start);
    }
}

// The plain side's iterations: a block of output mixed and played;
// output_ms is the part of a block spent on the device.
void RunPlainBlocks(benchmark::State& state, PlainMixer& mixer)
{
    mixer.outputSeconds = 0;
    TimeBlocks(state, [&] { mixer.Render(kBlockFrames, nullptr); });
    // The blocks played: the untimed first and the iterations.
    state.counters["output_ms"] = mixer.outputSeconds / double(state.iterations() + 1) * 1e3;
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
    RunPlainBlocks(state, mixer);
    state.counters["max_difference"] = difference;
}

void BM_PlainMix64Voices(benchmark::State& state)
{
    Media& m = GetMedia();
    PlainMixer mixer(m, false);
    RunPlainBlocks(state, mixer);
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
