// LevelEditor: the handlers of the level and script editor's form
// ("uiLevelEditor"), which edits the running game's levels and spawn scripts
// in the live play field. The level panel edits the world's current level
// (name, hi-score, background, the list of its scripts); the script panel
// edits one script of its own, recording keys with mouse clicks in the field
// at a running record time and playing them back. The editor program loads
// the form while the game runs; the game itself never does. The state is the
// program's one editor, shared by every handler.
#pragma once

class DFScript;
class DFWorld;
class UIBaseControl;
class UIForm;
class UIListBox;

// What the editor asks of the program that shows it: the file dialogs
// (filter: pairs of description and pattern; path: 260 characters preset
// to the default name; the chosen filter index on confirmation, else 0) and
// the status line. Unset members make the dialogs cancel and the status
// silent. Tests answer the dialogs through their own.
struct LevelEditorHost {
    int (*openFile)(const char* filter, char* path, const char* initialFolder) = nullptr;
    int (*saveFile)(const char* filter, char* path, const char* initialFolder, const char* defaultExtension) = nullptr;
    void (*showStatus)(const char* text) = nullptr;
};
void SetLevelEditorHost(const LevelEditorHost& host);

// The form's bind function: every handler, and the script panel moved up
// onto the level panel's place.
void BindLevelEditor(UIForm* form);
// Shown: a fresh script, the level panel, a new ship with the full
// autopilot loadout, and the world's speed ramp off so a slowed game stays
// slow. Hidden: the script goes, the ramp is on again.
void LevelEditorShow(UIForm* form);
void LevelEditorHide(UIForm* form);
// Per frame: progress, recording and playback, the arrow keys on "slTime",
// and a field that never runs out of ships or lives.
void LevelEditorUpdate(UIForm* form, float dt);

void LevelEditorRefreshLevel(UIForm* form);
void LevelEditorRefreshScript(UIForm* form, const DFScript* script);
void LevelEditorRefreshStats(const DFScript* script);
void LevelEditorFillKeyList(const DFScript* script, UIListBox* list);
// A key of the current kind at the record time where the cursor meets the
// play plane: inserted in time order when recording, and spawned either way.
void LevelEditorPlaceKey(DFWorld* world, DFScript* script, bool record);

// The key list's row of a key: "A1 0.50" and so on; "UNKNOWN" for a type
// no kind button places.
void FormatScriptKeyRow(int type, float time, char* out, int size);

// The level editor's panels.
enum LevelEditorPanel : int { kPanelNone = 0, kPanelLevel = 1, kPanelScript = 2 };

// For tests and the host: the script panel's script (null while hidden),
// the panel shown (a LevelEditorPanel) and the record time.
DFScript* GetLevelEditorScript();
int GetLevelEditorMode();
float GetLevelEditorRecordTime();
