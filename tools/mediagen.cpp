// mediagen: writes the game's generated media with the engine's own writers,
// one part per kind of medium, each from its readable recipe in the media
// source folder, laid out in the folders the media lookup searches. The same
// source always gives the same bytes.
//
//   mediagen <output folder> <media source folder>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/EngineServices.h"
#include "backgroundmedia.h"
#include "editormedia.h"
#include "meshmedia.h"
#include "particlemedia.h"
#include "physicsdebugmedia.h"
#include "scenemedia.h"
#include "testmedia.h"
#include "uieffects.h"
#include "uipictures.h"
#include "uiskins.h"

namespace fs = std::filesystem;

namespace {

bool CopyText(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mediagen <output folder> <media source folder>\n");
        return 2;
    }
    const fs::path source = argv[2];
    const fs::path media = fs::path(argv[1]) / "Testing/Vantrel/Media";
    std::error_code ec;
    fs::create_directories(media / "Scenes", ec);
    if (ec) {
        std::fprintf(stderr, "mediagen: cannot make %s\n", media.string().c_str());
        return 1;
    }
    // The program's singletons, without a device: meshes and particle
    // systems keep their data in memory, which is all the writers need.
    EngineServices services;

    bool ok = CopyText(source / "ErrorGraphics.txt", media / "ErrorGraphics.txt");
    ok = ok && WriteMeshMedia({source / "meshes/templates.txt", source / "meshes/scenery.txt"}, media);
    ok = ok && WriteParticleMedia(source / "particles/particles.txt", media);
    ok = ok && WriteBackgroundMedia(source / "backgrounds/backgrounds.txt", media);
    ok = ok && WriteSceneMedia(source / "scenes/scenes.txt", media);
    ok = ok && WriteTestMedia(media / "Scenes");
    // The load screen, and the skins, pictures and effect sets of the forms.
    ok = ok && CopyText(source / "uiLoadScreen.kfr", media / "uiLoadScreen.kfr");
    ok = ok && WriteUiSkins(media);
    ok = ok && WriteUiPictures(media);
    ok = ok && WriteUiEffectSets(source / "forms/uiEffectSets.recipe", media);
    ok = ok && WritePhysicsDebugMeshes(media / "KVMeshes");
    // The editor's pictures, packed into "Data.kzf" with its forms.
    ok = ok && WriteEditorMedia(fs::path(argv[1]) / "Testing/Kestrav/Editor");
    if (!ok) std::fprintf(stderr, "mediagen: failed\n");
    return ok ? 0 : 1;
}
