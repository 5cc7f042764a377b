#include "core/FilePath.h"

#include "core/MediaArchive.h"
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
    archive = fromArchive;
}

void FilePath::Set(const char* path, MediaArchive* fromArchive)
{
    fullPath = EngineString(path);
    namePart = EngineString(fullPath.substr(NamePartStart(fullPath)));
    archive = fromArchive;
}

EngineString FilePath::GetDirectory() const
{
    const size_t start = NamePartStart(fullPath);
    return start ? EngineString(fullPath.substr(0, start - 1)) : EngineString();
}

const char* MediaKindFolder(int kind)
{
    switch (kind) {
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

std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const MediaLookup& lookup, FilePath* path)
{
    std::unique_ptr<MemoryFile> file;
    if (fileName && lookup.archive) {
        file.reset(lookup.archive->OpenEntry(fileName));
        if (file && path) path->Set(file->GetName(), lookup.archive);
    }
    if (!file) {
        file = std::make_unique<MemoryFile>(fileName, lookup.folder, lookup.kindFolder, lookup.dataArchive);
        if (file->HasData() && path) path->Set(file->GetName(), nullptr);
    }
    if (file->HasData()) return file;
    if (lookup.logKind && g_MissingFileLog) g_MissingFileLog->Add(lookup.logKind, fileName);
    return nullptr;
}

std::unique_ptr<MemoryFile> OpenMediaFile(const char* fileName, const char* folder, MediaArchive* archive, int kind,
                                          FilePath* path)
{
    MediaLookup lookup;
    lookup.folder = folder;
    lookup.archive = archive;
    lookup.kindFolder = MediaKindFolder(kind);
    lookup.dataArchive = DataArchivePath[0] ? DataArchivePath : nullptr;
    lookup.logKind = kind;
    return OpenMediaFile(fileName, lookup, path);
}
