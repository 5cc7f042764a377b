#include "uieffects.h"

#include <string>
#include <vector>

#include "effects/Effect.h"
#include "effects/KeyTrack.h"
#include "ui/UIBaseControl.h"
#include "ui/UIEffectSet.h"

namespace {

enum Channel { kX = 0, kY = 1, kAlpha = 9, kRed = 10, kGreen = 11, kBlue = 12 };

KeyTrackKey Key(float time, float value, float leftDt, float leftDv, float rightDt, float rightDv)
{
    KeyTrackKey k;
    k.time = time;
    k.value = value;
    k.leftDt = leftDt;
    k.leftDv = leftDv;
    k.rightDt = rightDt;
    k.rightDv = rightDv;
    return k;
}

// From a to b over the effect's length, fast at first and settling at the end.
std::vector<KeyTrackKey> EaseOut(float a, float b, float end)
{
    return {Key(0, a, 0, 0, end / 3, (b - a) * 0.8f), Key(end, b, -end / 3, 0, 0, 0)};
}

// From a to b, slow at first and leaving fast.
std::vector<KeyTrackKey> EaseIn(float a, float b, float end)
{
    return {Key(0, a, 0, 0, end / 3, 0), Key(end, b, -end / 3, -(b - a) * 0.8f, 0, 0)};
}

// 0 up to peak at the middle and back to 0.
std::vector<KeyTrackKey> Pulse(float peak, float end)
{
    return {Key(0, 0, 0, 0, end / 6, 0), Key(end / 2, peak, -end / 6, 0, end / 6, 0), Key(end, 0, -end / 6, 0, 0, 0)};
}

Effect* Make(const char* name, float end, const std::vector<std::pair<int, std::vector<KeyTrackKey>>>& tracks)
{
    auto* effect = new Effect(end, name);
    for (const auto& [channel, keys] : tracks) effect->SetTrackKeys(channel, keys);
    return effect;
}

std::vector<std::pair<int, std::vector<KeyTrackKey>>> Colour(const std::vector<KeyTrackKey>& keys)
{
    return {{kRed, keys}, {kGreen, keys}, {kBlue, keys}};
}

}  // namespace

bool WriteUiEffectSets(const std::filesystem::path& folder)
{
    // The shared set: numbers in "$efbhr" pick these by kind, 1-based.
    UIEffectSet shared;
    shared.Add(kUIEffectIntro, Make("introSlideLeft", 0.4f, {{kX, EaseOut(-400, 0, 0.4f)}}));
    shared.Add(kUIEffectIntro, Make("introSlideRight", 0.4f, {{kX, EaseOut(400, 0, 0.4f)}}));
    shared.Add(kUIEffectIntro, Make("introDrop", 0.4f, {{kY, EaseOut(-300, 0, 0.4f)}}));
    shared.Add(kUIEffectIntro, Make("introFade", 0.3f, {{kAlpha, EaseOut(-1, 0, 0.3f)}}));
    shared.Add(kUIEffectOutro, Make("outroSlideLeft", 0.3f, {{kX, EaseIn(0, -400, 0.3f)}}));
    shared.Add(kUIEffectOutro, Make("outroSlideRight", 0.3f, {{kX, EaseIn(0, 400, 0.3f)}}));
    shared.Add(kUIEffectOutro, Make("outroRise", 0.3f, {{kY, EaseIn(0, -300, 0.3f)}}));
    shared.Add(kUIEffectOutro, Make("outroFade", 0.3f, {{kAlpha, EaseIn(0, -1, 0.3f)}}));
    shared.Add(kUIEffectFocusStay, Make("focusBrighten", 0.15f, Colour(EaseOut(0, 0.25f, 0.15f))));
    shared.Add(kUIEffectFocusLoop, Make("focusPulse", 1.0f, Colour(Pulse(0.3f, 1.0f))));
    shared.Add(kUIEffectMouseEnter, Make("hoverNudge", 0.1f, {{kX, EaseOut(0, 6, 0.1f)}}));
    shared.Add(kUIEffectMouseExit, Make("hoverBack", 0.1f, {{kX, EaseOut(6, 0, 0.1f)}}));
    shared.Add(kUIEffectAction, Make("actionFlash", 0.25f, Colour(EaseOut(0.5f, 0, 0.25f))));
    shared.Add(kUIEffectCustom, Make("customBlink", 0.6f, {{kAlpha, Pulse(-1, 0.6f)}}));

    // Fades only, for screens that should not move (dialogs, the head-up display).
    UIEffectSet fades;
    fades.Add(kUIEffectIntro, Make("introFade", 0.3f, {{kAlpha, EaseOut(-1, 0, 0.3f)}}));
    fades.Add(kUIEffectOutro, Make("outroFade", 0.3f, {{kAlpha, EaseIn(0, -1, 0.3f)}}));
    fades.Add(kUIEffectFocusStay, Make("focusBrighten", 0.15f, Colour(EaseOut(0, 0.25f, 0.15f))));
    fades.Add(kUIEffectAction, Make("actionFlash", 0.25f, Colour(EaseOut(0.5f, 0, 0.25f))));

    return shared.Write((folder / "uiEffects.kfx").string().c_str()) &&
        fades.Write((folder / "uiFades.kfx").string().c_str());
}
