// The size a window really has on screen. SDL reports the size it asked for:
// under an X server without a window manager a desktop full-screen request
// leaves the window at its old size while SDL reports the desktop's, and the
// picture (letterboxed into the reported size) would show only a corner.
// Present and the mouse mapping use these instead. The size is read from the
// display server when the window may have changed (the event pump notes every
// size, show or state event) and kept in between.
#pragma once

struct SDL_Window;

// The drawable in pixels (what GL draws into).
void PlatformGetRealDrawableSize(SDL_Window* window, int& width, int& height);
// The same in window coordinates, as mouse positions arrive.
void PlatformGetRealWindowSize(SDL_Window* window, int& width, int& height);
// The window may have changed size: the next query reads it again.
void PlatformNoteWindowChanged();
