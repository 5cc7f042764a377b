/*
 * The one global record of upward calls; each hook is null until filled.
 */
#include "ui/UIImports.h"

UIImports g_UIImports;
