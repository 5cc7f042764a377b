// InGameHud: the head-up display (uiInGame) and the pause screen
// (uiDlgPause), and the status-message queue through which the world and the
// level announce events on the display: a message shows when it reaches the
// front of the queue, for its own duration.
#pragma once

#include <cstdint>
#include <vector>

#include "game/shell/StatusMessages.h"
#include "game/world/WorldEvents.h"

class UIBaseControl;
class UIForm;
class UILabel;
class UIPicture;
struct ScreenContext;

// The display's state in one game: the status queue and the controls it
// found, with what they show now. The game's screen set owns it.
struct HudState {
    std::vector<int> messages;  // the front one is on screen
    std::vector<float> durations;  // parallel to messages
    UILabel* statusLabel = nullptr;  // "lbStatus", found when uiInGame shows
    float statusTimeLeft = 0.0f;
    int blinkingLevel = -1;  // whose upgrade picture blinks; -1 none
    float blinkPhase = 0.0f;
    UIPicture* progressPicture = nullptr;  // "pcWeaponProgress", found when uiInGame shows
    int64_t score = -1;  // the score last announced, which the progress bar shows; -1 none yet
    UILabel* populationLabel = nullptr;  // found at binding
    UILabel* musicLabel = nullptr;  // found at binding
    int shownTrack = -1;  // the track the music label last announced
    int64_t shownPopulation = -1;  // what the population label shows; -1 redraws it
    char musicText[256] = {};  // the title's own buffer: no allocation per frame
    bool tipBehindDialog = false;  // a tip hidden by a box over it, back when play resumes
};

void BindInGame(UIForm* form);
void BindDlgPause(UIForm* form);

// uiInGame's handlers. Showing it starts play on the display (the mode's
// controls, the counts, the music of play); hiding it returns the menu
// music. The per-frame update runs the status queue, the blinking upgrade
// picture, the population and the music title.
void InGameShow(UIForm* form);
void InGameHide(UIForm* form);
void InGameHudUpdate(UIForm* form, float dt);
// The music slider (its minimum is silence) and the next-track button.
void MusicVolumeChanged(UIForm* form, UIBaseControl* control);
void MusicNextClicked(UIForm* form, UIBaseControl* control);
// The pause screen: resume eases back in from a standstill; exit asks the
// player to confirm that the game is saved and left.
void PauseResume(UIForm* form, UIBaseControl* control);
// A tip standing when a box of the game's takes the screen in play (the
// pause screen, the quit question) waits hidden behind it: its panel, wider
// than their box, would stand out on both sides. BringTipBack shows it again
// when play would resume, keeping the game paused until its click; true
// when it did.
void HideTipBehindDialog(const ScreenContext& screens);
bool BringTipBack(const ScreenContext& screens);
void PauseExit(UIForm* form, UIBaseControl* control);

// The lives, bombs and upgrade parts of uiInGame drawn from the world: the
// world calls them when its display flags are set, a bomb launch for the
// bombs. The refresh draws the weapon progress bar anew for the score last
// announced.
void UpdateLivesDisplay(UIForm* form);
void UpdateBombsDisplay(UIForm* form);
void RefreshUpgradeDisplay(UIForm* form);
// The picture of the level (0..12) blinks, the one before stops blinking;
// level 13 has none.
void UpdateUpgradeDisplay(UIForm* form, int level);
// -1 when none blinks or no game bound the display.
int GetBlinkingUpgradeLevel(const ScreenContext& screens);

// The world's listener: shows what the world announces on uiInGame, the
// tips form and the post-game screens; a score also moves the weapon
// progress bar. False for a score, multiplier or tip the forms have no
// control for.
bool ShowWorldEvent(DFWorld& world, const WorldEvent& event);

// Queues status message index (a StatusMessage) for that many seconds; when the queue was
// empty and the display has its status label, the message shows at once.
// Nothing without a game's display state.
void ShowStatusMessage(const ScreenContext& screens, int index, float seconds);
// Empties both queues (every new game).
void ClearStatusMessages(const ScreenContext& screens);
const std::vector<int>& GetStatusMessageQueue(const HudState& hud);
const std::vector<float>& GetStatusDurationQueue(const HudState& hud);
// The text of message index (at most 255 characters): the level's name, the
// hi-score line, or a status string.
void FormatStatusMessage(const ScreenContext& screens, int index, char (&out)[256]);
