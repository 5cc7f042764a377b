/*
 * Decodes an Ogg Vorbis file held in memory into a 16-block DirectSound ring and keeps that ring
 * topped up. The constructor registers the stream with the shared refill thread, checks the file,
 * sizes the ring and places a notification at the last byte of each block. Each signal leads
 * RefillStep to run Refill, which decodes one block at nextWriteOffset. Rewind, Restart and Reset
 * put the positions and counters back to the start, and playedBytes, measured from play-cursor
 * motion, is compared with totalBytes to decide when a finished stream stops. streamLock guards
 * the decoder and ring state shared between the refill thread and callers.
 */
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

StreamingSound::StreamingSound(const char* fileName, const char* folder, MediaArchive* archive, Start start)
{
    event = std::make_shared<AudioNotifyEvent>();
    // Registration comes before anything that can fail, so the destructor's Remove always has a
    // matching Add; a stream that fails later stays in the thread's list until it is destroyed.
    StreamRefillThread::Add(this);

    EnsureSoundDevice();
    if (!g_AudioDevice) return;

    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    data = OpenMediaFile(fileName, lookup, nullptr);
    if (!data) {
        refused = true;
        return;
    }

    if (!decoder.Open(data->GetData(), uint32_t(data->GetSize()))) {
        data.reset();
        refused = true;
        return;
    }

    int channels = 0;
    long rate = 0;
    // Only one- or two-channel streams at 100 to 200000 Hz are accepted; anything else is refused.
    if (!decoder.GetFormat(channels, rate) || channels < 1 || channels > 2 || rate < 100 || rate > 200000) {
        data.reset();
        refused = true;
        return;
    }
    format = new WAVEFORMATEX{};
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = WORD(channels);
    format->nSamplesPerSec = DWORD(rate);
    format->wBitsPerSample = 16;
    format->nBlockAlign = WORD(channels * 2);
    format->nAvgBytesPerSec = DWORD(rate) * channels * 2;
    format->cbSize = 0;
    const int64_t samples = decoder.GetPcmLength();
    // The whole stream in 16-bit PCM bytes is samples × 2 × channels; for example, 441000 samples
    // in stereo give 1764000 bytes. A negative length counts as zero.
    streamBytes = totalBytes = DWORD(uint64_t(std::max<int64_t>(samples, 0)) * 16 / 8 * DWORD(channels));

    DWORD align = format->nBlockAlign;
    // Each block is 3/16 of a second, rounded down to whole frames. For 44100 Hz stereo:
    // 44100*3*4/16 = 33075, and 33075 % 4 = 3 leaves 33072 bytes, so 16 blocks make a 529152-byte
    // ring.
    DWORD block = (format->nSamplesPerSec * 3 * align) / 16;
    block -= block % align;

    SoundBufferDesc desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
        DSBCAPS_LOCSOFTWARE;
    desc.dwBufferBytes = kBlocks * block;
    desc.lpwfxFormat = format;
    AudioBuffer* buffer = nullptr;
    // This failure leaves soundBuffer null without setting refused, so later calls return
    // CO_E_NOTINITIALIZED.
    if (FAILED(g_AudioDevice->CreateSoundBuffer(&desc, &buffer))) {
        data.reset();
        delete format;
        format = nullptr;
        return;
    }
    SoundPositionNotify positions[kBlocks];
    // Each notification sits at the last byte of its block (33071, 66143, … for 33072-byte
    // blocks), so a signal means the block ending there has just played.
    for (int i = 0; i < kBlocks; ++i) positions[i].dwOffset = DWORD(i + 1) * block - 1;
    if (FAILED(buffer->SetNotificationPositions(kBlocks, positions, event))) {
        buffer->Release();
        return;
    }
    // The ring fields are published under the lock the refill thread takes, because the stream is
    // already registered with that thread.
    std::lock_guard<std::mutex> lock(streamLock);
    soundBuffer = buffer;
    bufferSize = kBlocks * block;
    blockSize = block;
    if (start == Start::Filled)
        Rewind();
    else
        PrepareDecoder();
}

StreamingSound::~StreamingSound()
{
    // Removal comes first: once Remove returns, the thread no longer calls RefillStep, so the
    // decoder and buffer can be torn down.
    StreamRefillThread::Remove(this);
    event->PostQuit();
    {
        std::lock_guard<std::mutex> lock(streamLock);
        decoder.Close();
    }
    if (soundBuffer) soundBuffer->Release();
    soundBuffer = nullptr;
    data.reset();
    delete format;
}

bool StreamingSound::RefillStep()
{
    // The signal is taken and served under the stream lock: a restart in
    // between drops it, and none taken before a restart is served after it.
    std::lock_guard<std::mutex> lock(streamLock);
    // After a failed step threadDone stays set until Rewind clears it. Returning false when no
    // signal was pending lets the thread sleep.
    if (threadDone || !event->TryTake()) return false;
    if (FAILED(Refill(false))) {
        threadDone = true;
        event->Detach();
    } else {
        event->Done();
    }
    return true;
}

void StreamingSound::Silence(uint8_t* p, DWORD n) const
{
    // Silence is 0x80 for 8-bit PCM and zero otherwise; this stream's format is always 16-bit, so
    // it writes zeros.
    std::memset(p, format && format->wBitsPerSample == 8 ? 0x80 : 0, n);
}

HRESULT StreamingSound::RestoreBuffer(bool* restored) { return RestoreLostBuffer(soundBuffer, restored); }

// Calls the decoder until the request is met. A result of 0 (end of stream) stops without error,
// and a negative result stops with E_FAIL; bytes already read are kept and counted either way.
HRESULT StreamingSound::ReadPcm(uint8_t* area, DWORD bytes, DWORD* done)
{
    DWORD count = 0;
    HRESULT hr = S_OK;
    while (count < bytes) {
        long r = decoder.Read(area + count, int(bytes - count));
        if (r > 0) {
            count += DWORD(r);
        } else {
            if (r < 0) hr = E_FAIL;
            break;
        }
    }
    decodedBytes += count;
    *done = count;
    return hr;
}

void StreamingSound::EndAtError()
{
    finished = true;
    // Lowering totalBytes to what was decoded lets the play-out check in Refill stop the buffer
    // once those bytes have played.
    totalBytes = std::min(totalBytes, decodedBytes);
}

// Rewrites the whole ring from the stream's start. With repeat, the decoder wraps to the beginning
// to fill the rest; without it, the tail is silenced. Volume is reapplied because the buffer may
// have just been restored.
HRESULT StreamingSound::FillBuffer(AudioBuffer* buffer, bool repeat)
{
    if (!buffer) return CO_E_NOTINITIALIZED;
    bool restored = false;
    HRESULT hr = RestoreBuffer(&restored);
    if (FAILED(hr)) return hr;
    SetVolume(volume);
    void* p = nullptr;
    DWORD locked = 0;
    hr = buffer->Lock(0, bufferSize, &p, &locked, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (decoder.IsSeekable()) decoder.SeekPcm(0);
    decodedBytes = 0;
    auto* area = static_cast<uint8_t*>(p);
    DWORD done = 0;
    hr = ReadPcm(area, locked, &done);
    if (FAILED(hr)) EndAtError();
    if (done == 0) {
        Silence(area, locked);
    } else if (done < locked) {
        while (repeat && SUCCEEDED(hr) && done < locked) {
            DWORD more = 0;
            decoder.SeekPcm(0);
            hr = ReadPcm(area + done, locked - done, &more);
            if (more == 0) break;
            done += more;
        }
        if (done < locked) Silence(area + done, locked - done);
    }
    buffer->Unlock(p, locked, nullptr, 0);
    return hr;
}

HRESULT StreamingSound::HandleNotification(bool loop)
{
    std::lock_guard<std::mutex> lock(streamLock);
    return Refill(loop);
}

HRESULT StreamingSound::Refill(bool loop)
{
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    bool restored = false;
    HRESULT hr = RestoreBuffer(&restored);
    if (FAILED(hr)) return hr;
    // A restored buffer lost its content, so the whole ring is refilled from the start and the
    // single-block step is skipped.
    if (restored) return FillBuffer(soundBuffer, false), S_OK;

    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    hr = soundBuffer->Lock(nextWriteOffset, blockSize, &p1, &n1, &p2, &n2, 0);
    if (FAILED(hr)) return hr;
    // A lock that wraps past the ring's end returns a second region; the step then writes nothing
    // and returns E_UNEXPECTED.
    if (p2) {
        soundBuffer->Unlock(p1, n1, p2, n2);
        return E_UNEXPECTED;
    }
    auto* area = static_cast<uint8_t*>(p1);
    DWORD written = 0;
    if (!finished) {
        hr = ReadPcm(area, n1, &written);
        if (FAILED(hr)) {
            // Let what was decoded play out, then stop: looping the ring's
            // last seconds for good would be worse than an early end.
            EndAtError();
            hr = S_OK;
        }
    } else {
        // Once the stream is finished, every block becomes silence, so the ring plays out quietly
        // until the stop below.
        Silence(area, n1);
        written = n1;
    }
    if (written < n1) {
        // Looping seeks back to the first sample and keeps filling the same block, and
        // decodedBytes restarts with the seek.
        if (loop && !finished) {
            while (written < n1) {
                DWORD more = 0;
                decoder.SeekPcm(0);
                decodedBytes = 0;
                if (FAILED(ReadPcm(area + written, n1 - written, &more)) || more == 0) break;
                written += more;
            }
        }
        // A short block ends the stream: for example, 1000 bytes decoded into a 33072-byte block
        // leave 32072 silent bytes.
        if (written < n1) {
            Silence(area + written, n1 - written);
            finished = true;
        }
    }
    soundBuffer->Unlock(p1, n1, nullptr, 0);

    DWORD play = 0, write = 0;
    soundBuffer->GetCurrentPosition(&play, nullptr);
    // Cursor movement since the last step allows for one wrap: in a 529152-byte ring, moving from
    // 500000 to 10000 counts 529152 - 500000 + 10000 = 39152 bytes. Movement of more than a whole
    // ring between steps is not counted.
    DWORD delta = play < lastPlayPosition ? bufferSize - lastPlayPosition + play : play - lastPlayPosition;
    playedBytes += delta;
    lastPlayPosition = play;
    // Stops only once every byte that should play has passed the play cursor.
    if (finished && playedBytes >= totalBytes) soundBuffer->Stop();

    nextWriteOffset = (nextWriteOffset + n1) % bufferSize;
    soundBuffer->GetCurrentPosition(&play, &write);
    // While the next write offset lies between the play and write cursors, where the device has
    // already taken data, it steps back one block at a time, stopping at zero.
    while (nextWriteOffset != 0 && play < nextWriteOffset && nextWriteOffset < write)
        nextWriteOffset = nextWriteOffset >= blockSize ? nextWriteOffset - blockSize : 0;
    return S_OK;
}

void StreamingSound::Rewind()
{
    // Leaves the buffer stopped at position zero with a full ring from the stream's start, and
    // clears every per-play counter.
    soundBuffer->Stop();
    lastPlayPosition = playedBytes = nextWriteOffset = 0;
    finished = false;
    totalBytes = streamBytes;
    FillBuffer(soundBuffer, false);
    // The jump drops the ring's signals of blocks played before; the event
    // drops those it holds, and refilling starts again after an error.
    soundBuffer->SetCurrentPosition(0);
    event->Rearm();
    threadDone = false;
    rewound = true;
}

void StreamingSound::PrepareDecoder()
{
    if (!decoder.IsSeekable()) return;
    // 8192 bytes of PCM are decoded into a stack scratch area and discarded.
    uint8_t scratch[8192];
    DWORD done = 0;
    decoder.SeekPcm(0);
    ReadPcm(scratch, sizeof scratch, &done);
    decoder.SeekPcm(0);
    decodedBytes = 0;
}

HRESULT StreamingSound::Restart()
{
    std::lock_guard<std::mutex> lock(streamLock);
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    Rewind();
    return S_OK;
}

HRESULT StreamingSound::Reset()
{
    // Unlike Restart, this keeps the ring's current content unless the buffer was lost; only the
    // decoder, the counters and the play position start over.
    std::lock_guard<std::mutex> lock(streamLock);
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    lastPlayPosition = playedBytes = nextWriteOffset = 0;
    finished = false;
    bool restored = false;
    if (SUCCEEDED(RestoreBuffer(&restored)) && restored) FillBuffer(soundBuffer, false);
    if (decoder.IsSeekable()) decoder.SeekPcm(0);
    decodedBytes = 0;
    soundBuffer->SetCurrentPosition(0);
    return S_OK;
}

HRESULT StreamingSound::Play(DWORD priority, DWORD flags)
{
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    bool restored = false;
    {
        std::lock_guard<std::mutex> lock(streamLock);
        // A prepared stream decodes its first ring now.
        if (!rewound) Rewind();
        HRESULT hr = RestoreBuffer(&restored);
        if (FAILED(hr)) return hr;
        if (restored) FillBuffer(soundBuffer, false);
    }
    if (restored) Reset();
    return soundBuffer->Play(0, priority, flags);
}

HRESULT StreamingSound::Stop()
{
    if (soundBuffer) return soundBuffer->Stop();
    return S_OK;
}

HRESULT StreamingSound::SetVolume(float volume_)
{
    if (!soundBuffer) return E_FAIL;
    volume = std::clamp(volume_, 0.0f, 1.0f);
    // Volume maps to millibels as (sqrt(v) - 1) * 10000: 1.0 gives 0, 0.25 gives -5000, and 0
    // gives the device minimum.
    long mB = volume == 0.0f ? DSBVOLUME_MIN : long((std::sqrt(volume) - 1.0f) * 10000.0f);
    return soundBuffer->SetVolume(mB);
}

HRESULT StreamingSound::GetStatus(DWORD* status)
{
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    return soundBuffer->GetStatus(status);
}

bool StreamingSound::IsPlaying()
{
    DWORD status = 0;
    return soundBuffer && SUCCEEDED(soundBuffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

double StreamingSound::GetPosition()
{
    std::lock_guard<std::mutex> lock(streamLock);
    if (!data || !decoder.IsOpen()) return 0.0;
    // vorbisfile's own time query indexes its link table with -1 when a
    // damaged stream's granule positions put the read position before its
    // first link; the same figure from the PCM position cannot.
    const int64_t pcm = decoder.GetPcmPosition();
    int channels = 0;
    long rate = 0;
    if (pcm < 0 || !decoder.GetFormat(channels, rate) || rate <= 0) return 0.0;
    // For example, PCM position 88200 at 44100 Hz is 2.0 seconds.
    return double(pcm) / double(rate);
}

double StreamingSound::GetLength()
{
    std::lock_guard<std::mutex> lock(streamLock);
    if (!data || !decoder.IsOpen()) return 0.0;
    return decoder.GetTimeLength();
}

HRESULT StreamingSound::FillWithSilence()
{
    if (!soundBuffer) return E_FAIL;
    std::lock_guard<std::mutex> lock(streamLock);
    void* p = nullptr;
    DWORD n = 0;
    // DSBLOCK_ENTIREBUFFER ignores the offset and size and locks the whole ring.
    HRESULT hr = soundBuffer->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) return hr;
    Silence(static_cast<uint8_t*>(p), n);
    return soundBuffer->Unlock(p, n, nullptr, 0);
}

HRESULT StreamingSound::GetVoice3D(DWORD index, AudioBuffer3D** out)
{
    // The stream has a single voice, so any other index is rejected.
    if (index != 0) return E_INVALIDARG;
    if (!soundBuffer) return CO_E_NOTINITIALIZED;
    return soundBuffer->Query3D(out);
}
