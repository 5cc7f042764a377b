// ScreenSupport: what the screen handlers share: the shell and world they
// were bound to, controls found by name and kind, the screen-change sound,
// the change from one screen to another and the typed-out labels of a
// screen.
#pragma once

class DFGame;
class DFWorld;
struct HudState;
struct PageShow;
struct SplashState;
class UIForm;
class UILabel;
class UIPicture;
class UIBaseControl;

// What the screens work on and keep: the game at game/'s root owns one and
// hands it to the screen forms as it binds them. The shell is set once it is
// built, the world once it is built; each is null again as it is taken down.
// The screens' state lives as long as the game (GameScreens).
struct ScreenContext {
    DFGame* shell = nullptr;
    DFWorld* world = nullptr;
    HudState* hud = nullptr;
    SplashState* splash = nullptr;
    PageShow* credits = nullptr;
    PageShow* story = nullptr;
};
// The context the form was bound with; an empty one (no shell, no world) for
// a form no game bound, or none.
const ScreenContext& Screens(const UIForm* form);
// Hands the context to a screen form for its callbacks; null takes it back.
void AttachScreens(UIForm* form, const ScreenContext* screens);
// The shell's form by its GameForm number, or null.
UIForm* ShellForm(const ScreenContext& screens, int index);
// Null when the form has no control of that name and kind.
UILabel* FindLabel(const UIForm* form, const char* name);
UIPicture* FindPicture(const UIForm* form, const char* name);
// Sound 17, which every screen change made by a button plays.
void PlayScreenSound(const ScreenContext& screens);
// Hides the form and shows the shell's form of that number (with effects).
void SwitchScreen(UIForm* from, int to);
// The menu screen given, or profile creation while there is no pilot: a
// game of the player's is played by a pilot, who is asked for first, as on
// the first run. The game inside the editor reaches its menus after a test
// of the level editor's, with no pilot made yet.
UIForm* MenuOrFirstPilot(const ScreenContext& screens, int menu);
// Loads a saved game state (an attract demo, "Credits.bin") into the live
// world as the backdrop of a screen: from the game archive when it has the
// entry, else from the media folder. A missing or unreadable file leaves the
// world as it was and returns false. The player's game mode and selected
// mission stay what they were, and the physics world's pause follows the
// loaded state's.
bool LoadBackdropState(const ScreenContext& screens, const char* fileName);
// Empties "lbTooltip" and types out every label of the form.
void RevealScreenLabels(UIForm* form);
// The number a control's name carries from its first digit ("pcLevel07"
// is 7, "bnAchieve10" is 10); 0 when the name has no digit.
int NumberInName(const UIBaseControl* control);
// A volume slider's value, 0 at its minimum whatever the minimum is; -1
// when the control is no slider.
float SliderVolume(const UIBaseControl* control);
