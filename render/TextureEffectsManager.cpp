#include "render/TextureEffectsManager.h"

TextureEffectsManager* g_TextureEffectsManager = nullptr;
