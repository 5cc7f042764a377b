// AnimatedChannels: the 24 animated channels (position, rotation, scale,
// material and light colours, texture offsets, range, field of view, volume):
// which float of a scene node each drives, and the apply callbacks that write
// them and raise the node's dirty bits. User-interface controls answer their
// own relative channels through a resolver the interface layer provides
// (EffectsImports.relativeChannel).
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

void ApplyChannelValue(Effect* effect, TrackPlayer* player, void* object, int32_t* channelFlags, CameraState* camera);
// Range and volume go through their node's setters.
void ApplySetterChannel(int channel, RenderObject* node, float value);

// Whether ApplyChannelValue on channel of node only stores base + value into
// the player's float (when it has one); bits then get the dirty bits that
// store raises on the node. False for rotation, setter and unknown channels.
bool GetChannelStoreBits(int channel, const RenderObject* node, uint32_t* bits);

void ApplyRelativeChannelValue(Effect* effect, TrackPlayer* player, void* object, int32_t* channelFlags,
                               CameraState* camera);
// End callback of instances on scene nodes: turns the node to its starting
// orientation combined with the yaw, pitch and roll the tracks give.
void ApplyEffectRotation(Effect* effect, EffectInstance* instance, void* object, int32_t* channelFlags,
                         CameraState* camera);
