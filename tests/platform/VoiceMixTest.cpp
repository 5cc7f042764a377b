// The 2-D voices' software mix against OpenAL's own mixing of the same
// voice: what is heard must not depend on which of the two mixes it.
#define AL_ALEXT_PROTOTYPES
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/AudioDevice.h"

namespace {

// One voice, played once through AudioDevice buffers and once as OpenAL sources; volumes are in
// hundredths of a decibel, so -600 gives a gain of 10^(-600/2000), about 0.50.
struct VoiceCase {
    const char* name;
    int channels;
    int bits;
    DWORD rate;
    long volume;
    // Runs from -10000 to 10000; 3000 becomes an angle of 0.3·π/2 ≈ 0.47 radians, about 0.45 to
    // the right.
    long pan;
    DWORD frequency;  // 0: the sound's own rate
    bool looping;
    long volumeLater;  // set after the first render (a ramp), or 1: unchanged
    bool twin;  // a second voice of the same sound plays too, panned the other way, from frame 100
};

std::vector<uint8_t> Pcm(const VoiceCase& c, size_t frames)
{
    // Bytes are frames × channels × bits/8: 2500 mono 16-bit frames take 5000 bytes.
    std::vector<uint8_t> pcm(frames * size_t(c.channels * c.bits / 8));
    for (size_t i = 0; i < frames * size_t(c.channels); ++i) {
        // Samples are interleaved; the 0.3 phase offset makes a stereo sound's two channels
        // differ.
        const double x = 0.6 * std::sin(0.05 * double(i) + 0.3 * double(i % size_t(c.channels)));
        if (c.bits == 8) {
            // 8-bit PCM is unsigned around 128: x = 0.6 gives 128 + 76 = 204.
            pcm[i] = uint8_t(128 + std::lrint(x * 127));
        } else {
            // 16-bit samples are signed and copied byte for byte in host order.
            const auto v = int16_t(std::lrint(x * 32767));
            std::memcpy(pcm.data() + 2 * i, &v, 2);
        }
    }
    return pcm;
}

// Renders 3,000 frames of the voice through the sound layer, in slices of
// 1,000 with the later volume set after the first.
std::vector<float> RenderVoice(const VoiceCase& c, const std::vector<uint8_t>& pcm)
{
    AudioDevice* device = nullptr;
    EXPECT_EQ(AudioDevice::Create(&device), S_OK);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, WORD(c.channels), c.rate, 0, WORD(c.channels * c.bits / 8), WORD(c.bits), 0};
    // Set after construction because it depends on nBlockAlign: 22050 Hz mono 16-bit gives 44100.
    f.nAvgBytesPerSec = f.nBlockAlign * c.rate;
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = DWORD(pcm.size());
    desc.lpwfxFormat = &f;
    AudioBuffer* voice = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &voice), S_OK);
    void* p = nullptr;
    DWORD n = 0;
    // Locking the entire buffer makes n its full size, so the whole PCM is copied in.
    voice->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    std::memcpy(p, pcm.data(), n);
    voice->Unlock(p, n, nullptr, 0);
    voice->SetVolume(c.volume);
    voice->SetPan(c.pan);
    voice->SetFrequency(c.frequency);
    voice->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
    AudioBuffer* twin = nullptr;
    if (c.twin) {
        EXPECT_EQ(device->DuplicateSoundBuffer(voice, &twin), S_OK);
        twin->SetPan(-c.pan);
        // The position is in bytes, 100 frames × the block size; RenderSource starts its second
        // source at sample 100 to match.
        twin->SetCurrentPosition(100 * f.nBlockAlign);
        twin->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0);
    }
    // 3000 frames of interleaved stereo floats.
    std::vector<float> out(3000 * 2);
    AudioLoopbackRender(out.data(), 1000);
    // Only the first voice changes volume, as only sources[0] does in RenderSource.
    if (c.volumeLater != 1) voice->SetVolume(c.volumeLater);
    // Starts at float 2000, frame 1000, so the 2000 frames that follow end the buffer.
    AudioLoopbackRender(out.data() + 2000, 2000);
    voice->Release();
    if (twin) twin->Release();
    return out;
}

// The same through an OpenAL source, set up as the sound layer sets up one.
std::vector<float> RenderSource(const VoiceCase& c, const std::vector<uint8_t>& pcm)
{
    const ALenum format = c.channels == 1 ? (c.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                          : (c.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    ALuint buffer = 0, sources[2] = {};
    alGenBuffers(1, &buffer);
    alBufferData(buffer, format, pcm.data(), ALsizei(pcm.size()), ALsizei(c.rate));
    // The same hundredths-of-a-decibel conversion, used for both the start and the later volume.
    auto gain = [](long mB) { return float(std::pow(10.0, double(mB) / 2000.0)); };
    const int count = c.twin ? 2 : 1;
    alGenSources(count, sources);
    for (int i = 0; i < count; ++i) {
        const ALuint source = sources[i];
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        const double a = double(i == 0 ? c.pan : -c.pan) / 10000.0 * (M_PI / 2);
        // The source sits on a unit circle in front of the listener; relative to the listener and
        // with no rolloff, only its direction shapes the mix.
        alSource3f(source, AL_POSITION, float(std::sin(a)), 0.0f, float(-std::cos(a)));
        // Stereo sounds skip panning and go straight to their channels.
        if (c.channels == 2) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        alSourcef(source, AL_GAIN, gain(c.volume));
        // The pitch is the ratio of the set frequency to the sound's rate: 33075 / 22050 = 1.5.
        if (c.frequency) alSourcef(source, AL_PITCH, float(c.frequency) / float(c.rate));
        alSourcei(source, AL_LOOPING, c.looping ? AL_TRUE : AL_FALSE);
        if (i == 1) alSourcei(source, AL_SAMPLE_OFFSET, 100);
    }
    alSourcePlayv(count, sources);
    std::vector<float> out(3000 * 2);
    AudioLoopbackRender(out.data(), 1000);
    if (c.volumeLater != 1) alSourcef(sources[0], AL_GAIN, gain(c.volumeLater));
    AudioLoopbackRender(out.data() + 2000, 2000);
    alSourceStopv(count, sources);
    alDeleteSources(count, sources);
    alDeleteBuffers(1, &buffer);
    return out;
}

TEST(VoiceMix, SoundsAsOpenALMixesTheSameVoice)
{
    // Both renders read their output through AudioLoopbackRender under this mode, set once before
    // either.
    AudioSetOpenMode(AudioOpenMode::Loopback);
    const VoiceCase cases[] = {
        {"centre", 1, 16, 22050, 0, 0, 0, false, 1, false},
        {"left, quieter", 1, 16, 22050, -600, -10000, 0, false, 1, false},
        {"part right", 1, 16, 22050, -300, 3000, 0, false, 1, false},
        {"part left, far", 1, 16, 22050, 0, -7000, 0, false, 1, false},
        {"stereo", 2, 16, 22050, -200, 0, 0, false, 1, false},
        {"8-bit", 1, 8, 22050, 0, 2000, 0, false, 1, false},
        {"looping past its end", 1, 16, 22050, 0, 0, 0, true, 1, false},
        {"higher pitch", 1, 16, 22050, 0, 0, 33075, true, 1, false},
        {"sound at twice the rate", 2, 16, 44100, 0, 0, 0, false, 1, false},
        {"volume ramp", 1, 16, 22050, 0, 1000, 0, true, -1200, false},
        {"two voices looping together", 1, 16, 22050, -100, 4000, 0, true, 1, true},
        {"two voices, one ramping", 1, 16, 22050, 0, -2500, 0, true, -900, true},
        {"two voices ending", 1, 16, 22050, 0, 6000, 0, false, 1, true},
    };
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shorter than the render when it does not loop, so its end is heard.
        const std::vector<uint8_t> pcm = Pcm(c, c.looping ? 700 : 2500);
        const std::vector<float> mixed = RenderVoice(c, pcm);
        const std::vector<float> own = RenderSource(c, pcm);
        // difference is the largest gap between the two mixes at any sample; level is the loudest
        // sample of OpenAL's mix.
        double difference = 0, level = 0;
        for (size_t i = 0; i < mixed.size(); ++i) {
            difference = std::max(difference, double(std::fabs(mixed[i] - own[i])));
            level = std::max(level, double(std::fabs(own[i])));
        }
        // Keeps two silent renders from passing as equal.
        EXPECT_GT(level, 0.1);
        EXPECT_LT(difference, 5e-5);  // rounding only: a fault is heard far above it
    }
}

}  // namespace
