// SoundEffect and SoundEffect3D: the game's sounds. A WAVE file loaded by name
// into several voices (sharing the samples of an already loaded sound of the
// same name), played with a volume and a pan, or, in 3-D, at a position with
// a velocity and a distance range. Loaded sounds register with the
// SoundManager so focus changes can pause them.
#pragma once

#include <cstdint>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "core/ShareGroup.h"
#include "platform/AudioTypes.h"

class CSound;
class MediaArchive;
class AudioBuffer3D;

// Bits of the command-flag word, set by sound nodes, scenes and effect
// triggers and consumed by the node's update.
enum SoundCommandFlags : uint32_t {
    kSoundRemoveNodeWhenStopped = 0x2,
    kSoundPlayOnce = 0x1000000,
    kSoundPlayLooped = 0x2000000,
    kSoundApplySceneVolume = 0x4000000,
    kSoundCommandBits = 0x0F000000,
};

// Volume in [0, 1] times a master, as hundredths of a decibel:
// (sqrt(volume x master) - 1) x 10000, truncated; 0 gives -10000 (silence).
long VolumeToAttenuation(float volume, float master);

// What both kinds of sound share: the voices, the file they came from, the
// volume and command flags, and the count of sounds sharing the samples.
class SoundEffectBase {
public:
    SoundEffectBase(const SoundEffectBase&) = delete;
    SoundEffectBase& operator=(const SoundEffectBase&) = delete;

    HRESULT Reset();
    bool IsPlaying() const;
    bool IsLooping() const;
    void SetVolume(float volume, float master);
    float GetVolume() const { return ownVolume; }
    const FilePath& GetFilePath() const { return file; }
    uint32_t GetCommandFlags() const { return commandFlags; }
    void SetCommandFlags(uint32_t flags) { commandFlags = flags; }
    CSound* GetSound() const { return soundObject; }
    // How many other sounds share this one's samples.
    int GetSharedCount() const { return shared.Others(); }

protected:
    SoundEffectBase() = default;
    ~SoundEffectBase();
    // The first sound of a name: loads the file into voiceCount voices made
    // with flags; a sound of no samples when it cannot be loaded.
    void Load(const char* fileName, const char* folder, MediaArchive* archive, int voiceCount, DWORD flags);
    // A later sound of the name: its own voices over the source's samples.
    void ShareFrom(const SoundEffectBase& source);
    bool IsReady() const { return file.IsLoaded() && soundObject; }

    float ownVolume = 1.0f;
    CSound* soundObject = nullptr;
    uint32_t commandFlags = 0;
    FilePath file;

private:
    // The sounds sharing these samples.
    ShareGroup shared;
};

class SoundEffect : public SoundEffectBase {
public:
    SoundEffect(const char* fileName, const char* folder, MediaArchive* archive, int voiceCount);
    SoundEffect(const SoundEffect& source);
    SoundEffect& operator=(const SoundEffect&) = delete;
    ~SoundEffect();

    HRESULT Play(bool loop, DWORD* voiceOut);
    HRESULT Stop(int voice, bool rewind);
    void SetPan(float pan, int voice);
    float GetPan(int voice) const;
    // pitch in [-1, 1]: the sound's own rate plus pitch x 10000 Hz.
    void SetPitch(float pitch, int voice);
    float GetPitch(int voice) const;
};

class SoundEffect3D : public SoundEffectBase {
public:
    static constexpr int kMax3DVoices = 8;

    SoundEffect3D(const char* fileName, const char* folder, MediaArchive* archive, float unused, int voiceCount);
    // Not registered: the cloned node that owns the copy is.
    SoundEffect3D(const SoundEffect3D& source);
    SoundEffect3D& operator=(const SoundEffect3D&) = delete;
    ~SoundEffect3D();

    HRESULT Play(bool loop);
    // Every voice, without rewinding, so a later Play continues.
    HRESULT Stop(bool unused = false);
    void SetPosition(const D3DXVECTOR3& position);
    void SetPositionXYZ(float x, float y, float z);
    D3DXVECTOR3 GetPosition() const;
    void SetVelocity(const D3DXVECTOR3& velocity);
    void SetVelocityXYZ(float x, float y, float z);
    D3DXVECTOR3 GetVelocity() const;
    void SetMinDistance(float distance, bool applyNow);
    void SetMaxDistance(float distance, bool applyNow);
    float GetMinDistance() const;
    float GetMaxDistance() const;
    int Get3DVoiceCount() const { return voice3DCount; }
    // The stored volume itself, for animation channels that read their base from it.
    float* GetVolumeField() { return &ownVolume; }

private:
    void Share3DFrom(const SoundEffect3D& source);
    void Query3DVoices();

    int voice3DCount = 0;
    AudioBuffer3D* voices3D[kMax3DVoices] = {};
};
