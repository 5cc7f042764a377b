/*
 * Runs the program's own WinMain inside the test process under a script. A ProgramRun gives each
 * run a fresh temp folder, points the XDG folders and working folder at it, seeds the registry's
 * layout and fullscreen values, and installs main-loop hooks. The hooks read a fake clock that
 * advances by clockStep, call onPass after each pass and onSleep on each sleep, answer the quit
 * question on screen, and answer message boxes with promptAnswer. Passing 2000 passes or sleeps
 * fails the test and asks for shutdown. Helpers write a profiles file holding one player who has
 * won mission 0.
 */
#include "ProgramHarness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "core/RegistrySettings.h"
#include "game/TestDriftfold.h"
#include "game/screens/SplashAndDialogs.h"
#include "core/MemoryFile.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {
// Each read adds clockStep to now and returns it, so with clockStep 1 the reads give 1, 2, 3.
// onStart runs only on a read made while now is still 0.
int64_t Counter()
{
    // The frame timer's first read happens just before the loop starts.
    if (ProgramRun::now == 0 && ProgramRun::onStart) ProgramRun::onStart();
    return ProgramRun::now += ProgramRun::clockStep;
}

// A script that never ends the run fails instead of hanging.
constexpr int kMaxPasses = 2000;
// Counted across one run and set back to 0 by each ProgramRun.
int g_sleeps = 0;

// The quit question on screen (showing or shown, not on its way out) is
// answered as a player would, by its "lbYes" or "lbNo".
void AnswerQuitQuestion()
{
    const TestDriftfold* running = GetRunningGame();
    UIForm* dialog = running && running->GetGame() ? running->GetGame()->GetForm(kFormDlgYesNo) : nullptr;
    // Acts only when the running game's yes/no form is up for the quit request, whose onYes is
    // QuitYes; other yes/no questions are left to the script.
    if (!dialog || g_YesNoRequest.onYes != QuitYes) return;
    if (dialog->GetState() != kUIShowing && dialog->GetState() != kUIShown) return;
    UIBaseControl* button = dialog->FindControl(ProgramRun::promptAnswer == IDYES ? "lbYes" : "lbNo");
    if (!button) return;
    // prompts counts both these answers and the message boxes answered in AnswerBox.
    ++ProgramRun::prompts;
    button->RaiseCallback(kUIAction);
}

void AfterPass(int pass)
{
    // onPass runs before the quit question is answered, so a close request the script pushes needs
    // no answer of its own.
    if (ProgramRun::onPass) ProgramRun::onPass(pass);
    if (ProgramRun::answerQuit) AnswerQuitQuestion();
    if (pass == kMaxPasses) {
        ADD_FAILURE() << "the program was still running after " << kMaxPasses << " passes";
        RequestShutdown();
    }
}

void Sleep(int ms)
{
    if (ProgramRun::onSleep) ProgramRun::onSleep(ms);
    if (++g_sleeps == kMaxPasses) {
        ADD_FAILURE() << "the program was still idle after " << kMaxPasses << " sleeps";
        RequestShutdown();
    }
}

// Title and flags are ignored; a null text is recorded as an empty string.
int AnswerBox(const char* text, const char*, unsigned)
{
    ProgramRun::asked.emplace_back(text ? text : "");
    ++ProgramRun::prompts;
    return ProgramRun::promptAnswer;
}

void StepEnded(StartupStep step)
{
    if (ProgramRun::onStartupStep) ProgramRun::onStartupStep(step);
}

// Run copies draw into this shared set before each WinMain call; the other fields stay as built
// here.
MainLoopHooks g_hooks{{Counter, 60, nullptr}, AfterPass, Sleep, nullptr, -1, true, StepEnded};
}  // namespace

ProgramRun::ProgramRun(int layoutSize, int fullscreen)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's names and the pid keep runs of parallel test processes apart; removing the folder
    // first drops anything a killed earlier run left.
    folder = std::filesystem::temp_directory_path() /
        (std::string("vantrel-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

    DWORD value = 0;
    int missing = 0;
    // The read opens the key for the writes below. A negative layoutSize or fullscreen leaves that
    // value as stored.
    RegistryKey key = RegistryReadDword("Software\\Quenmire\\Vantrel", "LayoutSize", value, missing);
    if (layoutSize >= 0) RegistryWriteDword(key, "LayoutSize", DWORD(layoutSize));
    if (fullscreen >= 0) RegistryWriteDword(key, "Fullscreen", DWORD(fullscreen));
    RegistryClose(key);

    // These members are static and outlive a run, so each new run starts them from their defaults.
    clockStep = 1;
    g_sleeps = 0;
    now = 0;
    onPass = nullptr;
    onSleep = nullptr;
    onStart = nullptr;
    onStartupStep = nullptr;
    prompts = 0;
    asked.clear();
    promptAnswer = IDYES;
    answerQuit = true;
    draw = true;
    SetMessageBoxHandler(AnswerBox);
    SetMainLoopHooks(&g_hooks);
}

ProgramRun::~ProgramRun()
{
    // The hooks go first, so nothing calls a script's lambdas once its captures are gone.
    SetMainLoopHooks(nullptr);
    SetMessageBoxHandler(nullptr);
    onPass = nullptr;
    onSleep = nullptr;
    onStart = nullptr;
    onStartupStep = nullptr;
    std::error_code ec;
    // The working folder leaves the run's folder before that folder is removed; the error codes
    // keep failures from throwing in a destructor.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(folder, ec);
}

int ProgramRun::Run()
{
    g_hooks.draw = draw;
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW);
}

int ProgramRun::RunEditor()
{
    g_hooks.draw = draw;
    return WinMain(nullptr, nullptr, const_cast<char*>(""), SW_SHOW, ProgramKind::kEditor);
}

std::filesystem::path ProgramRun::GeneratedRun() { return std::filesystem::path(VANTREL_BINARY_DIR) / "run"; }

bool ProgramRun::CopyPackedMedia() const
{
    const std::filesystem::path from = GeneratedRun();
    std::error_code ec;
    for (const char* name : {"VTMedia.kzf", "arial.kft"}) {
        // copy_file fails when the file is already there, so a second call returns false.
        std::filesystem::copy_file(from / name, folder / name, ec);
        if (ec) return false;
    }
    return true;
}

bool ProgramRun::CopyEditorMedia() const
{
    std::error_code ec;
    std::filesystem::copy_file(GeneratedRun() / "Data.kzf", folder / "Data.kzf", ec);
    return !ec;
}

bool MarkMissionWon(DFProfile& profile, int mission)
{
    MemoryFile text((std::string(VANTREL_SOURCE_DIR) + "/media/text/MissionAdjacency.txt").c_str());
    const std::vector<std::vector<uint8_t>> map = ReadMissionAdjacency(text);
    // An out-of-range mission returns false and leaves the profile unchanged; otherwise the
    // mission is unlocked and flagged 1, and every mission its adjacency row lists is unlocked.
    if (mission < 0 || size_t(mission) >= map.size()) return false;
    profile.SetMissionUnlocked(mission, true);
    profile.SetMissionFlags(mission, 1);
    for (uint8_t next : map[size_t(mission)]) profile.SetMissionUnlocked(next, true);
    return true;
}

bool WriteOneWinnerProfile(const std::filesystem::path& path, const char* name)
{
    DFProfile profile;
    profile.SetName(name);
    profile.SetEmpty(false);
    profile.Reset();
    if (!MarkMissionWon(profile, 0)) return false;
    MemoryFile payload(1024);
    WriteProfilesPayload(payload, {&profile}, 0, nullptr, 0);
    // The parent folders are made first, so a path under a fresh data folder can be saved.
    std::filesystem::create_directories(path.parent_path());
    return payload.SaveCompressed(path.c_str());
}
