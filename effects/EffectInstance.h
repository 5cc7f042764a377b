// EffectInstance and TrackPlayer: the playback of one shared Effect on one
// target (a scene node, or a user-interface control through its relative
// channels). Each player binds one key track to one float of the target and
// writes base + track value through its apply callback; the instance owns
// its players (kept by value, in one array), and its owner (the node or
// control) owns the instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "effects/KeyTrack.h"

class Effect;
class EffectInstance;
class TrackPlayer;

// The rotation output of an instance (or a cut scene): the orientation the
// target had when the instance was made, and where the three rotation
// channels' current angles live.
struct CameraState {
    int32_t changed = 0;  // set by cut scenes when a rotation channel applied
    D3DXQUATERNION base{0, 0, 0, 1};
    const float* yaw = nullptr;
    const float* pitch = nullptr;
    const float* roll = nullptr;
};

// Bit of an instance's channel flags: a rotation channel was applied.
constexpr int32_t kChannelFlagRotation = 2;

using ChannelApplyFn = void (*)(Effect* effect, TrackPlayer* player, void* object, int32_t* channelFlags,
                                CameraState* camera);
using EffectEndFn = void (*)(Effect* effect, EffectInstance* instance, void* object, int32_t* channelFlags,
                             CameraState* camera);

class TrackPlayer {
public:
    // Registers with the effect library (when it exists); base is the
    // target's current value, 0 without a target.
    TrackPlayer(KeyTrack* track, float* target, ChannelApplyFn apply);
    TrackPlayer(const TrackPlayer& source);
    // Players move only inside their instance's array: the new place is
    // registered, the old one unregisters when it is destroyed.
    TrackPlayer(TrackPlayer&& source) noexcept : TrackPlayer(static_cast<const TrackPlayer&>(source)) {}
    TrackPlayer& operator=(TrackPlayer&& source) noexcept;
    TrackPlayer& operator=(const TrackPlayer&) = delete;
    ~TrackPlayer();

    KeyTrack* GetTrack() const { return track; }
    void Rewind() { sampleIndex = 0; }
    // With captureBase the base becomes the new target's value (0 for null).
    void SetTarget(float* newTarget, bool captureBase);
    float* GetTarget() const { return target; }
    ChannelApplyFn GetApply() const { return apply; }
    // Puts the base back into the target and zeroes the value.
    void Restore(void* object, int32_t* channelFlags);
    // Takes the target's current value as the new base.
    void Rebase(void* object, int32_t* channelFlags);

    uint32_t sampleIndex = 0;
    float fraction = 0.0f;
    float value = 0.0f;
    float base = 0.0f;

private:
    friend class Effect;
    friend class EffectInstance;

    KeyTrack* track;
    float* target;
    ChannelApplyFn apply;
    // Resolved when the instance binds the player: its apply amounts to
    // storing base + value into target and raising these dirty bits on the
    // node, so the update does that itself. Anything else goes through apply.
    uint32_t storeDirtyBits = 0;
    bool plainStore = false;
};

class EffectInstance {
public:
    static constexpr int32_t kLoop = 1;

    // Registers with the effect library (when it exists).
    EffectInstance(Effect* effect, void* target, const D3DXQUATERNION& baseOrientation, EffectEndFn endCallback);
    // The same playback state with copies of the players, still driving the
    // source's floats until Rebind moves them.
    EffectInstance(const EffectInstance& source);
    EffectInstance& operator=(const EffectInstance&) = delete;
    ~EffectInstance();

    // Points the instance at another scene node. The players find their
    // floats on it at the next update (so a node still being built can
    // finish first), keeping their bases; until then they write nothing.
    void Rebind(void* newTarget);

    void Restart();
    void Restart(int) { Restart(); }
    // Undoes the effect on the target: every float back to its base and the
    // orientation back to the one the instance started from.
    void RestoreTargets();
    // The target's current values become the bases.
    void Reapply();
    // -1 when the effect has no track on that channel.
    int AddPlayer(Effect* effect, int channel, float* target, ChannelApplyFn apply);
    // Removes and deletes the players of track; returns how many there were.
    int DetachTrack(const KeyTrack* track, bool restore);

    Effect* GetEffect() const { return effect; }
    bool IsPlaying() const { return playing; }
    void SetPlaying(bool on) { playing = on; }
    float GetTime() const { return time; }
    void SetTime(float t) { time = t; }
    int32_t GetLoopMode() const { return loopMode; }
    void SetLoopMode(int32_t mode) { loopMode = mode; }
    int32_t GetNextTrigger() const { return nextTrigger; }
    int32_t GetChannelFlags() const { return channelFlags; }
    void* GetTarget() const { return target; }
    CameraState& GetCameraState() { return camera; }
    EffectEndFn GetEndCallback() const { return endCallback; }
    int GetPlayerCount() const { return int(players.size()); }
    TrackPlayer* GetPlayer(int i) { return &players[size_t(i)]; }
    const TrackPlayer* GetPlayer(int i) const { return &players[size_t(i)]; }

private:
    friend class Effect;
    void BindPending()
    {
        if (bindPending) BindPlayers();
    }
    void BindPlayers();
    // Works out which players' applies are plain stores (see TrackPlayer).
    void ResolvePlayers();

    // What an update reads comes first, within one cache line.
    Effect* effect;
    float time = 0.0f;
    int32_t loopMode = 0;
    int32_t nextTrigger = 0;
    int32_t channelFlags = 0;
    bool playing = true;
    bool bindPending = false;
    EffectEndFn endCallback;
    void* target;
    std::vector<TrackPlayer> players;
    CameraState camera;
};
