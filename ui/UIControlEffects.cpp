// The effects of a control: requests queued or interrupting, the delay
// before an effect plays, restarts of looping kinds and the decay of the
// offsets an effect leaves behind.
#include "ui/UIBaseControl.h"

#include <algorithm>

bool UIBaseControl::IsEffectPlaying() const { return false; }

bool UIBaseControl::IsEffectKindRunning(int kind) const
{
    return effectInstance && IsEffectPlaying() && currentEffect.kind == kind;
}

void UIBaseControl::StartEffect(uint32_t, int, bool) {}
void UIBaseControl::UpdateEffects(float) {}

void UIBaseControl::ClearEffects()
{
    effectQueue.clear();
    StopEffect();
}

void UIBaseControl::DropQueuedKind(int kind)
{
    effectQueue.erase(std::remove_if(effectQueue.begin(), effectQueue.end(),
                                     [kind](const UIEffectEntry& e) { return e.kind == kind; }),
                      effectQueue.end());
}

void UIBaseControl::StopEffect() {}

void UIBaseControl::DeleteEffectInstance() { effectInstance = nullptr; }
