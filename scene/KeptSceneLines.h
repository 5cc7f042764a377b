// KeptSceneLines: what a scene file's "$effects" and "$cutscene" lines and
// its "$scene" texture lines held when the editor's load could not build
// them (the effect's, the cut scene's or the texture's file missing or
// unreadable, the effect's node not there), kept on the scene as read so
// that a save writes them back and the scene opens whole once the files are
// there again. The game's loads keep none. Plain records:
// nothing here points at a node, so a node deleted meanwhile leaves nothing
// dangling; the writer looks the node up by its name and clone index.
#pragma once

#include <string>
#include <vector>

// One "$effects" line whose effect did not attach to its node.
struct KeptEffectLine {
    std::string file;  // the effect file, as the line names it
    std::string object;  // the node, as the line names it
    int clone = 0;
    std::vector<int> plays;  // the "$play" loop modes, in order
    // Whether the scene held the node when the line was read: such a line
    // goes with its node (a save writes it only while the node is there).
    bool hadNode = false;
};

// The "$scene" texture slots, in the order a save writes them: the six sky
// textures ("$tex1".."$tex6"), then "$spec" and "$reflect".
enum KeptTextureSlot : int { kKeptSpecularTexture = 6, kKeptReflectionTexture = 7, kKeptTextureSlots = 8 };

struct KeptSceneLines {
    std::vector<KeptEffectLine> effects;
    // The "$cutscene" line, when its set did not load.
    bool hasCutScene = false;
    std::string cutSceneFile;
    bool cutSceneLoop = false;
    // The file each "$scene" texture line named, by slot, when the texture
    // did not load; empty for a slot that loaded or was not in the file. A
    // save writes it while the slot holds no loaded texture; a texture the
    // designer sets in the slot replaces it.
    std::string textures[kKeptTextureSlots];

    void Clear() { *this = KeptSceneLines(); }
    bool IsEmpty() const
    {
        for (const std::string& t : textures)
            if (!t.empty()) return false;
        return effects.empty() && !hasCutScene;
    }
};
