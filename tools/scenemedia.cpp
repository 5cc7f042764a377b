// Scene recipes.
//   $place "file.ksf" "folder"     where a scene file goes (default "Scenes")
//   $cutscenes "file.cut" { $folder "f"; $cutscene "name" { ... } ... }
//     $cutscene: $length seconds; $position x y z; $look x y z; $fov radians;
//                $track <posX|posY|posZ|yaw|pitch|roll|fov> t:v ...
//     every cut scene of the set is played in order
//   $effect "file" { $folder "f"; $length seconds; $track <channel> t:v ... }
//     channels as for cut scenes, and scaleX, scaleY, scaleZ, alpha
// Track points are seconds and values; the keys between them are smooth.
#include "scenemedia.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Math.h"
#include "effects/AnimatedChannels.h"
#include "effects/CutScene.h"
#include "effects/Effect.h"
#include "effects/KeyTrack.h"
#include "recipe.h"

namespace fs = std::filesystem;

namespace {

// Maps a track name to the engine channel and to the cut-scene track slot; only the camera
// channels, posX to fov, have slots, 0 to 6.
struct ChannelName {
    const char* name;
    int channel;
    int cutSceneSlot;  // -1: not a camera channel
};

// The axes of position and scale are consecutive channels counted from the X one.
constexpr ChannelName kChannels[] = {
    {"posX", kChannelPositionX, 0},
    {"posY", kChannelPositionX + 1, 1},
    {"posZ", kChannelPositionX + 2, 2},
    {"yaw", kChannelYaw, 3},
    {"pitch", kChannelPitch, 4},
    {"roll", kChannelRoll, 5},
    {"fov", kChannelFov, 6},
    {"scaleX", kChannelScaleX, -1},
    {"scaleY", kChannelScaleX + 1, -1},
    {"scaleZ", kChannelScaleX + 2, -1},
    {"alpha", kChannelAlpha, -1},
};

// Exact, case-sensitive match; null for an unknown name.
const ChannelName* FindChannel(const std::string& name)
{
    for (const ChannelName& c : kChannels)
        if (name == c.name) return &c;
    return nullptr;
}

// A smooth track through "seconds:value" points, baked over the length.
KeyTrack* Track(const RecipeBlock& block, const RecipeEntry& entry, int channel, float length)
{
    std::vector<KeyTrackKey> keys;
    for (size_t i = 1; i < entry.values.size(); ++i) {
        const std::string& v = entry.values[i];
        const size_t colon = v.find(':');
        KeyTrackKey k;
        if (colon == std::string::npos || !ParseRecipeNumber(v.substr(0, colon), k.time) ||
            !ParseRecipeNumber(v.substr(colon + 1), k.value)) {
            block.Fail(entry.key + ": \"" + v + "\" is not seconds:value", &entry);
            return nullptr;
        }
        // Times must strictly rise, so two points at the same second are rejected.
        if (!keys.empty() && !(k.time > keys.back().time)) {
            block.Fail(entry.key + ": times must rise", &entry);
            return nullptr;
        }
        keys.push_back(k);
    }
    // The first point must sit at 0, and the last may end before the length but not after it.
    if (keys.size() < 2 || keys.front().time != 0 || keys.back().time > length) {
        block.Fail(entry.key + " needs two or more points from 0 to the length", &entry);
        return nullptr;
    }
    auto* track = new KeyTrack(channel, keys, KeyTrack::kDefaultRate, length);
    // Indices of every key, so the smooth tangent mode covers the whole track.
    std::vector<int> all(keys.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    track->SetTangentMode(all, kTangentSmooth, length);
    track->Bake(length);
    return track;
}

// Without $folder the output goes straight into the media folder; the folder is made here if
// missing, and its error code is not checked here.
fs::path OutputFolder(const RecipeBlock& block, const fs::path& mediaFolder)
{
    const fs::path folder = mediaFolder / block.Text("$folder", "");
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// The set takes the block's name and is saved under it. A child of another kind stops the set at
// once, and a set with no cut scenes writes nothing and returns false.
bool WriteCutScenes(const RecipeBlock& recipe, const fs::path& mediaFolder)
{
    CutSceneSet set(recipe.GetName().c_str());
    uint32_t count = 0;
    for (const RecipeBlock& b : recipe.GetBlocks()) {
        if (b.GetKind() != "$cutscene") {
            b.Fail("a cut-scene set holds $cutscene blocks only");
            return false;
        }
        const float length = b.Float("$length", 1.0f);
        auto* scene = new CutScene(length, b.GetName().c_str());
        scene->SetStartPosition(b.Vector("$position", {0, 0, 0}));
        // $look is normalized before it becomes the start orientation; the default faces +z.
        scene->SetStartOrientation(QuaternionFromDirection(VectorNormalize(b.Vector("$look", {0, 0, 1}))));
        scene->SetFOV(b.Float("$fov", 0.9f));
        for (const RecipeEntry* e : b.FindAll("$track")) {
            const ChannelName* c = e->values.empty() ? nullptr : FindChannel(e->values[0]);
            // A bad channel is noted and skipped so that the other tracks are still read; the
            // noted error fails the whole at Finish.
            if (!c || c->cutSceneSlot < 0) {
                b.Fail("$track names a camera channel", e);
                continue;
            }
            if (KeyTrack* t = Track(b, *e, c->channel, length)) scene->SetTrack(c->cutSceneSlot, t);
        }
        set.AddCutScene(scene);
        // Cut scenes enter the play sequence in the order written.
        set.AddSequenceEntry(count++, 0);
    }
    return count > 0 && set.SaveAs((OutputFolder(recipe, mediaFolder) / recipe.GetName()).string().c_str());
}

bool WriteEffect(const RecipeBlock& recipe, const fs::path& mediaFolder)
{
    const float length = recipe.Float("$length", 1.0f);
    Effect effect(length, recipe.GetName().c_str());
    for (const RecipeEntry* e : recipe.FindAll("$track")) {
        const ChannelName* c = e->values.empty() ? nullptr : FindChannel(e->values[0]);
        // The field of view is a camera channel only, so an effect rejects it.
        if (!c || c->channel == kChannelFov) {
            recipe.Fail("$track names a node channel", e);
            continue;
        }
        if (KeyTrack* t = Track(recipe, *e, c->channel, length)) {
            // Only the keys pass to the effect; the track from Track is deleted here as its owner.
            effect.SetTrackKeys(c->channel, t->GetKeys());
            delete t;
        }
    }
    return effect.SaveAs((OutputFolder(recipe, mediaFolder) / recipe.GetName()).string().c_str());
}

// Case-insensitive, so "Intro.KSF" counts as a scene file.
bool IsSceneFile(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".ksf";
}

// The scene files are the hand-written source as they are; they go where
// the game loads them from.
bool CopyScenes(const Recipe& recipe, const fs::path& sourceFolder, const fs::path& mediaFolder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(sourceFolder, ec))
        if (e.is_regular_file() && IsSceneFile(e.path())) files.push_back(e.path());
    // Sorting gives the same copy order whatever order the directory lists.
    std::sort(files.begin(), files.end());
    const std::vector<const RecipeEntry*> places = recipe.GetTop().FindAll("$place");
    // An unreadable folder, or one without scene files, fails the copy.
    bool ok = !ec && !files.empty();
    for (const fs::path& file : files) {
        std::string folder = "Scenes";
        // A $place needs exactly two values, and the last one matching the file's name wins;
        // FindAll marks them all used, even one with another count of values, which is then simply
        // ignored.
        for (const RecipeEntry* p : places)
            if (p->values.size() == 2 && p->values[0] == file.filename().string()) folder = p->values[1];
        fs::create_directories(mediaFolder / folder, ec);
        // Once a copy fails, ok stays false and the files after it are not copied.
        ok = ok && !ec &&
            fs::copy_file(file, mediaFolder / folder / file.filename(), fs::copy_options::overwrite_existing, ec);
    }
    return ok;
}

}  // namespace

bool WriteSceneMedia(const fs::path& recipe, const fs::path& mediaFolder)
{
    // The scene files are copied in prepare, before any handler runs, from the folder holding the
    // recipe.
    return MakeFromRecipe(recipe, "mediagen: scenes",
                          [&](const Recipe& r) { return CopyScenes(r, recipe.parent_path(), mediaFolder); },
                          {{"$cutscenes", [&](const RecipeBlock& b) { return WriteCutScenes(b, mediaFolder); }},
                           {"$effect", [&](const RecipeBlock& b) { return WriteEffect(b, mediaFolder); }}});
}
