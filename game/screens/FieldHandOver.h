// FieldHandOver: whose game the field plays (DFGame::GetGameInPlay) changes
// in one place, by one table: a launch from the menus, a saved game
// continued, the level editor's Test or Play, "Save and exit", a game's
// report, and the game's end (the program quitting, the editor closing or
// leaving its game, a termination signal). A pilot's game the field is
// taken from is never lost on the way: one that goes on is saved as the
// pause screen's "Save and exit" saves it, and one already over, its report
// on its way, ends as that report ends it.
#pragma once

#include "game/shell/DFGame.h"

struct ScreenContext;

enum class FieldChange { kLaunch, kContinue, kLevelTest, kSaveAndExit, kReport, kGameEnds };

// What becomes of a pilot's game in play that the field is taken from.
// Whenever its report is on its way (the game over), it is settled as that
// report settles it; else:
enum PilotsGameKept {
    // Saved when it goes on (a level runs, and a ship or
    // a life is left); one that does not is left as it was.
    kKeptWhileGoingOn,
    // Saved as it stands: the pause screen's "Save and exit" promised it.
    kKeptAsItStands,
    // Nothing: the report settles its game itself as it shows.
    kSettledByReport,
};

// One row of the table.
struct FieldChangeRule {
    FieldChange change;
    // Whose game the field plays after it.
    GameInPlay after;
    // What becomes of a pilot's game in play, before the change.
    PilotsGameKept keeps;
    // What was kept is written at once. "Save and exit" writes once the
    // field is cleared, and the game's end with the rest of the profiles.
    bool writesNow;
    // The backdrop picture a level test put up goes: another game takes the
    // field, or the game it was put up for ends ("Save and exit", its
    // report) and the menus come. (A saved game's load takes it down
    // itself, and the game's end with the world.)
    bool takesDownTestBackdrop;
};
const FieldChangeRule& FieldChangeRuleOf(FieldChange change);

// Carries the change out by its row; returns whose game the field played
// before it. Nothing without a shell.
GameInPlay HandOverField(const ScreenContext& screens, FieldChange change);
