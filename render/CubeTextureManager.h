// CubeTextureManager: the registry of live cube textures. It deletes the cubes
// left at shutdown, and drops and reloads every cube around a device reset.
#pragma once

#include <vector>

#include "core/Registry.h"

class CubeTexture;

class CubeTextureManager {
public:
    CubeTextureManager() = default;
    // Deletes every registered cube, with the clearing flag set so that the
    // cubes do not unregister themselves meanwhile.
    ~CubeTextureManager();
    CubeTextureManager(const CubeTextureManager&) = delete;
    CubeTextureManager& operator=(const CubeTextureManager&) = delete;

    void Add(CubeTexture* cube) { cubes.Add(cube); }
    void Remove(CubeTexture* cube) { cubes.Remove(cube); }
    bool IsClearing() const { return cubes.IsClearing(); }
    int GetCount() const { return cubes.GetCount(); }
    // By file-name part, any case; null when none.
    CubeTexture* FindByFileName(const char* fileName) const;

    // Device-reset order: every cube drops its texture, then reloads it.
    void OnLostDevice();
    void OnResetDevice();

private:
    Registry<CubeTexture> cubes;
};

extern CubeTextureManager* g_CubeTextureManager;
