/*
 * Holds the program's single global GameImports object, g_GameImports.
 */
#include "game/GameImports.h"

GameImports g_GameImports;
