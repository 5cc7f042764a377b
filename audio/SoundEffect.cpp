/*
 * Loads game sounds from media files into CSound voices, and lets later sounds of the same name
 * reuse them. A SoundEffect or SoundEffect3D first asks the SoundManager for a loaded sound of
 * that name and shares its samples through newly duplicated voices. Otherwise it loads the file
 * itself through the sound device. The base calls and 2-D controls check IsReady; the 3-D calls
 * check only the file's loaded state and skip null interfaces. The 3-D kind keeps up to
 * kMax3DVoices 3-D interfaces, which its setters update together and its getters read from the
 * first.
 */
#include "audio/SoundEffect.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundDevice.h"
#include "audio/SoundManager.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"

namespace {

constexpr DWORD kFlags2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
constexpr DWORD kFlags3D = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_MUTE3DATMAXDISTANCE;
static_assert(kFlags2D == 0x80E0 && kFlags3D == 0x20090);

void ApplyVolume(CSound* sound, float volume, float master)
{
    // Every voice gets the same attenuation, so volume belongs to the sound, not to a voice.
    long mB = VolumeToAttenuation(volume, master);
    for (DWORD i = 0; i < sound->GetVoiceCount(); ++i)
        if (AudioBuffer* v = sound->GetVoice(i)) v->SetVolume(mB);
}

}  // namespace

long VolumeToAttenuation(float volume, float master)
{
    // Worked numbers: volume 0.25 with master 1 gives sqrt 0.5 and (0.5-1)*10000 = -5000. Products
    // above 1 clamp to DSBVOLUME_MAX.
    float x = volume * master;
    if (x != 0.0f) x = std::sqrt(x);
    return std::clamp(long((x - 1.0f) * 10000.0f), DSBVOLUME_MIN, DSBVOLUME_MAX);
}

// ---------------------------------------------------------------------------
// SoundEffectBase

void SoundEffectBase::Load(const char* fileName, const char* folder, MediaArchive* archive, int voiceCount, DWORD flags)
{
    // The share group is made fresh before any early return, so a sound that fails to load is in a
    // group of its own.
    shared = ShareGroup::Make();
    EnsureSoundDevice();
    // Without a device, no file is opened and nothing is logged.
    if (!g_AudioDevice) return;
    std::unique_ptr<MemoryFile> data = OpenMediaFile(fileName, folder, archive, kMissingSound, &file);
    if (!data) return;
    CSound* sound = nullptr;
    // A negative voiceCount becomes 0, which CreateSound rejects with E_INVALIDARG.
    HRESULT hr = g_SoundDevice->CreateSound(&sound, nullptr, flags, nullptr, DWORD(std::max(voiceCount, 0)),
                                            data->GetData(), DWORD(data->GetSize()));
    if (FAILED(hr)) {
        // The WAVE data refused (cut short, not a WAVE file, a format the
        // device cannot play): as good as missing. A device that failed
        // otherwise is no fault of the file.
        const bool refused = hr == E_FAIL || (hr == E_INVALIDARG && voiceCount > 0);
        if (refused && g_MissingFileLog) g_MissingFileLog->Add(kMissingSound, fileName);
        return;
    }
    // The file is marked loaded only on success, so IsReady is false on every failure path.
    file.SetLoaded(1);
    soundObject = sound;
}

void SoundEffectBase::ShareFrom(const SoundEffectBase& source)
{
    ownVolume = source.ownVolume;
    commandFlags = source.commandFlags;
    file = source.file;
    shared = source.shared;
    // New duplicated voices let this sound play independently over the same samples. A source with
    // no CSound leaves soundObject null and IsReady false.
    if (source.soundObject) soundObject = new CSound(*source.soundObject);
}

SoundEffectBase::~SoundEffectBase() { delete soundObject; }

HRESULT SoundEffectBase::Reset()
{
    if (!IsReady()) return S_FALSE;
    return soundObject->Rewind();
}

bool SoundEffectBase::IsPlaying() const { return IsReady() && soundObject->IsPlaying(); }

bool SoundEffectBase::IsLooping() const { return IsReady() && soundObject->IsLooping(); }

void SoundEffectBase::SetVolume(float volume, float master)
{
    if (!IsReady()) return;
    // Only this sound's own volume is clamped to [0, 1]; master is applied as given.
    ownVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume(soundObject, ownVolume, master);
}

// ---------------------------------------------------------------------------
// SoundEffect

SoundEffect::SoundEffect(const char* fileName, const char* folder, MediaArchive* archive, int voiceCount)
{
    if (g_SoundManager && fileName) {
        // A sound already loaded under this name is shared instead of reading the file again, and
        // the new sound registers too.
        if (SoundEffect* loaded = g_SoundManager->FindSoundEffect(fileName)) {
            ShareFrom(*loaded);
            g_SoundManager->AddSoundEffect(this);
            return;
        }
    }
    Load(fileName, folder, archive, voiceCount, kFlags2D);
    // Only a sound that holds voices registers, so a failed load is never found for sharing.
    if (soundObject && g_SoundManager) g_SoundManager->AddSoundEffect(this);
}

SoundEffect::SoundEffect(const SoundEffect& source) : SoundEffectBase()
{
    ShareFrom(source);
    if (g_SoundManager) g_SoundManager->AddSoundEffect(this);
}

SoundEffect::~SoundEffect()
{
    if (g_SoundManager) g_SoundManager->RemoveSoundEffect(this);
}

HRESULT SoundEffect::Play(bool loop, DWORD* voiceOut)
{
    if (!IsReady()) return S_FALSE;
    return soundObject->Play(0, loop ? DSBPLAY_LOOPING : 0, voiceOut);
}

HRESULT SoundEffect::Stop(int voice, bool rewind)
{
    if (!IsReady()) return S_FALSE;
    return soundObject->Stop(voice, rewind);
}

void SoundEffect::SetPan(float pan, int voice)
{
    if (!IsReady() || voice < 0) return;
    // Pan in [-1, 1] maps to -10000..10000; for example, 0.5 sets 5000. A voice index past the
    // voices does nothing.
    if (AudioBuffer* v = soundObject->GetVoice(DWORD(voice))) v->SetPan(long(std::clamp(pan, -1.0f, 1.0f) * 10000.0f));
}

float SoundEffect::GetPan(int voice) const
{
    long pan = 0;
    if (!IsReady() || voice < 0) return 0.0f;
    if (AudioBuffer* v = soundObject->GetVoice(DWORD(voice))) v->GetPan(&pan);
    return float(pan) / 10000.0f;
}

void SoundEffect::SetPitch(float pitch, int voice)
{
    if (!IsReady() || voice < 0) return;
    if (AudioBuffer* v = soundObject->GetVoice(DWORD(voice)))
        v->SetFrequency(DWORD(long(float(soundObject->GetSampleRate()) + std::clamp(pitch, -1.0f, 1.0f) * 10000.0f)));
}

float SoundEffect::GetPitch(int voice) const
{
    DWORD frequency = 0;
    if (!IsReady() || voice < 0) return 0.0f;
    AudioBuffer* v = soundObject->GetVoice(DWORD(voice));
    if (!v || FAILED(v->GetFrequency(&frequency))) return 0.0f;
    // This is the inverse of SetPitch: 27050 Hz on a 22050 Hz sound gives 0.5.
    return (float(frequency) - float(soundObject->GetSampleRate())) / 10000.0f;
}

// ---------------------------------------------------------------------------
// SoundEffect3D

SoundEffect3D::SoundEffect3D(const char* fileName, const char* folder, MediaArchive* archive, float, int voiceCount)
{
    if (g_SoundManager && fileName) {
        if (SoundEffect3D* loaded = g_SoundManager->FindSoundEffect3D(fileName)) {
            Share3DFrom(*loaded);
            g_SoundManager->AddSoundEffect3D(this);
            return;
        }
    }
    Load(fileName, folder, archive, voiceCount, kFlags3D);
    // A failed load leaves voice3DCount 0, no 3-D interfaces and no registration.
    if (!soundObject) return;
    // For example, 12 voices give 8 3-D voices; Query3DVoices clamps the count again to the voices
    // present.
    voice3DCount = std::min(voiceCount, kMax3DVoices);
    Query3DVoices();
    if (g_SoundManager) g_SoundManager->AddSoundEffect3D(this);
}

SoundEffect3D::SoundEffect3D(const SoundEffect3D& source) : SoundEffectBase() { Share3DFrom(source); }

void SoundEffect3D::Share3DFrom(const SoundEffect3D& source)
{
    ShareFrom(source);
    voice3DCount = source.voice3DCount;
    Query3DVoices();
}

void SoundEffect3D::Query3DVoices()
{
    // Every slot is cleared first, so slots past voice3DCount stay null. The count is then clamped
    // to the sound's voices and kMax3DVoices, and a null voice yields no interface.
    std::fill(std::begin(voices3D), std::end(voices3D), nullptr);
    if (!soundObject) return;
    voice3DCount = std::clamp(voice3DCount, 0, int(std::min<DWORD>(soundObject->GetVoiceCount(), kMax3DVoices)));
    for (int i = 0; i < voice3DCount; ++i) soundObject->GetVoice3D(DWORD(i), &voices3D[i]);
}

SoundEffect3D::~SoundEffect3D()
{
    if (g_SoundManager) g_SoundManager->RemoveSoundEffect3D(this);
    // Each queried 3-D interface is released here; the base destructor then deletes the CSound.
    for (AudioBuffer3D*& v : voices3D) {
        if (v) v->Release();
        v = nullptr;
    }
}

HRESULT SoundEffect3D::Play(bool loop)
{
    if (!IsReady()) return S_FALSE;
    return soundObject->Play(0, loop ? DSBPLAY_LOOPING : 0, nullptr);
}

HRESULT SoundEffect3D::Stop(bool)
{
    if (!IsReady()) return S_FALSE;
    return soundObject->Stop(-1, false);
}

void SoundEffect3D::SetPosition(const D3DXVECTOR3& p) { SetPositionXYZ(p.x, p.y, p.z); }

void SoundEffect3D::SetPositionXYZ(float x, float y, float z)
{
    if (!file.IsLoaded()) return;
    // Each 3-D voice moves at once, so all voices of the sound sit at one place and the getters
    // can read voice 0 alone.
    for (int i = 0; i < voice3DCount; ++i)
        if (voices3D[i]) voices3D[i]->SetPosition(x, y, z, DS3D_IMMEDIATE);
}

D3DXVECTOR3 SoundEffect3D::GetPosition() const
{
    SoundVector v{0, 0, 0};
    // Before loading, or with no interface on voice 0, the origin is returned.
    if (file.IsLoaded() && voices3D[0]) voices3D[0]->GetPosition(&v);
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void SoundEffect3D::SetVelocity(const D3DXVECTOR3& v) { SetVelocityXYZ(v.x, v.y, v.z); }

void SoundEffect3D::SetVelocityXYZ(float x, float y, float z)
{
    if (!file.IsLoaded()) return;
    for (int i = 0; i < voice3DCount; ++i)
        if (voices3D[i]) voices3D[i]->SetVelocity(x, y, z, DS3D_IMMEDIATE);
}

D3DXVECTOR3 SoundEffect3D::GetVelocity() const
{
    SoundVector v{0, 0, 0};
    if (file.IsLoaded() && voices3D[0]) voices3D[0]->GetVelocity(&v);
    return D3DXVECTOR3(v.x, v.y, v.z);
}

void SoundEffect3D::SetMinDistance(float distance, bool applyNow)
{
    if (!file.IsLoaded()) return;
    for (int i = 0; i < voice3DCount; ++i)
        if (voices3D[i]) voices3D[i]->SetMinDistance(distance, applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}

void SoundEffect3D::SetMaxDistance(float distance, bool applyNow)
{
    if (!file.IsLoaded()) return;
    for (int i = 0; i < voice3DCount; ++i)
        if (voices3D[i]) voices3D[i]->SetMaxDistance(distance, applyNow ? DS3D_IMMEDIATE : DS3D_DEFERRED);
}

float SoundEffect3D::GetMinDistance() const
{
    float d = 0.0f;
    if (file.IsLoaded() && voices3D[0]) voices3D[0]->GetMinDistance(&d);
    return d;
}

float SoundEffect3D::GetMaxDistance() const
{
    float d = 0.0f;
    if (file.IsLoaded() && voices3D[0]) voices3D[0]->GetMaxDistance(&d);
    return d;
}
