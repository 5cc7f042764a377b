#include "game/screens/InGameHud.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "game/DFWorld.h"
#include "game/TestDriftfold.h"
#include "game/levels/DFLevel.h"
#include "game/shell/DFGame.h"
#include "ui/UILabel.h"

namespace {
// The display exists once: its state is the program's, built before start-up.
struct HudState {
    std::vector<int> messages;  // the front one is on screen
    std::vector<float> durations;  // parallel to messages
    UILabel* statusLabel = nullptr;  // "lbStatus", found when uiInGame shows
    float statusTimeLeft = 0.0f;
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

void UpdateLivesDisplay(UIForm*) {}

void UpdateBombsDisplay(UIForm*) {}

void RefreshUpgradeDisplay(UIForm*) {}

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
