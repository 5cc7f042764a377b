// Effect and Trigger: a reusable keyframe animation (an end time, key tracks
// each driving one animated channel, and timed triggers) loaded once from its
// effect file and shared by every instance that plays it. Only "snd2d"
// triggers act here: they play a flat sound; the other kinds are carried.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FilePath.h"
#include "core/MathTypes.h"

class EffectInstance;
class KeyTrack;
class MediaArchive;
class MemoryFile;
class RenderObject;
class UIBaseControl;
struct KeyTrackKey;

enum TriggerType : int32_t { kTriggerParticles = 0, kTriggerSound3D = 1, kTriggerSound2D = 2, kTriggerAnim = 3 };

class Trigger {
public:
    Trigger() = default;
    // Everything but the spawned object.
    Trigger(const Trigger& source);
    Trigger& operator=(const Trigger&) = delete;
    ~Trigger();

    // Reads a "$trig" block whose key was consumed; a "snd2d" trigger then
    // loads its sound at once (kept even when its file is missing). False
    // when the block did not read whole: a token that is no key of it, a
    // word that names no type, a string without its closing quote or too
    // long to keep, or the data ending before its "}".
    bool Read(MemoryFile& file, const char* folder, MediaArchive* archive);
    void Write(std::string& out) const;

    void Fire();
    void FireParticles() {}
    void FireSound3D() {}
    void FireSound2D();
    void FireAnim() {}
    // Lets go of the spawned object, asking it to go away once finished.
    void ReleaseObject();

    int32_t type = kTriggerParticles;
    float time = 0.0f;
    std::string first;
    std::string second;
    bool link = false;
    int32_t flags = 0;
    void* spawned = nullptr;

private:
    void DeleteSpawned();
};

// The trigger order of Effect::SortTriggers.
bool TriggerLess(const Trigger* a, const Trigger* b);

class Effect {
public:
    // Loads from the archive, else the folder, "KVEffects" or the data
    // archive. A missing or malformed file is logged (kind 9) and gives an
    // empty effect that is not loaded.
    Effect(const char* fileName, const char* folder, MediaArchive* archive);
    // An empty effect named fileName (may be null) that counts as loaded.
    Effect(float endTime, const char* fileName);
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    ~Effect();

    // Reads an effect body up to its "}". False when a block is malformed
    // or the data end before the "}"; what was read before stays. With
    // whole, whether the body read whole: up to its "}", with no token that
    // is no key and every "$keys" and "$trig" block whole.
    bool Parse(MemoryFile& file, const char* folder, MediaArchive* archive, bool* whole = nullptr);
    // Appends the body (without "end_file").
    void Write(std::string& out) const;
    // False, keeping the name and the modified flag, when the file could not
    // be written.
    bool SaveAs(const char* fileName);
    bool Save();

    const FilePath& GetName() const { return file; }
    FilePath& GetName() { return file; }
    const char* GetFileName() const { return file.GetFileName(); }
    bool IsLoaded() const { return file.IsLoaded() != 0; }
    // Whether the effect holds all its file holds: its file read whole (the
    // body, then its end marker or nothing), or it was made in code or saved
    // since. False for a file read only in part and for one not loaded.
    bool IsReadWhole() const { return readWhole && IsLoaded(); }
    void SetModified(bool modified, bool force);
    float GetEndTime() const { return endTime; }
    int32_t GetFlags() const { return flags; }
    void SetFlags(int32_t f) { flags = f; }

    // One step of playback of instance.
    void Update(EffectInstance& instance, float dt);
    EffectInstance* CreateInstance(RenderObject* target);
    EffectInstance* CreateRelativeInstance(UIBaseControl* control);
    // Makes instance what CreateRelativeInstance (control) would have made,
    // in place: a control starting effect after effect keeps one instance,
    // and its players' room.
    void ResetRelativeInstance(EffectInstance& instance, UIBaseControl* control);

    int GetTrackCount() const { return int(tracks.size()); }
    KeyTrack* GetTrack(int i) const { return tracks[size_t(i)]; }
    int GetTriggerCount() const { return int(triggers.size()); }
    Trigger* GetTrigger(int i) const { return triggers[size_t(i)]; }

    // Editing operations for tools.
    int FindTrack(int channel) const;
    void MoveTrackUp(int i);
    void MoveTrackDown(int i);
    KeyTrack* GetOrAddTrack(int channel, float end);
    KeyTrack* SetTrackKeys(int channel, std::vector<KeyTrackKey> keys);
    // Every registered instance drops its players of the track, restoring
    // their floats first when detachPlayers is set.
    void RemoveTrack(int index, bool detachPlayers);
    // Drops the track from the list without deleting it.
    bool ForgetTrack(const KeyTrack* track);
    void AddTrigger(Trigger* trigger) { triggers.push_back(trigger); }
    void RemoveTrigger(int i);
    void SortTriggers();
    void SetEndTime(float newEnd, bool scale);
    void ResizeKeys(float newEnd);
    D3DXVECTOR3 GetPosition() const { return {0, 0, 0}; }

private:
    void Clear();
    // A player for each track, driving control's relative channels.
    void AddRelativePlayers(EffectInstance& instance, UIBaseControl* control);
    void FireTriggersUpTo(EffectInstance& instance, float t);
    // The step reached the end of the pass: wraps or finishes it.
    void PassEnd(EffectInstance& instance);
    // A step from player from on, dirty holding the bits of the players
    // before it: binding, searches, applies and the end callback.
    void StepWithApplies(EffectInstance& instance, size_t from, uint32_t dirty);
    // Raises the gathered dirty bits on the target node.
    static void MarkTarget(EffectInstance& instance, uint32_t dirty);

    float endTime = 0.0f;
    std::vector<KeyTrack*> tracks;
    std::vector<Trigger*> triggers;
    int32_t flags = 0;
    FilePath file;
    bool readWhole = true;
};
