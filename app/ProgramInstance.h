// ProgramInstance: the programs' single-instance locks, one fixed name each
// (the game and the editor may run side by side, but not twice), taken when
// first asked and kept until the process ends.
#pragma once

// Whether another instance held the lock when this process first asked (the
// lock is taken then and kept until exit).
bool InstanceAlreadyRunning(bool editor = false);
// Restores the running instance's window and brings it to the front.
void ActivateRunningInstance(bool editor = false);
