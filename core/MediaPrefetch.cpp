/*
 * Keeps the files a worker thread fetched through OpenMediaFile, each keyed by its file name and
 * the lookup fields it was asked with, so that a later Open with the same name and lookup returns
 * a copy of those bytes without searching again. Fetch records misses too, so each name and lookup
 * pair is searched at most once per set. FindImage matches decoded pixels by comparing whole byte
 * contents. ScopedMediaPrefetch makes a set visible to one thread's lookups through a thread-local
 * pointer and restores the previous pointer when the scope ends.
 */
#include "core/MediaPrefetch.h"

#include <cstring>

#include "core/FilePath.h"
#include "core/MemoryFile.h"

namespace {
// The set installed on this thread: per thread, because the worker fetches
// while the main thread builds from the set of an earlier request.
thread_local const MediaPrefetch* t_installed = nullptr;

// Null and empty strings map to the same text, so a lookup with a null folder and one with an
// empty folder share an entry.
std::string Text(const char* s) { return s ? s : ""; }
}  // namespace

// One fetched file: the lookup it answers, where it was found, its bytes
// (unwrapped) and, for an image, its pixels.
struct MediaPrefetch::Entry {
    std::string name, namedFilesFolder, folder, kindFolder, dataArchive;
    MediaArchive* archive = nullptr;
    bool found = false;
    std::string foundName;
    MediaArchive* foundArchive = nullptr;
    std::vector<uint8_t> bytes;
    bool decoded = false;
    DecodedImage image;

    bool Answers(const char* fileName, const MediaLookup& lookup) const
    {
        // The archives compare by pointer, and the lookup's logKind is not compared, so lookups
        // that differ only in logging share an entry.
        return name == Text(fileName) && namedFilesFolder == Text(lookup.namedFilesFolder) &&
            folder == Text(lookup.folder) && kindFolder == Text(lookup.kindFolder) &&
            dataArchive == Text(lookup.dataArchive) && archive == lookup.archive;
    }
};

MediaPrefetch::MediaPrefetch() = default;
MediaPrefetch::~MediaPrefetch() = default;

const MediaPrefetch::Entry* MediaPrefetch::Find(const char* fileName, const MediaLookup& lookup) const
{
    for (const auto& entry : files)
        if (entry->Answers(fileName, lookup)) return entry.get();
    return nullptr;
}

const std::vector<uint8_t>* MediaPrefetch::Fetch(const char* fileName, const MediaLookup& lookup, bool decode,
                                                 bool* fresh)
{
    if (fresh) *fresh = false;
    if (!fileName || !*fileName) return nullptr;
    // A pair fetched before is not searched again, whether or not it was found, so fresh stays
    // false.
    if (const Entry* known = Find(fileName, lookup)) return known->found ? &known->bytes : nullptr;
    auto entry = std::make_unique<Entry>();
    entry->name = fileName;
    entry->namedFilesFolder = Text(lookup.namedFilesFolder);
    entry->folder = Text(lookup.folder);
    entry->kindFolder = Text(lookup.kindFolder);
    entry->dataArchive = Text(lookup.dataArchive);
    entry->archive = lookup.archive;
    // Nothing is logged from here: the main thread's own lookup logs a file
    // that is missing when it asks for it.
    MediaLookup quiet = lookup;
    quiet.logKind = 0;
    FilePath where;
    if (std::unique_ptr<MemoryFile> file = OpenMediaFile(fileName, quiet, &where)) {
        entry->found = true;
        entry->foundName = where.GetFullPath();
        entry->foundArchive = where.GetArchive();
        entry->bytes.assign(file->GetData(), file->GetData() + file->GetSize());
        // A failed decode leaves decoded false: Open still serves the bytes, and only FindImage
        // passes over them.
        if (decode) entry->decoded = DecodeImage(entry->bytes.data(), int(entry->bytes.size()), entry->image);
    }
    files.push_back(std::move(entry));
    if (fresh) *fresh = files.back()->found;
    return files.back()->found ? &files.back()->bytes : nullptr;
}

const std::vector<uint8_t>* MediaPrefetch::Fetch(const char* fileName, const char* folder, MediaArchive* archive,
                                                 int kind, bool decode, bool* fresh)
{
    return Fetch(fileName, KindLookup(folder, archive, kind), decode, fresh);
}

std::unique_ptr<MemoryFile> MediaPrefetch::Open(const char* fileName, const MediaLookup& lookup, FilePath* path) const
{
    const Entry* entry = Find(fileName, lookup);
    if (!entry || !entry->found) return nullptr;
    // At least one byte is allocated, so an empty file still hands the MemoryFile a buffer it
    // owns, with size 0.
    auto* copy = new uint8_t[entry->bytes.size() ? entry->bytes.size() : 1];
    if (!entry->bytes.empty()) std::memcpy(copy, entry->bytes.data(), entry->bytes.size());
    auto file = std::make_unique<MemoryFile>(copy, int(entry->bytes.size()));
    file->SetName(entry->foundName.c_str());
    if (path) path->Set(entry->foundName.c_str(), entry->foundArchive);
    return file;
}

const DecodedImage* MediaPrefetch::FindImage(const void* data, int size) const
{
    if (!data || size <= 0) return nullptr;
    // Matching is by content rather than by pointer, because Open hands out copies of the kept
    // bytes; each candidate of equal size costs a full comparison.
    for (const auto& entry : files)
        if (entry->decoded && entry->bytes.size() == size_t(size) &&
            std::memcmp(entry->bytes.data(), data, size_t(size)) == 0)
            return &entry->image;
    return nullptr;
}

const MediaPrefetch* InstalledMediaPrefetch() { return t_installed; }

// Keeping the previous set lets scopes nest on one thread, as long as they end in reverse order.
ScopedMediaPrefetch::ScopedMediaPrefetch(const MediaPrefetch* set) : previous(t_installed) { t_installed = set; }

ScopedMediaPrefetch::~ScopedMediaPrefetch() { t_installed = previous; }
