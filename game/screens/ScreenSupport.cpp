/*
 * Helpers shared by the screen handlers. Each form carries a ScreenContext in its user data, and
 * the handlers reach the shell game and the world through it. Around that sit type-checked control
 * lookups, screen switching, the click sound, loading a backdrop state, the label reveal and
 * reading numbers from control names.
 */
#include "game/screens/ScreenSupport.h"

#include <cctype>
#include <cstdlib>

#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"

namespace {
constexpr float kLabelRevealInterval = 0.03f;
}  // namespace

const ScreenContext& Screens(const UIForm* form)
{
    // A form with no attached context, or a null form, gets this default-constructed context
    // instead of a null reference.
    static const ScreenContext kNoGame;
    const auto* screens = form ? static_cast<const ScreenContext*>(form->GetUserData()) : nullptr;
    return screens ? *screens : kNoGame;
}

void AttachScreens(UIForm* form, const ScreenContext* screens)
{
    // The form's callbacks only read the context.
    if (form) form->SetUserData(const_cast<ScreenContext*>(screens));
}

UIForm* ShellForm(const ScreenContext& screens, int index)
{
    return screens.shell ? screens.shell->GetForm(index) : nullptr;
}

UILabel* FindLabel(const UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    // The type is checked before the cast; a control of another type yields null, as a missing one
    // does.
    return control && control->GetType() == kUILabel ? static_cast<UILabel*>(control) : nullptr;
}

UIPicture* FindPicture(const UIForm* form, const char* name)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == kUIPicture ? static_cast<UIPicture*>(control) : nullptr;
}

void PlayScreenSound(const ScreenContext& screens)
{
    if (DFGame* game = screens.shell) game->PlaySound(kSoundUpgradeSuccess, 0.0f, false, 0.0f, nullptr);
}

UIForm* MenuOrFirstPilot(const ScreenContext& screens, int menu)
{
    const DFGame* game = screens.shell;
    // With no shell or no current profile, profile creation opens in place of the requested menu.
    return ShellForm(screens, game && game->GetCurrentProfile() ? menu : kFormProfileCreate);
}

void SwitchScreen(UIForm* from, int to)
{
    if (from) from->Show(false, false, false);
    // The context is read from the form being left; for a null form it is the default one, so
    // nothing opens.
    if (UIForm* next = ShellForm(Screens(from), to)) next->Show(true, false, false);
}

bool LoadBackdropState(const ScreenContext& screens, const char* fileName)
{
    DFGame* game = screens.shell;
    DFWorld* world = screens.world;
    if (!game || !world) return false;
    MediaLookup lookup;
    lookup.folder = kGameMediaFolder;
    lookup.archive = GameArchive();
    std::unique_ptr<MemoryFile> file = OpenMediaFile(fileName, lookup, nullptr);
    if (!file) return false;
    // A saved state carries the mode and mission of the game it was made
    // from; a backdrop must not change what the player chose.
    const int mode = game->GetGameMode();
    const int mission = game->GetSelectedMission();
    const bool loaded = world->LoadState(file.get(), kGameMediaFolder, GameArchive());
    game->SetGameMode(mode);
    game->SetSelectedMission(mission);
    world->SetPaused(world->paused);
    // The load result is returned, but the mode and mission are put back whether or not loading
    // succeeded.
    return loaded;
}

void RevealScreenLabels(UIForm* form)
{
    if (!form) return;
    // The tooltip is emptied before the reveal, so the screen never opens with a stale tip.
    if (UILabel* tooltip = FindLabel(form, "lbTooltip")) tooltip->SetText("");
    for (int i = 0; i < form->GetControlCount(); ++i)
        if (UIBaseControl* control = form->GetControl(i); control && control->GetType() == kUILabel)
            static_cast<UILabel*>(control)->StartReveal(kLabelRevealInterval);
}

int NumberInName(const UIBaseControl* control)
{
    if (!control) return 0;
    const char* name = control->GetName().c_str();
    while (*name && !std::isdigit(static_cast<unsigned char>(*name))) ++name;
    return *name ? int(std::strtol(name, nullptr, 10)) : 0;
}

float SliderVolume(const UIBaseControl* control)
{
    // -1 marks a missing control or one that is not a slider.
    if (!control || control->GetType() != kUISlider) return -1.0f;
    const auto* slider = static_cast<const UISlider*>(control);
    // The knob at the end of its bar is silence, whatever the bar's minimum.
    return slider->GetValue() == slider->GetMin() ? 0.0f : slider->GetValue();
}
