#include "render/EnvMapRenderer.h"

EnvMapRenderer* g_EnvMapRenderer = nullptr;
