// ArchiveReadAhead: an archive's entries inflated, and the images among them
// decoded, on a thread of its own while the program starts, so that the
// archive's reads and the texture loader find the work done. The caller's
// reads keep their order and their results: an entry the thread has not
// reached is inflated by the caller as always (the thread then skips it), one
// the thread is inflating is waited for, and one it has done is handed over,
// its bytes and decoded pixels moved to the caller (once: a second read of
// the same entry inflates it again).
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

    // What the thread made of an entry: its bytes and their length, and the
    // picture decoded from them when the entry is an image.
    struct Taken {
        std::unique_ptr<uint8_t[]> bytes;
        int size = 0;
        std::unique_ptr<DecodedImage> picture;
    };
    // The entry's work, now the caller's, when the thread inflated it; no
    // bytes when the caller is to inflate it itself (not reached yet, taken
    // before, or the thread's inflating failed).
    Taken Take(int index);

    // Returns once the thread has been through every entry.
    void WaitUntilDone() const;

private:
    enum State : int { kWaiting, kWorking, kDone, kTaken };
    struct Entry {
        std::atomic<int> state{kWaiting};
        Taken work;
    };
    void Run(std::vector<int> order);
    void RunOver(const std::vector<int>& order);

    const uint8_t* image;
    size_t imageSize;
    const std::vector<MediaArchiveHeader>& headers;
    std::unique_ptr<Entry[]> entries;
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};
    std::thread worker;
};
