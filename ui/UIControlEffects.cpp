// The effects of a control: requests queued or interrupting, the delay
// before an effect plays, restarts of looping kinds and the decay of the
// offsets an effect leaves behind.
#include <algorithm>
#include <cmath>

#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "ui/UIBaseControl.h"
#include "ui/UIEffectSet.h"
#include "ui/UIForm.h"

namespace {

// Moves v toward 0 by step without passing it; true when v was not 0.
bool Decay(float& v, float step)
{
    // With v = -0.3 and step 0.5, v becomes 0, not 0.2; the sign never flips.
    if (v == 0.0f) return false;
    v = v > 0.0f ? std::max(0.0f, v - step) : std::min(0.0f, v + step);
    return true;
}

}  // namespace

// Maps a channel number to one offset field of the current effect entry. Numbers with no field,
// and a null control, give nullptr.
float* UIControlChannel(UIBaseControl* control, int channel)
{
    if (!control) return nullptr;
    UIEffectEntry& e = control->CurrentEffect();
    switch (channel) {
    case 0: return &e.positionOffset.x;
    case 1: return &e.positionOffset.y;
    case 6: return &e.scaleOffset.x;
    case 7: return &e.scaleOffset.y;
    case 9: return &e.alphaOffset;
    case 10: return &e.colorOffset.x;
    case 11: return &e.colorOffset.y;
    case 12: return &e.colorOffset.z;
    default: return nullptr;
    }
}

bool UIBaseControl::IsEffectPlaying() const { return effectInstance && effectInstance->IsPlaying(); }

bool UIBaseControl::IsEffectKindRunning(int kind) const { return IsEffectPlaying() && currentEffect.kind == kind; }

void UIBaseControl::StartEffect(uint32_t bits, int kind, bool interrupt)
{
    UIEffectSet* set = form ? form->GetEffectSet() : nullptr;
    if (!set || kind < 0 || kind >= kUIEffectKindCount) return;
    // Without interrupt, a playing effect is left to finish and the request queues. A pair of bits
    // and kind already waiting is not queued twice.
    if (!interrupt && IsEffectPlaying()) {
        const bool queued = std::any_of(effectQueue.begin(), effectQueue.end(),
                                        [&](const UIEffectEntry& e) { return e.bits == bits && e.kind == kind; });
        if (!queued) effectQueue.emplace_back(bits, kind);
        return;
    }
    // bits holds one 4-bit effect number per kind; kind 2 reads bits 8 to 11. 0 means none, and a
    // number past the set's count is dropped; otherwise it is a 1-based index.
    const int n = int((bits >> (4 * kind)) & 0xFu);
    if (n == 0 || n > set->Count(kind)) return;
    Effect* effect = set->Get(kind, n - 1);
    if (effectInstance) {
        // The instance is made over for the new effect: its storage stays.
        effectInstance->RestoreTargets();
        effect->ResetRelativeInstance(*effectInstance, this);
    } else {
        effectInstance.reset(effect->CreateRelativeInstance(this));
    }
    currentEffect.bits = bits;
    currentEffect.kind = kind;
    // The first keys apply at once and triggers at time 0 fire now.
    effect->Update(*effectInstance, 0.0f);
    // The delay nibble counts tenths of a second: 3 gives 0.3 s.
    const uint32_t d = (effectDelays >> (4 * kind)) & 0xFu;
    effectDelay = d ? float(d) * 0.1f : 0.0f;
}

void UIBaseControl::UpdateEffects(float dt)
{
    if (!effectInstance) return;
    // While a delay runs the effect does not advance; it resumes on the step after the delay
    // reaches 0.
    if (effectDelay != 0.0f) {
        effectDelay -= dt;
        if (effectDelay < 0.0f) effectDelay = 0.0f;
    } else if (effectInstance->IsPlaying()) {
        effectInstance->GetEffect()->Update(*effectInstance, dt);
    }
    // The rest runs only once the instance has stopped. The next queued request takes over in
    // arrival order.
    if (effectInstance->IsPlaying()) return;
    if (!effectQueue.empty()) {
        const UIEffectEntry next = effectQueue.front();
        effectQueue.erase(effectQueue.begin());
        StartEffect(next.bits, next.kind, false);
        return;
    }
    switch (currentEffect.kind) {
    case kUIEffectFocusLoop:
        if (form && form->GetFocusControl() == this) {
            effectInstance->Restart();
            return;
        }
        break;
    case kUIEffectCustom: effectInstance->Restart(); return;
    // An ended action effect only switches the kind to focus-stay, or else focus-loop, when the
    // control has those bits. Nothing restarts here, and no decay runs this step.
    case kUIEffectAction:
        if (HasEffectBits(UIEffectMask(kUIEffectFocusStay)))
            currentEffect.kind = kUIEffectFocusStay;
        else if (HasEffectBits(UIEffectMask(kUIEffectFocusLoop)))
            currentEffect.kind = kUIEffectFocusLoop;
        return;
    default: break;
    }
    // Leftover offsets ease back to zero: position at 100 units per second, the rest at 1 per
    // second. decaying clears once every offset is zero.
    if (!currentEffect.decaying) return;
    UIEffectEntry& e = currentEffect;
    bool moving = false;
    moving |= Decay(e.positionOffset.x, dt * 100.0f);
    moving |= Decay(e.positionOffset.y, dt * 100.0f);
    moving |= Decay(e.colorOffset.x, dt);
    moving |= Decay(e.colorOffset.y, dt);
    moving |= Decay(e.colorOffset.z, dt);
    moving |= Decay(e.alphaOffset, dt);
    moving |= Decay(e.scaleOffset.x, dt);
    moving |= Decay(e.scaleOffset.y, dt);
    e.decaying = moving ? 1 : 0;
}

void UIBaseControl::ClearEffects()
{
    // The queue empties first, so UpdateEffects finds nothing to start after the stop.
    effectQueue.clear();
    StopEffect();
}

void UIBaseControl::DropQueuedKind(int kind)
{
    effectQueue.erase(std::remove_if(effectQueue.begin(), effectQueue.end(),
                                     [kind](const UIEffectEntry& e) { return e.kind == kind; }),
                      effectQueue.end());
}

void UIBaseControl::StopEffect()
{
    // The instance is kept, so the next StartEffect reuses its storage.
    if (effectInstance) effectInstance->SetPlaying(false);
}
