// SceneManager: the registry itself lives in SceneRegistry.h; this name is kept for its users.
#pragma once

#include "scene/SceneRegistry.h"
