/*
 * Defines the single shared RenderImports record; every member starts null.
 */
#include "render/RenderImports.h"

RenderImports g_RenderImports;
