/*
 * Holds the registry of live cubes and finds one by file-name part. On device loss it drops every
 * cube's texture, and on reset it reloads each one from its own source.
 */
#include "render/CubeTextureManager.h"

#include "core/FileNames.h"
#include "render/CubeTexture.h"

CubeTextureManager* g_CubeTextureManager = nullptr;

CubeTextureManager::~CubeTextureManager() { cubes.DeleteAll(); }

CubeTexture* CubeTextureManager::FindByFileName(const char* fileName) const
{
    char name[kPathBufferSize] = {};
    // A null name is looked up as an empty one.
    GetFileNamePart(name, fileName ? fileName : "");
    return cubes.FindFirst([&name](const CubeTexture& cube) { return cube.GetFilePath().IsNamed(name); });
}

void CubeTextureManager::OnLostDevice()
{
    for (CubeTexture* cube : cubes.GetAll()) cube->ReleaseTexture();
}

void CubeTextureManager::OnResetDevice()
{
    for (CubeTexture* cube : cubes.GetAll()) cube->Reload();
}
