#include "scene/SceneManager.h"

SceneManager* g_SceneManager = nullptr;
