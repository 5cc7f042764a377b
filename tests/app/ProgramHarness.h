// Runs the whole program in this process with a scripted pass hook, its own
// settings, runtime and working folders, and message boxes and the game's
// quit question answered by the test.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/WinMain.h"
#include "core/PathResolver.h"

struct ProgramRun {
    // Each pass ticks exactly once unless the test changes the clock step.
    static inline int64_t clockStep = 1;
    static inline int64_t now = 0;
    static inline std::function<void(int pass)> onPass;
    static inline std::function<void(int ms)> onSleep;
    // Runs once when the loop is about to start (window shown, engine up).
    static inline std::function<void()> onStart;
    // Runs as each step of start-up ends.
    static inline std::function<void(StartupStep step)> onStartupStep;
    // Message boxes and quit questions answered, and the answer they get
    // (IDYES or IDNO). The quit question is answered after the pass that
    // shows it, through its "lbYes" or "lbNo", unless answerQuit is off.
    static inline int prompts = 0;
    static inline std::vector<std::string> asked;  // the message boxes' texts, in turn
    static inline int promptAnswer = 6;  // IDYES
    static inline bool answerQuit = true;
    // Whether the passes draw; off, a pass runs everything else of the loop.
    static inline bool draw = true;

    std::filesystem::path folder;

    // Settings written before the run; -1 leaves a value unset.
    explicit ProgramRun(int layoutSize = 1, int fullscreen = 0);
    ~ProgramRun();
    int Run();
    // The editor program (the host in editor mode) in place of the game.
    int RunEditor();

    // The build's run folder, where the generated media are.
    static std::filesystem::path GeneratedRun();
    // Copies the build's packed media ("VTMedia.kzf") and the default font
    // into the run's folder; false when the build made none.
    bool CopyPackedMedia() const;
    // Copies the editor's packed media ("Data.kzf") into the run's folder.
    bool CopyEditorMedia() const;
};

// The program's media folder for a test's span, as main() sets it from the
// program's own folder.
struct ScopedMediaRoot {
    explicit ScopedMediaRoot(const std::string& folder) { SetMediaRoot(folder); }
    ~ScopedMediaRoot() { SetMediaRoot(""); }
    ScopedMediaRoot(const ScopedMediaRoot&) = delete;
    ScopedMediaRoot& operator=(const ScopedMediaRoot&) = delete;
};

class DFProfile;

// Marks the 0-based mission won in the profile as a win leaves it: completed,
// and every mission next to it on the kit's mission map open. False without
// the map.
bool MarkMissionWon(DFProfile& profile, int mission);

// Writes a "profiles.bin" holding one profile of this name that has won
// mission 1, which opened missions 2 and 7; false when it could not be
// written.
bool WriteOneWinnerProfile(const std::filesystem::path& path, const char* name);
