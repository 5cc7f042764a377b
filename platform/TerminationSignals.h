// Termination signals (SIGTERM, SIGINT, SIGHUP from a closed terminal,
// SIGQUIT): a request from the system or the user at a terminal to end the
// program. The message pump turns one into the
// message a confirmed quit sends (WM_DESTROY to the main window), so the
// program ends through its normal shutdown, saves included, without asking.
#pragma once

// Installs the handlers and ignores SIGPIPE, through system calls alone: safe
// before any library's start-up code has run (a program's first act).
void PlatformInstallTerminationHandlers();
// The same, and SDL is told to keep its own handlers off.
void PlatformCatchTerminationSignals();
// True once per signal received since the last call.
bool PlatformTakeTerminationRequest();
// Whether a signal has come that no PlatformTakeTerminationRequest has taken
// yet; takes nothing. Start-up asks between its long steps and skips the
// rest once one has come.
bool PlatformTerminationRequested();
