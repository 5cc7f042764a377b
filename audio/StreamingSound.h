// StreamingSound: plays one Ogg Vorbis file without decoding it whole. The
// compressed file stays in memory, a ring of 16 blocks (about three seconds)
// plays, and the refill thread all streams share (audio/StreamRefillThread.h)
// decodes the next block each time the ring reports that a block has
// finished. The music player starts one per track.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/OggVorbisDecoder.h"

class MediaArchive;
class MemoryFile;

class StreamingSound {
public:
    static constexpr int kBlocks = 16;

    StreamingSound(const char* fileName, const char* folder, MediaArchive* archive);
    ~StreamingSound();
    StreamingSound(const StreamingSound&) = delete;
    StreamingSound& operator=(const StreamingSound&) = delete;

    HRESULT Play(DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT Reset();
    HRESULT SetVolume(float volume);
    float GetVolume() const { return m_volume; }
    AudioBuffer* GetBuffer() const { return m_buffer; }
    HRESULT GetStatus(DWORD* status);
    bool IsPlaying();
    // Seconds, at the decoder (which runs up to a ring ahead of the ears).
    double GetPosition();
    double GetLength();
    HRESULT FillWithSilence();
    HRESULT GetVoice3D(DWORD index, AudioBuffer3D** out);
    // One refill step, on the refill thread.
    HRESULT HandleNotification(bool loop);
    // On the refill thread: one step when a block is due; false when none
    // was. A failed step ends the stream's refilling.
    bool RefillStep();
    AudioNotifyEvent* GetEvent() const { return m_event.get(); }

    DWORD GetBlockSize() const { return m_blockSize; }
    DWORD GetBufferSize() const { return m_bufferSize; }
    DWORD GetTotalBytes() const { return m_totalBytes; }
    const WAVEFORMATEX* GetFormat() const { return m_format; }
    // True once refilling has ended (the stream ran out or failed).
    bool IsThreadDone() const { return m_threadDone; }
    // Refill threads running in the process (one for all streams).
    static int GetLiveThreadCount();

private:
    HRESULT FillBuffer(AudioBuffer* buffer, bool repeat);
    HRESULT ReadPcm(uint8_t* area, DWORD bytes, DWORD* done);
    // A decoder error: what was decoded plays out, then the stream stops.
    void EndAtError();
    HRESULT RestoreBuffer(bool* restored);
    void Silence(uint8_t* p, DWORD n) const;

    DWORD m_lastPlayPosition = 0;
    DWORD m_playedBytes = 0;
    DWORD m_totalBytes = 0;
    DWORD m_blockSize = 0;
    DWORD m_nextWriteOffset = 0;
    bool m_finished = false;
    float m_volume = 1.0f;
    AudioBuffer* m_buffer = nullptr;
    DWORD m_bufferSize = 0;
    std::unique_ptr<MemoryFile> m_data;
    WAVEFORMATEX* m_format = nullptr;
    OggVorbisDecoder m_decoder;  // reads m_data
    DWORD m_decodedBytes = 0;  // since the decoder last started from the beginning
    std::atomic<bool> m_threadDone{false};
    std::shared_ptr<AudioNotifyEvent> m_event;
    std::mutex m_lock;
};
