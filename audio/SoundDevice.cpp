/*
 * Opens the process's single output device and builds CSound objects on it. A WAVE image or raw
 * PCM is wrapped in a WaveFile, one buffer is created from its format and size, and the remaining
 * voices are made as duplicates of that first buffer. Each CSound holds its voice buffers and a
 * WaveFile it may share with copies. Its constructor fills the first voice once, and Play restores
 * and refills a lost voice before starting it. Every creation path needs g_AudioDevice, which
 * Initialize sets.
 */
#include "audio/SoundDevice.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/Random.h"

AudioDevice* g_AudioDevice = nullptr;
SoundDevice* g_SoundDevice = nullptr;

namespace {

constexpr int kRestoreAttempts = 100;  // 10 ms apart: a second at most

// Gives the lock region its silence: 0x80 for 8-bit samples, else 0.
void FillSilence(uint8_t* p, DWORD n, const WAVEFORMATEX* format)
{
    std::memset(p, format && format->wBitsPerSample == 8 ? 0x80 : 0, n);
}

}  // namespace

// Later calls return at once because the holder exists, even when its Initialize failed and
// g_AudioDevice stayed null, so no second open is tried.
void EnsureSoundDevice()
{
    if (g_SoundDevice) return;
    g_SoundDevice = new SoundDevice;
    // The mixer is not tied to a window here; the holder's start is the one
    // attempt of the run, failed or not.
    g_SoundDevice->Initialize(nullptr, DSSCL_PRIORITY, 2, 22050, 16);
}

void CloseSoundDevice()
{
    // Deleting the holder lets the next EnsureSoundDevice create and initialize a fresh one.
    delete g_SoundDevice;
    g_SoundDevice = nullptr;
    // A device a sound still holds stays reachable, so that a later close ends it.
    if (g_AudioDevice && g_AudioDevice->Release()) g_AudioDevice = nullptr;
}

// Any earlier device is released first. Then come creation, cooperation level, primary format and
// capabilities, in that order. A failure after Create returns at once with g_AudioDevice still
// pointing at the created interface.
HRESULT SoundDevice::Initialize(void* window, DWORD cooperativeLevel, DWORD channels, DWORD samplesPerSecond,
                                DWORD bitsPerSample)
{
    if (g_AudioDevice) {
        g_AudioDevice->Release();
        g_AudioDevice = nullptr;
    }
    HRESULT hr = AudioDevice::Create(&g_AudioDevice);
    if (FAILED(hr)) return hr;
    hr = g_AudioDevice->SetCooperativeLevel(window, cooperativeLevel);
    if (FAILED(hr)) return hr;
    hr = SetPrimaryFormat(channels, samplesPerSecond, bitsPerSample);
    if (FAILED(hr)) return hr;
    // dwSize is filled before GetCaps so the call knows the size of the record it writes.
    caps.dwSize = sizeof(SoundCaps);
    g_AudioDevice->GetCaps(&caps);
    return S_OK;
}

// The primary buffer is reached only to set its format: it is created, given a PCM format and
// released at once. The result is SetFormat's.
HRESULT SoundDevice::SetPrimaryFormat(DWORD channels, DWORD samplesPerSecond, DWORD bitsPerSample)
{
    if (!g_AudioDevice) return CO_E_NOTINITIALIZED;
    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    AudioBuffer* primary = nullptr;
    HRESULT hr = g_AudioDevice->CreateSoundBuffer(&desc, &primary);
    if (FAILED(hr)) return hr;
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = samplesPerSecond;
    f.wBitsPerSample = WORD(bitsPerSample);
    // Worked numbers: 2 channels at 16 bits give nBlockAlign 16/8*2 = 4 bytes, and at 22050 Hz
    // nAvgBytesPerSec = 4*22050 = 88200.
    f.nBlockAlign = WORD(bitsPerSample / 8 * channels);
    f.nAvgBytesPerSec = f.nBlockAlign * samplesPerSecond;
    f.cbSize = 0;
    hr = primary->SetFormat(&f);
    primary->Release();
    return hr;
}

HRESULT SoundDevice::CreateSound(CSound** out, const char* fileName, DWORD creationFlags, const void*, DWORD voiceCount,
                                 const uint8_t* image, DWORD imageSize)
{
    if (!g_AudioDevice) return CO_E_NOTINITIALIZED;
    // A file name or an in-memory image must be given, and at least one voice.
    if ((!fileName && !image) || !out || voiceCount < 1) return E_INVALIDARG;
    auto wave = std::make_shared<WaveFile>();
    wave->Open(fileName, nullptr, WaveFile::kRead, image, imageSize);
    // The data size from the parsed WAVE sizes the buffer. A zero size is the one check of the
    // parse and fails before any buffer is made.
    if (wave->GetDataSize() == 0) return E_FAIL;
    return CreateFromWave(out, wave, wave->GetDataSize(), wave->GetFormat(), creationFlags, voiceCount);
}

HRESULT SoundDevice::CreateSoundFromPcm(CSound** out, const uint8_t* pcm, DWORD bytes, WAVEFORMATEX* format,
                                        DWORD creationFlags, const void*, DWORD voiceCount)
{
    if (!g_AudioDevice) return CO_E_NOTINITIALIZED;
    if (!pcm || !out || voiceCount < 1) return E_INVALIDARG;
    auto wave = std::make_shared<WaveFile>();
    wave->OpenMemory(pcm, bytes, format, WaveFile::kRead);
    if (wave->GetDataSize() == 0) return E_FAIL;
    // The caller's byte count and format, not the wave's, size and describe the buffer.
    HRESULT hr = CreateFromWave(out, wave, bytes, format, creationFlags, voiceCount);
    // A DS_NO_VIRTUALIZATION success from CreateFromWave becomes plain S_OK here, unlike in
    // CreateSound.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT SoundDevice::CreateFromWave(CSound** out, std::shared_ptr<WaveFile> wave, DWORD bytes,
                                    const WAVEFORMATEX* format, DWORD creationFlags, DWORD voiceCount)
{
    // Voice 0 is created from the description and voices 1 to voiceCount-1 duplicate it, so every
    // voice plays the same memory. For example, 3 voices take one CreateSoundBuffer and two
    // DuplicateSoundBuffer calls.
    std::vector<AudioBuffer*> voices(voiceCount, nullptr);
    auto releaseAll = [&] {
        for (AudioBuffer* v : voices)
            if (v) v->Release();
    };
    SoundBufferDesc desc;
    desc.dwFlags = creationFlags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = format;
    HRESULT result = g_AudioDevice->CreateSoundBuffer(&desc, &voices[0]);
    // A failed first buffer leaves nothing to release.
    if (FAILED(result)) return result;
    for (DWORD i = 1; i < voiceCount; ++i) {
        HRESULT hr = g_AudioDevice->DuplicateSoundBuffer(voices[0], &voices[i]);
        if (FAILED(hr)) {
            // One failed duplicate releases every voice made so far, and no CSound is made.
            releaseAll();
            return hr;
        }
    }
    *out = new CSound(voices.data(), bytes, voiceCount, std::move(wave));
    // The creation's DS_NO_VIRTUALIZATION success code passes through to the caller; any other
    // success becomes S_OK.
    return result == DS_NO_VIRTUALIZATION ? DS_NO_VIRTUALIZATION : S_OK;
}

// ---------------------------------------------------------------------------

CSound::CSound(AudioBuffer** voices_, DWORD bufferSize_, DWORD voiceCount_, std::shared_ptr<WaveFile> wave_)
    : voices(voices_, voices_ + voiceCount_), bufferSize(bufferSize_), wave(std::move(wave_)), voiceCount(voiceCount_)
{
    // Only voice 0 is filled, since the duplicates share its memory. Then every voice is set to
    // the start.
    FillVoice(voices[0], false);
    for (AudioBuffer* v : voices) v->SetCurrentPosition(0);
}

CSound::CSound(const CSound& source) : bufferSize(source.bufferSize), wave(source.wave), voiceCount(source.voiceCount)
{
    // Each source voice is duplicated. With no device, or a failed duplicate, the slot stays null,
    // which Stop, IsPlaying and the destructor skip.
    voices.assign(voiceCount, nullptr);
    for (DWORD i = 0; i < voiceCount; ++i)
        if (g_AudioDevice) g_AudioDevice->DuplicateSoundBuffer(source.voices[i], &voices[i]);
}

CSound::~CSound()
{
    for (AudioBuffer* v : voices)
        if (v) v->Release();
}

DWORD CSound::GetSampleRate() const
{
    const WAVEFORMATEX* f = wave ? wave->GetFormat() : nullptr;
    // 22050 Hz is used when no wave or format is at hand. It is the rate EnsureSoundDevice opens
    // the device at.
    return f ? f->nSamplesPerSec : 22050;
}

AudioBuffer* CSound::GetVoice(DWORD index) const { return index < voices.size() ? voices[index] : nullptr; }

HRESULT CSound::GetVoice3D(DWORD index, AudioBuffer3D** out) const
{
    AudioBuffer* v = GetVoice(index);
    if (!v || !out) return E_INVALIDARG;
    return v->Query3D(out);
}

AudioBuffer* CSound::PickFreeVoice(DWORD* indexOut) const
{
    // voices holds voiceCount entries, so this check also keeps the modulo below from dividing by
    // zero.
    if (voices.empty()) return nullptr;
    // The first voice not reported playing is taken, in index order. A null voice counts as free,
    // because its status stays 0. For example, with voices 0 and 1 busy and 2 idle, index 2 is
    // chosen.
    for (DWORD i = 0; i < voiceCount; ++i) {
        DWORD status = 0;
        if (voices[i]) voices[i]->GetStatus(&status);
        if (!(status & DSBSTATUS_PLAYING)) {
            if (indexOut) *indexOut = i;
            return voices[i];
        }
    }
    // Every voice is busy: one of them at random takes the request.
    DWORD i = DWORD(AudioRandom().Next()) % voiceCount;
    if (indexOut) *indexOut = i;
    return voices[i];
}

HRESULT RestoreLostBuffer(AudioBuffer* buffer, bool* restored)
{
    if (!buffer) return CO_E_NOTINITIALIZED;
    if (restored) *restored = false;
    DWORD status = 0;
    HRESULT hr = buffer->GetStatus(&status);
    if (FAILED(hr)) return hr;
    // A buffer that was not lost returns S_FALSE with *restored false, so callers refill only
    // after a real restore.
    if (!(status & DSBSTATUS_BUFFERLOST)) return S_FALSE;
    // Restore is retried only while it reports DSERR_BUFFERLOST. The last attempt returns that
    // code without sleeping, and any other failure leaves the loop and is returned below.
    for (int attempt = 0;; ++attempt) {
        hr = buffer->Restore();
        if (hr != DSERR_BUFFERLOST) break;
        if (attempt + 1 >= kRestoreAttempts) return hr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (FAILED(hr)) return hr;
    if (restored) *restored = true;
    return S_OK;
}

HRESULT CSound::RestoreVoice(AudioBuffer* buffer, bool* restored) const { return RestoreLostBuffer(buffer, restored); }

HRESULT CSound::FillVoice(AudioBuffer* buffer, bool repeat)
{
    if (!buffer) return CO_E_NOTINITIALIZED;
    HRESULT hr = RestoreVoice(buffer, nullptr);
    if (FAILED(hr)) return hr;
    void* p = nullptr;
    DWORD locked = 0;
    // The whole buffer is locked and the wave is copied from its start.
    hr = buffer->Lock(0, bufferSize, &p, &locked, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    auto* area = static_cast<uint8_t*>(p);
    const WAVEFORMATEX* format = wave ? wave->GetFormat() : nullptr;
    DWORD read = 0;
    HRESULT result = S_OK;
    if (wave) {
        wave->Rewind();
        result = wave->Read(area, locked, &read);
        // A failed read counts as nothing read, so the region becomes silence, but the failure is
        // still returned.
        if (FAILED(result)) read = 0;
    }
    if (read == 0) {
        FillSilence(area, locked, format);
    } else if (read < locked) {
        // With repeat, a short wave is copied again from its start until the region is full. For
        // example, a 1000-byte buffer over a 400-byte wave reads 400, then 400, then 200. Without
        // repeat, 600 bytes of silence follow the first 400.
        if (repeat && wave) {
            while (read < locked) {
                DWORD more = 0;
                wave->Rewind();
                // A pass that fails or yields nothing ends the loop so it cannot spin, and the
                // rest is silenced below.
                if (FAILED(wave->Read(area + read, locked - read, &more)) || more == 0) break;
                read += more;
            }
        }
        if (read < locked) FillSilence(area + read, locked - read, format);
    }
    buffer->Unlock(p, locked, nullptr, 0);
    return result;
}

HRESULT CSound::Play(DWORD priority, DWORD flags, DWORD* voiceOut)
{
    if (voices.empty()) return CO_E_NOTINITIALIZED;
    AudioBuffer* voice = PickFreeVoice(voiceOut);
    if (!voice) return E_FAIL;
    bool restored = false;
    HRESULT hr = RestoreVoice(voice, &restored);
    if (FAILED(hr)) return hr;
    // A restored voice has lost its samples, so it is refilled from the wave's start and every
    // voice is rewound before playing.
    if (restored) {
        FillVoice(voice, false);
        Rewind();
    }
    // looping is true only when flags equal DSBPLAY_LOOPING exactly. It records the last Play
    // request for the whole sound, not per voice.
    looping = flags == DSBPLAY_LOOPING;
    return voice->Play(0, priority, flags);
}

HRESULT CSound::Stop(int voice, bool rewind)
{
    if (voices.empty()) return CO_E_NOTINITIALIZED;
    // Voice -1 stops every voice. Failure codes are ORed together, so any failing voice makes the
    // result a failure.
    if (voice == -1) {
        HRESULT hr = S_OK;
        for (AudioBuffer* v : voices) {
            if (!v) continue;
            hr |= v->Stop();
            if (rewind) v->SetCurrentPosition(0);
        }
        return hr;
    }
    // An index outside the voices, or a null voice, is no error.
    if (voice < 0 || DWORD(voice) >= voiceCount || !voices[size_t(voice)]) return S_OK;
    HRESULT hr = voices[size_t(voice)]->Stop();
    if (rewind) voices[size_t(voice)]->SetCurrentPosition(0);
    return hr;
}

HRESULT CSound::Rewind()
{
    for (AudioBuffer* v : voices)
        if (v) v->SetCurrentPosition(0);
    return S_OK;
}

bool CSound::IsPlaying() const
{
    for (AudioBuffer* v : voices) {
        DWORD status = 0;
        // Any playing voice makes the sound playing. A failed status query counts as not playing.
        if (v && SUCCEEDED(v->GetStatus(&status)) && (status & DSBSTATUS_PLAYING)) return true;
    }
    return false;
}
