#include "scene/SceneAssetNames.h"

#include <algorithm>
#include <system_error>

#include "core/FileNames.h"
#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"

SceneAssetNames::SceneAssetNames(const char* sceneFile)
{
    if (!sceneFile || !*sceneFile) return;
    char directory[260] = {};
    GetDirectoryPart(directory, sceneFile);
    folder = directory;
    std::error_code ec;
    const std::filesystem::path file = ResolvePathForWriting(sceneFile);
    folderOnDisk = std::filesystem::weakly_canonical(std::filesystem::absolute(file, ec).parent_path(), ec);
    active = true;
}

std::string SceneAssetNames::NameFor(const std::string& bare, int kind, const FilePath* file)
{
    if (!active || !kind || !file) return bare;
    if (file->GetArchive() || !*file->GetFullPath()) {
        // From the scene's own archive: found there by its bare name.
        if (!TextQuotedReadsBack(bare)) List(bare);
        return bare;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path source = fs::weakly_canonical(fs::absolute(ResolvePathForReading(file->GetFullPath()), ec), ec);
    if (!fs::is_regular_file(source, ec)) {
        // Read from the data archive (or gone since): only the lookup by its
        // bare name can find it.
        if (!Exists(bare, kind)) List(bare);
        return bare;
    }
    if (Finds(bare, kind, source)) return bare;
    const std::string relative = MediaNameFrom(source, folderOnDisk);
    if (!relative.empty() && Finds(relative, kind, source)) return relative;
    List(bare);
    return bare;
}

void SceneAssetNames::ListIfMissing(const std::string& name, int kind)
{
    if (active && !Exists(name, kind)) List(name);
}

void SceneAssetNames::List(const std::string& name)
{
    if (std::find(notFound.begin(), notFound.end(), name) == notFound.end()) notFound.push_back(name);
}

// Whether a load of the scene finds a file by the name as written.
bool SceneAssetNames::Exists(const std::string& name, int kind) const
{
    return TextQuotedReadsBack(name) &&
        MediaFileExists(name.c_str(), folder.empty() ? nullptr : folder.c_str(), MediaKindFolder(kind),
                        DataArchivePath[0] ? DataArchivePath : nullptr);
}

// Whether a load of the scene reads that file for the name as written: the
// loader's first hit on disk.
bool SceneAssetNames::Finds(const std::string& name, int kind, const std::filesystem::path& source) const
{
    if (!TextQuotedReadsBack(name)) return false;
    char found[260];
    if (!FindMediaPathOnDisk(name.c_str(), folder.empty() ? nullptr : folder.c_str(), MediaKindFolder(kind), found))
        return false;
    std::error_code ec;
    return std::filesystem::equivalent(ResolvePathForReading(found), source, ec);
}
