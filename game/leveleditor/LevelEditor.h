// LevelEditor: the handlers of the level and script editor's form
// ("uiLevelEditor"), which edits the running game's levels and spawn scripts
// in the live play field. The level panel edits the world's current level
// (name, hi-score, background, the list of its scripts), or the level it
// made its own, kept beside a game in play on another; the script panel
// edits one script of its own, recording keys with mouse clicks in the field
// at a running record time and playing them back. The editor program loads
// the form while the game runs; the game itself never does. The editor's
// state belongs to whoever binds the form (the editor program), and every
// handler of the form shares it.
#pragma once

#include <memory>
#include <string>

#include "game/levels/DFScript.h"
#include "ui/UnsavedWorkQuestion.h"

class DFLevel;
class DFWorld;
class UIBaseControl;
class UIForm;
class UILabel;
class UIListBox;
class UISlider;

// What the editor asks of the program that shows it: the file dialogs
// (filter: pairs of description and pattern; path: 260 characters preset
// to the default name; the chosen filter index on confirmation, else 0),
// the status line, and a question answered Yes, No or Cancel (IDYES, IDNO,
// anything else cancels). Unset members make the dialogs and the question
// cancel and the status silent. Tests answer them through their own.
struct LevelEditorHost {
    int (*openFile)(const char* filter, char* path, const char* initialFolder) = nullptr;
    int (*saveFile)(const char* filter, char* path, const char* initialFolder, const char* defaultExtension) = nullptr;
    void (*showStatus)(const char* text) = nullptr;
    int (*ask)(const char* question) = nullptr;
};

// The panel shown: 0 none yet, 1 the level, 2 the script.
enum LevelEditorPanel : int { kPanelNone = 0, kPanelLevel = 1, kPanelScript = 2 };

// One editor's state: the panel, the script panel's script (null until the
// form is first shown, then kept while it is hidden), the level panel's own
// level, whether either holds changes not saved, recording and playback,
// the controls it updates, and the program it asks for files, questions and
// the status line.
struct LevelEditorState {
    int mode = kPanelNone;  // a LevelEditorPanel
    bool recording = false;
    int keyKind = 0;
    float recordTime = 0.0f;
    bool playing = false;
    float shipTimer = 0.0f;
    UISlider* progress = nullptr;
    UIListBox* scripts = nullptr;
    UIListBox* keys = nullptr;
    UILabel* duration = nullptr;
    UILabel* ambients = nullptr;
    UILabel* enemies = nullptr;
    UILabel* bosses = nullptr;
    std::unique_ptr<DFScript> script;
    // The level the level panel made its own by opening, making or editing
    // it, shared with the world that plays it; over a pilot's game in play
    // (a mission launched, a saved game continued) it is kept beside the
    // game, which plays its own, until Test or Play puts it in the field (an
    // edit of the game's level, shown, takes a copy read from its file). It
    // stays with the editor when the game ends or the world is given another
    // level; the panel goes on showing and editing it, and the next showing
    // gives it back to the world unless the world's is in a game in play.
    // Null while the panel has only shown the world's level.
    std::shared_ptr<DFLevel> level;
    // The level the panel last showed (compared, never read) and whether the
    // field played it then: the panel follows a change of either.
    const DFLevel* shownLevel = nullptr;
    bool shownInField = true;
    // The file the script was opened from or last saved to; empty for a new one.
    std::string scriptFile;
    // The file the script was opened from when it read only in part, until a
    // save over it: the first such save asks before it replaces the file
    // (the level knows its own, DFLevel::IsReadWhole). Empty otherwise.
    std::string scriptReadInPart;
    // Changes not saved: the level's since it was opened, made or saved; the
    // script's (keys recorded or reset, its difficulty or duration) since
    // then too.
    bool levelChanged = false;
    bool scriptChanged = false;
    LevelEditorHost host;
};

// The form's bind function: the editor's state for every handler, the
// handlers, and the script panel moved up onto the level panel's place. The
// state outlives the form's use.
void BindLevelEditor(UIForm* form, LevelEditorState& editor);
// Shown: the script kept from the last showing (a new one the first time),
// the level the panel made its own back in the world (stopped) when the
// world plays another in no game in progress (a game in play keeps its
// level, and the panel shows its own beside it), the level panel, a new ship
// with the full autopilot loadout unless a pilot's game in play keeps its
// own, and the world's speed ramp off so a slowed game stays slow.
// Hidden: a box still being typed in gives the level its text, a recording
// ends as "bnRecord" ends it, playback stops, the ramp is on again; the
// script and the level stay.
void LevelEditorShow(UIForm* form);
void LevelEditorHide(UIForm* form);
// A box still being typed in (the focus on it) gives the level its text as
// its focus loss would; the focus stays on it. Before the work not saved is
// weighed, a close of the program among it.
void LevelEditorTakeTypedText(UIForm* form);
// Per frame: progress, recording and playback, the arrow keys on "slTime",
// and a field that never runs out of ships or lives (a pilot's game in play
// counts its own).
void LevelEditorUpdate(UIForm* form, float dt);

// Whether the level panel's level or the script panel's script holds
// changes not saved.
bool LevelEditorHasUnsavedWork(const LevelEditorState& editor);
// Before the level and the script go with the program (leaving says why, as
// in "before closing the editor"): for each that holds changes not saved,
// asks whether to save them; Yes chooses the file through the save dialog
// and settles its write into saves, made once the whole close goes ahead.
// True when they may go: nothing changed, a save is settled, or the changes
// are to be dropped; false when they stay: a question was cancelled or could
// not be asked, the save dialog was cancelled, or the file chosen is the one
// read only in part and the question before it is replaced ("Replace the
// whole file with what was read?") was not answered Yes.
bool LevelEditorMayLeave(LevelEditorState& editor, const char* leaving, SettledSaves& saves);

// The level panel from the level it edits; its heading says when the field
// plays another.
void LevelEditorRefreshLevel(UIForm* form);
void LevelEditorRefreshScript(UIForm* form, const DFScript* script);
void LevelEditorRefreshStats(LevelEditorState& editor, const DFScript* script);
void LevelEditorFillKeyList(const DFScript* script, UIListBox* list);
// A key of the current kind at the record time where the cursor meets the
// play plane: inserted in time order when recording, and spawned either way.
void LevelEditorPlaceKey(LevelEditorState& editor, DFWorld* world, DFScript* script, bool record);

// The key list's row of a key: "A1 0.50" and so on; "UNKNOWN" for a type
// no kind button places.
void FormatScriptKeyRow(int type, float time, char* out, int size);
