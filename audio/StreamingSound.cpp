#include "audio/StreamingSound.h"

#include "audio/StreamRefillThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/SoundDevice.h"
#include "audio/StreamRefillThread.h"
#include "core/FilePath.h"
#include "core/MemoryFile.h"

int StreamingSound::GetLiveThreadCount() { return StreamRefillThread::LiveCount(); }

StreamingSound::StreamingSound(const char* fileName, const char* folder, MediaArchive* archive)
{
    m_event = std::make_shared<AudioNotifyEvent>();
    StreamRefillThread::Add(this);

    EnsureSoundDevice();
    if (!g_AudioDevice)
        return;

    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    m_data = OpenMediaFile(fileName, lookup, nullptr);
    if (!m_data)
        return;

    if (!m_decoder.Open(m_data->GetData(), uint32_t(m_data->GetSize()))) {
        m_data.reset();
        return;
    }

    int channels = 0;
    long rate = 0;
    if (!m_decoder.GetFormat(channels, rate) || channels < 1 || channels > 2 || rate < 100 || rate > 200000) {
        m_data.reset();
        return;
    }
    m_format = new WAVEFORMATEX{};
    m_format->wFormatTag = WAVE_FORMAT_PCM;
    m_format->nChannels = WORD(channels);
    m_format->nSamplesPerSec = DWORD(rate);
    m_format->wBitsPerSample = 16;
    m_format->nBlockAlign = WORD(channels * 2);
    m_format->nAvgBytesPerSec = DWORD(rate) * channels * 2;
    m_format->cbSize = 0;
    const int64_t samples = m_decoder.GetPcmLength();
    m_totalBytes = DWORD(uint64_t(std::max<int64_t>(samples, 0)) * 16 / 8 * DWORD(channels));

    DWORD align = m_format->nBlockAlign;
    DWORD block = (m_format->nSamplesPerSec * 3 * align) / 16;
    block -= block % align;

    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY |
                   DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;
    desc.dwBufferBytes = kBlocks * block;
    desc.lpwfxFormat = m_format;
    AudioBuffer* buffer = nullptr;
    if (FAILED(g_AudioDevice->CreateSoundBuffer(&desc, &buffer))) {
        m_data.reset();
        delete m_format;
        m_format = nullptr;
        return;
    }
    SoundPositionNotify positions[kBlocks];
    for (int i = 0; i < kBlocks; ++i)
        positions[i].dwOffset = DWORD(i + 1) * block - 1;
    if (FAILED(buffer->SetNotificationPositions(kBlocks, positions, m_event))) {
        buffer->Release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_buffer = buffer;
    m_bufferSize = kBlocks * block;
    m_blockSize = block;
    m_lastPlayPosition = m_playedBytes = m_nextWriteOffset = 0;
    m_finished = false;
    FillBuffer(m_buffer, false);
    m_buffer->SetCurrentPosition(0);
}

StreamingSound::~StreamingSound()
{
    StreamRefillThread::Remove(this);
    m_event->PostQuit();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_decoder.Close();
    }
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    m_data.reset();
    delete m_format;
}

bool StreamingSound::RefillStep()
{
    if (m_threadDone || !m_event->TryTake())
        return false;
    if (FAILED(HandleNotification(false))) {
        m_threadDone = true;
        m_event->Detach();
    } else {
        m_event->Done();
    }
    return true;
}

void StreamingSound::Silence(uint8_t* p, DWORD n) const
{
    std::memset(p, m_format && m_format->wBitsPerSample == 8 ? 0x80 : 0, n);
}

HRESULT StreamingSound::RestoreBuffer(bool* restored)
{
    return RestoreLostBuffer(m_buffer, restored);
}

HRESULT StreamingSound::ReadPcm(uint8_t* area, DWORD bytes, DWORD* done)
{
    DWORD count = 0;
    HRESULT hr = S_OK;
    while (count < bytes) {
        long r = m_decoder.Read(area + count, int(bytes - count));
        if (r > 0) {
            count += DWORD(r);
        } else {
            if (r < 0)
                hr = E_FAIL;
            break;
        }
    }
    m_decodedBytes += count;
    *done = count;
    return hr;
}

void StreamingSound::EndAtError()
{
    m_finished = true;
    m_totalBytes = std::min(m_totalBytes, m_decodedBytes);
}

HRESULT StreamingSound::FillBuffer(AudioBuffer* buffer, bool repeat)
{
    if (!buffer)
        return CO_E_NOTINITIALIZED;
    bool restored = false;
    HRESULT hr = RestoreBuffer(&restored);
    if (FAILED(hr))
        return hr;
    SetVolume(m_volume);
    void* p = nullptr;
    DWORD locked = 0;
    hr = buffer->Lock(0, m_bufferSize, &p, &locked, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    if (m_decoder.IsSeekable())
        m_decoder.SeekPcm(0);
    m_decodedBytes = 0;
    auto* area = static_cast<uint8_t*>(p);
    DWORD done = 0;
    hr = ReadPcm(area, locked, &done);
    if (FAILED(hr))
        EndAtError();
    if (done == 0) {
        Silence(area, locked);
    } else if (done < locked) {
        while (repeat && SUCCEEDED(hr) && done < locked) {
            DWORD more = 0;
            m_decoder.SeekPcm(0);
            hr = ReadPcm(area + done, locked - done, &more);
            if (more == 0)
                break;
            done += more;
        }
        if (done < locked)
            Silence(area + done, locked - done);
    }
    buffer->Unlock(p, locked, nullptr, 0);
    return hr;
}

HRESULT StreamingSound::HandleNotification(bool loop)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    bool restored = false;
    HRESULT hr = RestoreBuffer(&restored);
    if (FAILED(hr))
        return hr;
    if (restored)
        return FillBuffer(m_buffer, false), S_OK;

    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    hr = m_buffer->Lock(m_nextWriteOffset, m_blockSize, &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr))
        return hr;
    if (p2) {
        m_buffer->Unlock(p1, n1, p2, n2);
        return E_UNEXPECTED;
    }
    auto* area = static_cast<uint8_t*>(p1);
    DWORD written = 0;
    if (!m_finished) {
        hr = ReadPcm(area, n1, &written);
        if (FAILED(hr)) {
            // Let what was decoded play out, then stop: looping the ring's
            // last seconds for good would be worse than an early end.
            EndAtError();
            hr = S_OK;
        }
    } else {
        Silence(area, n1);
        written = n1;
    }
    if (written < n1) {
        if (loop && !m_finished) {
            while (written < n1) {
                DWORD more = 0;
                m_decoder.SeekPcm(0);
                m_decodedBytes = 0;
                if (FAILED(ReadPcm(area + written, n1 - written, &more)) || more == 0)
                    break;
                written += more;
            }
        }
        if (written < n1) {
            Silence(area + written, n1 - written);
            m_finished = true;
        }
    }
    m_buffer->Unlock(p1, n1, nullptr, 0);

    DWORD play = 0, write = 0;
    m_buffer->GetCurrentPosition(&play, nullptr);
    DWORD delta = play < m_lastPlayPosition ? m_bufferSize - m_lastPlayPosition + play : play - m_lastPlayPosition;
    m_playedBytes += delta;
    m_lastPlayPosition = play;
    if (m_finished && m_playedBytes >= m_totalBytes)
        m_buffer->Stop();

    m_nextWriteOffset = (m_nextWriteOffset + n1) % m_bufferSize;
    m_buffer->GetCurrentPosition(&play, &write);
    while (m_nextWriteOffset != 0 && play < m_nextWriteOffset && m_nextWriteOffset < write)
        m_nextWriteOffset = m_nextWriteOffset >= m_blockSize ? m_nextWriteOffset - m_blockSize : 0;
    return S_OK;
}

HRESULT StreamingSound::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    m_lastPlayPosition = m_playedBytes = m_nextWriteOffset = 0;
    m_finished = false;
    bool restored = false;
    if (SUCCEEDED(RestoreBuffer(&restored)) && restored)
        FillBuffer(m_buffer, false);
    if (m_decoder.IsSeekable())
        m_decoder.SeekPcm(0);
    m_decodedBytes = 0;
    m_buffer->SetCurrentPosition(0);
    return S_OK;
}

HRESULT StreamingSound::Play(DWORD priority, DWORD flags)
{
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    bool restored = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        HRESULT hr = RestoreBuffer(&restored);
        if (FAILED(hr))
            return hr;
        if (restored)
            FillBuffer(m_buffer, false);
    }
    if (restored)
        Reset();
    return m_buffer->Play(0, priority, flags);
}

HRESULT StreamingSound::Stop()
{
    if (m_buffer)
        return m_buffer->Stop();
    return S_OK;
}

HRESULT StreamingSound::SetVolume(float volume)
{
    if (!m_buffer)
        return E_FAIL;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    long mB = m_volume == 0.0f ? DSBVOLUME_MIN : long((std::sqrt(m_volume) - 1.0f) * 10000.0f);
    return m_buffer->SetVolume(mB);
}

HRESULT StreamingSound::GetStatus(DWORD* status)
{
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    return m_buffer->GetStatus(status);
}

bool StreamingSound::IsPlaying()
{
    DWORD status = 0;
    return m_buffer && SUCCEEDED(m_buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

double StreamingSound::GetPosition()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data || !m_decoder.IsOpen())
        return 0.0;
    // vorbisfile's own time query indexes its link table with -1 when a
    // damaged stream's granule positions put the read position before its
    // first link; the same figure from the PCM position cannot.
    const int64_t pcm = m_decoder.GetPcmPosition();
    int channels = 0;
    long rate = 0;
    if (pcm < 0 || !m_decoder.GetFormat(channels, rate) || rate <= 0)
        return 0.0;
    return double(pcm) / double(rate);
}

double StreamingSound::GetLength()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_data || !m_decoder.IsOpen())
        return 0.0;
    return m_decoder.GetTimeLength();
}

HRESULT StreamingSound::FillWithSilence()
{
    if (!m_buffer)
        return E_FAIL;
    std::lock_guard<std::mutex> lock(m_lock);
    void* p = nullptr;
    DWORD n = 0;
    HRESULT hr = m_buffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr))
        return hr;
    Silence(static_cast<uint8_t*>(p), n);
    return m_buffer->Unlock(p, n, nullptr, 0);
}

HRESULT StreamingSound::GetVoice3D(DWORD index, AudioBuffer3D** out)
{
    if (index != 0)
        return E_INVALIDARG;
    if (!m_buffer)
        return CO_E_NOTINITIALIZED;
    return m_buffer->Query3D(out);
}
