// TextureManager: the registry of live 2-D textures and sprites, so a new
// texture can find an already decoded image by file name (without regard to
// case) and share it. It owns nothing until it is destroyed, when it deletes
// whatever is still registered.
#pragma once

#include <vector>

class Texture;

class TextureManager {
public:
    TextureManager() = default;
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    Texture* Find(const char* fileName) const;
    void Add(Texture* texture);
    void Remove(Texture* texture);
    int GetCount() const { return int(textures.size()); }

private:
    std::vector<Texture*> textures;
    bool clearing = false;
};

extern TextureManager* g_TextureManager;
