// SceneFilePlan: a scene file as records: its sections in file order, each
// node line with its values, the effect lines, the view and environment
// entries, the named selections and the cut scene. The background loader's
// worker reads a scene file into a plan and fetches the media it names; the
// main thread builds the scene from it, where the device is. A plain load
// does both at once. The writer puts a scene into the same records before
// it writes them (scene/SceneFileWriter.cpp). The file's keys are here too,
// in the tables the reader and the writer both go by.
#pragma once

#include <chrono>
#include <iterator>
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

// The values "$view" and "$scene" hold, each under its key
// (kSceneValueKeys).
enum class SceneValue {
    kPosition,
    kDirection,
    kLookAt,
    kProjection,
    kNear,
    kFar,
    kBackground,
    kAmbient,
    kSky1,  // to kSky6, the six sky textures in turn
    kSky2,
    kSky3,
    kSky4,
    kSky5,
    kSky6,
    kSpecular,
    kReflection,
    kFog,
    kFogColour,
    kFogNear,
    kFogFar,
    kFogRange,
};

// One key of "$view" or "$scene" with what follows it.
struct SceneValueEntry {
    SceneValue key = SceneValue::kPosition;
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

// The scene file's keys, each written once here: the reader finds what a key
// says by them, and the writer writes them, so that the two cannot part.

// The key that opens each kind of section, by SceneFileSection::Kind.
inline constexpr const char* kSceneSectionKeys[] = {"$render_objects", "$effects",    "$view",
                                                    "$scene",          "$selections", "$cutscene"};
static_assert(std::size(kSceneSectionKeys) == SceneFileSection::kCutScene + 1);

// How a value of "$view" or "$scene" follows its key, and the entry's field
// that holds it.
enum class SceneValueForm {
    kVector,  // three floats: vector
    kProjection,  // text, then for kSceneOrthogonal the number and two floats (vector.x, .y), else one float (value)
    kFloat,  // value
    kColour,  // three floats from 0 to 1: colour
    kFile,  // a quoted name: text
    kFlag,  // 0 or 1: number
};

struct SceneValueKey {
    SceneValue value;
    const char* key;
    SceneFileSection::Kind section;
    SceneValueForm form;
};

// In SceneValue's order (checked when compiled).
inline constexpr SceneValueKey kSceneValueKeys[] = {
    {SceneValue::kPosition, "$pos", SceneFileSection::kView, SceneValueForm::kVector},
    {SceneValue::kDirection, "$dir", SceneFileSection::kView, SceneValueForm::kVector},
    {SceneValue::kLookAt, "$at", SceneFileSection::kView, SceneValueForm::kVector},
    {SceneValue::kProjection, "$proj", SceneFileSection::kView, SceneValueForm::kProjection},
    {SceneValue::kNear, "$znear", SceneFileSection::kView, SceneValueForm::kFloat},
    {SceneValue::kFar, "$zfar", SceneFileSection::kView, SceneValueForm::kFloat},
    {SceneValue::kBackground, "$backcolor", SceneFileSection::kSettings, SceneValueForm::kColour},
    {SceneValue::kAmbient, "$globamb", SceneFileSection::kSettings, SceneValueForm::kColour},
    {SceneValue::kSky1, "$tex1", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSky2, "$tex2", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSky3, "$tex3", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSky4, "$tex4", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSky5, "$tex5", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSky6, "$tex6", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kSpecular, "$spec", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kReflection, "$reflect", SceneFileSection::kSettings, SceneValueForm::kFile},
    {SceneValue::kFog, "$fog", SceneFileSection::kSettings, SceneValueForm::kFlag},
    {SceneValue::kFogColour, "$fogcolor", SceneFileSection::kSettings, SceneValueForm::kColour},
    {SceneValue::kFogNear, "$fognear", SceneFileSection::kSettings, SceneValueForm::kFloat},
    {SceneValue::kFogFar, "$fogfar", SceneFileSection::kSettings, SceneValueForm::kFloat},
    {SceneValue::kFogRange, "$fogrange", SceneFileSection::kSettings, SceneValueForm::kFlag},
};
constexpr bool SceneValueKeysInOrder()
{
    for (size_t i = 0; i < std::size(kSceneValueKeys); ++i)
        if (size_t(kSceneValueKeys[i].value) != i) return false;
    return size_t(SceneValue::kFogRange) + 1 == std::size(kSceneValueKeys);
}
static_assert(SceneValueKeysInOrder());

// The projection kinds of "$proj".
inline constexpr char kSceneOrthogonal[] = "orthogonal";
inline constexpr char kScenePerspective[] = "perspective";
// An effect line's loop mode follows this key, once per instance.
inline constexpr char kScenePlayKey[] = "$play";
// An effect line's start time, which the reader passes over with its value.
inline constexpr char kSceneTimeKey[] = "$time";
// The file's end marker: a file without it was cut short.
inline constexpr char kSceneEndMarker[] = "end_file";

struct SceneFilePlan {
    std::vector<SceneFileSection> sections;
    // The text read whole: every section as its key, count and braces say
    // (each "{" and "}" where it belongs, as many entries as the count, every
    // string in its quotes), no token that is no key where a key belongs,
    // and on to its end marker ("end_file"). What is read of a text that is
    // not whole is kept all the same.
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
