// StreamingSound: plays one Ogg Vorbis file without decoding it whole. The
// compressed file stays in memory, a ring of 16 blocks (about three seconds)
// plays, and the refill thread all streams share (audio/StreamRefillThread.h)
// decodes the next block each time the ring reports that a block has
// finished. The music player keeps one per track and restarts it to play the
// track again, so that a track played before reads and sets up nothing anew.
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

    // Filled: the first ring is decoded at once, ready to play. Prepared:
    // the file is read and the decoder set up, and the ring is decoded when
    // the stream first plays or restarts.
    enum class Start { Filled, Prepared };

    StreamingSound(const char* fileName, const char* folder, MediaArchive* archive, Start start = Start::Filled);
    ~StreamingSound();
    StreamingSound(const StreamingSound&) = delete;
    StreamingSound& operator=(const StreamingSound&) = delete;

    HRESULT Play(DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT Reset();
    // Stopped at the first sample with the ring decoded again: as a new
    // stream of the same file, with nothing read or made anew.
    HRESULT Restart();
    HRESULT SetVolume(float volume_);
    float GetVolume() const { return volume; }
    AudioBuffer* GetBuffer() const { return soundBuffer; }
    // The file was not found, or holds no whole Ogg Vorbis stream of one or
    // two channels (cut short, another kind of file): nothing of it plays.
    bool IsRefused() const { return refused; }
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
    AudioNotifyEvent* GetEvent() const { return event.get(); }

    DWORD GetBlockSize() const { return blockSize; }
    DWORD GetBufferSize() const { return bufferSize; }
    DWORD GetTotalBytes() const { return totalBytes; }
    const WAVEFORMATEX* GetFormat() const { return format; }
    // True once refilling has ended (the stream ran out or failed).
    bool IsThreadDone() const { return threadDone; }
    // Refill threads running in the process (one for all streams).
    static int GetLiveThreadCount();

private:
    HRESULT FillBuffer(AudioBuffer* buffer, bool repeat);
    // (stream lock held) The refill step of a notification.
    HRESULT Refill(bool loop);
    // (stream lock held) Stopped at the first sample, the ring decoded.
    void Rewind();
    // Decodes a little and goes back to the first sample: libvorbisfile sets
    // its decoder up at the first seek and grows its block memory over the
    // first packets, so the first fill then allocates nothing.
    void PrepareDecoder();
    HRESULT ReadPcm(uint8_t* area, DWORD bytes, DWORD* done);
    // A decoder error: what was decoded plays out, then the stream stops.
    void EndAtError();
    HRESULT RestoreBuffer(bool* restored);
    void Silence(uint8_t* p, DWORD n) const;

    DWORD lastPlayPosition = 0;
    DWORD playedBytes = 0;
    DWORD totalBytes = 0;  // the bytes that play (short of the stream's after a decode error)
    DWORD streamBytes = 0;  // the whole stream's PCM bytes
    bool rewound = false;  // the ring holds the stream's start or what followed it
    DWORD blockSize = 0;
    DWORD nextWriteOffset = 0;
    bool finished = false;
    float volume = 1.0f;
    AudioBuffer* soundBuffer = nullptr;
    DWORD bufferSize = 0;
    std::unique_ptr<MemoryFile> data;
    WAVEFORMATEX* format = nullptr;
    bool refused = false;
    OggVorbisDecoder decoder;  // reads data
    DWORD decodedBytes = 0;  // since the decoder last started from the beginning
    std::atomic<bool> threadDone{false};
    std::shared_ptr<AudioNotifyEvent> event;
    std::mutex streamLock;
};
