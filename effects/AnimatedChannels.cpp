#include "effects/AnimatedChannels.h"

#include "core/Math.h"
#include "effects/KeyTrack.h"
#include "scene/LightKV.h"
#include "scene/RenderObject.h"
#include "scene/SoundNode.h"

float* (*g_RelativeChannelResolver)(UIBaseControl* control, int channel) = nullptr;

float* GetAnimatedChannel(RenderObject* object, int channel)
{
    if (!object || channel < 0 || channel >= kChannelCount) return nullptr;
    return object->GetChannelFloat(channel);
}

float* GetRelativeChannel(UIBaseControl* control, int channel)
{
    if (!control || !g_RelativeChannelResolver) return nullptr;
    return g_RelativeChannelResolver(control, channel);
}

void ApplyChannelValue(Effect*, TrackPlayer* player, void* object, int32_t* channelFlags, CameraState* camera)
{
    const int channel = player->GetTrack()->GetChannel();
    if (channel < 0 || channel >= kChannelCount) return;
    auto* node = static_cast<RenderObject*>(object);
    float* target = player->GetTarget();
    const float v = player->base + player->value;
    const int type = node ? node->GetType() : 0;
    // Channels that write their float do nothing without one.
    auto write = [&](uint32_t dirtyBits) {
        if (!target) return;
        *target = v;
        if (node && dirtyBits) node->AddDirtyFlags(dirtyBits);
    };
    switch (channel) {
    case 0:
    case 1:
    case 2: write(kDirtyPosition); break;
    case 3:
    case 4:
    case 5:
        if (camera) {
            const float** angle = channel == 3 ? &camera->yaw : channel == 4 ? &camera->pitch : &camera->roll;
            *angle = &player->value;
        }
        if (node) node->AddDirtyFlags(kDirtyOrientation);
        if (channelFlags) *channelFlags |= kChannelFlagRotation;
        break;
    case 6:
    case 7:
    case 8: write(kDirtyScale); break;
    case 10:
    case 11:
    case 12: write(type == kTypeLight ? uint32_t(kDirtyLightColour) : 0u); break;
    case 21:
        if (type == kTypeLight) static_cast<LightKV*>(node)->SetRange(v);
        else if (type == kTypeSoundNode) static_cast<SoundNode*>(node)->SetRange(v);
        else break;
        node->AddDirtyFlags(kDirtyRange);
        break;
    case 22: write(kDirtyFov); break;
    case 23:
        if (type == kTypeSoundNode) {
            static_cast<SoundNode*>(node)->SetVolume(v);
            node->AddDirtyFlags(kDirtyVolume);
        }
        break;
    default: write(0); break;  // 9, 13 to 20
    }
}

void ApplyRelativeChannelValue(Effect*, TrackPlayer* player, void*, int32_t*, CameraState*)
{
    if (float* target = player->GetTarget()) *target = player->base + player->value;
}

void ApplyEffectRotation(Effect*, EffectInstance*, void* object, int32_t* channelFlags, CameraState* camera)
{
    if (!object || !camera || !channelFlags || !(*channelFlags & kChannelFlagRotation)) return;
    const D3DXVECTOR3 angles{camera->yaw ? *camera->yaw : 0.0f, camera->pitch ? *camera->pitch : 0.0f,
                             camera->roll ? *camera->roll : 0.0f};
    const D3DXQUATERNION q = QuaternionFromAngles(angles);
    D3DXQUATERNION turned;
    D3DXQuaternionMultiply(&turned, &camera->base, &q);
    static_cast<RenderObject*>(object)->SetOrientation(turned);
}
