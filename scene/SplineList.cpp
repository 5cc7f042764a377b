#include "scene/SplineList.h"

SplineList* g_SplineList = nullptr;
