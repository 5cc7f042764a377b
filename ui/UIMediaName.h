// UIMediaName: how controls read and write the media of their blocks: a
// quoted file name loads a texture, sprite or font (kept with the name as
// read), and the writer gives back the loaded medium's own file name, else
// the name as read, so a medium that failed to load is not dropped.
#pragma once

#include <ostream>
#include <string>

#include "core/ClonePtr.h"
#include "render/Font.h"
#include "render/FontManager.h"
#include "render/Texture.h"
#include "ui/UIFileText.h"
#include "ui/UIForm.h"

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

// Reads the quoted name and loads it in place of the current medium: one mip
// level, no colour key; sprites centred. A font comes from the font manager,
// when there is one.
inline void UIReadTexture(UIFileReader& in, ClonePtr<Texture>& texture, std::string& asRead, const char* folder,
                          MediaArchive* archive)
{
    asRead = in.Quoted();
    texture.reset(new Texture(asRead.c_str(), folder, archive, 1, 0));
}

inline void UIReadSprite(UIFileReader& in, ClonePtr<Sprite>& sprite, std::string& asRead, const char* folder,
                         MediaArchive* archive)
{
    asRead = in.Quoted();
    sprite.reset(new Sprite(asRead.c_str(), folder, archive, 1, 0, 1));
}

inline void UIReadFont(UIFileReader& in, Font*& font, std::string& asRead, const char* folder, MediaArchive* archive)
{
    asRead = in.Quoted();
    if (g_FontManager) font = g_FontManager->GetFont(asRead.c_str(), folder, archive);
}

// The form's base font and base control image, for controls made in code.
inline void UIUseBaseMedia(const UIForm* form, Font*& font, std::string& fontName, ClonePtr<Texture>& image,
                           std::string& imageName)
{
    if (!form) return;
    fontName = form->GetBaseFontName();
    imageName = form->GetBaseControlImageName();
    if (g_FontManager) font = g_FontManager->GetFont(fontName.c_str(), nullptr, nullptr);
    image.reset(new Texture(imageName.c_str(), nullptr, nullptr, 1, 0));
}

// The key's line when there is a medium or a name as read.
template <class Medium>
void UIWriteMedia(std::ostream& out, const char* key, const Medium* medium, const std::string& asRead)
{
    if (medium || !asRead.empty()) UIQuoted(UIKey(out, key), UIMediaName(medium, asRead)) << kUIEol;
}
template <class Medium, class Copier>
void UIWriteMedia(std::ostream& out, const char* key, const ClonePtr<Medium, Copier>& medium, const std::string& asRead)
{
    UIWriteMedia(out, key, medium.get(), asRead);
}
