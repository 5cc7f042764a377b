// FilePath: where a media object came from (the path or archive-entry name,
// its file-name part that names and shares the object, the archive), plus the
// one lookup every media loader goes through, OpenMediaFile.
#pragma once

#include <cstdint>
#include <memory>

#include "core/EngineString.h"

class MediaArchive;
class MemoryFile;

class FilePath {
public:
    explicit FilePath(const char* path = nullptr, MediaArchive* fromArchive = nullptr);

    void Set(const char* path, MediaArchive* fromArchive);
    const char* GetFileName() const { return names ? names->namePart.CStr() : ""; }
    const char* GetFullPath() const { return names ? names->fullPath.CStr() : ""; }
    MediaArchive* GetArchive() const { return archive; }
    // The file-name part equals name, ignoring letter case.
    bool IsNamed(const char* name) const { return EqualsNoCase(GetFileName(), name); }
    uint8_t IsLoaded() const { return loaded; }
    void SetLoaded(uint8_t value) { loaded = value; }
    uint8_t IsModified() const { return modified; }
    void SetModified(uint8_t value) { modified = value; }
    EngineString GetDirectory() const;
    // Renames the object only; the full path keeps naming the file it was read from.
    void SetNamePart(const char* name);

private:
    // The two names, shared by the copies of a path (every clone of a node
    // names its file) and replaced whole when either changes: copying a path
    // copies no text. Null while both are empty.
    struct Names {
        EngineString fullPath;
        EngineString namePart;
    };
    std::shared_ptr<const Names> names;
    MediaArchive* archive = nullptr;
    uint8_t loaded = 0;
    uint8_t modified = 0;
};

// The media lookup by name: the name, firstFolder\name, secondFolder\name,
// then the first entry of the data archive whose name starts with name (any
// case). Null arguments are not tried; a joined path over 259 characters is
// not tried either. Always a file; without data when nothing was found, else
// named by the path or entry that worked, its data unwrapped.
std::unique_ptr<MemoryFile> FindMediaFile(const char* name, const char* firstFolder, const char* secondFolder,
                                          const char* dataArchive);
// The file on disk FindMediaFile would read for name (the name,
// firstFolder\name, then secondFolder\name) into path; false when none holds
// one. The data archive is not asked.
bool FindMediaPathOnDisk(const char* name, const char* firstFolder, const char* secondFolder, char (&path)[260]);
// Whether FindMediaFile would find data, without reading it.
bool MediaFileExists(const char* name, const char* firstFolder, const char* secondFolder, const char* dataArchive);

// While a media file is read, the files it names (a mesh's textures and
// shadow volume, a particle system's texture and mesh) are looked up first in
// its own folder, when its name has a folder part and it was read from disk,
// so that a file named by its path from a scene's folder finds the files
// beside it; then where their lookup looks anyway (KindLookup: the caller's
// folder, the kind's folder, the data archive). A file named bare, or read
// from an archive, leaves the lookup as it was: the files it names keep the
// folder of the file that named it first, if any. In force while the object
// lives, on the thread that reads (the background loader reads on its worker).
class NamedFilesFolder {
public:
    NamedFilesFolder(const char* fileName, const FilePath& found);
    ~NamedFilesFolder();
    NamedFilesFolder(const NamedFilesFolder&) = delete;
    NamedFilesFolder& operator=(const NamedFilesFolder&) = delete;

    // The folder the calling thread's lookups try first, or null.
    static const char* Current();

private:
    EngineString own;
    const char* previous;
};

// Per-kind media folder of a MissingFileLog kind ("KVMeshes", "KVTextures",
// ...); null for music, which has none.
const char* MediaKindFolder(int kind);

// The loading idiom, after the loader's own check for an already loaded
// object of the same name:
//  1. namedFilesFolder\name, when a folder is given;
//  2. else the archive, when given: its entry of exactly this name (any case);
//  3. else the memory-file lookup: the name, folder\name, kindFolder\name,
//     then the data archive on disk by prefix;
//  4. nothing with data: {logKind, fileName} goes to the MissingFileLog
//     (logKind 0 logs nothing) and the result is null.
// On success *path (when given) names where the data came from: the entry and
// the archive, or the path that worked and no archive.
struct MediaLookup {
    const char* namedFilesFolder = nullptr;  // the folder of the file that names this one
    const char* folder = nullptr;  // the caller's own folder
    MediaArchive* archive = nullptr;  // asked next when given
    const char* kindFolder = nullptr;  // the loader's per-kind folder
    const char* dataArchive = nullptr;  // usually DataArchivePath
    int logKind = 0;
};
std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const MediaLookup& lookup, FilePath* path);
// The usual lookup of a loader: its folder and archive, the per-kind folder
// and log kind of a MissingFileLog kind, the data archive "Data.kzf" of the
// start-up folder, and NamedFilesFolder::Current first.
MediaLookup KindLookup(const char* folder, MediaArchive* archive, int kind);

// The usual case: per-kind folder and log kind from kind, the data archive
// "Data.kzf" of the start-up folder.
std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const char* folder, MediaArchive* archive, int kind,
                                          FilePath* path);
