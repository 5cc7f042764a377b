/*
 * Maps each animated channel to how a track's value reaches a scene node and which dirty bits it
 * raises, using two parallel tables indexed by channel. ApplyChannelValue is the per-track
 * callback: it adds the player's base to its value, then does one of three things. It stores the
 * result in the player's target float, points the camera state's yaw, pitch or roll at the
 * player's value, or hands it to ApplySetterChannel for range and volume. Rotation channels only
 * set a flag in channelFlags, and ApplyEffectRotation later turns that flag into one orientation
 * write. Relative channels on interface controls go through the imported resolver and raise no
 * bits.
 */
#include "effects/AnimatedChannels.h"

#include "core/Math.h"
#include "effects/EffectsImports.h"
#include "effects/KeyTrack.h"
#include "scene/LightKV.h"
#include "scene/RenderObject.h"
#include "scene/SoundNode.h"

namespace {

// Per channel: the dirty bits of a float write, or what else it does.
enum ChannelKind : uint8_t { kWrite, kWriteLightColour, kRotation, kSetter };
// Indexed by channel number and kept in step with kDirty and the AnimatedChannel numbering:
// entries 3 to 5 (yaw, pitch, roll) are rotations, and entries 21 and 23 (range, volume) go
// through setters.
constexpr uint8_t kKind[kChannelCount] = {kWrite,
                                          kWrite,
                                          kWrite,
                                          kRotation,
                                          kRotation,
                                          kRotation,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWriteLightColour,
                                          kWriteLightColour,
                                          kWriteLightColour,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kWrite,
                                          kSetter,
                                          kWrite,
                                          kSetter};
// These are the bits a kWrite or kWriteLightColour store raises. Rotations and setters have zero
// here because their bits are chosen in ApplyChannelValue and ApplySetterChannel, and writes such
// as channel 9 raise none.
constexpr uint8_t kDirty[kChannelCount] = {kDirtyPosition,
                                           kDirtyPosition,
                                           kDirtyPosition,
                                           0,
                                           0,
                                           0,
                                           kDirtyScale,
                                           kDirtyScale,
                                           kDirtyScale,
                                           0,
                                           kDirtyLightColour,
                                           kDirtyLightColour,
                                           kDirtyLightColour,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           kDirtyFov,
                                           0};

}  // namespace

float* GetAnimatedChannel(RenderObject* object, int channel)
{
    // The range check here means the node's lookup is only reached with channels 0 to 23 from this
    // path.
    if (!object || channel < 0 || channel >= kChannelCount) return nullptr;
    return object->GetChannelFloat(channel);
}

float* GetRelativeChannel(UIBaseControl* control, int channel)
{
    // The resolver is optional: without it, or without a control, every relative channel resolves
    // to null.
    if (!control || !g_EffectsImports.relativeChannel) return nullptr;
    return g_EffectsImports.relativeChannel(control, channel);
}

bool GetChannelStoreBits(int channel, const RenderObject* node, uint32_t* bits)
{
    // The unsigned cast turns a negative channel into a huge value, so -1 fails the same
    // comparison as 24.
    if (unsigned(channel) >= unsigned(kChannelCount)) return false;
    switch (kKind[channel]) {
    case kWrite: *bits = kDirty[channel]; return true;
    // Colour channels mark only a light.
    case kWriteLightColour: *bits = node && node->GetType() == kTypeLight ? kDirty[channel] : 0; return true;
    // Rotation and setter channels do more than store a float, so callers cannot treat them as
    // plain stores.
    default: return false;
    }
}

void ApplyChannelValue(Effect*, TrackPlayer* player, void* object, int32_t* channelFlags, CameraState* camera)
{
    // object may be null; then a store still happens, but no dirty bits are raised.
    auto* node = static_cast<RenderObject*>(object);
    const int channel = player->GetTrack()->GetChannel();
    if (unsigned(channel) >= unsigned(kChannelCount)) return;
    // The applied value is base plus current value: for example, base 2 and value 0.5 store 2.5.
    const float v = player->base + player->value;
    uint32_t dirty = 0;
    switch (kKind[channel]) {
    case kRotation:
        if (camera) {
            // This points the state's angle at the player's own value (without base) rather than
            // copying it, so the state follows the player with no further calls.
            const float** angle = channel == kChannelYaw ? &camera->yaw
                : channel == kChannelPitch               ? &camera->pitch
                                                         : &camera->roll;
            *angle = &player->value;
        }
        // The flag tells ApplyEffectRotation, or CutScene::Update, that an angle changed this
        // frame.
        if (channelFlags) *channelFlags |= kChannelFlagRotation;
        dirty = kDirtyOrientation;
        break;
    // Setters raise their own bits, so this returns before the shared dirty step below.
    case kSetter: ApplySetterChannel(channel, node, v); return;
    default:
        // Channels that write their float do nothing without one.
        if (!player->GetTarget()) return;
        *player->GetTarget() = v;
        // This reuses the store table, so a colour channel on a non-light still writes its float
        // but raises no bits.
        GetChannelStoreBits(channel, node, &dirty);
        break;
    }
    if (node && dirty) node->AddDirtyFlags(dirty);
}

void ApplySetterChannel(int channel, RenderObject* node, float v)
{
    const int type = node ? node->GetType() : 0;
    // Range works on lights and sound nodes through their setters; any other node type returns
    // before a dirty bit is raised.
    if (channel == kChannelRange) {
        if (type == kTypeLight)
            static_cast<LightKV*>(node)->SetRange(v);
        else if (type == kTypeSoundNode)
            static_cast<SoundNode*>(node)->SetRange(v);
        else
            return;
        node->AddDirtyFlags(kDirtyRange);
    } else if (channel == kChannelVolume && type == kTypeSoundNode) {
        static_cast<SoundNode*>(node)->SetVolume(v);
        node->AddDirtyFlags(kDirtyVolume);
    }
}

void ApplyRelativeChannelValue(Effect*, TrackPlayer* player, void*, int32_t*, CameraState*)
{
    // Relative channels never touch the camera state or dirty bits; they store base plus value
    // only when the player has a target.
    if (float* target = player->GetTarget()) *target = player->base + player->value;
}

void ApplyEffectRotation(Effect*, EffectInstance*, void* object, int32_t* channelFlags, CameraState* camera)
{
    // This runs only when some track set the rotation flag, so instances without rotation tracks
    // leave their node's orientation alone.
    if (!object || !camera || !channelFlags || !(*channelFlags & kChannelFlagRotation)) return;
    static_cast<RenderObject*>(object)->SetOrientation(camera->Orientation());
}
