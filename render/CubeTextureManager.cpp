#include "render/CubeTextureManager.h"

CubeTextureManager* g_CubeTextureManager = nullptr;
