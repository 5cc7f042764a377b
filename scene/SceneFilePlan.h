// SceneFilePlan: a scene file as records: its sections in file order, each
// node line with its values, the effect lines, the view and environment
// entries, the named selections and the cut scene. The background loader's
// worker reads a scene file into a plan and fetches the media it names; the
// main thread builds the scene from it, where the device is. A plain load
// does both at once. The writer puts a scene into the same records before
// it writes them (scene/SceneFileWriter.cpp).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "core/MissingFileLog.h"
#include "platform/WinTypes.h"

class FilePath;
class LoadProgress;
class MediaArchive;
class MediaPrefetch;
class MemoryFile;
class Scene;

// The key of each node kind (1 to 6) in "$render_objects".
inline constexpr const char* kSceneNodeKeys[7] = {nullptr,  "$mesh",   "$particles", "$spline",
                                                  "$light", "$camera", "$sound"};
// The missing-file kind each node kind's loader reads its file under (and
// whose media folder it looks in); 0 for the kinds read from no file.
inline constexpr int kSceneNodeFileKinds[7] = {0, kMissingMesh, kMissingParticles, kMissingSpline, 0, 0, kMissingSound};

// One line of "$render_objects": a node of kind 1 to 6.
struct SceneNodeLine {
    int kind = 0;
    std::string name;
    int clone = 0;
    bool visible = true;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXQUATERNION orientation{0, 0, 0, 1};
    int32_t soundType = 0;  // sound nodes
    bool autoplay = false;
    float volume = 0.0f;
    float range = 0.0f;  // sound nodes, point lights
    float fov = 0.0f;  // camera nodes
    bool enabled = false;  // lights
    D3DXVECTOR3 diffuse{0, 0, 0};
    int lightType = 0;
    bool hasParent = false;
    std::string parentName;
    int parentClone = 0;
};

// One line of "$effects": an effect file attached to a node, its loop modes.
struct SceneEffectLine {
    std::string file, object;
    int clone = 0;
    std::vector<int> plays;
};

// One key of "$view" or "$scene" with what follows it.
struct SceneValueEntry {
    std::string key;
    std::string text;  // a file name, or the projection's kind
    D3DXVECTOR3 vector{0, 0, 0};
    D3DCOLOR colour = 0;
    float value = 0.0f;
    int number = 0;
};

struct SceneSelectionLine {
    std::string name;
    std::vector<std::string> names;
};

struct SceneFileSection {
    enum Kind { kObjects, kEffects, kView, kSettings, kSelections, kCutScene };
    Kind kind = kObjects;
    std::vector<SceneNodeLine> nodes;
    std::vector<SceneEffectLine> effects;
    std::vector<SceneValueEntry> values;
    std::vector<SceneSelectionLine> selections;
    std::string file;  // the cut-scene file
    bool loop = false;
};

// The key that opens each kind of section, by SceneFileSection::Kind.
inline constexpr const char* kSceneSectionKeys[] = {"$render_objects", "$effects",    "$view",
                                                    "$scene",          "$selections", "$cutscene"};

struct SceneFilePlan {
    std::vector<SceneFileSection> sections;
    // The text went on to its end marker ("end_file").
    bool whole = false;
    // A scene file without its end marker: the plan holds what came before
    // the cut, without the line or entry the cut went through; nothing when
    // the file ended inside its first key.
    bool cut = false;
};

// Reads the file's text into a plan; the progress learns how many nodes the
// file declares. With the file the data was read from, a scene file cut
// short is logged in the missing-file log (kMissingScene) under its name.
std::unique_ptr<SceneFilePlan> ParseSceneFile(MemoryFile& data, LoadProgress* progress, const FilePath* file = nullptr);
// Fetches what the plan names (files, and the images and meshes a mesh file
// names) as the scene's loaders will look for it from the folder, a part at a
// time: the background loader's worker reads in short parts.
class SceneMediaFetch {
public:
    SceneMediaFetch(const SceneFilePlan& plan, const char* folder_);
    // Fetches until the budget is spent (at least one file); true once
    // everything is in.
    bool Fetch(MediaPrefetch& into, std::chrono::steady_clock::duration budget);

private:
    struct Item {
        std::string name;
        int kind = 0;  // the missing-file kind its loader logs under; 0 a mesh with its media
        bool decode = false;
    };
    std::vector<Item> items;
    size_t next = 0;
    std::string folder;
};
// Builds the plan into the scene (appending to what it holds); with a
// progress, each node built counts as read.
void BuildSceneFromPlan(Scene* scene, const SceneFilePlan& plan, const char* folder, MediaArchive* archive,
                        LoadProgress* progress);

// The same a part at a time, so that the main thread can spread a large
// scene over its frames. The plan must outlive the builder. With keepMissing
// a node whose file does not load stays in the scene as a MissingNode
// holding its line (scene/MissingNode.h), and an effect line whose effect
// does not attach, a cut-scene line whose set does not load, or a "$scene"
// texture line whose file does not load, stays on the scene as read
// (Scene::GetKeptLines); without, such a line leaves nothing.
class SceneBuilder {
public:
    SceneBuilder(Scene* scene_, const SceneFilePlan& plan_, const char* folder_, MediaArchive* archive_,
                 LoadProgress* progress_, bool keepMissing_ = false);
    // Builds sections, and nodes one by one, in file order until the budget
    // is spent (what is in hand is finished first); true once the whole plan
    // is built.
    bool Build(std::chrono::steady_clock::duration budget);
    bool IsDone() const { return finished; }

private:
    Scene* scene;
    const SceneFilePlan& plan;
    std::string folder;
    MediaArchive* archive;
    LoadProgress* progress;
    bool keepMissing;
    size_t section = 0;
    size_t node = 0;  // within an objects section
    bool finished = false;
};
