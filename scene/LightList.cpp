#include "scene/LightList.h"

LightList* g_LightList = nullptr;
