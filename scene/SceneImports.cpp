/*
 * Defines the global SceneImports record the header declares; its function pointers start null, so
 * each feature stays off until they are filled.
 */
#include "scene/SceneImports.h"

SceneImports g_SceneImports;
