// Feeds arbitrary bytes to every archive reader: images in memory by index,
// the in-memory archive by name, and the disk readers through a scratch file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/FilePath.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"

// Inputs over 1 MiB are skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    int n = 0;
    char name[256];
    // Indices 0 to 3 are read through both image readers, the copying one without a name buffer.
    // Whatever comes back is released with delete[].
    for (int i = 0; i < 4; ++i) {
        delete[] ArchiveImageReadEntryByIndex(data, int(size), i, &n, name);
        delete[] ArchiveImageReadEntryByIndexCopy(data, int(size), i, &n, nullptr);
    }

    // The input is const, so the memory file is given a copy of its own; an empty input still gets
    // a one-byte allocation.
    auto* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    {
        MediaArchive archive(new MemoryFile(copy, int(size)));
        for (int i = 0; i < archive.GetEntryCount() && i < 8; ++i) {
            delete archive.OpenEntry(archive.GetHeader(i).name);
            archive.HasEntry(archive.GetHeader(i).name);
        }
        delete archive.OpenEntry("a");
    }
    // Reset after each input, so no archive list is carried over into the next run.
    delete g_MediaArchiveList;
    g_MediaArchiveList = nullptr;

    // One scratch file per process, removed at exit.
    static const struct Scratch {
        // The process id in the name keeps parallel fuzzing processes from writing the same file.
        std::string path = "/tmp/fuzz_archive_" + std::to_string(::getpid()) + ".kzf";
        // The static's destructor removes the file at normal process exit.
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        // Each request, an empty name, a plain name and a backslash path, is tried for both
        // reading and the existence check.
        for (const char* request : {"", "a", "A\\b"}) {
            delete[] ArchiveReadEntry(request, path.c_str(), &n);
            ArchiveHasEntry(request, path.c_str());
        }
        delete[] ArchiveReadEntryByIndex(path.c_str(), 1, &n, name);
        FindMediaFile("no such file", nullptr, nullptr, path.c_str());
    }
    return 0;
}
