#include "render/TextureManager.h"

#include <algorithm>

#include "core/FileNames.h"
#include "render/Texture.h"

TextureManager* g_TextureManager = nullptr;

TextureManager::~TextureManager()
{
    // Deleted textures would remove themselves from the list being walked.
    clearing = true;
    std::vector<Texture*> list;
    list.swap(textures);
    for (Texture* t : list) delete t;
}

Texture* TextureManager::Find(const char* fileName) const
{
    if (!fileName) return nullptr;
    char name[260] = {};
    GetFileNamePart(name, fileName);
    for (Texture* t : textures)
        if (t->GetFilePath().IsNamed(name)) return t;
    return nullptr;
}

void TextureManager::Add(Texture* texture)
{
    if (!clearing) textures.push_back(texture);
}

void TextureManager::Remove(Texture* texture)
{
    if (clearing) return;
    const auto it = std::find(textures.begin(), textures.end(), texture);
    if (it != textures.end()) textures.erase(it);
}
