/*
 * Stores a media file's full path and name part, and finds media by trying places in a fixed
 * order, the first with data winning: a prefetched copy, the folder of the file being read on this
 * thread, the media archive, the name as given, the caller's folder, the kind's folder, then the
 * data archive. NamedFilesFolder scopes that per-thread folder, and KindLookup reads it when a
 * lookup is built.
 */
#include "core/FilePath.h"

#include <cstdio>
#include <cstring>

#include "core/MediaArchive.h"
#include "core/MediaPrefetch.h"
#include "core/MemoryFile.h"
#include "core/MissingFileLog.h"

namespace {

// Index just past the last '\' or '/', 0 when there is none.
size_t NamePartStart(const EngineString& path)
{
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? 0 : sep + 1;
}

}  // namespace

FilePath::FilePath(const char* path, MediaArchive* fromArchive)
{
    if (path) Set(path, fromArchive);
    // Set is skipped for a null path, so archive is assigned here too.
    archive = fromArchive;
}

void FilePath::Set(const char* path, MediaArchive* fromArchive)
{
    archive = fromArchive;
    if (!path || !*path) {
        names.reset();
        return;
    }
    EngineString fullPath(path);
    EngineString namePart(fullPath.substr(NamePartStart(fullPath)));
    // The pair is shared and immutable: copies of a FilePath share it, and Set gives this object a
    // new pair instead of changing the one that others hold.
    names = std::make_shared<const Names>(Names{std::move(fullPath), std::move(namePart)});
}

void FilePath::SetNamePart(const char* name)
{
    const char* fullPath = GetFullPath();
    if (!*fullPath && (!name || !*name)) {
        names.reset();
        return;
    }
    // The full path is kept as it was, so the name part need not be its tail any more; a null name
    // gives an empty name part.
    names = std::make_shared<const Names>(Names{EngineString(fullPath), EngineString(name)});
}

EngineString FilePath::GetDirectory() const
{
    const EngineString fullPath(GetFullPath());
    const size_t start = NamePartStart(fullPath);
    // start - 1 drops the separator: a\b\c.x gives a\b, and \c.x gives an empty folder.
    return start ? EngineString(fullPath.substr(0, start - 1)) : EngineString();
}

namespace {
// The folder of the file being read on this thread whose named files are
// looked up beside it.
thread_local const char* t_namedFilesFolder = nullptr;
}  // namespace

NamedFilesFolder::NamedFilesFolder(const char* fileName, const FilePath& found) : previous(t_namedFilesFolder)
{
    // Only a name with folders in it, found on disk rather than in an archive, publishes its
    // folder; otherwise Current() keeps the outer value. own holds the text the thread-local
    // points at, so the object must outlive the lookups, and nested objects must end in reverse
    // order for each destructor to restore its previous value.
    if (!fileName || !std::strpbrk(fileName, "\\/") || found.GetArchive() || !*found.GetFullPath()) return;
    own = found.GetDirectory();
    t_namedFilesFolder = own.c_str();
}

NamedFilesFolder::~NamedFilesFolder() { t_namedFilesFolder = previous; }

const char* NamedFilesFolder::Current() { return t_namedFilesFolder; }

const char* MediaKindFolder(int kind)
{
    switch (kind) {
    // The three texture kinds share one folder; unlisted kinds give null, and then no kind folder
    // is tried.
    case kMissingMesh: return "KVMeshes";
    case kMissingRenderTexture:
    case kMissingCubeTexture:
    case kMissingTexture: return "KVTextures";
    case kMissingParticles: return "KVParticles";
    case kMissingSpline: return "KVSplines";
    case kMissingSound: return "KVSounds";
    case kMissingEffect: return "KVEffects";
    case kMissingCutScene: return "KVScenes";
    default: return nullptr;
    }
}

namespace {

// folder\name, or false when it would not fit the 259-character limit.
bool JoinMediaPath(char (&out)[260], const char* folder, const char* name)
{
    const int n = std::snprintf(out, sizeof out, "%s\\%s", folder, name);
    // snprintf returns the length it needed, so a 250-character folder plus a 9-character name
    // needs 260 and is refused rather than cut.
    return n >= 0 && n < int(sizeof out);
}

bool FitsName(const char* path) { return std::strlen(path) < 260; }

}  // namespace

std::unique_ptr<MemoryFile> FindMediaFile(const char* fileName, const char* firstFolder, const char* secondFolder,
                                          const char* dataArchive)
{
    uint8_t* data = nullptr;
    int length = 0;
    char path[260];
    const char* found = nullptr;
    if (fileName) {
        if (FitsName(fileName) && (data = ReadWholeFile(fileName, &length))) found = fileName;
        if (!data && firstFolder && JoinMediaPath(path, firstFolder, fileName) && (data = ReadWholeFile(path, &length)))
            found = path;
        if (!data && secondFolder && JoinMediaPath(path, secondFolder, fileName) &&
            (data = ReadWholeFile(path, &length)))
            found = path;
        if (!data && dataArchive && FitsName(fileName) && (data = ArchiveReadEntry(fileName, dataArchive, &length)))
            found = fileName;
    }
    // Never null: when nothing is found it holds no data, which callers test with HasData.
    auto file = std::make_unique<MemoryFile>(data, data ? length : 0);
    if (data) {
        file->SetName(found);
        file->UnwrapIfCompressed();
    }
    return file;
}

bool FindMediaPathOnDisk(const char* fileName, const char* firstFolder, const char* secondFolder, char (&path)[260])
{
    if (!fileName) return false;
    if (FitsName(fileName) && FileExists(fileName)) {
        std::snprintf(path, sizeof path, "%s", fileName);
        return true;
    }
    // On false, path may hold the last join tried, so callers use it only on true.
    if (firstFolder && JoinMediaPath(path, firstFolder, fileName) && FileExists(path)) return true;
    return secondFolder && JoinMediaPath(path, secondFolder, fileName) && FileExists(path);
}

bool MediaFileExists(const char* fileName, const char* firstFolder, const char* secondFolder, const char* dataArchive)
{
    if (!fileName) return false;
    char path[260];
    if (FindMediaPathOnDisk(fileName, firstFolder, secondFolder, path)) return true;
    return dataArchive && FitsName(fileName) && ArchiveHasEntry(fileName, dataArchive);
}

std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const MediaLookup& lookup, FilePath* path)
{
    // Read ahead by the background loader: the same answer without the disk.
    if (const MediaPrefetch* prefetch = InstalledMediaPrefetch())
        if (std::unique_ptr<MemoryFile> fetched = prefetch->Open(fileName, lookup, path)) return fetched;
    std::unique_ptr<MemoryFile> file;
    char beside[260];
    // The named-files folder is searched on disk only, with no other folders or archive.
    if (fileName && lookup.namedFilesFolder && JoinMediaPath(beside, lookup.namedFilesFolder, fileName)) {
        file = FindMediaFile(beside, nullptr, nullptr, nullptr);
        if (!file->HasData())
            file.reset();
        else if (path)
            path->Set(file->GetName(), nullptr);
    }
    if (!file && fileName && lookup.archive) {
        // The unique_ptr takes over the archive's entry, and the FilePath records the archive,
        // unlike disk hits.
        file.reset(lookup.archive->OpenEntry(fileName));
        if (file && path) path->Set(file->GetName(), lookup.archive);
    }
    if (!file) {
        file = FindMediaFile(fileName, lookup.folder, lookup.kindFolder, lookup.dataArchive);
        if (file->HasData() && path) path->Set(file->GetName(), nullptr);
    }
    if (file->HasData()) return file;
    // Only a nonzero logKind is recorded, and only when a missing-file log is installed; failure
    // returns null, unlike FindMediaFile.
    if (lookup.logKind && g_MissingFileLog) g_MissingFileLog->Add(lookup.logKind, fileName);
    return nullptr;
}

MediaLookup KindLookup(const char* folder, MediaArchive* archive, int kind)
{
    MediaLookup lookup;
    lookup.namedFilesFolder = NamedFilesFolder::Current();
    lookup.folder = folder;
    lookup.archive = archive;
    lookup.kindFolder = MediaKindFolder(kind);
    // An empty data-archive path turns off the archive step.
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    lookup.logKind = kind;
    return lookup;
}

std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const char* folder, MediaArchive* archive, int kind,
                                          FilePath* path)
{
    return OpenMediaFile(fileName, KindLookup(folder, archive, kind), path);
}
