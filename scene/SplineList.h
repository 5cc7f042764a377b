// SplineList: Registry of splines. Created empty among the engine singletons; the
// scene-graph work fills it.
#pragma once

class SplineList {
public:
    SplineList() = default;
    ~SplineList() = default;
    SplineList(const SplineList&) = delete;
    SplineList& operator=(const SplineList&) = delete;
};

extern SplineList* g_SplineList;
