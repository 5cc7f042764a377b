/*
 * Loads a bitmap font and draws text with it, in 2D through Render2D or as a 3D mesh. The font is
 * a text glyph table (entry 0) and a picture (entry 1) of one container. The constructor tries the
 * given archive, a file on disk, the data archive and then the folder, stopping at the first place
 * that has the name. Each glyph is a rectangle of the picture indexed by character code minus 32,
 * and widths, highlights and texture coordinates all come from it. Position, alpha and scale live
 * on the one shared sprite; the highlight and caret restore the alpha and scale they change.
 */
#include "render/Font.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Math.h"
#include "core/MediaArchive.h"
#include "core/MemoryFile.h"
#include "core/Messages.h"
#include "core/MissingFileLog.h"
#include "platform/ImageFile.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "render/Texture.h"

namespace {

// Reads one entry and hands its bytes to a memory file (null when absent).
template <class Reader>
std::unique_ptr<MemoryFile> ReadEntry(Reader read)
{
    int size = 0;
    // The size is used only once the reader has returned data.
    uint8_t* data = read(&size);
    if (!data) return nullptr;
    return std::make_unique<MemoryFile>(data, size);
}

}  // namespace

Font::Font(const char* file, const char* folder, MediaArchive* archive)
{
    if (!file) file = "";
    // Found in the caller's archive: no other place is tried, even if the container turns out to
    // be damaged.
    if (archive && archive->HasEntry(file)) {
        std::unique_ptr<MemoryFile> container(archive->OpenEntry(file));
        filePath.Set(file, nullptr);
        if (!container || !LoadContainer(container->GetData(), container->GetSize(), nullptr, false)) Refuse(file);
        return;
    }
    // Reads the two entries of a container on disk. The sprite takes imageName when one is given
    // (the bare requested name in the folder case), else the name the archive reports.
    auto fromDisk = [&](const char* path, const char* imageName) {
        char name[260] = {};
        auto glyphText = ReadEntry([&](int* size) { return ArchiveReadEntryByIndex(path, 0, size, name); });
        if (glyphText) ReadGlyphs(glyphText.get());
        auto picture = ReadEntry([&](int* size) { return ArchiveReadEntryByIndex(path, 1, size, name); });
        if (picture) image = new Sprite(imageName ? imageName : name, picture.get(), 0, 0, 0);
        filePath.Set(path, nullptr);
        if (!glyphText || !HasPicture()) Refuse(file);
    };
    if (FileExists(file)) {
        fromDisk(file, nullptr);
        return;
    }
    if (DataArchivePath[0] && ArchiveHasEntry(file, DataArchivePath)) {
        int size = 0;
        std::unique_ptr<uint8_t[]> bytes(ArchiveReadEntry(file, DataArchivePath, &size));
        filePath.Set(file, nullptr);
        // The copying reader is chosen here; the buffer it reads from is freed when this branch
        // returns.
        if (!bytes || !LoadContainer(bytes.get(), size, nullptr, true)) Refuse(file);
        return;
    }
    if (folder && folder[0]) {
        char joined[520];
        // A path longer than the buffer is cut short by snprintf.
        std::snprintf(joined, sizeof(joined), "%s\\%s", folder, file);
        if (FileExists(joined)) {
            fromDisk(joined, file);
            return;
        }
    }
    // Found nowhere: the font is reported the same way Refuse reports a damaged one.
    if (g_MissingFileLog) g_MissingFileLog->Add(kMissingFont, file);
    ShowLoadError(file);
}

Font::~Font()
{
    delete image;
    image = nullptr;
}

bool Font::LoadContainer(const uint8_t* container, int size, const char* imageName, bool copyEntries)
{
    auto read = copyEntries ? ArchiveImageReadEntryByIndexCopy : ArchiveImageReadEntryByIndex;
    char name[260] = {};
    auto glyphText = ReadEntry([&](int* entrySize) { return read(container, size, 0, entrySize, name); });
    if (glyphText) ReadGlyphs(glyphText.get());
    auto picture = ReadEntry([&](int* entrySize) { return read(container, size, 1, entrySize, name); });
    if (picture) image = new Sprite(imageName ? imageName : name, picture.get(), 0, 0, 0);
    // Success needs both the glyph table and, when a device exists, a decoded texture.
    return glyphText && HasPicture();
}

bool Font::HasPicture() const
{
    // Without a device no picture is decoded, and none can be missed.
    const bool device = g_RenderStateCache && g_RenderStateCache->GetDevice();
    return image && (image->GetD3DTexture() || !device);
}

void Font::Refuse(const char* file)
{
    // A font file found but damaged (cut short, its picture unreadable, no
    // font at all) is told as a missing one is, and nothing of it is kept.
    glyphs.clear();
    lineHeight = 14;
    spacing = 0;
    delete image;
    image = nullptr;
    filePath = FilePath();
    if (g_MissingFileLog) g_MissingFileLog->Add(kMissingFont, file);
    ShowLoadError(file);
}

void Font::ReadGlyphs(MemoryFile* file)
{
    char token[256];
    auto next = [&]() -> bool {
        if (!file->HasData()) return false;
        token[0] = 0;
        file->ReadToken(token, 256);
        return token[0] != 0;
    };
    // Line height comes first, then spacing. The table is cleared only after both are read, so a
    // file that ends sooner keeps any glyphs held before.
    if (!next()) return;
    lineHeight = std::atoi(token);
    if (!next()) return;
    spacing = float(std::atof(token));
    glyphs.clear();
    // Then come four numbers per glyph until end_file or the end of data; a missing or non-numeric
    // number reads as 0. For example, "16 1 0 0 12 8" gives line height 16, spacing 1, and for the
    // space (code 32) left 0, top 0, right 8 and bottom 12, so a width of 9.
    while (next() && std::strcmp(token, "end_file") != 0) {
        long v[4] = {std::strtol(token, nullptr, 10), 0, 0, 0};
        for (int i = 1; i < 4; ++i) v[i] = next() ? std::strtol(token, nullptr, 10) : 0;
        // A rectangle reaching outside any picture a font can have is no
        // glyph: it keeps its place, empty, so widths and drawing stay in range.
        bool inside = true;
        for (long c : v) inside = inside && c >= 0 && c <= kMaxImageSide;
        // TOP, LEFT, BOTTOM, RIGHT in the file.
        glyphs.push_back(inside ? IntRect{int(v[1]), int(v[0]), int(v[3]), int(v[2])} : IntRect{0, 0, 0, 0});
    }
}

const IntRect* Font::Glyph(char c) const
{
    const unsigned code = static_cast<unsigned char>(c);
    // The byte is read as unsigned: 'A' (65) is glyph 33, and codes under 32 or past the table
    // have no glyph.
    if (code < 32 || code - 32 >= glyphs.size()) return nullptr;
    return &glyphs[code - 32];
}

float Font::GetCharWidth(char c) const
{
    const IntRect* g = Glyph(c);
    return g ? float(g->right - g->left) + spacing : 0.0f;
}

float Font::GetCharHeight(char c) const
{
    const IntRect* g = Glyph(c);
    return g ? float(g->bottom - g->top) : 0.0f;
}

// Spacing is scaled along with the glyph.
float Font::GetScaledCharWidth(char c) const { return GetCharWidth(c) * (image ? image->GetScale().x : 1.0f); }

void Font::DrawChar(float x, float y, char c)
{
    const IntRect* g = Glyph(c);
    Render2D* r = GetRender2D();
    if (!g || !image || !r) return;
    image->SetPosition(x, y);
    r->DrawSpriteSourceTransformed(image, *g);
}

int Font::DrawText(float x, float y, const char* text, int length, int selectionStart, int selectionEnd,
                   float fixedAdvance)
{
    // A negative length means up to the terminating zero. The selection is the half-open range
    // [selectionStart, selectionEnd). A zero fixedAdvance steps by each glyph's scaled width.
    // Characters without a glyph neither draw nor advance, but they still count in the returned
    // length.
    if (!text) return 0;
    if (length < 0) length = int(std::strlen(text));
    Render2D* r = GetRender2D();
    float offset = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const IntRect* g = Glyph(c);
        if (!g) continue;
        // A highlight draws at once, after the glyphs queued before it.
        if (i >= selectionStart && i < selectionEnd) DrawHighlight(x + offset, y, c, 0.3f);
        if (image && r) {
            image->SetPosition(x + offset, y);
            r->QueueSpriteSourceTransformed(image, *g);
        }
        offset += fixedAdvance == 0 ? GetScaledCharWidth(c) : fixedAdvance;
    }
    // Flushes what was queued; this runs even when the text drew nothing.
    if (r) r->EndQueuedItem();
    return length;
}

void Font::DrawHighlight(float x, float y, char c, float factor)
{
    Render2D* r = GetRender2D();
    // Codes under 32 and bytes above 127 (negative as signed char) draw no mark.
    if (static_cast<signed char>(c) < 32 || !image || !r) return;
    // The mark is the solid block in the image's bottom-right corner.
    const int w = image->GetSize()[0], h = image->GetSize()[1];
    // The character width is truncated to int. With a 256 × 256 picture, a character width of 9
    // and a line height of 16, the mark is {247, 240, 256, 256}.
    const IntRect mark{w - int(GetCharWidth(c)), h - lineHeight, w, h};
    const float alpha = image->GetAlpha();
    const D3DXVECTOR2 scale = image->GetScale();
    image->SetPosition(x, y);
    image->SetAlpha(alpha * factor);
    // The mark is always drawn one line height tall; the vertical scale is restored afterwards.
    image->SetScale(scale.x, 1);
    r->DrawSpriteSourceTransformed(image, mark);
    image->SetAlpha(alpha);
    image->SetScale(scale.x, scale.y);
}

void Font::DrawCaret(float x, float y, float width, float factor)
{
    Render2D* r = GetRender2D();
    if (lineHeight == 0 || !image || !r) return;
    const int w = image->GetSize()[0], h = image->GetSize()[1];
    // A line-height square inset 2 from the corner, {238, 238, 254, 254} for a 256 picture and
    // height 16. The x scale stretches it to the requested width: 2 / 16 = 0.125 for a caret 2
    // wide.
    const IntRect caret{w - 2 - lineHeight, h - 2 - lineHeight, w - 2, h - 2};
    const float alpha = image->GetAlpha();
    const D3DXVECTOR2 scale = image->GetScale();
    image->SetPosition(x, y);
    image->SetAlpha(alpha * factor);
    image->SetScale(width / float(lineHeight), scale.y);
    r->DrawSpriteScaled(image, caret, image->GetPosition(), image->GetScale());
    image->SetAlpha(alpha);
    image->SetScale(scale.x, scale.y);
}

void Font::SetScale(float x, float y)
{
    if (image) image->SetScale(x, y);
}

D3DXVECTOR2 Font::GetScale() const { return image ? image->GetScale() : D3DXVECTOR2{1, 1}; }

void Font::SetColor(float r, float g, float b)
{
    if (image) image->SetColor(r, g, b);
}

void Font::SetAlpha(float a)
{
    if (image) image->SetAlpha(a);
}

void Font::SetGlyphUV(int glyph, FontVertex* v) const
{
    // An index outside the table leaves the vertices' coordinates untouched.
    if (!image || glyph < 0 || size_t(glyph) >= glyphs.size()) return;
    const IntRect& g = glyphs[size_t(glyph)];
    const D3DXVECTOR2 size = image->GetTextureSize();
    // Dividing the pixel rectangle by the texture's size gives 0..1 coordinates.
    const float l = float(g.left) / size.x, r = float(g.right) / size.x;
    const float t = float(g.top) / size.y, b = float(g.bottom) / size.y;
    // The corners run top-left, top-right, bottom-right, bottom-left, as BuildTextMesh lays them
    // out.
    v[0].u = l;
    v[0].v = t;
    v[1].u = r;
    v[1].v = t;
    v[2].u = r;
    v[2].v = b;
    v[3].u = l;
    v[3].v = b;
}

int Font::BuildTextMesh(const char* text, FontVertex* vertices, uint16_t* indices, const D3DXVECTOR2& origin)
{
    if (!text) return 0;
    // The buffers must hold 4 vertices and 6 indices per character. The pen starts at -origin.x
    // and glyphs hang down from origin.y; widths include spacing. A character without a glyph gets
    // a zero-size quad with coordinates 0.
    float penX = -origin.x;
    const float penY = origin.y;
    int n = 0;
    for (; text[n]; ++n) {
        const char c = text[n];
        const float w = GetCharWidth(c), h = GetCharHeight(c);
        FontVertex* v = vertices + 4 * n;
        v[0] = {penX, penY, 0, 0, 0};
        v[1] = {penX + w, penY, 0, 0, 0};
        v[2] = {penX + w, penY - h, 0, 0, 0};
        v[3] = {penX, penY - h, 0, 0, 0};
        // Codes under 32 give a negative index, which SetGlyphUV ignores.
        SetGlyphUV(int(static_cast<unsigned char>(c)) - 32, v);
        const uint16_t k = uint16_t(4 * n);
        // Two triangles per quad: for the second character, the indices are 4, 5, 6, 6, 7, 4.
        const uint16_t six[6] = {k, uint16_t(k + 1), uint16_t(k + 2), uint16_t(k + 2), uint16_t(k + 3), k};
        std::memcpy(indices + 6 * n, six, sizeof(six));
        penX += w;
    }
    return n;
}

void Font::DrawText3D(const FontVertex* vertices, const uint16_t* indices, int n, const D3DXVECTOR3& position,
                      const D3DXVECTOR3& direction, const D3DXVECTOR3& offset, float scale)
{
    RenderStateCache* c = g_RenderStateCache;
    // Nothing is drawn without a quad, a state cache or a sprite.
    if (n <= 0 || !c || !image) return;
    // Stage 0 multiplies the texture by the sprite's colour and alpha, carried as emissive
    // material. Stage 1 is off, blending uses source alpha, and depth is not written.
    c->SetMaterialEmissiveVec(image->GetColor(), image->GetAlpha());
    c->SetTextureRaw(0, image->GetD3DTexture());
    c->SetColorOp(0, D3DTOP_MODULATE);
    c->SetColorArg1(0, D3DTA_TEXTURE);
    c->SetColorArg2(0, D3DTA_CURRENT);
    c->SetAlphaOp(0, D3DTOP_MODULATE);
    c->SetAlphaArg1(0, D3DTA_TEXTURE);
    c->SetAlphaArg2(0, D3DTA_CURRENT);
    c->SetColorOp(1, D3DTOP_DISABLE);
    c->SetAlphaOp(1, D3DTOP_DISABLE);
    c->SetTextureRaw(1, nullptr);
    c->SetTextureMatrix(0, nullptr);
    c->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    c->SetZWriteEnable(0);
    c->SetTexCoordIndex(0, 0);
    c->SetTextureTransformFlags(0, D3DTTFF_DISABLE);
    // The orientation that turns +Z toward the direction.
    const D3DXVECTOR3 angles = OrientationFromDirection(direction);  // (pitch, yaw, roll)
    const D3DXQUATERNION orientation = QuaternionFromYawPitchRoll(angles.y, angles.x, angles.z);
    // The offset is counted four times over.
    const D3DXVECTOR3 p = position + offset * 4.0f;
    const D3DXVECTOR3 s(scale, scale, scale);
    const D3DXMATRIX world = MatrixFromPositionOrientationScale(&p, &orientation, &s);
    c->SetWorldTransform(&world);
    if (g_ShaderManager) g_ShaderManager->SetVertexFormat(g_ShaderManager->lightmapFormat);
    // Four vertices and two triangles per character.
    c->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(4 * n), UINT(2 * n), indices, D3DFMT_INDEX16, vertices,
                              sizeof(FontVertex));
}
