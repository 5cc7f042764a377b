// MainMenuScreens: the hub of the front end (uiMainMenu) and the two
// profile screens (uiProfileCreate, uiProfileSelect).
#pragma once

class UIForm;

void BindMainMenu(UIForm* form);
void BindProfileCreate(UIForm* form);
void BindProfileSelect(UIForm* form);
