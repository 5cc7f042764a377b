#include "game/screens/InGameHud.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"

namespace {
// The display exists once: its state is the program's, built before start-up.
struct HudState {
    std::vector<int> messages;  // the front one is on screen
    std::vector<float> durations;  // parallel to messages
    UILabel* statusLabel = nullptr;  // "lbStatus", found when uiInGame shows
    float statusTimeLeft = 0.0f;
    int blinkingLevel = -1;  // whose upgrade picture blinks; -1 none
};
HudState g_hud;

constexpr float kStatusRevealInterval = 0.05f;

void ShowFrontMessage(int index, float seconds)
{
    char text[256];
    FormatStatusMessage(index, text);
    g_hud.statusLabel->SetText(text, false);
    g_hud.statusLabel->StartReveal(kStatusRevealInterval);
    g_hud.statusLabel->SetAlpha(1.0f);
    g_hud.statusTimeLeft = seconds;
}
}  // namespace

void BindInGame(UIForm*) {}

void BindDlgPause(UIForm*) {}

namespace {
const DFWorld* RunningWorld()
{
    const TestDriftfold* running = GetRunningGame();
    return running ? running->GetWorld() : nullptr;
}

// Up to three as pictures, more as a number with no pictures.
void ShowCount(UIForm* form, int32_t n, const char* pictures, const char* label)
{
    if (!form) return;
    for (int i = 1; i <= 3; ++i)
        if (UIBaseControl* picture = form->FindControlF(pictures, i)) picture->SetEnabled(n >= i && n <= 3);
    UIBaseControl* control = form->FindControl(label);
    if (!control || control->GetType() != kUILabel) return;
    static_cast<UILabel*>(control)->SetInteger(n);
    control->SetVisible(n > 3, false, true);
}

// The upgrade picture of a level 0..12 ("pcUpgrade%d" for every third
// level, "pcUpgrade%dB%d" between them); null when the form has none.
UIBaseControl* UpgradePicture(UIForm* form, int level)
{
    char name[32];
    const int j = level / 3 + 1, k = level % 3;
    if (k == 0)
        std::snprintf(name, sizeof name, "pcUpgrade%d", j);
    else
        std::snprintf(name, sizeof name, "pcUpgrade%dB%d", j, k);
    return form->FindControl(name);
}
}  // namespace

void UpdateLivesDisplay(UIForm* form)
{
    if (const DFWorld* world = RunningWorld()) ShowCount(form, world->lives, "pcLife%d", "lbLives");
}

void UpdateBombsDisplay(UIForm* form)
{
    if (const DFWorld* world = RunningWorld()) ShowCount(form, world->bombs, "pcBomb%d", "lbBombs");
}

void RefreshUpgradeDisplay(UIForm* form)
{
    const DFWorld* world = RunningWorld();
    if (!form || !world) return;
    const int level = world->upgradeLevel;
    UpdateUpgradeDisplay(form, level);
    for (int step = 0; step <= 12; ++step) {
        if (UIBaseControl* picture = UpgradePicture(form, step)) {
            picture->SetEnabled(level >= step);
            picture->SetAlpha(1.0f);
        }
    }
}

void UpdateUpgradeDisplay(UIForm* form, int level)
{
    if (!form) return;
    // Kept as a level, not a control: the forms may be loaded anew.
    auto blinking = [form] { return g_hud.blinkingLevel >= 0 ? UpgradePicture(form, g_hud.blinkingLevel) : nullptr; };
    if (UIBaseControl* previous = blinking()) {
        previous->SetEnabled(true);
        previous->SetAlpha(1.0f);
    }
    if (level >= 0 && level <= 12)
        g_hud.blinkingLevel = level;
    else if (level == 13)
        g_hud.blinkingLevel = -1;
    if (UIBaseControl* now = blinking()) {
        now->SetEnabled(true);
        now->SetAlpha(0.5f);
    }
}

int GetBlinkingUpgradeLevel() { return g_hud.blinkingLevel; }

void ShowStatusMessage(int index, float seconds)
{
    if (g_hud.statusLabel && g_hud.messages.empty()) ShowFrontMessage(index, seconds);
    g_hud.messages.push_back(index);
    g_hud.durations.push_back(seconds);
}

void ClearStatusMessages()
{
    g_hud.messages.clear();
    g_hud.durations.clear();
}

const std::vector<int>& GetStatusMessageQueue() { return g_hud.messages; }

const std::vector<float>& GetStatusDurationQueue() { return g_hud.durations; }

void FormatStatusMessage(int index, char (&out)[256])
{
    out[0] = '\0';
    const TestDriftfold* running = GetRunningGame();
    const DFGame* game = running ? running->GetGame() : nullptr;
    const DFWorld* world = running ? running->GetWorld() : nullptr;
    const DFLevel* level = world ? world->GetLevel() : nullptr;
    if (index == 0) {
        if (level) std::snprintf(out, sizeof out, "%s", level->name.c_str());
    } else if (index == 1) {
        if (!game || !world) return;
        // The larger of the two, compared as the unsigned scores they are.
        const uint32_t best = std::max(uint32_t(world->hiScore), level ? uint32_t(level->hiScore) : 0u);
        std::snprintf(out, sizeof out, "%s %d", game->GetStatusString(0).c_str(), int(best));
    } else if (index >= 2 && index <= 8) {
        if (game) std::snprintf(out, sizeof out, "%s", game->GetStatusString(index - 1).c_str());
    }
}
