// SplineList: the registry of live splines in registration order. Loading a
// spline file finds an already loaded spline of the same name here to share
// its points; clones are grouped by their share counter; shutdown deletes
// what is still registered. Scenes own their splines while they live.
#pragma once

#include <vector>

#include "core/Registry.h"

class RenderObject;
class Spline;

class SplineList {
public:
    SplineList() = default;
    ~SplineList() { DeleteAll(); }
    SplineList(const SplineList&) = delete;
    SplineList& operator=(const SplineList&) = delete;

    void Add(Spline* spline) { splines.Add(spline); }
    // Erases the first entry equal to spline.
    void Remove(Spline* spline) { splines.Remove(spline); }
    // By the file-name part of name, ignoring case; the first registered wins.
    Spline* FindByName(const char* name) const;
    void CollectClones(const Spline* spline, std::vector<RenderObject*>& out, bool includeSelf) const;
    // Deletes every registered spline once; meanwhile they do not unregister.
    void DeleteAll();
    bool IsClearing() const { return splines.IsClearing(); }
    int GetCount() const { return splines.GetCount(); }

private:
    Registry<Spline> splines;
};

extern SplineList* g_SplineList;
