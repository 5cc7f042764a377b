/*
 * Defines the single global GameImports record, whose hooks all start unset.
 */
#include "game/shell/GameImports.h"

GameImports g_GameImports;
