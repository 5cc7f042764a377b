// audiogen: makes the game's sound effects and music from the recipes in
// media/sounds and media/music, with the engine's WAVE writer and the
// platform's Ogg Vorbis encoder. The same recipes always give the same bytes.
//
//   audiogen sounds <media folder> <sound recipe>...   every sound of the recipes, as WAVE
//   audiogen music <media folder> <track recipe>...     each track, as Ogg Vorbis

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "recipe.h"
#include "sequencer.h"
#include "soundgen.h"

namespace {

bool Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    if (!bytes.empty() && WriteWholeFile(path.c_str(), bytes.data(), bytes.size())) return true;
    std::fprintf(stderr, "audiogen: cannot write %s\n", path.c_str());
    return false;
}

bool MakeSounds(const std::string& folder, int count, char** paths)
{
    // The recipes in turn: a sound may start from one of an earlier file.
    std::vector<SoundRecipe> sounds;
    for (int i = 0; i < count; ++i)
        if (!MakeFromRecipe(paths[i], "audiogen: sounds", nullptr,
                            {{"$sound", [&](const RecipeBlock& b) { return ReadSound(b, sounds); }}}))
            return false;
    for (const SoundRecipe& s : sounds)
        if (!Save(folder, s.file, MonoWaveImage(RenderSound(s), kSoundRate))) return false;
    return true;
}

bool MakeMusic(const std::string& folder, int count, char** paths)
{
    for (int i = 0; i < count; ++i) {
        TrackRecipe track;
        if (!MakeFromRecipe(paths[i], "audiogen: music", [&](const Recipe& r) { return ReadTrackRecipe(r, track); },
                            {}))
            return false;
        if (!Save(folder, track.file, EncodeTrack(track, RenderTrack(track)))) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || (std::strcmp(argv[1], "sounds") != 0 && std::strcmp(argv[1], "music") != 0)) {
        std::fprintf(stderr, "usage: audiogen sounds|music <media folder> <recipe>...\n");
        return 2;
    }
    const auto begin = std::chrono::steady_clock::now();
    const std::string folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const bool sounds = std::strcmp(argv[1], "sounds") == 0;
    const bool ok = sounds ? MakeSounds(folder, argc - 3, argv + 3) : MakeMusic(folder, argc - 3, argv + 3);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (ok) std::printf("audiogen: %s made in %.2f s\n", argv[1], seconds);
    return ok ? 0 : 1;
}
