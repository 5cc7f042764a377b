// CameraNodeList: the registry itself lives in CameraNodeRegistry.h; this name is kept for its users.
#pragma once

#include "scene/CameraNodeRegistry.h"
