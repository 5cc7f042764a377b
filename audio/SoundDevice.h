// The process's one sound device, and CSound: one sound's samples played by
// several voices, each voice a buffer that shares the first voice's samples.
#pragma once

#include <memory>
#include <vector>

#include "audio/WaveFile.h"
#include "platform/AudioDevice.h"

class CSound;

// The device; opened once, by the first sound object that needs it, and
// closed at shutdown (CloseSoundDevice). Only its capability record is kept.
class SoundDevice {
public:
    HRESULT Initialize(void* window, DWORD cooperativeLevel, DWORD channels, DWORD samplesPerSecond,
                       DWORD bitsPerSample);
    HRESULT SetPrimaryFormat(DWORD channels, DWORD samplesPerSecond, DWORD bitsPerSample);
    // image: a whole WAVE file in memory. E_FAIL when it holds no whole
    // WAVE data, E_INVALIDARG for a format the device cannot play.
    HRESULT CreateSound(CSound** out, const char* fileName, DWORD creationFlags, const void* algorithm,
                        DWORD voiceCount, const uint8_t* image, DWORD imageSize);
    HRESULT CreateSoundFromPcm(CSound** out, const uint8_t* pcm, DWORD bytes, WAVEFORMATEX* format, DWORD creationFlags,
                               const void* algorithm, DWORD voiceCount);

private:
    HRESULT CreateFromWave(CSound** out, std::shared_ptr<WaveFile> wave, DWORD bytes, const WAVEFORMATEX* format,
                           DWORD creationFlags, DWORD voiceCount);
    SoundCaps caps{};
};

// Null until the first sound object starts the device; the interface stays
// null when no device opened, and every sound is then silent.
extern AudioDevice* g_AudioDevice;
extern SoundDevice* g_SoundDevice;

// The one start attempt of the run: creates the holder and opens the device
// (2 channels, 22050 Hz, 16 bits) unless a holder already exists.
void EnsureSoundDevice();
// Starts opening that device's output on a thread of its own, for the start
// attempt to find it open: the sound system's slow start overlaps the
// program's (platform/AudioDevice.h, AudioOpenAhead). Nothing once the
// holder exists.
void OpenSoundDeviceAhead();
// The shutdown's last audio step, after every sound is gone: deletes the
// holder and closes the output (left open, and g_AudioDevice set, while a
// buffer is still held: a later call closes it). A sound made later starts
// it again.
void CloseSoundDevice();

// Restores a lost buffer, retrying a bounded number of times 10 ms apart.
// S_FALSE when it was not lost; *restored tells whether it was restored.
HRESULT RestoreLostBuffer(AudioBuffer* buffer, bool* restored);

class CSound {
public:
    CSound(AudioBuffer** voices_, DWORD bufferSize_, DWORD voiceCount_, std::shared_ptr<WaveFile> wave_);
    // New voices duplicated from the source's, sharing its samples and wave.
    CSound(const CSound& source);
    CSound& operator=(const CSound&) = delete;
    virtual ~CSound();

    HRESULT Play(DWORD priority, DWORD flags, DWORD* voiceOut);
    HRESULT Stop(int voice, bool rewind);
    HRESULT Rewind();
    bool IsPlaying() const;
    bool IsLooping() const { return looping; }
    AudioBuffer* GetVoice(DWORD index) const;
    HRESULT GetVoice3D(DWORD index, AudioBuffer3D** out) const;
    DWORD GetVoiceCount() const { return voiceCount; }
    AudioBuffer* PickFreeVoice(DWORD* indexOut) const;
    HRESULT RestoreVoice(AudioBuffer* buffer, bool* restored) const;
    HRESULT FillVoice(AudioBuffer* buffer, bool repeat);
    DWORD GetBufferSize() const { return bufferSize; }
    // The rate the samples were recorded at.
    DWORD GetSampleRate() const;

private:
    std::vector<AudioBuffer*> voices;
    DWORD bufferSize = 0;
    // Shared with copies, so a copy's restored voice refills from it too.
    std::shared_ptr<WaveFile> wave;
    DWORD voiceCount = 0;
    bool looping = false;
};
