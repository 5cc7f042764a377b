/*
 * TrackPlayer ties one KeyTrack to a float it writes, keeping a pointer to the track's baked
 * samples and a cursor into them. EffectInstance holds the players of one playing effect, with its
 * time, loop mode, trigger cursor and camera state. Both register with g_EffectLibrary when it
 * exists, so a track whose samples change can repoint its players and a removed track can be
 * detached from every instance. ResolvePlayers sorts the players into plain stores and apply calls
 * and sets storesOnly, which picks Update's fast path. Rebind defers the target lookup to
 * BindPlayers on the next step.
 */
#include "effects/EffectInstance.h"

#include <algorithm>

#include "core/Math.h"
#include "effects/AnimatedChannels.h"
#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "effects/KeyTrack.h"
#include "scene/RenderObject.h"

// --- TrackPlayer -----------------------------------------------------------

namespace {
// Where a plain store goes when its player has no target: the apply would
// write nothing. Main thread only, like all playback.
float g_NoTargetStore;
}  // namespace

// base captures the target's current value, so each store writes base + value.
TrackPlayer::TrackPlayer(KeyTrack* track_, float* target_, ChannelApplyFn apply_)
    : base(target_ ? *target_ : 0.0f), track(track_), target(target_), apply(apply_)
{
    if (g_EffectLibrary) {
        g_EffectLibrary->AddPlayer(this);
        RefreshSamples(false);
    }
}

// The copy registers its own address, and its samples are fetched again rather than copied.
TrackPlayer::TrackPlayer(const TrackPlayer& s)
    : sampleIndex(s.sampleIndex),
      fraction(s.fraction),
      value(s.value),
      base(s.base),
      storeBits(s.storeBits),
      store(s.store),
      track(s.track),
      target(s.target),
      apply(s.apply)
{
    if (g_EffectLibrary) {
        g_EffectLibrary->AddPlayer(this);
        RefreshSamples(false);
    }
}

// Used when the vector shifts players, as in erase; each object keeps its own library entry until
// it is destroyed.
TrackPlayer& TrackPlayer::operator=(TrackPlayer&& s) noexcept
{
    // Both places stay registered: only the state moves.
    samples = s.samples;
    sampleCount = s.sampleCount;
    sampleIndex = s.sampleIndex;
    fraction = s.fraction;
    value = s.value;
    base = s.base;
    storeBits = s.storeBits;
    store = s.store;
    track = s.track;
    target = s.target;
    apply = s.apply;
    return *this;
}

TrackPlayer::~TrackPlayer()
{
    if (g_EffectLibrary) g_EffectLibrary->RemovePlayer(this);
}

// samplesKept tells the track that a player points into its samples, so SamplesChanged must
// repoint them.
void TrackPlayer::RefreshSamples(bool forget)
{
    if (forget || !track) {
        samples = nullptr;
        sampleCount = 0;
    } else {
        samples = track->samples.data();
        sampleCount = uint32_t(track->samples.size());
        track->samplesKept = true;
    }
}

void TrackPlayer::EvaluateThroughTrack(float t) { track->Evaluate(t, sampleIndex, fraction, value); }

// Without a target, stores go to the dummy float and raise no bits. The targeted bits stay in the
// shifted part, so they return when a target is set.
void TrackPlayer::PointStore()
{
    store = target ? target : &g_NoTargetStore;
    const uint32_t targeted = (storeBits >> kTargetedBitsShift) & kStoreBitsMask;
    storeBits = (storeBits & ~kStoreBitsMask) | (target ? targeted : 0u);
}

void TrackPlayer::SetTarget(float* newTarget, bool captureBase)
{
    target = newTarget;
    // Only plain-store players need their store repointed.
    if (StoresPlainly()) PointStore();
    if (captureBase) base = target ? *target : 0.0f;
}

// With value at 0, the apply writes the base alone; it gets no effect and no camera.
void TrackPlayer::Restore(void* object, int32_t* channelFlags)
{
    if (!target) return;
    *target = base;
    value = 0.0f;
    if (apply) apply(nullptr, this, object, channelFlags, nullptr);
}

// The target's current value becomes the new base, and value is kept.
void TrackPlayer::Rebase(void* object, int32_t* channelFlags)
{
    if (!target) return;
    base = *target;
    if (apply) apply(nullptr, this, object, channelFlags, nullptr);
}

void KeyTrack::EvaluateForPlayer(float t, TrackPlayer& player) const
{
    Evaluate(t, player.sampleIndex, player.fraction, player.value);
}

void KeyTrack::SamplesChanged()
{
    // Only tracks that have handed out samples walk the player list.
    if (!samplesKept || !g_EffectLibrary) return;
    for (TrackPlayer* p : g_EffectLibrary->GetPlayers())
        if (p->GetTrack() == this) p->RefreshSamples(false);
}

// --- EffectInstance --------------------------------------------------------

EffectInstance::EffectInstance(Effect* effect_, void* target_, const D3DXQUATERNION& baseOrientation,
                               EffectEndFn endCallback_)
    : effect(effect_), endCallback(endCallback_), target(target_)
{
    camera.base = baseOrientation;
    if (g_EffectLibrary) g_EffectLibrary->AddInstance(this);
}

EffectInstance::EffectInstance(const EffectInstance& s)
    : effect(s.effect),
      time(s.time),
      loopMode(s.loopMode),
      nextTrigger(s.nextTrigger),
      channelFlags(s.channelFlags),
      playing(s.playing),
      bindPending(s.bindPending),
      storesOnly(s.storesOnly),
      endCallback(s.endCallback),
      target(s.target)
{
    // The angle pointers are the source players'; the copy's own players
    // set them when they next apply.
    camera.base = s.camera.base;
    players.reserve(s.players.size());
    // Each push_back copies a player, which registers the copy with the library.
    for (const TrackPlayer& p : s.players) players.push_back(p);
    if (g_EffectLibrary) g_EffectLibrary->AddInstance(this);
}

void EffectInstance::ResetFor(Effect* effect_, void* target_, const D3DXQUATERNION& baseOrientation,
                              EffectEndFn endCallback_)
{
    // Clearing destroys the players, which unregister, while the vector keeps its capacity.
    players.clear();
    effect = effect_;
    time = 0.0f;
    loopMode = 0;
    nextTrigger = 0;
    channelFlags = 0;
    playing = true;
    bindPending = false;
    storesOnly = false;
    endCallback = endCallback_;
    target = target_;
    // A fresh CameraState also drops the old angle pointers.
    camera = CameraState();
    camera.base = baseOrientation;
}

EffectInstance::~EffectInstance()
{
    if (g_EffectLibrary) g_EffectLibrary->RemoveInstance(this);
}

void EffectInstance::Rebind(void* newTarget)
{
    target = newTarget;
    camera.yaw = camera.pitch = camera.roll = nullptr;
    // Until the node is complete, nothing may write into the old target.
    for (TrackPlayer& p : players)
        if (p.apply == ApplyChannelValue) p.SetTarget(nullptr, false);
    // The next step goes through StepWithApplies, which binds before any store.
    bindPending = true;
    storesOnly = false;
}

// Only target-channel players are looked up again; the others keep their targets.
void EffectInstance::BindPlayers()
{
    bindPending = false;
    for (TrackPlayer& p : players)
        if (p.apply == ApplyChannelValue)
            p.SetTarget(GetAnimatedChannel(static_cast<RenderObject*>(target), p.track->GetChannel()), false);
    ResolvePlayers();
}

void EffectInstance::ResolvePlayers()
{
    // While a bind is pending, no player counts as plain.
    bool plain = !bindPending;
    for (TrackPlayer& p : players) {
        // The dirty bits a store raises once the player has a target.
        uint32_t bits = 0;
        bool stores = false;
        if (p.apply == ApplyRelativeChannelValue)
            stores = true;
        else if (p.apply == ApplyChannelValue)
            stores = GetChannelStoreBits(p.track->GetChannel(), static_cast<RenderObject*>(target), &bits);
        if (stores) {
            // The bits are kept shifted; PointStore copies them into the low part only when there
            // is a target.
            p.storeBits = (bits & TrackPlayer::kStoreBitsMask) << TrackPlayer::kTargetedBitsShift;
            p.PointStore();
        } else {
            // kApplyCall marks a player whose step calls its apply.
            p.storeBits = TrackPlayer::kApplyCall;
            plain = false;
        }
    }
    // The rotation callback has nothing to do until a rotation channel
    // applied, and only rotation players (which call their apply) apply one.
    const bool endIdle = !endCallback || (endCallback == ApplyEffectRotation && !(channelFlags & kChannelFlagRotation));
    storesOnly = plain && endIdle;
}

void EffectInstance::Restart()
{
    playing = true;
    time = 0.0f;
    // Restart rewinds without restoring the floats.
    for (TrackPlayer& p : players) p.Rewind();
    nextTrigger = 0;
}

void EffectInstance::RestoreTargets()
{
    BindPending();
    // Each player writes its captured base back before the end callback runs.
    for (TrackPlayer& p : players) p.Restore(target, &channelFlags);
    // Rotation players restore only a base component; with their values now
    // 0 the end callback turns the target back to its starting orientation.
    if (endCallback) endCallback(effect, this, target, &channelFlags, &camera);
}

void EffectInstance::Reapply()
{
    BindPending();
    for (TrackPlayer& p : players) p.Rebase(target, &channelFlags);
}

// Returns the new player's index, or -1 when from is null or has no track on the channel.
int EffectInstance::AddPlayer(Effect* from, int channel, float* floatTarget, ChannelApplyFn apply)
{
    const int i = from ? from->FindTrack(channel) : -1;
    if (i < 0) return -1;
    // The angle pointers name players' values; a grown array moves them.
    if (players.size() == players.capacity()) camera.yaw = camera.pitch = camera.roll = nullptr;
    players.emplace_back(from->GetTrack(i), floatTarget, apply);
    ResolvePlayers();
    return int(players.size()) - 1;
}

int EffectInstance::DetachTrack(const KeyTrack* track, bool restore)
{
    int removed = 0;
    // After an erase, i is not advanced, because the next player has shifted into place.
    for (size_t i = 0; i < players.size();) {
        if (players[i].track != track) {
            ++i;
            continue;
        }
        if (restore) players[i].Restore(target, &channelFlags);
        players.erase(players.begin() + std::ptrdiff_t(i));
        ++removed;
    }
    // An angle pointer may have named a removed or moved player; the rest set theirs again.
    if (removed) {
        camera.yaw = camera.pitch = camera.roll = nullptr;
        ResolvePlayers();
    }
    return removed;
}

// A missing angle counts as 0, and the angle rotation is combined with base through
// D3DXQuaternionMultiply(base, q).
D3DXQUATERNION CameraState::Orientation() const
{
    const D3DXQUATERNION q = QuaternionFromAngles({yaw ? *yaw : 0.0f, pitch ? *pitch : 0.0f, roll ? *roll : 0.0f});
    D3DXQUATERNION turned;
    D3DXQuaternionMultiply(&turned, &base, &q);
    return turned;
}
