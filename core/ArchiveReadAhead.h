// ArchiveReadAhead: an archive's entries inflated, and the images among them
// decoded, on a thread of its own while the program starts, so that the
// archive's reads and the texture loader find the work done. The caller's
// reads keep their order and their results: an entry the thread has not
// reached is inflated by the caller as always (the thread then skips it), one
// the thread is inflating is waited for, and one it has done is copied out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ImageFile.h"

struct MediaArchiveHeader;

class ArchiveReadAhead {
public:
    // image: the archive's bytes, headers: its directory; both must outlive
    // this object and stay unchanged. Images are taken first, music streams
    // (read as they play) not at all.
    ArchiveReadAhead(const uint8_t* image, size_t imageSize, const std::vector<MediaArchiveHeader>& headers);
    // Ends the thread after the entry in hand and frees what it kept.
    ~ArchiveReadAhead();
    ArchiveReadAhead(const ArchiveReadAhead&) = delete;
    ArchiveReadAhead& operator=(const ArchiveReadAhead&) = delete;

    // The entry's bytes in a new[] buffer (the caller owns it) and their
    // length, when the thread inflated it; null when the caller is to inflate
    // it itself (not reached yet, or the thread's inflating failed).
    uint8_t* Take(int index, int* outSize);

    // Returns once the thread has been through every entry.
    void WaitUntilDone() const;

    // The pixels the thread decoded from exactly these bytes, or null; valid
    // until the read-ahead that holds them ends.
    static const DecodedImage* FindDecodedImage(const void* data, int size);

private:
    enum State : int { kWaiting, kWorking, kDone, kTaken };
    struct Entry {
        std::atomic<int> state{kWaiting};
        std::unique_ptr<uint8_t[]> bytes;
        int size = 0;
        bool decoded = false;
        DecodedImage pixels;
    };
    void Run(std::vector<int> order);
    void RunOver(const std::vector<int>& order);
    const DecodedImage* FindImage(const void* data, int size) const;

    const uint8_t* image;
    size_t imageSize;
    const std::vector<MediaArchiveHeader>& headers;
    std::unique_ptr<Entry[]> entries;
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};
    std::thread worker;
};
