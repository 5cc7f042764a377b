// MainMenuScreens: the hub of the front end (uiMainMenu), with the attract
// demo behind it, and the two profile screens (uiProfileCreate,
// uiProfileSelect).
#pragma once

class DFGame;
class UIBaseControl;
class UIForm;
class UIListBox;

void BindMainMenu(UIForm* form);
void BindProfileCreate(UIForm* form);
void BindProfileSelect(UIForm* form);

// uiMainMenu: showing it sets the demo ship's full loadout and the attract
// mode; hiding it for any screen ends the demo, and its ship warps out
// unless a game is being played.
void MainMenuShow(UIForm* form);
void MainMenuHide(UIForm* form);

// uiProfileCreate. A name taken already (in any case) or an empty name is
// answered by a message; any other becomes the new current profile with the
// tips box's choice. When the current pilot has a saved game, which the
// profile file keeps only for the current pilot, the player is asked first;
// "No" leaves the screen as it is.
void ProfileCreateShow(UIForm* form);
void ToggleTipsCheckBox(UIForm* form, UIBaseControl* control);
void ProfileCreateOK(UIForm* form, UIBaseControl* control);
// The tips box's state (1 ticked); ticked each time the screen shows.
bool IsTipsBoxTicked();

// uiProfileSelect: the list, choosing the highlighted profile, and the
// delete question. Choosing another pilot than the current one, who has a
// saved game, asks first; "No" keeps the current pilot, highlighted again.
void ProfileSelectShow(UIForm* form);
void ProfileSelectChoose(UIForm* form, UIBaseControl* control);
void ProfileSelectDelete(UIForm* form, UIBaseControl* control);
// The profiles' names in list order, the current one selected.
void FillProfileList(const DFGame& game, UIListBox* list);
