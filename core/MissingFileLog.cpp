/*
 * Loaders append records with Add to a vector kept in arrival order. GetFiles folds that list to
 * one entry per kind and case-insensitive name, ToText formats the folded list, and
 * SaveMissingFileLog writes that text into the user data folder. ReportMediaNotFound rebuilds the
 * paths the media lookup tried and prints them to stderr, together with where the log goes.
 */
#include "core/MissingFileLog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/EngineString.h"
#include "core/MemoryFile.h"
#include "core/PathResolver.h"
#include "platform/Paths.h"

MissingFileLog* g_MissingFileLog = nullptr;

void MissingFileLog::Add(int kind, const char* name)
{
    MissingFileRecord r;
    r.kind = kind;
    // A null name is stored as an empty string.
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    records.push_back(r);
}

std::vector<MissingFileRecord> MissingFileLog::GetFiles() const
{
    std::vector<MissingFileRecord> files;
    for (const MissingFileRecord& r : records) {
        // Named as the media lookup takes names: any letter case finds the
        // same file, on disk and in an archive.
        const auto same = [&](const MissingFileRecord& f) { return f.kind == r.kind && EqualsNoCase(f.name, r.name); };
        // Each record is checked against the files kept so far, so the first spelling seen is the
        // one listed. For example, {6,"a.dds"}, {1,"a.dds"}, {6,"A.DDS"} give two files: the kinds
        // differ for the first two, and the third repeats the first.
        if (std::none_of(files.begin(), files.end(), same)) files.push_back(r);
    }
    return files;
}

std::string MissingFileLog::ToText() const
{
    std::string text;
    for (const MissingFileRecord& r : GetFiles()) text += std::to_string(r.kind) + "\t" + r.name + "\r\n";
    return text;
}

std::string MissingFileLogPath() { return PlatformUserDataFolder() + "/MissingFiles.txt"; }

bool SaveMissingFileLog(const MissingFileLog& log)
{
    // Returning before any write leaves a file from an earlier run untouched.
    if (log.GetCount() == 0) return true;
    // Failing to make the folder reports false, just as a failed write does.
    if (!PlatformCreateFolders(PlatformUserDataFolder())) return false;
    const std::string text = log.ToText();
    return WriteWholeFile(MissingFileLogPath().c_str(), text.data(), text.size());
}

void ReportMediaNotFound(const char* archive, const char* mediaFolder)
{
    // The path is taken by value and its backslashes are turned into slashes, so the printed paths
    // look like paths on disk.
    const auto onDisk = [](std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    };
    // Relative media names are looked up from the media folder, which is
    // the current folder only while the program has set none.
    std::string base = GetMediaRoot();
    if (base.empty()) {
        char working[4096] = {};
        // If getcwd fails, base stays empty and the names print under "/".
        if (::getcwd(working, sizeof working)) base = working;
    }
    const std::string archivePath = onDisk(base + "/" + (archive ? archive : ""));
    const std::string folderPath = onDisk(base + "/" + (mediaFolder ? mediaFolder : ""));
    std::fprintf(stderr,
                 "%s: none of the media to start with were found. Looked for the archive %s, the folder %s and "
                 "the archive %s; what is missing is listed in %s.\n",
                 PlatformProgramName(), archivePath.c_str(), folderPath.c_str(), onDisk(DataArchivePath).c_str(),
                 MissingFileLogPath().c_str());
}
