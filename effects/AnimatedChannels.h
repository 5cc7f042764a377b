// AnimatedChannels: the 24 animated channels (position, rotation, scale,
// material and light colours, texture offsets, range, field of view, volume):
// which float of a scene node each drives, and the apply callbacks that write
// them and raise the node's dirty bits. User-interface controls answer their
// own relative channels through a resolver the interface layer installs.
#pragma once

#include <cstdint>

#include "effects/EffectInstance.h"
#include "scene/RenderObject.h"

class UIBaseControl;

enum AnimatedChannel : int {
    kChannelPositionX = 0,
    kChannelYaw = 3,
    kChannelPitch = 4,
    kChannelRoll = 5,
    kChannelScaleX = 6,
    kChannelAlpha = 9,
    kChannelDiffuseRed = 10,
    kChannelRange = 21,
    kChannelFov = 22,
    kChannelVolume = 23,
    kChannelCount = 24,
};

// The float channel drives on object, or null (no object, no such channel).
float* GetAnimatedChannel(RenderObject* object, int channel);
// The control's effect offset a relative channel drives, or null.
float* GetRelativeChannel(UIBaseControl* control, int channel);
// Installed by the user-interface layer.
extern float* (*g_RelativeChannelResolver)(UIBaseControl* control, int channel);

void ApplyChannelValue(Effect* effect, TrackPlayer* player, void* object, int32_t* channelFlags,
                       CameraState* camera);
// Range and volume go through their node's setters.
void ApplySetterChannel(int channel, RenderObject* node, float value);

// The body of ApplyChannelValue, inline so the update loop can call it
// without the indirect call when a player uses that callback. Returns the
// dirty bits the node is to get (the caller ORs them in).
inline uint32_t ChannelValueDirtyBits(TrackPlayer* player, RenderObject* node, int32_t* channelFlags,
                                      CameraState* camera)
{
    // Per channel: the dirty bits of a float write, or what else it does.
    enum : uint8_t { kWrite, kWriteLightColour, kRotation, kSetter };
    static constexpr uint8_t kKind[kChannelCount] = {
        kWrite, kWrite, kWrite, kRotation, kRotation, kRotation, kWrite, kWrite, kWrite, kWrite,
        kWriteLightColour, kWriteLightColour, kWriteLightColour, kWrite, kWrite, kWrite, kWrite, kWrite, kWrite, kWrite,
        kWrite, kSetter, kWrite, kSetter};
    static constexpr uint8_t kDirty[kChannelCount] = {
        kDirtyPosition, kDirtyPosition, kDirtyPosition, 0, 0, 0, kDirtyScale, kDirtyScale, kDirtyScale, 0,
        kDirtyLightColour, kDirtyLightColour, kDirtyLightColour, 0, 0, 0, 0, 0, 0, 0, 0, 0, kDirtyFov, 0};
    const int channel = player->GetTrack()->GetChannel();
    if (unsigned(channel) >= unsigned(kChannelCount)) return 0;
    const float v = player->base + player->value;
    switch (kKind[channel]) {
    case kRotation:
        if (camera) {
            const float** angle = channel == 3 ? &camera->yaw : channel == 4 ? &camera->pitch : &camera->roll;
            *angle = &player->value;
        }
        if (channelFlags) *channelFlags |= kChannelFlagRotation;
        return kDirtyOrientation;
    case kSetter: ApplySetterChannel(channel, node, v); return 0;
    default: break;
    }
    // Channels that write their float do nothing without one.
    float* target = player->GetTarget();
    if (!target) return 0;
    *target = v;
    // Colour channels mark only a light.
    if (kKind[channel] == kWriteLightColour && !(node && node->GetType() == kTypeLight)) return 0;
    return kDirty[channel];
}

void ApplyRelativeChannelValue(Effect* effect, TrackPlayer* player, void* object, int32_t* channelFlags,
                               CameraState* camera);
// End callback of instances on scene nodes: turns the node to its starting
// orientation combined with the yaw, pitch and roll the tracks give.
void ApplyEffectRotation(Effect* effect, EffectInstance* instance, void* object, int32_t* channelFlags,
                         CameraState* camera);
