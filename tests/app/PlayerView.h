// What a player at the screen sees of the running program, for the tests
// that play it through the input feed: the game's shell and world, and the
// form that stands in front.
#pragma once

#include "game/TestDriftfold.h"
#include "game/shell/DFGame.h"
#include "ui/UIForm.h"

inline DFGame* RunningGameShell()
{
    TestDriftfold* running = GetRunningGame();
    return running ? running->GetGame() : nullptr;
}

inline DFWorld* RunningGameWorld()
{
    TestDriftfold* running = GetRunningGame();
    return running ? running->GetWorld() : nullptr;
}

// The form a player acts on: a dialog or the tip over the rest, else the
// screen that stands fully shown; -1 while screens change.
inline int ShownScreen(const DFGame& shell)
{
    for (int form : {kFormDlgYesNo, kFormDlgOK, kFormJITT, kFormDlgPause})
        if (shell.GetForm(form)->GetState() == kUIShown) return form;
    for (int form = 0; form < kFormCount; ++form)
        if (shell.GetForm(form)->GetState() == kUIShown) return form;
    return -1;
}
