/*
 * Finds a registered texture by the file-name part of a path, and deletes every texture still
 * registered when the manager is destroyed.
 */
#include "render/TextureManager.h"

#include "core/FileNames.h"
#include "render/Texture.h"

TextureManager* g_TextureManager = nullptr;

TextureManager::~TextureManager() { textures.DeleteAll(); }

Texture* TextureManager::Find(const char* fileName) const
{
    if (!fileName) return nullptr;
    char name[260] = {};
    GetFileNamePart(name, fileName);
    return textures.FindFirst([&name](const Texture& t) { return t.GetFilePath().IsNamed(name); });
}
