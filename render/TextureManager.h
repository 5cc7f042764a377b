// TextureManager: the registry of live 2-D textures and sprites, so a new
// texture can find an already decoded image by file name (without regard to
// case) and share it. It owns nothing until it is destroyed, when it deletes
// whatever is still registered.
#pragma once

#include <vector>

#include "core/Registry.h"

class Texture;

class TextureManager {
public:
    TextureManager() = default;
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    Texture* Find(const char* fileName) const;
    // Textures made while the manager deletes its own are not listed.
    void Add(Texture* texture)
    {
        if (!textures.IsClearing()) textures.Add(texture);
    }
    void Remove(Texture* texture) { textures.Remove(texture); }
    int GetCount() const { return textures.GetCount(); }

private:
    Registry<Texture> textures;
};

extern TextureManager* g_TextureManager;
