/*
 * Holds the global spline registry and looks up splines by file-name part, so a new load can share
 * an already loaded spline's arrays; clones are grouped by the address of their shared arrays.
 */
#include "scene/SplineList.h"

#include "core/FileNames.h"
#include "scene/Spline.h"

SplineList* g_SplineList = nullptr;

void SplineList::DeleteAll() { splines.DeleteAll(); }

Spline* SplineList::FindByName(const char* name) const
{
    if (!name) return nullptr;
    EngineString part;
    GetFileNamePartString(part, name);
    // Splines whose file failed to load have no name; nothing shares them.
    if (part.empty()) return nullptr;
    return splines.FindFirst([&part](const Spline& spline) { return spline.GetFilePath().IsNamed(part.CStr()); });
}

void SplineList::CollectClones(const Spline* spline, std::vector<RenderObject*>& out, bool includeSelf) const
{
    splines.CollectClones(spline, out, includeSelf, [](const Spline& s) { return s.GetShareCounter(); });
}
