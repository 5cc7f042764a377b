/*
 * Defines the one global CoreImports record; its function-pointer members all start null.
 */
#include "core/CoreImports.h"

CoreImports g_CoreImports;
