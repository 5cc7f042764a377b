// EffectLibrary: the engine singleton that owns every loaded keyframe effect
// and every user-interface effect set, so a file used by many objects is read
// once, and keeps registries of the live effect instances and track players
// (which belong to their nodes and controls, never to the library).
#pragma once

#include <cstddef>
#include <vector>

class Effect;
class EffectInstance;
class KeyTrack;
class MediaArchive;
class TrackPlayer;
class UIEffectSet;

class EffectLibrary {
public:
    EffectLibrary() = default;
    // Deletes the effects and effect sets; instances and players are their
    // owners' to delete, earlier.
    ~EffectLibrary();
    EffectLibrary(const EffectLibrary&) = delete;
    EffectLibrary& operator=(const EffectLibrary&) = delete;

    // The cached effect of that file-name part (any letter case), else a new
    // one loaded and kept whether or not its file loaded.
    Effect* GetEffect(const char* file, const char* folder, MediaArchive* archive);
    Effect* FindEffect(const char* file) const;
    Effect* CreateEffect(float endTime, const char* file);
    int GetEffectCount() const { return int(effects.size()); }
    Effect* GetEffectAt(int i) const { return effects[size_t(i)]; }

    UIEffectSet* GetUIEffectSet(const char* file, const char* folder, MediaArchive* archive);
    UIEffectSet* FindUIEffectSet(const char* file) const;
    // A set adds itself once its file is read; listed once whatever happens.
    void AddUIEffectSet(UIEffectSet* set);
    void RemoveUIEffectSet(UIEffectSet* set);
    int GetUIEffectSetCount() const { return int(effectSets.size()); }

    void AddInstance(EffectInstance* instance) { instances.push_back(instance); }
    void RemoveInstance(EffectInstance* instance);
    void AddPlayer(TrackPlayer* player) { players.push_back(player); }
    void RemovePlayer(TrackPlayer* player);
    const std::vector<EffectInstance*>& GetInstances() const { return instances; }
    const std::vector<TrackPlayer*>& GetPlayers() const { return players; }

    // Takes the track out of every effect and every instance, deleting
    // neither the track nor (for tools that keep it) anything else.
    void ForgetTrack(KeyTrack* track);

private:
    std::vector<Effect*> effects;
    std::vector<EffectInstance*> instances;
    std::vector<TrackPlayer*> players;
    std::vector<UIEffectSet*> effectSets;
    bool clearing = false;
};

extern EffectLibrary* g_EffectLibrary;
