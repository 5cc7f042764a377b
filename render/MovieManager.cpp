#include "render/MovieManager.h"

MovieManager* g_MovieManager = nullptr;
