// The sound layer over OpenAL Soft. See AudioDevice.h for what it promises.
//
// Lock order: the pump's pass lock, then the registry lock, then a buffer's
// lock, then a sample block's lock, then the mix lock or the listener lock.
// Events are set with no buffer lock held.
//
// Sections, each after the first opened by a ruled comment of its name:
//   (top)                     shared samples and the device globals
//   Notification event        the events a buffer sets at its positions
//   Buffer state              gain, pan, pitch, distance mute, uploads, the
//                             ring; the registry, the ring pump and the
//                             stream of the 2-D voices' mix
//   Device                    opening OpenAL, the primary buffer, duplicates
//   Buffer                    play, stop, lock and unlock, positions
//   3-D controls              a buffer's position, cone and distances
//   Listener (one per device) the listener's pose and factors
#define AL_ALEXT_PROTOTYPES
#include "platform/AudioDevice.h"
#include "platform/VoiceMix.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Global;
Global& G();

// Fills an AL buffer with PCM bytes. 16-bit samples go to AL as floats,
// converted as AL itself converts them (so the mix is the same to the bit):
// its mixer then reads them as they are, where it would convert every sample
// of every voice on every update, one at a time.
void BufferSamples(ALuint buffer, ALenum alFormat, const uint8_t* data, size_t bytes, DWORD rate);

// Sample memory shared by a buffer and its duplicates: one AL buffer, or for
// 2-D voices (mixed by us, see VoiceMix.h) the samples as 16-bit.
struct Samples {
    std::mutex mutex;
    std::vector<uint8_t> bytes;
    WAVEFORMATEX format{};
    ALenum alFormat = 0;
    ALuint alBuffer = 0;
    std::vector<AudioBuffer::State*> users;  // voices that play these samples

    bool mixed = false;
    std::vector<int16_t> pcm;  // the whole frames, guarded by the mix lock
    size_t frames = 0;

    // Only whole sample frames play: a trailing partial frame is left out.
    bool Upload();

    ~Samples()
    {
        if (alBuffer) alDeleteBuffers(1, &alBuffer);
    }
};

struct Global {
    std::mutex mutex;  // registry of live buffers, device state
    AudioOpenMode mode = AudioOpenMode::Default;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool floatBuffers = false;  // AL takes 32-bit float samples
    int rate = 0;
    std::vector<AudioBuffer*> buffers;  // 3-D voices and rings (not owned)
    std::atomic<int> liveStates{0};  // every buffer made and not yet deleted

    std::mutex listenerMutex;
    SoundVector listenerPos{0, 0, 0};
    float rolloff = 1.0f;

    std::thread opener;  // AudioOpenAhead's; touched by the thread that asked
    std::thread pump;
    std::atomic<bool> pumpQuit{false};
    std::condition_variable pumpCv;
    // Held by the pump through each pass: the rings a pass holds are let go
    // (and the last reference of one may be the pass's) by its end.
    std::mutex pumpPass;

    // The 2-D voices mixed by us, in the order they started, and the
    // stream that plays their mix. The mix lock comes after a buffer's lock
    // and a sample block's lock; the stream is used under the registry lock.
    std::mutex mixMutex;
    std::vector<AudioBuffer::State*> mixing;
    ALuint stream = 0;
    std::vector<ALuint> streamFree;
    int streamQueued = 0;
    std::vector<float> mixBuffer;
    std::vector<VoiceMixSource> mixSources;
    std::vector<uint8_t> mixEnded;

    ~Global()
    {
        if (opener.joinable()) opener.join();
        if (pump.joinable()) {
            pumpQuit = true;
            pumpCv.notify_all();
            pump.join();
        }
    }
};

Global& G()
{
    static Global g;
    return g;
}

bool Samples::Upload()
{
    const size_t n = bytes.size() - bytes.size() % std::max<size_t>(format.nBlockAlign, 1);
    if (!mixed) {
        alGetError();
        BufferSamples(alBuffer, alFormat, bytes.data(), n, format.nSamplesPerSec);
        return alGetError() == AL_NO_ERROR;
    }
    // 8-bit samples are widened so that v / 32768 is AL's (v - 128) / 128.
    std::lock_guard<std::mutex> lock(G().mixMutex);
    if (format.wBitsPerSample == 8) {
        pcm.resize(n);
        for (size_t i = 0; i < n; ++i) pcm[i] = int16_t((int(bytes[i]) - 128) * 256);
    } else {
        // Whole samples only: a block alignment the format got wrong may
        // leave an odd byte over.
        pcm.resize(n / 2);
        if (!pcm.empty()) std::memcpy(pcm.data(), bytes.data(), pcm.size() * sizeof(int16_t));
    }
    frames = pcm.size() / std::max<size_t>(format.nChannels, 1);
    return true;
}

void BufferSamples(ALuint buffer, ALenum alFormat, const uint8_t* data, size_t bytes, DWORD rate)
{
    if (!G().floatBuffers || (alFormat != AL_FORMAT_MONO16 && alFormat != AL_FORMAT_STEREO16)) {
        alBufferData(buffer, alFormat, data, ALsizei(bytes), ALsizei(rate));
        return;
    }
    thread_local std::vector<float> converted;
    const size_t count = bytes / 2;
    converted.resize(count);
    for (size_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, data + 2 * i, 2);
        converted[i] = float(v) * (1.0f / 32768.0f);
    }
    alBufferData(buffer, alFormat == AL_FORMAT_MONO16 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                 converted.data(), ALsizei(count * sizeof(float)), ALsizei(rate));
    // A long sound's copy is not kept for the thread's life.
    if (converted.capacity() > (size_t(1) << 18)) std::vector<float>().swap(converted);
}

ALenum AlFormatOf(const WAVEFORMATEX& f)
{
    if (f.wFormatTag != WAVE_FORMAT_PCM) return 0;
    if (f.nChannels == 1)
        return f.wBitsPerSample == 8 ? AL_FORMAT_MONO8 : f.wBitsPerSample == 16 ? AL_FORMAT_MONO16 : 0;
    if (f.nChannels == 2)
        return f.wBitsPerSample == 8 ? AL_FORMAT_STEREO8 : f.wBitsPerSample == 16 ? AL_FORMAT_STEREO16 : 0;
    return 0;
}

float GainOf(long mB)
{
    if (mB <= DSBVOLUME_MIN) return 0.0f;
    return float(std::pow(10.0, double(std::min(mB, 0L)) / 2000.0));
}

void PumpThread();

bool EnsureContext(int rate)
{
    Global& g = G();
    if (!g.device) return false;
    if (g.context) return true;
    std::vector<ALCint> attrs = {ALC_FREQUENCY, rate};
    if (g.loopback) {
        attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
    }
    attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE, 0});
    g.context = alcCreateContext(g.device, attrs.data());
    if (!g.context) return false;
    alcMakeContextCurrent(g.context);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    g.floatBuffers = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    ALCint actual = rate;
    alcGetIntegerv(g.device, ALC_FREQUENCY, 1, &actual);
    g.rate = actual;
    if (g.floatBuffers) {
        // The stream of the 2-D voices' mix: its two channels go straight to
        // the two sides at full gain.
        alGenSources(1, &g.stream);
        alSourcei(g.stream, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(g.stream, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(g.stream, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcei(g.stream, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        if (alGetError() != AL_NO_ERROR) g.stream = 0;
    }
    // On a sound card the mix is kept a few blocks ahead by the pump.
    if (!g.loopback && !g.pump.joinable()) g.pump = std::thread(PumpThread);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Notification event

void AudioNotifyEvent::Set(int count)
{
    Post(count);
    Wake();
}

void AudioNotifyEvent::Post(int count)
{
    std::lock_guard<std::mutex> lock(eventMutex);
    pending += count;
    cv.notify_all();
}

void AudioNotifyEvent::Wake()
{
    void (*wake)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        wake = wakeCallback;
        context = wakeContext;
    }
    if (wake) wake(context);
}

bool AudioNotifyEvent::TryTake()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    if (quit || pending == 0) return false;
    --pending;
    handling = true;
    return true;
}

void AudioNotifyEvent::Done()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    handling = false;
    cv.notify_all();
}

void AudioNotifyEvent::SetWake(void (*wake)(void*), void* context)
{
    std::lock_guard<std::mutex> lock(eventMutex);
    wakeCallback = wake;
    wakeContext = context;
}

void AudioNotifyEvent::Rearm()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    pending = 0;
    detached = false;
    cv.notify_all();
}

void AudioNotifyEvent::PostQuit()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    quit = true;
    cv.notify_all();
}

AudioNotifyEvent::WaitResult AudioNotifyEvent::Wait()
{
    std::unique_lock<std::mutex> lock(eventMutex);
    handling = false;
    cv.notify_all();
    cv.wait(lock, [&] { return pending > 0 || quit; });
    if (quit) return Quit;
    --pending;
    handling = true;
    return Signalled;
}

void AudioNotifyEvent::Detach()
{
    std::lock_guard<std::mutex> lock(eventMutex);
    detached = true;
    handling = false;
    cv.notify_all();
}

void AudioNotifyEvent::WaitIdle()
{
    std::unique_lock<std::mutex> lock(eventMutex);
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return detached || quit || (pending == 0 && !handling); });
}

// ---------------------------------------------------------------------------
// Buffer state

struct AudioBuffer::State {
    State() { ++G().liveStates; }
    ~State() { --G().liveStates; }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::atomic<int> refs{1};
    std::mutex mutex;
    DWORD flags = 0;
    bool primary = false;
    std::shared_ptr<Samples> samples;
    ALuint source = 0;
    long volume = 0;
    long pan = 0;
    DWORD frequency = 0;
    bool looping = false;

    // 3-D
    SoundVector position{0, 0, 0};
    SoundVector velocity{0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    bool mutedByDistance = false;

    // Ring of blocks (after SetNotificationPositions).
    int blocks = 0;
    DWORD blockSize = 0;
    std::vector<ALuint> ring;
    std::vector<char> stale;  // played and not rewritten since
    int head = 0;  // block at the front of the AL queue
    int queued = 0;
    bool ringPlaying = false;
    std::vector<DWORD> notify;
    int pendingSignals = 0;
    std::shared_ptr<AudioNotifyEvent> event;

    // A 2-D voice mixed by us: where it stands, guarded by the mix lock.
    enum class MixPlay { Idle, Playing, Paused };
    MixPlay mixPlay = MixPlay::Idle;
    VoiceMixState mix;

    bool Is3D() const { return (flags & DSBCAPS_CTRL3D) != 0; }
    bool IsRing() const { return blocks > 0; }
    bool Mixed() const { return samples->mixed; }
    MixPlay GetMixPlay() const
    {
        std::lock_guard<std::mutex> lock(G().mixMutex);
        return mixPlay;
    }
    DWORD Size() const { return DWORD(samples->bytes.size()); }
    // Positions in the buffer's bytes, whatever AL holds them in: AL counts
    // whole sample frames.
    void SetByteOffset(DWORD offset) const
    {
        alSourcei(source, AL_SAMPLE_OFFSET, ALint(offset / std::max<DWORD>(samples->format.nBlockAlign, 1)));
    }
    DWORD GetByteOffset() const
    {
        ALint frames = 0;
        alGetSourcei(source, AL_SAMPLE_OFFSET, &frames);
        return DWORD(std::max(frames, 0)) * samples->format.nBlockAlign;
    }

    void ApplyGain()
    {
        float gain = GainOf(volume);
        if (mutedByDistance) gain = 0.0f;
        if (!Mixed()) {
            alSourcef(source, AL_GAIN, gain);
            return;
        }
        float sides[2] = {1.0f, 1.0f};
        if (samples->format.nChannels == 1) VoicePanGains(pan, sides);
        std::lock_guard<std::mutex> lock(G().mixMutex);
        mix.target[0] = gain * sides[0];
        mix.target[1] = gain * sides[1];
    }

    void ApplyPan()
    {
        if (Is3D() || samples->format.nChannels != 1) return;
        if (Mixed()) {
            ApplyGain();
            return;
        }
        double a = double(std::clamp(pan, DSBPAN_LEFT, DSBPAN_RIGHT)) / 10000.0 * (M_PI / 2);
        alSource3f(source, AL_POSITION, float(std::sin(a)), 0.0f, float(-std::cos(a)));
    }

    void ApplyPitch()
    {
        float pitch = 1.0f;
        if (frequency != 0 && samples->format.nSamplesPerSec != 0)
            pitch = float(frequency) / float(samples->format.nSamplesPerSec);
        pitch = std::clamp(pitch, 0.01f, 10.0f);
        if (!Mixed()) {
            alSourcef(source, AL_PITCH, pitch);
            return;
        }
        const uint32_t step = VoiceStep(pitch, samples->format.nSamplesPerSec, G().rate);
        std::lock_guard<std::mutex> lock(G().mixMutex);
        mix.step = step;
    }

    // Silence beyond the max distance, for voices created to mute there.
    void ApplyDistanceMute()
    {
        if (!Is3D() || !(flags & DSBCAPS_MUTE3DATMAXDISTANCE)) return;
        SoundVector l;
        {
            std::lock_guard<std::mutex> lock(G().listenerMutex);
            l = G().listenerPos;
        }
        float dx = position.x - l.x, dy = position.y - l.y, dz = position.z - l.z;
        bool muted = std::sqrt(dx * dx + dy * dy + dz * dz) > maxDistance;
        if (muted != mutedByDistance) {
            mutedByDistance = muted;
            ApplyGain();
        }
    }

    // Puts the written sample memory into the AL buffer. Only possible while
    // no voice sharing it plays or is paused; otherwise it waits for the next
    // start from rest.
    bool Upload()
    {
        Samples& s = *samples;
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.mixed) {
            for (State* u : s.users)
                if (u->GetMixPlay() != MixPlay::Idle) return false;
            return s.Upload();
        }
        for (State* u : s.users) {
            ALint st = 0;
            alGetSourcei(u->source, AL_SOURCE_STATE, &st);
            if (st == AL_PLAYING || st == AL_PAUSED) return false;
        }
        for (State* u : s.users) alSourcei(u->source, AL_BUFFER, 0);
        s.Upload();
        for (State* u : s.users) alSourcei(u->source, AL_BUFFER, ALint(s.alBuffer));
        return true;
    }

    // Queues, in ring order, every block after the queue's tail that holds
    // fresh data. When the queue runs low a stale block goes out as it is,
    // as sample memory would simply be played again.
    void TopUp()
    {
        while (queued < blocks) {
            int t = (head + queued) % blocks;
            if (stale[t] && queued > 2) break;
            stale[t] = 0;
            BufferSamples(ring[t], samples->alFormat, samples->bytes.data() + size_t(t) * blockSize, blockSize,
                          samples->format.nSamplesPerSec);
            alSourceQueueBuffers(source, 1, &ring[t]);
            ++queued;
        }
        if (ringPlaying && queued > 0) {
            ALint st = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &st);
            if (st != AL_PLAYING) alSourcePlay(source);
        }
    }

    // Takes finished blocks off the queue and counts the notification
    // positions passed, for the next pump to signal (a cursor read on the
    // refill thread may be the one that finds them).
    void Reap()
    {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (int i = 0; i < processed && queued > 0; ++i) {
            ALuint id = 0;
            alSourceUnqueueBuffers(source, 1, &id);
            DWORD start = DWORD(head) * blockSize, end = start + blockSize;
            for (DWORD n : notify)
                if (n >= start && n < end) ++pendingSignals;
            stale[head] = 1;
            head = (head + 1) % blocks;
            --queued;
        }
    }

    // Clears the queue and starts it again at a byte position. Signals of
    // the blocks played before are dropped: the writer starts again from
    // the new position.
    void RingSetPosition(DWORD pos)
    {
        Reap();
        pendingSignals = 0;
        bool playing = ringPlaying;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        queued = 0;
        head = int((pos % Size()) / blockSize);
        std::fill(stale.begin(), stale.end(), 0);
        ringPlaying = false;
        TopUp();
        ringPlaying = playing;
        SetByteOffset(pos % blockSize);
        if (playing && queued > 0) alSourcePlay(source);
    }

    DWORD RingPlayCursor()
    {
        Reap();
        const DWORD offset = queued > 0 ? GetByteOffset() : 0;
        return (DWORD(head) * blockSize + offset) % Size();
    }
};

namespace {

void Register(AudioBuffer* b)
{
    std::lock_guard<std::mutex> lock(G().mutex);
    G().buffers.push_back(b);
}

void Unregister(AudioBuffer* b)
{
    std::lock_guard<std::mutex> lock(G().mutex);
    auto& v = G().buffers;
    v.erase(std::remove(v.begin(), v.end(), b), v.end());
}

// A reference to a buffer found in the registry (registry lock held), unless
// its last holder has let it go: such a buffer is on its way out of the
// registry and is deleted once out, whatever references come after.
bool TakeRegistryReference(AudioBuffer* b)
{
    AudioBuffer::State* s = b->GetState();
    int refs = s->refs.load();
    if (AudioBuffer::pumpReferenceProbe) AudioBuffer::pumpReferenceProbe(b, s->refs);
    while (refs > 0)
        if (s->refs.compare_exchange_weak(refs, refs + 1)) return true;
    return false;
}

// Reaps every ring; events gets the events signalled, each with a
// reference. The lists are kept from call to call (one set per thread), so a
// pump allocates nothing once they have grown.
void PumpRings(std::vector<std::shared_ptr<AudioNotifyEvent>>& events)
{
    thread_local std::vector<AudioBuffer*> rings;
    rings.clear();
    events.clear();
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        for (AudioBuffer* b : G().buffers)
            if (b->GetState()->IsRing() && TakeRegistryReference(b)) rings.push_back(b);
    }
    for (AudioBuffer* b : rings) {
        AudioBuffer::State* s = b->GetState();
        {
            // Posted under the ring's lock: a jump of the ring's position,
            // which drops its signals, comes before the signals or after them.
            std::lock_guard<std::mutex> lock(s->mutex);
            s->Reap();
            s->TopUp();
            const int signals = std::exchange(s->pendingSignals, 0);
            if (signals > 0 && s->event) {
                s->event->Post(signals);
                events.push_back(s->event);
            }
        }
        b->Release();
    }
    rings.clear();
    for (const std::shared_ptr<AudioNotifyEvent>& ev : events) ev->Wake();
}

// Takes the played blocks off the 2-D voices' stream (registry lock held).
void ReclaimStream()
{
    Global& g = G();
    ALint processed = 0;
    alGetSourcei(g.stream, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && g.streamQueued > 0; --processed, --g.streamQueued) {
        ALuint id = 0;
        alSourceUnqueueBuffers(g.stream, 1, &id);
        g.streamFree.push_back(id);
    }
}

// Mixes the next frames of the 2-D voices and queues them on their stream
// (registry lock held). False when no voice plays: then nothing is queued.
bool QueueVoiceMix(int frames)
{
    Global& g = G();
    if (!g.stream) return false;
    ReclaimStream();
    {
        std::lock_guard<std::mutex> lock(g.mixMutex);
        if (g.mixing.empty()) return false;
        g.mixBuffer.assign(size_t(frames) * 2, 0.0f);
        g.mixSources.clear();
        for (AudioBuffer::State* v : g.mixing) {
            const Samples& s = *v->samples;
            g.mixSources.push_back({&v->mix, s.pcm.data(), s.format.nChannels, s.frames});
        }
        g.mixEnded.resize(g.mixing.size());
        MixVoices(g.mixSources.data(), g.mixSources.size(), g.mixBuffer.data(), size_t(frames), g.mixEnded.data());
        size_t kept = 0;
        for (size_t i = 0; i < g.mixing.size(); ++i) {
            if (!g.mixEnded[i])
                g.mixing[kept++] = g.mixing[i];
            else
                g.mixing[i]->mixPlay = AudioBuffer::State::MixPlay::Idle;
        }
        g.mixing.resize(kept);
    }
    ALuint id = 0;
    if (!g.streamFree.empty()) {
        id = g.streamFree.back();
        g.streamFree.pop_back();
    } else {
        alGenBuffers(1, &id);
    }
    alBufferData(id, AL_FORMAT_STEREO_FLOAT32, g.mixBuffer.data(), ALsizei(size_t(frames) * 2 * sizeof(float)), g.rate);
    alSourceQueueBuffers(g.stream, 1, &id);
    ++g.streamQueued;
    ALint st = 0;
    alGetSourcei(g.stream, AL_SOURCE_STATE, &st);
    if (st != AL_PLAYING) alSourcePlay(g.stream);
    return true;
}

// On a sound card, the 2-D voices' mix is kept this far ahead of the device.
constexpr int kStreamBlocks = 4;
constexpr int kStreamBlockFrames = 256;

void PumpThread()
{
    Global& g = G();
    std::mutex m;
    std::unique_lock<std::mutex> lock(m);
    std::vector<std::shared_ptr<AudioNotifyEvent>> events;
    while (!g.pumpQuit) {
        g.pumpCv.wait_for(lock, std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> pass(g.pumpPass);
        if (g.pumpQuit) break;
        PumpRings(events);
        events.clear();
        std::lock_guard<std::mutex> registry(g.mutex);
        if (!g.stream) continue;
        ReclaimStream();
        while (g.streamQueued < kStreamBlocks && QueueVoiceMix(kStreamBlockFrames)) {
        }
    }
}

AudioBuffer* MakeVoice(DWORD flags, std::shared_ptr<Samples> samples)
{
    auto* s = new AudioBuffer::State;
    s->flags = flags;
    s->samples = std::move(samples);
    if (s->Mixed()) {
        // No AL source: the voice is mixed into the 2-D voices' stream.
        {
            std::lock_guard<std::mutex> lock(s->samples->mutex);
            s->samples->users.push_back(s);
        }
        s->ApplyGain();
        s->ApplyPitch();
        return new AudioBuffer(s);
    }
    alGenSources(1, &s->source);
    {
        std::lock_guard<std::mutex> lock(s->samples->mutex);
        s->samples->users.push_back(s);
        alSourcei(s->source, AL_BUFFER, ALint(s->samples->alBuffer));
    }
    if (s->Is3D()) {
        alSourcei(s->source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(s->source, AL_REFERENCE_DISTANCE, s->minDistance);
        alSourcef(s->source, AL_MAX_DISTANCE, s->maxDistance);
        {
            std::lock_guard<std::mutex> lock(G().listenerMutex);
            alSourcef(s->source, AL_ROLLOFF_FACTOR, G().rolloff);
        }
        alSourcei(s->source, AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        alGetError();
    } else {
        // A 2-D voice sits on a circle around the listener at unit distance.
        alSourcei(s->source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s->source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(s->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        if (s->samples->format.nChannels == 2) alSourcei(s->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    auto* b = new AudioBuffer(s);
    if (s->Is3D()) Register(b);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Device

void AudioSetOpenMode(AudioOpenMode mode)
{
    std::lock_guard<std::mutex> lock(G().mutex);
    G().mode = mode;
}

namespace {
// Opens the output as the mode says, unless it is open (registry lock held).
bool OpenDevice(Global& g)
{
    if (g.device) return true;
    switch (g.mode) {
    case AudioOpenMode::Fail: return false;
    case AudioOpenMode::Loopback:
        g.device = alcLoopbackOpenDeviceSOFT(nullptr);
        g.loopback = true;
        break;
    case AudioOpenMode::Default: g.device = alcOpenDevice(nullptr); break;
    }
    return g.device != nullptr;
}
}  // namespace

void AudioOpenAhead(int rate)
{
    Global& g = G();
    if (g.opener.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (g.device || g.mode == AudioOpenMode::Fail) return;
    }
    g.opener = std::thread([rate] {
        Global& global = G();
        std::lock_guard<std::mutex> lock(global.mutex);
        if (OpenDevice(global)) EnsureContext(rate);
    });
}

HRESULT AudioDevice::Create(AudioDevice** out)
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    Global& g = G();
    if (g.opener.joinable()) g.opener.join();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!OpenDevice(g)) return DSERR_NODRIVER;
    static AudioDevice device;
    *out = &device;
    return S_OK;
}

HRESULT AudioDevice::SetCooperativeLevel(void*, DWORD)
{
    // The mixer is not tied to a window or to a focus rule.
    return S_OK;
}

HRESULT AudioDevice::GetCaps(SoundCaps* caps)
{
    if (!caps || caps->dwSize == 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(G().mutex);
    caps->dwMinSecondarySampleRate = 100;
    caps->dwMaxSecondarySampleRate = 200000;
    caps->dwMaxHwMixingAllBuffers = 256;
    return S_OK;
}

namespace {
// Ends the output (its mixing thread, context and device) unless a buffer is
// still held: its voice would play on nothing.
bool CloseOutput(Global& g)
{
    if (g.opener.joinable()) g.opener.join();
    {
        // Counted between the pump's passes: a ring the program has let go
        // may still be held by a pass, which deletes it at its end.
        std::lock_guard<std::mutex> pass(g.pumpPass);
        if (g.liveStates > 0) return false;
    }
    // The pump takes the registry lock and feeds the stream: it goes first.
    if (g.pump.joinable()) {
        g.pumpQuit = true;
        g.pumpCv.notify_all();
        g.pump.join();
        g.pumpQuit = false;
    }
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.context) {
        if (g.stream) {
            alSourceStop(g.stream);
            ReclaimStream();
            alDeleteSources(1, &g.stream);
            g.stream = 0;
        }
        if (!g.streamFree.empty()) alDeleteBuffers(ALsizei(g.streamFree.size()), g.streamFree.data());
        g.streamFree.clear();
        g.streamQueued = 0;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g.context);
        g.context = nullptr;
    }
    if (g.device) alcCloseDevice(g.device);
    g.device = nullptr;
    g.loopback = false;
    g.floatBuffers = false;
    g.rate = 0;
    return true;
}
}  // namespace

bool AudioDevice::Release() { return CloseOutput(G()); }

void AudioCloseOpenedAhead()
{
    Global& g = G();
    if (g.opener.joinable()) CloseOutput(g);
}

HRESULT AudioDevice::CreateSoundBuffer(const SoundBufferDesc* desc, AudioBuffer** out)
{
    if (!desc || !out || desc->dwSize != 36) return E_INVALIDARG;
    *out = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return E_INVALIDARG;
        auto* s = new AudioBuffer::State;
        s->primary = true;
        s->flags = desc->dwFlags;
        s->samples = std::make_shared<Samples>();
        *out = new AudioBuffer(s);
        return S_OK;
    }
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!f || desc->dwBufferBytes == 0 || desc->dwBufferBytes > 0x0FFFFFFF || f->nBlockAlign == 0 ||
        f->nSamplesPerSec == 0)
        return E_INVALIDARG;
    ALenum alFormat = AlFormatOf(*f);
    if (!alFormat || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return E_INVALIDARG;
    if ((desc->dwFlags & DSBCAPS_CTRL3D) && f->nChannels != 1) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        if (!EnsureContext(22050)) return DSERR_NODRIVER;
    }
    auto samples = std::make_shared<Samples>();
    samples->format = *f;
    samples->format.cbSize = 0;
    samples->alFormat = alFormat;
    samples->bytes.assign(desc->dwBufferBytes, f->wBitsPerSample == 8 ? 0x80 : 0);
    // 2-D voices are mixed by us into one stream (rings stay AL's own).
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        samples->mixed = G().stream != 0 && !(desc->dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLPOSITIONNOTIFY));
    }
    if (!samples->mixed) alGenBuffers(1, &samples->alBuffer);
    if (!samples->Upload()) return E_OUTOFMEMORY;
    *out = MakeVoice(desc->dwFlags, std::move(samples));
    return S_OK;
}

HRESULT AudioDevice::DuplicateSoundBuffer(AudioBuffer* source, AudioBuffer** out)
{
    if (!source || !out) return E_INVALIDARG;
    *out = nullptr;
    AudioBuffer::State* src = source->GetState();
    if (src->primary || src->IsRing()) return DSERR_INVALIDCALL;
    AudioBuffer* b = MakeVoice(src->flags, src->samples);
    AudioBuffer::State* s = b->GetState();
    // A duplicate starts with the source's settings.
    std::lock_guard<std::mutex> lock(src->mutex);
    s->volume = src->volume;
    s->pan = src->pan;
    s->frequency = src->frequency;
    s->ApplyGain();
    s->ApplyPan();
    s->ApplyPitch();
    *out = b;
    return S_OK;
}

int AudioMixingRate()
{
    std::lock_guard<std::mutex> lock(G().mutex);
    return G().context ? G().rate : 0;
}

void AudioLoopbackRender(float* out, int frames)
{
    Global& g = G();
    if (!g.loopback || !g.device) return;
    // Slices of a device update (OpenAL's default period): rings hear of
    // their finished blocks as often as a sound card would have them played.
    const int slice = 1024;
    while (frames > 0) {
        int n = std::min(frames, slice);
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            if (!g.context) EnsureContext(22050);
            QueueVoiceMix(n);
            alcRenderSamplesSOFT(g.device, out, n);
        }
        out += size_t(n) * 2;
        frames -= n;
        thread_local std::vector<std::shared_ptr<AudioNotifyEvent>> events;
        PumpRings(events);
        for (auto& ev : events) ev->WaitIdle();
        events.clear();
    }
}

// ---------------------------------------------------------------------------
// Buffer

void (*AudioBuffer::pumpReferenceProbe)(AudioBuffer*, const std::atomic<int>&) = nullptr;

AudioBuffer::AudioBuffer(State* state_) : state(state_) {}

AudioBuffer::~AudioBuffer()
{
    State* s = state;
    if (s->Mixed()) {
        {
            std::lock_guard<std::mutex> lock(G().mixMutex);
            auto& m = G().mixing;
            m.erase(std::remove(m.begin(), m.end(), s), m.end());
        }
        std::lock_guard<std::mutex> lock(s->samples->mutex);
        auto& u = s->samples->users;
        u.erase(std::remove(u.begin(), u.end(), s), u.end());
    }
    if (s->source) {
        alSourceStop(s->source);
        alSourcei(s->source, AL_BUFFER, 0);
        {
            std::lock_guard<std::mutex> lock(s->samples->mutex);
            auto& u = s->samples->users;
            u.erase(std::remove(u.begin(), u.end(), s), u.end());
        }
        alDeleteSources(1, &s->source);
    }
    if (!s->ring.empty()) alDeleteBuffers(ALsizei(s->ring.size()), s->ring.data());
    delete s;
}

void AudioBuffer::AddRef() { ++state->refs; }

void AudioBuffer::Release()
{
    if (--state->refs == 0) {
        Unregister(this);
        delete this;
    }
}

HRESULT AudioBuffer::Play(DWORD, DWORD, DWORD flags)
{
    State* s = state;
    if (s->primary) return S_OK;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->looping = (flags & DSBPLAY_LOOPING) != 0;
    if (s->IsRing()) {
        s->ringPlaying = true;
        s->TopUp();
        return S_OK;
    }
    if (s->Mixed()) {
        using MixPlay = State::MixPlay;
        const MixPlay was = s->GetMixPlay();
        if (was == MixPlay::Idle) s->Upload();
        {
            std::lock_guard<std::mutex> mixLock(G().mixMutex);
            s->mix.looping = s->looping;
            if (s->mixPlay == MixPlay::Playing) return S_OK;  // it goes on where it stands
            // Started from rest anywhere but the beginning, a voice fades in
            // from silence over its first mix, as AL fades a source played
            // from an offset; resumed or from the beginning it starts at
            // its gains.
            const bool fadeIn = s->mixPlay == MixPlay::Idle && s->mix.position != 0;
            s->mixPlay = MixPlay::Playing;
            s->mix.fresh = !fadeIn;
            if (fadeIn) s->mix.current[0] = s->mix.current[1] = 0.0f;
            G().mixing.push_back(s);
        }
        G().pumpCv.notify_all();
        return S_OK;
    }
    ALint st = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &st);
    alSourcei(s->source, AL_LOOPING, s->looping ? AL_TRUE : AL_FALSE);
    if (st == AL_PLAYING) return S_OK;  // a playing voice goes on where it stands
    if (st != AL_PAUSED) s->Upload();
    alSourcePlay(s->source);
    return alGetError() == AL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT AudioBuffer::Stop()
{
    State* s = state;
    if (s->primary) return S_OK;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (s->Mixed()) {
        std::lock_guard<std::mutex> mixLock(G().mixMutex);
        if (s->mixPlay == State::MixPlay::Playing) {
            s->mixPlay = State::MixPlay::Paused;
            auto& m = G().mixing;
            m.erase(std::remove(m.begin(), m.end(), s), m.end());
        }
        return S_OK;
    }
    if (s->IsRing()) s->ringPlaying = false;
    ALint st = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) alSourcePause(s->source);
    return S_OK;
}

HRESULT AudioBuffer::GetStatus(DWORD* status)
{
    if (!status) return E_INVALIDARG;
    State* s = state;
    *status = 0;
    if (s->primary) return S_OK;
    std::lock_guard<std::mutex> lock(s->mutex);
    bool playing;
    if (s->IsRing()) {
        playing = s->ringPlaying;
    } else if (s->Mixed()) {
        playing = s->GetMixPlay() == State::MixPlay::Playing;
    } else {
        ALint st = 0;
        alGetSourcei(s->source, AL_SOURCE_STATE, &st);
        playing = st == AL_PLAYING;
    }
    if (playing) *status = DSBSTATUS_PLAYING | (s->looping ? DSBSTATUS_LOOPING : 0);
    return S_OK;
}

HRESULT AudioBuffer::Restore() { return S_OK; }

HRESULT AudioBuffer::SetCurrentPosition(DWORD position)
{
    State* s = state;
    if (s->primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (position >= s->Size()) return E_INVALIDARG;
    if (s->IsRing()) {
        s->RingSetPosition(position);
        return S_OK;
    }
    if (s->Mixed()) {
        std::lock_guard<std::mutex> mixLock(G().mixMutex);
        s->mix.position = uint64_t(position / s->samples->format.nBlockAlign) << kVoiceFractionBits;
        return S_OK;
    }
    ALint st = 0;
    alGetSourcei(s->source, AL_SOURCE_STATE, &st);
    if (st == AL_STOPPED) {
        // An ended voice starts from rest again; keep it there.
        alSourceRewind(s->source);
    }
    s->SetByteOffset(position);
    return S_OK;
}

HRESULT AudioBuffer::GetCurrentPosition(DWORD* play, DWORD* write)
{
    State* s = state;
    if (s->primary) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(s->mutex);
    DWORD p;
    if (s->IsRing()) {
        p = s->RingPlayCursor();
    } else if (s->Mixed()) {
        std::lock_guard<std::mutex> mixLock(G().mixMutex);
        p = DWORD((s->mix.position >> kVoiceFractionBits) * s->samples->format.nBlockAlign) % s->Size();
    } else {
        p = s->GetByteOffset() % s->Size();
    }
    if (play) *play = p;
    if (write) {
        // The block under the play cursor is already handed to the mixer.
        DWORD step = s->IsRing() ? s->blockSize : s->samples->format.nBlockAlign;
        *write = ((p / step + 1) * step) % s->Size();
    }
    return S_OK;
}

HRESULT AudioBuffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                          DWORD flags)
{
    State* s = state;
    if (s->primary || !ptr1 || !bytes1) return E_INVALIDARG;
    DWORD size = s->Size();
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) return E_INVALIDARG;
    uint8_t* base = s->samples->bytes.data();
    DWORD first = std::min(bytes, size - offset);
    *ptr1 = base + offset;
    *bytes1 = first;
    if (ptr2) *ptr2 = first < bytes ? base : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    if (first < bytes && !ptr2) return E_INVALIDARG;
    return S_OK;
}

HRESULT AudioBuffer::Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2)
{
    State* s = state;
    if (s->primary) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->IsRing()) {
        s->Upload();
        return S_OK;
    }
    const uint8_t* base = s->samples->bytes.data();
    auto mark = [&](void* p, DWORD n) {
        if (!p || n == 0) return;
        DWORD off = DWORD(static_cast<uint8_t*>(p) - base);
        for (DWORD b = off / s->blockSize; b <= (off + n - 1) / s->blockSize && b < DWORD(s->blocks); ++b)
            s->stale[b] = 0;
    };
    mark(ptr1, bytes1);
    mark(ptr2, bytes2);
    s->TopUp();
    return S_OK;
}

HRESULT AudioBuffer::SetVolume(long volume)
{
    State* s = state;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->volume = volume;
    if (!s->primary) s->ApplyGain();
    return S_OK;
}

HRESULT AudioBuffer::GetVolume(long* volume)
{
    if (!volume) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(state->mutex);
    *volume = state->volume;
    return S_OK;
}

HRESULT AudioBuffer::SetPan(long pan)
{
    State* s = state;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return E_INVALIDARG;
    if (s->primary || s->Is3D()) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->pan = pan;
    s->ApplyPan();
    return S_OK;
}

HRESULT AudioBuffer::GetPan(long* pan)
{
    if (!pan) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(state->mutex);
    *pan = state->pan;
    return S_OK;
}

HRESULT AudioBuffer::SetFrequency(DWORD frequency)
{
    State* s = state;
    if (s->primary) return DSERR_CONTROLUNAVAIL;
    if (frequency != 0 && (frequency < 100 || frequency > 200000)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->frequency = frequency;
    s->ApplyPitch();
    return S_OK;
}

HRESULT AudioBuffer::GetFrequency(DWORD* frequency)
{
    if (!frequency) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(state->mutex);
    *frequency = state->frequency ? state->frequency : state->samples->format.nSamplesPerSec;
    return S_OK;
}

HRESULT AudioBuffer::SetFormat(const WAVEFORMATEX* format)
{
    if (!state->primary) return DSERR_INVALIDCALL;
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nSamplesPerSec < 100) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(G().mutex);
    // The mixing rate is fixed once the first context exists.
    return EnsureContext(int(format->nSamplesPerSec)) ? S_OK : DSERR_NODRIVER;
}

HRESULT AudioBuffer::Query3D(AudioBuffer3D** out)
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (state->primary || !state->Is3D()) return E_NOINTERFACE;
    AddRef();
    *out = new AudioBuffer3D(this);
    return S_OK;
}

HRESULT AudioBuffer::QueryListener(AudioListener** out)
{
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!state->primary || !(state->flags & DSBCAPS_CTRL3D)) return E_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        if (!EnsureContext(22050)) return DSERR_NODRIVER;
    }
    static AudioListener listener;
    *out = &listener;
    return S_OK;
}

HRESULT AudioBuffer::SetNotificationPositions(DWORD count, const SoundPositionNotify* positions,
                                              std::shared_ptr<AudioNotifyEvent> event)
{
    State* s = state;
    if (s->primary || !(s->flags & DSBCAPS_CTRLPOSITIONNOTIFY) || s->Is3D()) return DSERR_CONTROLUNAVAIL;
    if (count == 0 || count > 64 || !positions || !event) return E_INVALIDARG;
    DWORD size = s->Size();
    DWORD block = size / count;
    if (block == 0 || block * count != size || block % s->samples->format.nBlockAlign != 0) return E_INVALIDARG;
    for (DWORD i = 0; i < count; ++i)
        if (positions[i].dwOffset != (i + 1) * block - 1) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        ALint st = 0;
        alGetSourcei(s->source, AL_SOURCE_STATE, &st);
        if (st == AL_PLAYING || st == AL_PAUSED || s->IsRing()) return DSERR_INVALIDCALL;
        {
            std::lock_guard<std::mutex> l2(s->samples->mutex);
            auto& u = s->samples->users;
            u.erase(std::remove(u.begin(), u.end(), s), u.end());
        }
        alSourcei(s->source, AL_BUFFER, 0);
        s->ring.resize(count);
        alGenBuffers(ALsizei(count), s->ring.data());
        if (alGetError() != AL_NO_ERROR) {
            s->ring.clear();
            return E_OUTOFMEMORY;
        }
        s->blocks = int(count);
        s->blockSize = block;
        s->stale.assign(count, 0);
        s->head = 0;
        s->queued = 0;
        for (DWORD i = 0; i < count; ++i) s->notify.push_back(positions[i].dwOffset);
        s->event = std::move(event);
    }
    Register(this);
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.loopback && !g.pump.joinable()) g.pump = std::thread(PumpThread);
    return S_OK;
}

// ---------------------------------------------------------------------------
// 3-D controls

AudioBuffer3D::AudioBuffer3D(AudioBuffer* owner_) : owner(owner_) {}

void AudioBuffer3D::Release()
{
    owner->Release();
    delete this;
}

HRESULT AudioBuffer3D::SetPosition(float x, float y, float z, DWORD)
{
    AudioBuffer::State* s = owner->GetState();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->position = {x, y, z};
    alSource3f(s->source, AL_POSITION, x, y, -z);
    s->ApplyDistanceMute();
    return S_OK;
}

HRESULT AudioBuffer3D::GetPosition(SoundVector* out)
{
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(owner->GetState()->mutex);
    *out = owner->GetState()->position;
    return S_OK;
}

HRESULT AudioBuffer3D::SetVelocity(float x, float y, float z, DWORD)
{
    AudioBuffer::State* s = owner->GetState();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->velocity = {x, y, z};
    alSource3f(s->source, AL_VELOCITY, x, y, -z);
    return S_OK;
}

HRESULT AudioBuffer3D::GetVelocity(SoundVector* out)
{
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(owner->GetState()->mutex);
    *out = owner->GetState()->velocity;
    return S_OK;
}

HRESULT AudioBuffer3D::SetMinDistance(float distance, DWORD)
{
    AudioBuffer::State* s = owner->GetState();
    if (!(distance > 0.0f)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->minDistance = distance;
    alSourcef(s->source, AL_REFERENCE_DISTANCE, distance);
    return S_OK;
}

HRESULT AudioBuffer3D::GetMinDistance(float* out)
{
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(owner->GetState()->mutex);
    *out = owner->GetState()->minDistance;
    return S_OK;
}

HRESULT AudioBuffer3D::SetMaxDistance(float distance, DWORD)
{
    AudioBuffer::State* s = owner->GetState();
    if (!(distance > 0.0f)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->maxDistance = distance;
    alSourcef(s->source, AL_MAX_DISTANCE, distance);
    s->ApplyDistanceMute();
    return S_OK;
}

HRESULT AudioBuffer3D::GetMaxDistance(float* out)
{
    if (!out) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(owner->GetState()->mutex);
    *out = owner->GetState()->maxDistance;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Listener (one per device)

void AudioListener::Release() {}

HRESULT AudioListener::SetPosition(float x, float y, float z, DWORD)
{
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    {
        std::lock_guard<std::mutex> l(g.listenerMutex);
        g.listenerPos = {x, y, z};
    }
    alListener3f(AL_POSITION, x, y, -z);
    for (AudioBuffer* b : g.buffers) {
        AudioBuffer::State* s = b->GetState();
        if (!s->Is3D()) continue;
        std::lock_guard<std::mutex> l(s->mutex);
        s->ApplyDistanceMute();
    }
    return S_OK;
}

HRESULT AudioListener::SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD)
{
    ALfloat o[6] = {fx, fy, -fz, tx, ty, -tz};
    alListenerfv(AL_ORIENTATION, o);
    return alGetError() == AL_NO_ERROR ? S_OK : E_INVALIDARG;
}

HRESULT AudioListener::SetVelocity(float x, float y, float z, DWORD)
{
    alListener3f(AL_VELOCITY, x, y, -z);
    return S_OK;
}

HRESULT AudioListener::SetRolloffFactor(float factor, DWORD)
{
    if (factor < 0.0f || factor > 10.0f) return E_INVALIDARG;
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    {
        std::lock_guard<std::mutex> l(g.listenerMutex);
        g.rolloff = factor;
    }
    for (AudioBuffer* b : g.buffers)
        if (b->GetState()->Is3D()) alSourcef(b->GetState()->source, AL_ROLLOFF_FACTOR, factor);
    return S_OK;
}

HRESULT AudioListener::SetDistanceFactor(float factor, DWORD)
{
    if (!(factor > 0.0f)) return E_INVALIDARG;
    // Units per metre only scale the speed of sound for the Doppler shift.
    alSpeedOfSound(343.3f / factor);
    return S_OK;
}

HRESULT AudioListener::SetDopplerFactor(float factor, DWORD)
{
    if (factor < 0.0f || factor > 10.0f) return E_INVALIDARG;
    alDopplerFactor(factor);
    return S_OK;
}

HRESULT AudioListener::CommitDeferredSettings()
{
    // Settings are applied as they are made.
    return S_OK;
}
