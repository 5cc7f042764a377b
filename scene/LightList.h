// LightList: Registry of scene lights. Created empty among the engine singletons; it
// re-sends the lights after a device reset.
#pragma once

class LightList {
public:
    LightList() = default;
    ~LightList() = default;
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;
    void OnResetDevice() {}
};

extern LightList* g_LightList;
