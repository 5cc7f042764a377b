#include "core/MissingFileLog.h"

#include <cstdio>

MissingFileLog* g_MissingFileLog = nullptr;

void MissingFileLog::Add(int kind, const char* name)
{
    MissingFileRecord r;
    r.kind = kind;
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    records.push_back(r);
}
