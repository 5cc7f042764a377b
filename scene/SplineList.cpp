#include "scene/SplineList.h"

#include <algorithm>

#include "core/FileNames.h"
#include "scene/Spline.h"

SplineList* g_SplineList = nullptr;

void SplineList::Remove(Spline* spline)
{
    auto it = std::find(splines.begin(), splines.end(), spline);
    if (it != splines.end()) splines.erase(it);
}

Spline* SplineList::FindByName(const char* name) const
{
    if (!name) return nullptr;
    EngineString part;
    GetFileNamePartString(part, name);
    // Splines whose file failed to load have no name; nothing shares them.
    if (part.empty()) return nullptr;
    for (Spline* spline : splines)
        if (spline && spline->GetFilePath().IsNamed(part.CStr())) return spline;
    return nullptr;
}

void SplineList::CollectClones(const Spline* spline, std::vector<RenderObject*>& out, bool includeSelf) const
{
    if (includeSelf) out.push_back(const_cast<Spline*>(spline));
    for (Spline* other : splines)
        if (other && other != spline && other->GetShareCounter() == spline->GetShareCounter()) out.push_back(other);
}

void SplineList::DeleteAll()
{
    clearing = true;
    for (Spline*& spline : splines) {
        delete spline;
        spline = nullptr;
    }
    clearing = false;
    splines.clear();
    splines.shrink_to_fit();
}
