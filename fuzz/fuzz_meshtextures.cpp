// Mesh files whose texture sections name textures: named images are loaded
// from the folder beside the mesh (one good, one damaged, one missing) and
// "sys" render targets are made with whatever view mode and size index the
// file gives, all on the headless device. The background loader's scan of
// the same bytes for the media they name reads them too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzDevice.h"
#include "core/MemoryFile.h"
#include "scene/MeshKV.h"

namespace {

// The folder beside the "mesh", removed when the run ends.
struct TextureFolder {
    std::string path;
    ~TextureFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string MakeFolder()
{
    static TextureFolder made{"/tmp/vantrel-fuzz-meshtex-" + std::to_string(getpid())};
    const std::string& folder = made.path;
    std::filesystem::create_directories(folder);
    // A 2 x 2 32-bit TGA, and the same cut short.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    tga[17] = 0x28;
    for (int i = 0; i < 4; ++i) tga += std::string("\x10\x80\xF0\xFF", 4);
    std::ofstream(folder + "/good.tga", std::ios::binary) << tga;
    std::ofstream(folder + "/cut.tga", std::ios::binary) << tga.substr(0, 25);
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = MakeFolder();
    if (size > (1u << 20)) return 0;
    FuzzDevice();
    FuzzFreshMissingFileLog();
    auto* bytes = new uint8_t[size ? size : 1];
    if (size) std::memcpy(bytes, data, size);
    MemoryFile file(bytes, int(size));
    MeshKV mesh;
    mesh.ReadFile(file, folder.c_str(), nullptr, false, true);
    const MeshFileMedia named = ListMeshFileMedia(data, size);
    for (const std::string& name : named.textures)
        if (name.size() >= 256) __builtin_trap();  // names are read into 256 bytes
    return 0;
}
