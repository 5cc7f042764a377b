// MediaPrefetch: media files read ahead of their use, and the images among
// them decoded, by the background loader's worker (no device calls, nothing
// logged). While a set is installed on a thread, the media lookup
// (OpenMediaFile) answers from it first and a texture made from the same
// bytes takes the decoded pixels: the main thread then makes only the device
// objects. What was not fetched is looked up as usual, so a set that misses
// a file costs time, never correctness.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ImageFile.h"

class FilePath;
class MediaArchive;
class MemoryFile;
struct MediaLookup;

class MediaPrefetch {
public:
    MediaPrefetch();
    ~MediaPrefetch();
    MediaPrefetch(const MediaPrefetch&) = delete;
    MediaPrefetch& operator=(const MediaPrefetch&) = delete;

    // Reads the file as the lookup would find it (once per name and lookup)
    // and keeps its bytes; with decode, an image among them is decoded too.
    // The kept bytes, or null when the file was not found; fresh tells
    // whether this call read them.
    const std::vector<uint8_t>* Fetch(const char* fileName, const MediaLookup& lookup, bool decode,
                                      bool* fresh = nullptr);
    // The same with a loader's per-kind folder and the data archive, as
    // OpenMediaFile (name, folder, archive, kind) looks.
    const std::vector<uint8_t>* Fetch(const char* fileName, const char* folder, MediaArchive* archive, int kind,
                                      bool decode, bool* fresh = nullptr);

    // A memory file of a fetched file, named as the lookup would name it,
    // with where it came from in path; null when it was not fetched.
    std::unique_ptr<MemoryFile> Open(const char* fileName, const MediaLookup& lookup, FilePath* path) const;
    // The decoded pixels of an image fetched with exactly these bytes, or null.
    const DecodedImage* FindImage(const void* data, int size) const;
    int GetFileCount() const { return int(files.size()); }

private:
    struct Entry;
    const Entry* Find(const char* fileName, const MediaLookup& lookup) const;
    std::vector<std::unique_ptr<Entry>> files;
};

// The set the calling thread's lookups answer from first, or null. Installed
// for the span of a scope; each thread has its own (the worker never sees the
// main thread's).
const MediaPrefetch* InstalledMediaPrefetch();
class ScopedMediaPrefetch {
public:
    explicit ScopedMediaPrefetch(const MediaPrefetch* set);
    ~ScopedMediaPrefetch();
    ScopedMediaPrefetch(const ScopedMediaPrefetch&) = delete;
    ScopedMediaPrefetch& operator=(const ScopedMediaPrefetch&) = delete;

private:
    const MediaPrefetch* previous;
};
