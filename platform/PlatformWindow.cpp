/*
 * Holds the main SDL window in one file-level pointer; setting the title does nothing until a
 * window is set.
 */
#include "platform/PlatformWindow.h"

#include <SDL.h>

namespace {
SDL_Window* g_mainWindow = nullptr;
}

void PlatformSetMainWindow(SDL_Window* window) { g_mainWindow = window; }

SDL_Window* PlatformMainWindow() { return g_mainWindow; }

void PlatformSetWindowTitle(const char* title)
{
    if (g_mainWindow) SDL_SetWindowTitle(g_mainWindow, title ? title : "");
}
