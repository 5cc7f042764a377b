// The sound layer: a device, secondary sound buffers (one voice each), 3-D
// voice controls, the listener and position notifications, over OpenAL Soft.
//
// What it promises, and where it differs from the buffer model it imitates:
// - A buffer's samples are shared by its duplicates (copying nothing).
//   3-D voices and rings are one AL source each over AL buffers; the 2-D
//   voices are mixed by us, as AL would mix them, into one AL stream
//   (VoiceMix.h): in loopback just before each slice is rendered, on a sound
//   card by the pump a few 256-frame blocks ahead. Samples written through
//   Lock/Unlock reach the mix the next time a voice starts from rest.
// - Volume in hundredths of a decibel becomes gain 10^(mB/2000); -10000 is
//   silence. Pan moves mono voices only: -10000/+10000 puts one fully on one
//   side; centred, the mixer's pan law gives each side about -4.5 dB.
//   Stereo voices play their channels straight to the two sides.
// - Play on a playing buffer leaves it where it stands (only its looping
//   changes). Stop without a rewind is a pause: Play continues from there.
// - 3-D: inverse distance clamped between the min and max distance, rolloff 1;
//   a voice created with DSBCAPS_MUTE3DATMAXDISTANCE is silent beyond its max
//   distance. The engine is left-handed: z is negated on the way to AL.
// - Buffers with notification positions every block play as a ring of queued
//   AL buffers: a virtual play cursor walks the ring, each finished block
//   signals the notification event, and a block is queued again only once it
//   has been rewritten through Lock/Unlock (or the play position is set).
// - No lost buffers: the status never has DSBSTATUS_BUFFERLOST.
// Thread safety: every call may come from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/AudioTypes.h"

// Event a refill thread waits on, with a quit request in place of a posted
// quit message. It counts its signals, so a waiter that falls behind still
// sees one wake-up per finished block instead of one for several.
class AudioNotifyEvent {
public:
    enum WaitResult { Signalled, Quit };

    void Set(int count = 1);
    void PostQuit();
    // Waits for a signal or the quit request; one signal is consumed.
    WaitResult Wait();
    // The waiting thread calls this before it ends.
    void Detach();
    // Waits (bounded) until every signal was taken and handled, that is the
    // waiter is back in Wait or gone. Used by offline rendering.
    void WaitIdle();

    // For one thread serving many events instead of waiting on one: takes a
    // signal if there is one (false too after the quit request), and Done
    // ends its handling. wake, when set, is called after every Set, outside
    // the event's lock.
    bool TryTake();
    void Done();
    void SetWake(void (*wake)(void*), void* context);
    // Set in two steps: Post counts the signals, Wake calls wake (for a
    // caller that posts under a lock of its own and wakes once out of it).
    void Post(int count);
    void Wake();
    // Drops the signals not yet taken and takes the waiter back after
    // Detach: for a stream started again from its beginning.
    void Rearm();

private:
    std::mutex eventMutex;
    std::condition_variable cv;
    int pending = 0;
    bool quit = false;
    bool handling = false;
    bool detached = false;
    void (*wakeCallback)(void*) = nullptr;
    void* wakeContext = nullptr;
};

class AudioBuffer;
class AudioBuffer3D;
class AudioListener;

class AudioDevice {
public:
    // Opens the default output device. Fails (null out) when none opens.
    static HRESULT Create(AudioDevice** out);

    HRESULT SetCooperativeLevel(void* window, DWORD level);
    // A primary buffer stands for the output mix: its format sets the mixing
    // rate, and with DSBCAPS_CTRL3D it yields the listener.
    HRESULT CreateSoundBuffer(const SoundBufferDesc* desc, AudioBuffer** out);
    HRESULT DuplicateSoundBuffer(AudioBuffer* source, AudioBuffer** out);
    HRESULT GetCaps(SoundCaps* caps);
    // Closes the output (its mixing thread, context and device) when no
    // buffer of it is left, and is true; while one is, the device stays open
    // for it and the result is false. The next Create opens it again.
    bool Release();

private:
    AudioDevice() = default;
};

class AudioBuffer {
public:
    void AddRef();
    void Release();

    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT GetStatus(DWORD* status);
    HRESULT Restore();
    HRESULT SetCurrentPosition(DWORD position);
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD flags);
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2);
    HRESULT SetVolume(long volume);
    HRESULT GetVolume(long* volume);
    HRESULT SetPan(long pan);
    HRESULT GetPan(long* pan);
    HRESULT SetFrequency(DWORD frequency);
    HRESULT GetFrequency(DWORD* frequency);
    // Primary buffer only.
    HRESULT SetFormat(const WAVEFORMATEX* format);
    // The 3-D controls of a DSBCAPS_CTRL3D buffer (E_NOINTERFACE otherwise).
    HRESULT Query3D(AudioBuffer3D** out);
    // The listener of a primary DSBCAPS_CTRL3D buffer (E_NOINTERFACE otherwise).
    HRESULT QueryListener(AudioListener** out);
    // Needs DSBCAPS_CTRLPOSITIONNOTIFY; positions must be the last byte of
    // equal blocks that tile the buffer.
    HRESULT SetNotificationPositions(DWORD count, const SoundPositionNotify* positions,
                                     std::shared_ptr<AudioNotifyEvent> event);

    struct State;
    explicit AudioBuffer(State* state_);
    State* GetState() { return state; }

    // For tests: called in each pass over the rings between reading a
    // ring's reference count and taking a reference to it, with the count
    // (null in the program). The registry lock is held: a probe that lets
    // the ring go has another thread release it and waits for the count.
    static void (*pumpReferenceProbe)(AudioBuffer* ring, const std::atomic<int>& references);

private:
    ~AudioBuffer();
    State* state;
};

class AudioBuffer3D {
public:
    void Release();
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT GetPosition(SoundVector* out);
    HRESULT SetVelocity(float x, float y, float z, DWORD apply);
    HRESULT GetVelocity(SoundVector* out);
    HRESULT SetMinDistance(float distance, DWORD apply);
    HRESULT GetMinDistance(float* out);
    HRESULT SetMaxDistance(float distance, DWORD apply);
    HRESULT GetMaxDistance(float* out);

    explicit AudioBuffer3D(AudioBuffer* owner_);

private:
    ~AudioBuffer3D() = default;
    AudioBuffer* owner;
};

class AudioListener {
public:
    void Release();
    HRESULT SetPosition(float x, float y, float z, DWORD apply);
    HRESULT SetOrientation(float fx, float fy, float fz, float tx, float ty, float tz, DWORD apply);
    HRESULT SetVelocity(float x, float y, float z, DWORD apply);
    HRESULT SetRolloffFactor(float factor, DWORD apply);
    HRESULT SetDistanceFactor(float factor, DWORD apply);
    HRESULT SetDopplerFactor(float factor, DWORD apply);
    HRESULT CommitDeferredSettings();
};

// How the next AudioDevice::Create opens the output. Tests pick Loopback to
// render samples offline, or Fail to run as on a machine without sound.
enum class AudioOpenMode { Default, Loopback, Fail };
void AudioSetOpenMode(AudioOpenMode mode);

// Opens the output the next AudioDevice::Create would open, with its mixer
// at the given rate, on a thread of its own: the sound system's slow start
// (its backends probed, the device opened, the mixer made) then overlaps the
// caller's own. AudioDevice::Create waits for it. Nothing while a device is
// open or opening.
void AudioOpenAhead(int rate);
// Closes an output AudioOpenAhead opened that no AudioDevice::Create has
// taken (the run ended before its first sound); nothing otherwise.
void AudioCloseOpenedAhead();

// Loopback only: renders frames of interleaved stereo float at the mixing
// rate, in slices of up to 1,024 frames (a device update). Finished ring
// blocks are reported after each slice, and rendering waits for their
// refills, so streamed output does not depend on timing.
void AudioLoopbackRender(float* out, int frames);
// The mixing rate of the open device (0 without one).
int AudioMixingRate();
