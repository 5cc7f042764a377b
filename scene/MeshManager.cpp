#include "scene/MeshManager.h"

MeshManager* g_MeshManager = nullptr;
