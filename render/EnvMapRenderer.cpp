/*
 * Defines the global instance; destruction only clears the object pointer.
 */
#include "render/EnvMapRenderer.h"

EnvMapRenderer* g_EnvMapRenderer = nullptr;

EnvMapRenderer::~EnvMapRenderer() { renderToEnvMap = nullptr; }
