// InGameHud: the head-up display (uiInGame) and the pause screen
// (uiDlgPause), and the status-message queue through which the world and the
// level announce events on the display: a message shows when it reaches the
// front of the queue, for its own duration.
#pragma once

#include <vector>

#include "game/shell/StatusMessages.h"
#include "game/world/WorldEvents.h"

class UIBaseControl;
class UIForm;
struct ScreenContext;

void BindInGame(UIForm* form);
void BindDlgPause(UIForm* form);

// uiInGame's handlers. Showing it starts play on the display (the mode's
// controls, the counts, the music of play); hiding it returns the menu
// music. The per-frame update runs the status queue, the blinking upgrade
// picture, the progress bar, the population and the music title.
void InGameShow(UIForm* form);
void InGameHide(UIForm* form);
void InGameHudUpdate(UIForm* form, float dt);
// The music slider (its minimum is silence) and the next-track button.
void MusicVolumeChanged(UIForm* form, UIBaseControl* control);
void MusicNextClicked(UIForm* form, UIBaseControl* control);
// The pause screen: resume eases back in from a standstill; exit asks the
// player to confirm that the game is saved and left.
void PauseResume(UIForm* form, UIBaseControl* control);
void PauseExit(UIForm* form, UIBaseControl* control);

// The lives, bombs and upgrade parts of uiInGame drawn from the world: the
// world calls them when its display flags are set, a bomb launch for the
// bombs.
void UpdateLivesDisplay(UIForm* form);
void UpdateBombsDisplay(UIForm* form);
void RefreshUpgradeDisplay(UIForm* form);
// The picture of the level (0..12) blinks, the one before stops blinking;
// level 13 has none.
void UpdateUpgradeDisplay(UIForm* form, int level);
int GetBlinkingUpgradeLevel();

// The world's listener: shows what the world announces on uiInGame, the
// tips form and the post-game screens. False for a score, multiplier or tip
// the forms have no control for.
bool ShowWorldEvent(DFWorld& world, const WorldEvent& event);

// Queues status message index (a StatusMessage) for that many seconds; when the queue was
// empty and the display has its status label, the message shows at once.
void ShowStatusMessage(const ScreenContext& screens, int index, float seconds);
// Empties both queues (every new game).
void ClearStatusMessages();
const std::vector<int>& GetStatusMessageQueue();
const std::vector<float>& GetStatusDurationQueue();
// The text of message index (at most 255 characters): the level's name, the
// hi-score line, or a status string.
void FormatStatusMessage(const ScreenContext& screens, int index, char (&out)[256]);
