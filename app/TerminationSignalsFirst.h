// TerminationSignalsFirst: a program's termination signals caught from its
// first instruction on. Included once, by a program's entry file: the
// handlers go in before any library's start-up code or any of the program's
// constructors runs, and main and start-up honour what came.
#pragma once

#include "platform/TerminationSignals.h"

namespace {
void CatchTerminationSignalsFirst(int, char**, char**) { PlatformInstallTerminationHandlers(); }
[[gnu::used, gnu::section(".preinit_array")]] void (*g_catchSignalsFirst)(int, char**,
                                                                          char**) = CatchTerminationSignalsFirst;
}  // namespace
