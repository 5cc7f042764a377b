#include "core/MissingFileLog.h"

#include <cstdio>

#include "core/MemoryFile.h"
#include "platform/Paths.h"

MissingFileLog* g_MissingFileLog = nullptr;

void MissingFileLog::Add(int kind, const char* name)
{
    MissingFileRecord r;
    r.kind = kind;
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    records.push_back(r);
}

std::string MissingFileLog::ToText() const
{
    std::string text;
    for (const MissingFileRecord& r : records) text += std::to_string(r.kind) + "\t" + r.name + "\r\n";
    return text;
}

std::string MissingFileLogPath() { return PlatformUserDataFolder() + "/MissingFiles.txt"; }

bool SaveMissingFileLog(const MissingFileLog& log)
{
    if (log.GetCount() == 0) return true;
    if (!PlatformCreateFolders(PlatformUserDataFolder())) return false;
    const std::string text = log.ToText();
    return WriteWholeFile(MissingFileLogPath().c_str(), text.data(), text.size());
}
