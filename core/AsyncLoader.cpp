#include "core/AsyncLoader.h"

AsyncLoader* g_AsyncLoader = nullptr;
