#include "scene/CameraNodeList.h"

CameraNodeList* g_CameraNodeList = nullptr;
