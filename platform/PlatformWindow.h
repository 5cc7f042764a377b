// The program's main SDL window, as far as code outside the window layer
// needs it (message-box owner, title). The window layer sets it.
#pragma once

struct SDL_Window;

void PlatformSetMainWindow(SDL_Window* window);
SDL_Window* PlatformMainWindow();
void PlatformSetWindowTitle(const char* title);
