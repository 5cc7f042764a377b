// Font: draws text from a glyph image. Each printable character (codes 32 up)
// is one rectangle of the picture, drawn as a sprite piece through Render2D
// (a line's glyphs together, as one draw);
// the text's colour, alpha and scale are those of the image sprite. Fonts come
// from `.kft` files: a two-entry packed archive of glyph text and image.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"

class MediaArchive;
class MemoryFile;
class Sprite;

struct FontVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(FontVertex) == 20);

class Font {
public:
    Font(const char* file, const char* folder, MediaArchive* archive);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Reads line height, spacing and the glyph rectangles.
    void ReadGlyphs(MemoryFile* file);

    int GetHeight() const { return lineHeight; }
    float GetSpacing() const { return spacing; }
    int GetGlyphCount() const { return int(glyphs.size()); }
    float GetCharWidth(char c) const;
    float GetCharHeight(char c) const;
    float GetScaledCharWidth(char c) const;
    void DrawChar(float x, float y, char c);
    int DrawText(float x, float y, const char* text, int length = -1, int selectionStart = 0, int selectionEnd = 0,
                 float fixedAdvance = 0);
    void DrawHighlight(float x, float y, char c, float alphaFactor);
    void DrawCaret(float x, float y, float width, float alphaFactor);
    void SetColor(float r, float g, float b);
    void SetAlpha(float alpha);
    // Scale of the glyphs drawn next (the image sprite's scale); (1, 1)
    // without an image.
    void SetScale(float x, float y);
    D3DXVECTOR2 GetScale() const;
    Sprite* GetImage() const { return image; }
    const FilePath& GetFilePath() const { return filePath; }
    // The font file was found whole.
    bool IsLoaded() const { return filePath.GetFullPath()[0] != 0; }

    // Text as textured triangles in the 3-D scene.
    int BuildTextMesh(const char* text, FontVertex* vertices, uint16_t* indices, const D3DXVECTOR2& origin);
    void DrawText3D(const FontVertex* vertices, const uint16_t* indices, int count, const D3DXVECTOR3& position,
                    const D3DXVECTOR3& direction, const D3DXVECTOR3& offset, float scale);
    void SetGlyphUV(int glyph, FontVertex* four) const;
    void DrawTextArea(float, float, const char*, int, int, int) {}

private:
    const IntRect* Glyph(char c) const;
    // False when the container lacks its glyph text or a picture.
    bool LoadContainer(const uint8_t* image, int size, const char* imageName, bool copyEntries);
    bool HasPicture() const;
    // The failure path of a font file that was found but is damaged.
    void Refuse(const char* file);

    std::vector<IntRect> glyphs;
    int lineHeight = 14;
    float spacing = 0;
    Sprite* image = nullptr;
    FilePath filePath;
};
