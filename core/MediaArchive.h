// MediaArchive: the packed media archive ".kzf" (an entry count, a directory
// of 268-byte headers, one zlib stream per entry). Readers straight from an
// archive file on disk (prefix lookup, as the data archive is searched), an
// archive held in memory (whole-name lookup), reads by index, the registry of
// open archives, and the packer that builds archives for the project's media.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ArchiveReadAhead;
class MemoryFile;

#pragma pack(push, 1)
struct MediaArchiveHeader {
    char name[256];  // NUL-terminated; bytes after the terminator are ignored
    uint32_t start;  // absolute offset of the entry's zlib stream
    uint32_t end;  // one past its last byte
    uint32_t uncompressed;  // size of the entry's data
};
#pragma pack(pop)
static_assert(sizeof(MediaArchiveHeader) == 268, "directory entries are 268 bytes on disk");

// ---- archive files on disk (each call opens and closes the file; the
// directory is read once per archive and read again when the file changes)

// First entry whose name begins with name (any letter case); its data in a
// new[] buffer, *outSize the length zlib reports. Null when nothing matches
// or the archive or stream is damaged.
uint8_t* ArchiveReadEntry(const char* name, const char* archivePath, int* outSize);
bool ArchiveHasEntry(const char* name, const char* archivePath);
// Entry by position; outName (256 bytes) gets its name when not null.
uint8_t* ArchiveReadEntryByIndex(const char* archivePath, int index, int* outSize, char* outName);

// ---- archive images in memory (the bytes of a whole archive file)

uint8_t* ArchiveImageReadEntryByIndex(const uint8_t* image, int imageSize, int index, int* outSize, char* outName);
// The same, decompressing from a private copy of the entry's bytes.
uint8_t* ArchiveImageReadEntryByIndexCopy(const uint8_t* image, int imageSize, int index, int* outSize, char* outName);

// ---- the archive object: a whole archive kept in memory

class MediaArchive {
public:
    // Loads the file (the path only, no folders); a missing or damaged file
    // gives an empty directory. Registers with the global list either way.
    explicit MediaArchive(const char* path);
    // Takes an archive image already in memory (owned from here on).
    explicit MediaArchive(MemoryFile* image);
    ~MediaArchive();
    MediaArchive(const MediaArchive&) = delete;
    MediaArchive& operator=(const MediaArchive&) = delete;

    void ReadHeaders(MemoryFile* file);
    // Whole names, any letter case.
    bool HasEntry(const char* name) const;
    // New memory file (caller deletes) named as requested, or null. The data
    // are handed over as stored: a "compress33" wrapper is not unwrapped here.
    MemoryFile* OpenEntry(const char* name) const;

    // Inflates the entries, and decodes the images among them, on a thread
    // of its own from now on (ArchiveReadAhead): OpenEntry gives the same
    // data, sooner. StopReadAhead ends the thread and frees what it kept;
    // the destructor stops it too. Either may run while other threads read:
    // a read holds the read-ahead it takes from until it is done, and what
    // it takes is its own.
    void StartReadAhead();
    void StopReadAhead();
    // For tests: returns once the running read-ahead, if any, has been
    // through every entry.
    void WaitForReadAhead() const;

    const char* GetName() const;
    int GetEntryCount() const { return int(headers.size()); }
    const MediaArchiveHeader& GetHeader(int i) const { return headers[size_t(i)]; }

private:
    void Register();

    MemoryFile* image = nullptr;
    std::vector<MediaArchiveHeader> headers;
    std::vector<uint32_t> byName;  // header positions by name, case ignored
    // The read-ahead running, if any, shared with the reads taking from it.
    std::shared_ptr<ArchiveReadAhead> CurrentReadAhead() const;
    mutable std::mutex readAheadLock;
    std::shared_ptr<ArchiveReadAhead> readAhead;
};

class MediaArchiveList {
public:
    MediaArchiveList() = default;
    ~MediaArchiveList();
    MediaArchiveList(const MediaArchiveList&) = delete;
    MediaArchiveList& operator=(const MediaArchiveList&) = delete;

    void Add(MediaArchive* archive);
    void Remove(MediaArchive* archive);
    // The archive opened with a path whose file-name part equals that of path.
    MediaArchive* FindByName(const char* path) const;
    bool Contains(const MediaArchive* archive) const;
    bool IsClearing() const { return clearing != 0; }

private:
    std::vector<MediaArchive*> archives;
    uint8_t clearing = 0;
};

// The registry of open archives; created by the engine's singleton set-up or
// by the first archive opened before it.
extern MediaArchiveList* g_MediaArchiveList;

// ---- packing (the archive tool and the build's media step)

struct ArchiveSource {
    std::string name;  // entry name as loaders request it ('\' separators)
    std::vector<uint8_t> data;  // uncompressed bytes
};

// Writes an archive of the entries in the given order; false on a name of
// more than 255 characters, a compression failure or a write failure.
bool WriteArchive(const char* path, const std::vector<ArchiveSource>& entries);

// Collects every regular file below folder, named by its path relative to the
// folder with '\' separators, ordered so that a name always comes before the
// names it is a prefix of (case ignored): each entry is then reachable by its
// full name under the data archive's prefix lookup. With byFileName each is
// named by its file name alone, as loaders ask an in-memory archive for it
// ("VTMedia.kzf"); two files of one name (case ignored) are then an error.
bool CollectFolder(const char* folder, std::vector<ArchiveSource>& out, std::string* error, bool byFileName = false);

// CollectFolder then WriteArchive.
bool PackFolder(const char* folder, const char* archivePath, std::string* error, bool byFileName = false);
