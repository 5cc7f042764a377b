// CameraNodeList: Registry of camera nodes. Created empty among the engine singletons; the
// scene-graph work fills it.
#pragma once

class CameraNodeList {
public:
    CameraNodeList() = default;
    ~CameraNodeList() = default;
    CameraNodeList(const CameraNodeList&) = delete;
    CameraNodeList& operator=(const CameraNodeList&) = delete;
};

extern CameraNodeList* g_CameraNodeList;
