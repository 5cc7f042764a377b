// EffectInstance and TrackPlayer: the playback of one shared Effect on one
// target (a scene node, or a user-interface control through its relative
// channels). Each player binds one key track to one float of the target and
// writes base + track value through its apply callback; the instance owns
// its players (kept by value, in one array), and its owner (the node or
// control) owns the instance. Instances and their players live with the
// scene nodes (scene/NodeMemory.h): one started in play takes nothing from
// the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "effects/KeyTrack.h"
#include "scene/NodeMemory.h"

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

    // The base turned by the channels' current angles (0 for a channel
    // without a place).
    D3DXQUATERNION Orientation() const;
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
    // Takes the track's samples again (the track calls it when they change);
    // with forget the player reads them through the track from now on.
    void RefreshSamples(bool forget);
    // Evaluates the track at t into the player's index, fraction and value.
    void Evaluate(float t)
    {
        if (!KeyTrack::StepForward(samples, sampleCount, t, sampleIndex, fraction, value)) [[unlikely]]
            EvaluateThroughTrack(t);
    }

    // What a step reads comes first (40 bytes), the rest after (64 in all).
private:
    // The track's samples as of its last change, or none (count 0): the
    // step then evaluates through the track itself. Only a player in the
    // effect library's registry holds them, so every change reaches it.
    const KeyTrackSample* samples = nullptr;
    uint32_t sampleCount = 0;

public:
    uint32_t sampleIndex = 0;
    float fraction = 0.0f;
    float value = 0.0f;
    float base = 0.0f;

private:
    friend class Effect;
    friend class EffectInstance;

    // The step's short form of the apply: store base + value into store and
    // raise the low 16 bits of storeBits on the node. store is the target,
    // or a scratch float when there is none (the apply then writes and marks
    // nothing), so changing the target keeps the short form valid without
    // asking the instance. The next bits keep what the store raises once it
    // has a target; kApplyCall marks a player that must call its apply.
    static constexpr uint32_t kStoreBitsMask = 0xFFFF;
    static constexpr int kTargetedBitsShift = 16;
    static constexpr uint32_t kApplyCall = 0x80000000u;
    bool StoresPlainly() const { return !(storeBits & kApplyCall); }
    // Sets store and the low bits for the current target.
    void PointStore();
    void EvaluateThroughTrack(float t);
    uint32_t storeBits = kApplyCall;
    float* store = nullptr;

    KeyTrack* track;
    float* target;
    ChannelApplyFn apply;
};

class EffectInstance : public MadeInNodeMemory<EffectInstance> {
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
    // Works out which players' applies are plain stores (see TrackPlayer) and
    // whether a step is only those stores.
    void ResolvePlayers();
    // Back to what the constructor made of these arguments, without players;
    // it stays registered, and the players' room is kept.
    void ResetFor(Effect* effect, void* target, const D3DXQUATERNION& baseOrientation, EffectEndFn endCallback);

    // What an update reads comes first, within one cache line.
    Effect* effect;
    float time = 0.0f;
    int32_t loopMode = 0;
    int32_t nextTrigger = 0;
    int32_t channelFlags = 0;
    bool playing = true;
    bool bindPending = false;
    // Every player stores plainly, no bind waits and the end callback has
    // nothing to do: the step is the players' stores alone.
    bool storesOnly = false;
    EffectEndFn endCallback;
    void* target;
    NodeList<TrackPlayer> players;
    CameraState camera;
};
