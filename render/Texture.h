// Texture and Sprite: 2-D images for screen-space drawing (user interface,
// game screens, font glyph images) with the attributes Render2D draws them
// with: position, colour, alpha, and for a sprite rotation, scale and pivot.
// Textures of one image file share one device texture, released with the
// last of them.
#pragma once

#include <memory>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "platform/D3DTypes.h"
#include "platform/GraphicsDevice.h"

class MediaArchive;
class MemoryFile;

class Texture {
public:
    Texture(const char* file, const char* folder, MediaArchive* archive, int mipLevels, int colourKey);
    Texture(const char* name, MemoryFile* file, int mipLevels, int colourKey);
    Texture(const Texture& other);
    Texture& operator=(const Texture&) = delete;
    virtual ~Texture();

    IDirect3DTexture8* GetD3DTexture() const { return d3dTexture.get(); }
    const int* GetSize() const { return imageSize; }
    D3DXVECTOR2 GetSizeAsVector() const { return {float(imageSize[0]), float(imageSize[1])}; }
    D3DXVECTOR2 GetTextureSize() const { return {float(textureSize[0]), float(textureSize[1])}; }
    D3DXVECTOR2 GetHalfSize() const { return GetSizeAsVector() * 0.5f; }
    const FilePath& GetFilePath() const { return filePath; }
    const D3DXIMAGE_INFO& GetImageInfo() const { return imageInfo; }

    const D3DXVECTOR2& GetPosition() const { return position; }
    void SetPosition(float x, float y) { position = {x, y}; }
    void SetPosition(const D3DXVECTOR2& p) { position = p; }
    const D3DXVECTOR3& GetColor() const { return color; }
    void SetColor(float r, float g, float b) { color = {r, g, b}; }
    void SetColorARGB(D3DCOLOR c);
    float GetAlpha() const { return alpha; }
    void SetAlpha(float a);
    IntRect GetRect() const;

    // Decodes an image file's bytes into a new device texture. False when
    // the bytes hold no picture the decoder takes whole (a file cut short or
    // no image at all); without a device nothing is decoded or made.
    bool Load(MemoryFile* file, int mipLevels, int colourKey);

protected:
    void CopyShared(const Texture& other);

    D3DXVECTOR2 position;
    float alpha = 1.0f;
    D3DXIMAGE_INFO imageInfo;
    int textureSize[2] = {0, 0};
    // Shared by the textures of one file; the last one's reference releases it.
    std::shared_ptr<IDirect3DTexture8> d3dTexture;
    D3DXVECTOR3 color{1, 1, 1};
    FilePath filePath;

private:
    int imageSize[2] = {0, 0};  // mirrors imageInfo's width and height for GetSize
    void SyncSize()
    {
        imageSize[0] = int(imageInfo.Width);
        imageSize[1] = int(imageInfo.Height);
    }
};

class Sprite : public Texture {
public:
    Sprite(const char* file, const char* folder, MediaArchive* archive, int mipLevels, int colourKey, int centred);
    Sprite(const char* name, MemoryFile* file, int mipLevels, int colourKey, int centred);
    Sprite(const Sprite& other) = default;
    ~Sprite() override = default;

    float GetRotation() const { return rotation; }
    void SetRotation(float radians) { rotation = radians; }
    const D3DXVECTOR2& GetCentre() const { return centre; }
    void SetCentre(float x, float y) { centre = {x, y}; }
    const D3DXVECTOR2& GetScale() const { return scale; }
    void SetScale(float x, float y) { scale = {x, y}; }
    IntRect GetRect() const;
    void SetRect(const IntRect& rect);

private:
    float rotation = 0;
    D3DXVECTOR2 scale{1, 1};
    D3DXVECTOR2 centre;
};

unsigned NextPowerOfTwo(unsigned n);
