// ProgramInstance: the program's single-instance lock, under a fixed name,
// taken when first asked and kept until the process ends.
#pragma once

// Whether another instance held the single-instance lock when this process
// first asked (the lock is taken then and kept until exit).
bool InstanceAlreadyRunning();
// Restores the running instance's window and brings it to the front.
void ActivateRunningInstance();
