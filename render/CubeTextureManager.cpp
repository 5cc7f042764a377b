#include "render/CubeTextureManager.h"

#include <algorithm>

#include "core/FileNames.h"
#include "render/CubeTexture.h"

CubeTextureManager* g_CubeTextureManager = nullptr;

CubeTextureManager::~CubeTextureManager()
{
    clearing = true;
    for (CubeTexture* cube : cubes) delete cube;
    clearing = false;
    cubes.clear();
}

void CubeTextureManager::Remove(CubeTexture* cube)
{
    auto it = std::find(cubes.begin(), cubes.end(), cube);
    if (it != cubes.end()) cubes.erase(it);
}

CubeTexture* CubeTextureManager::FindByFileName(const char* fileName) const
{
    char name[kPathBufferSize] = {};
    GetFileNamePart(name, fileName ? fileName : "");
    for (CubeTexture* cube : cubes)
        if (cube->GetFilePath().IsNamed(name)) return cube;
    return nullptr;
}

void CubeTextureManager::OnLostDevice()
{
    for (CubeTexture* cube : cubes) cube->ReleaseTexture();
}

void CubeTextureManager::OnResetDevice()
{
    for (CubeTexture* cube : cubes) cube->Reload();
}
