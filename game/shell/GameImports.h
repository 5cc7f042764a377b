// GameImports: every call the game makes upward to the program shell above
// it, in one record. The program shell fills it at start-up
// (app/EngineWiring.cpp); tests fill what they need. An unset member means
// the feature is off, never a crash.
#pragma once

// The application window's display modes, which the video options offer and
// change; app/ provides them from its window.
struct GameWindowHooks {
    // The layouts the display offers, in the window's order, by layout index.
    int (*supportedLayoutCount)() = nullptr;
    int (*supportedLayout)(int i) = nullptr;
    // What the window has now.
    int (*layoutIndex)() = nullptr;
    bool (*isFullscreen)() = nullptr;
    // Resizes the window (and the device) to the layout, windowed or full
    // screen; the window may take something else than asked.
    void (*changeWindowSize)(int layout, bool fullscreen, bool refreshCap) = nullptr;
    // Whether the window is the editor program's, the game running inside
    // it: its state is then the editor's, none of the player's settings.
    // Unset: the window is the game's own.
    bool (*isEditorsWindow)() = nullptr;
};

struct GameImports {
    // The window's display modes; app/. Unset: no modes offered, none applied.
    GameWindowHooks window;
};
extern GameImports g_GameImports;
