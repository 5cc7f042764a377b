// UIMediaName: the file name a control writes back for one of its media: the
// loaded medium's own file name, else the name as the form file gave it, so a
// medium that failed to load is not dropped from the file.
#pragma once

#include <string>

#include "render/Font.h"
#include "render/Texture.h"

inline std::string UIMediaName(const Texture* texture, const std::string& asRead)
{
    const char* own = texture ? texture->GetFilePath().GetFileName() : "";
    return own[0] ? std::string(own) : asRead;
}

inline std::string UIMediaName(const Font* font, const std::string& asRead)
{
    const char* own = font ? font->GetFilePath().GetFileName() : "";
    return own[0] ? std::string(own) : asRead;
}
