// LightList: the registry itself lives in LightRegistry.h; this name is kept for its users.
#pragma once

#include "scene/LightRegistry.h"
