// CubeTexture: an environment cube map read from the engine's raw cube file
// (a 20-byte header of width, height, format, pool and usage words, then six
// faces of rows, +X, -X, +Y, -Y, +Z, -Z). Scenes name one for the reflection
// pass of their meshes. Every cube registers with the CubeTextureManager,
// which drops and reloads it around a device reset.
#pragma once

#include <cstdint>

#include "core/FilePath.h"

class GraphicsCubeTexture;
class MediaArchive;
class MemoryFile;

struct CubeFileHeader {
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t pool;
    uint32_t usage;
};
static_assert(sizeof(CubeFileHeader) == 20, "cube file header is 20 bytes");

class CubeTexture {
public:
    // The two trailing arguments have no effect. The cube registers whether
    // or not its file was found (a missing one is logged with kind 3).
    CubeTexture(const char* file, const char* folder, MediaArchive* archive, int unused1 = 0, int unused2 = 0);
    ~CubeTexture();
    CubeTexture(const CubeTexture&) = delete;
    CubeTexture& operator=(const CubeTexture&) = delete;

    // False when the file was not found or its data are not a whole cube of
    // a known format: the texture then stays as it was, and the file is
    // logged as missing.
    bool Load(const char* file, const char* folder, MediaArchive* archive);
    // Checks and copies the faces of a cube file in memory into a new device
    // cube (pixels of other formats converted to A8R8G8B8).
    bool LoadFrom(const uint8_t* data, int size);
    // Writes the cube as A8R8G8B8 faces with its pool and usage; false when
    // there is no texture or the file cannot be written.
    bool Save(const char* fileName) const;

    void ReleaseTexture();
    // From the path and archive the cube came from.
    void Reload();

    GraphicsCubeTexture* GetTexture() const { return texture; }
    const FilePath& GetFilePath() const { return file; }

    // Bytes per pixel of the formats a cube file may hold; 0 for others.
    static int BytesPerPixel(uint32_t format);
    // The size a cube file of that header must have; 0 when the header is
    // not a valid cube (width != height, unknown format, too large).
    static int64_t ExpectedFileSize(const CubeFileHeader& header);
    // A cube file's header of a known format, and exactly the bytes it calls for.
    static bool IsWholeFile(const uint8_t* data, int size);

private:
    GraphicsCubeTexture* texture = nullptr;
    FilePath file;
};
