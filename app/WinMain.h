// The program's spine: the entry routine, the engine's start-up and shutdown
// in their places (EngineServices does the making and deleting), the message
// loop with its fixed-step frame, and the shutdown sequence that runs at most
// once.
#pragma once

#include "app/EngineServices.h"
#include "core/FrameTimer.h"

class AppWindow;

// Which program the shell runs: the game (the host in game mode running the
// game as its test mode), or the editor (the host in editor mode on an empty
// scene; F5 runs the game inside it).
enum class ProgramKind { kGame, kEditor };

int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand,
            ProgramKind kind = ProgramKind::kGame);
ProgramKind GetProgramKind();
void LoadSettings(AppWindow& window, const char* commandLine);
void StartupEngine();
// One pass of the main loop; true when the program is to quit.
bool RunFrame(bool tick, float fps);
void ShutdownEngine();
void ShutdownGraphics();
// The shutdown sequence (once per process), then the quit message.
void RequestShutdown();

// The frame-rate read-out: drawn at (10, 10) only while this and
// g_FrameRateFont are set; the program itself sets neither, so it is a
// developer's switch.
extern bool g_ShowFrameRate;

// The steps of start-up a caller may be told of as each ends: the window
// opened, the engine started (device, singletons, input, archive), the start
// scene loaded, the game built (shell and world) with its splash shown.
enum class StartupStep { kWindow, kEngine, kStartScene, kGame };

// Seams for tests and replays: the frame clock, a call after every pass of
// RunFrame (with the number of passes so far), the idle sleep, a call once
// the engine has started (before the first pass), a windowed layout in
// place of the settings', whether the passes draw, and a call as each
// start-up step ends. Null members (layout -1, draw true) keep the real
// behaviour. A pass that does not draw runs everything else of the loop
// (input, updates, forms, sound, saves) and leaves the window's picture as
// it was; no screenshot is taken.
struct MainLoopHooks {
    FrameTimer::Clock clock{};
    void (*afterPass)(int passes) = nullptr;
    void (*sleep)(int milliseconds) = nullptr;
    void (*afterStartup)() = nullptr;
    int layout = -1;
    bool draw = true;
    void (*startupStep)(StartupStep step) = nullptr;
};
void SetMainLoopHooks(const MainLoopHooks* hooks);
