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
    auto* node = static_cast<RenderObject*>(object);
    const uint32_t dirty = ChannelValueDirtyBits(player, node, channelFlags, camera);
    if (node && dirty) node->AddDirtyFlags(dirty);
}

void ApplySetterChannel(int channel, RenderObject* node, float v)
{
    const int type = node ? node->GetType() : 0;
    if (channel == kChannelRange) {
        if (type == kTypeLight) static_cast<LightKV*>(node)->SetRange(v);
        else if (type == kTypeSoundNode) static_cast<SoundNode*>(node)->SetRange(v);
        else return;
        node->AddDirtyFlags(kDirtyRange);
    } else if (channel == kChannelVolume && type == kTypeSoundNode) {
        static_cast<SoundNode*>(node)->SetVolume(v);
        node->AddDirtyFlags(kDirtyVolume);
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
