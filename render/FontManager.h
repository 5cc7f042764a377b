// FontManager: loads each bitmap font file once and hands the same Font to
// every later request for that file name (compared without regard to case).
#pragma once

#include <utility>
#include <vector>

#include "core/EngineString.h"

#include "render/Font.h"

class MediaArchive;

class FontManager {
public:
    FontManager() = default;
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    Font* GetFont(const char* file, const char* folder, MediaArchive* archive);
    Font* Find(const char* file) const;
    Font* Load(const char* file, const char* folder, MediaArchive* archive);
    bool Remove(const char* file);
    int GetCount() const { return int(fonts.size()); }

private:
    std::vector<Font*> fonts;
    std::vector<std::pair<EngineString, Font*>> failed;  // name parts that did not load
};

extern FontManager* g_FontManager;
