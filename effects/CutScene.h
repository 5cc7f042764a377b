// CutScene and CutSceneSet: scripted flights of the live camera. A cut scene
// is a start pose and field of view plus up to seven key tracks (position x,
// y, z, yaw, pitch, roll relative to the start orientation, field of view);
// a set is the contents of one cut-scene file: the available cut scenes and
// a play sequence of indices into them, played one after another.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"
#include "effects/EffectInstance.h"
#include "scene/SceneImports.h"

class CameraKV;
class KeyTrack;
class MediaArchive;
class MemoryFile;

class CutScene {
public:
    static constexpr int kSlotCount = 7;
    static constexpr int kNameSize = 32;
    static constexpr int kRecordSize = 68;  // the fixed bytes before the track slots

    CutScene(float duration, const char* name);
    // Reads one record; a damaged record leaves the cut scene as far as it
    // was read and marks it bad (IsBad).
    explicit CutScene(MemoryFile& file);
    ~CutScene();
    CutScene(const CutScene&) = delete;
    CutScene& operator=(const CutScene&) = delete;

    void Write(std::string& out) const;

    // The camera takes the start pose, the players bind to its channels.
    void Start(CameraKV* camera, CameraState& state);
    void Update(CameraKV* camera, float t, CameraState& state);
    void BindTracks(CameraKV* camera);

    const char* GetName() const { return name; }
    void SetName(const char* text);
    float GetDuration() const { return duration; }
    void SetDuration(float seconds) { duration = seconds; }
    const D3DXVECTOR3& GetStartPosition() const { return startPosition; }
    void SetStartPosition(const D3DXVECTOR3& p) { startPosition = p; }
    const D3DXQUATERNION& GetStartOrientation() const { return startOrientation; }
    void SetStartOrientation(const D3DXQUATERNION& q) { startOrientation = q; }
    float GetFOV() const { return fov; }
    void SetFOV(float value) { fov = value; }
    // Slot i's track (null when absent); setting one takes ownership and
    // drops the slot's player, which the next start makes anew.
    KeyTrack* GetTrack(int slot) const;
    void SetTrack(int slot, KeyTrack* track);
    bool IsBad() const { return bad; }

private:
    char name[kNameSize] = {};
    float duration = 0;
    D3DXVECTOR3 startPosition{0, 0, 0};
    D3DXQUATERNION startOrientation{0, 0, 0, 1};
    float fov = 0.9f;
    int32_t channelFlags = 0;
    std::unique_ptr<KeyTrack> tracks[kSlotCount];
    std::unique_ptr<TrackPlayer> players[kSlotCount];
    bool bad = false;
};

// One play-sequence record, stored raw.
struct CutSceneSequenceEntry {
    uint32_t index = 0;
    int32_t value = 0;  // kept and written back; playback ignores it
};
static_assert(sizeof(CutSceneSequenceEntry) == 8);

class CutSceneSet {
public:
    enum State : int32_t { kStopped = 0, kPaused = 1, kPlaying = 2 };

    // Loads a cut-scene file from the archive or the "KVScenes" folder; a
    // missing or damaged file is logged (kind 10) and leaves the set empty.
    CutSceneSet(const char* file, const char* folder, MediaArchive* archive, int unused = 0);
    // An empty set whose file is the name with the extension "cut".
    explicit CutSceneSet(const char* name);
    ~CutSceneSet();
    CutSceneSet(const CutSceneSet&) = delete;
    CutSceneSet& operator=(const CutSceneSet&) = delete;

    // False (the set left empty) when the data are damaged or end before
    // the sequence's "}" or "end_file" (a file cut short).
    bool Read(MemoryFile& file);
    // False when the file could not be written; the set keeps its old file.
    bool Save();
    bool SaveAs(const char* fileName);
    std::string Write() const;

    void Play(CameraKV* camera, bool loop, uint32_t start);
    void PlayEntry(CameraKV* camera, uint32_t index);
    void Reset(bool applyFirstPose);
    void TogglePause();
    void Update(float dt);
    float GetTotalDuration() const;

    int32_t GetState() const { return state; }
    bool GetLoop() const { return loop; }
    void SetLoop(bool on) { loop = on; }
    uint32_t GetIndex() const { return index; }
    float GetTime() const { return time; }
    float GetTotal() const { return total; }
    const char* GetFileName() const { return file.GetFileName(); }
    const FilePath& GetFilePath() const { return file; }

    // Editing operations.
    void AddCutScene(CutScene* scene);
    void ReplaceCutScene(int i, CutScene* scene);
    void RemoveCutScene(int i);
    void AddSequenceEntry(uint32_t i, int32_t value);
    void RemoveSequenceEntry(int i);
    int GetCutSceneCount() const { return int(available.size()); }
    CutScene* GetCutScene(int i) const;
    const std::vector<CutSceneSequenceEntry>& GetSequence() const { return sequence; }

private:
    // The cut scene the sequence entry at i names; null when the entry is
    // past the sequence or names no available cut scene.
    CutScene* SceneOfEntry(uint32_t i) const;
    void Clear();

    CameraKV* camera = nullptr;
    uint32_t index = 0;
    float time = 0;
    float total = 0;
    int32_t state = kStopped;
    bool loop = false;
    bool single = false;
    CameraState cameraState;
    std::vector<CutSceneSequenceEntry> sequence;
    std::vector<CutScene*> available;
    FilePath file;
};

// What cut-scene sets give the scene graph below (the scene file's
// "$cutscene" entry, updates while playing, deletion with the scene); the
// program shell puts it in SceneImports.cutScenes.
CutSceneOps CutSceneSetOps();
