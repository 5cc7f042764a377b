// The splash screen of the real program on the packed media, tick by tick
// through the replay harness: the logo, the three attract demos played in
// the live world, the title over a fresh field, the hand-over to profile
// creation or the main menu, the skip, the one-time word about a damaged
// profile file or a folder for it that cannot be made, and the quit question
// answered by a click on "lbYes".
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FormClicks.h"
#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "core/MissingFileLog.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFShip.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "platform/Window.h"
#include "scene/SceneHost.h"
#include "ui/UIBaseControl.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> g_savedNames;
void RecordSavedNames(DFGame& game)
{
    g_savedNames.clear();
    for (int i = 0; i < game.GetProfileCount(); ++i) g_savedNames.push_back(game.GetProfile(i)->GetName());
}

constexpr int kSplashShown = 2;  // start-up shows the splash in the second pass

DFGame* Shell() { return GetRunningGame()->GetGame(); }
DFWorld* World() { return GetRunningGame()->GetWorld(); }
UIForm* Form(int form) { return Shell()->GetForm(form); }
bool Shows(int form, const char* control) { return Form(form)->FindControl(control)->IsVisible(); }

// Input at rest with the cursor mid-screen.
GameRecording Resting(int frames)
{
    GameRecording recording;
    recording.seed = 5;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    recording.frames.assign(size_t(frames), rest);
    return recording;
}

// The mission scene the host shows, or -1.
int CurrentMissionScene()
{
    for (int m = 0; m < DFGame::kMissionSceneCount; ++m)
        if (g_SceneHost->GetScene() == Shell()->GetScene(m)) return m;
    return -1;
}
}  // namespace

// With no profile yet the splash runs its whole timeline: the logo for 5 s,
// the overlay's custom effect with demos 1, 2 and 3 (missions 3, 13 and 25
// of the states tool) at 5, 8 and 11 s, each running its attract state
// uncovered, without touching the player's mode, mission or the physics
// pause; the title at 14 s over a reset world; profile creation 0.1 s after
// 19 s. Closing the window then asks; a click on "Yes" ends the program
// with the profiles written.
TEST(SplashScreen, TheTimelineRunsItsDemosAndHandsOverThenTheQuitQuestionEndsTheRun)
{
    // The window is closed at pass kClose; "Yes" is clicked once the
    // question has shown (its intro takes 0.3 s).
    constexpr int kClose = 1300;
    GameRecording recording = Resting(1500);
    const ScreenPoint yes = ControlCentre("uiDlgYesNo", "lbYes");
    ASSERT_GE(yes.x, 0);
    ClickAt(recording.frames, kClose + 40, yes);
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    DFGame::SetSaveObserver(RecordSavedNames);
    g_savedNames.clear();
    std::vector<int> demoPass, demoScene;
    int titlePass = -1, handOverPass = -1, lastPass = 0, missing = -1;
    bool logoWhileLogo = true, overlayEffect = false, demoAsSaved = true, choicesKept = true, pauseFollows = true;
    float worstCover = 0.0f;
    bool titleReset = false, questionShown = false;
    int scene = -1;
    ReplayGame(recording, [&](int pass) {
        lastPass = pass;
        DFWorld* world = World();
        if (pass == kSplashShown) {
            Shell()->SetGameMode(kGameChallenge);
            Shell()->SetSelectedMission(7);
        }
        const int now = CurrentMissionScene();
        if (demoPass.size() < 3 && titlePass < 0 && now != scene && now != 29 && pass > kSplashShown) {
            demoPass.push_back(pass);
            demoScene.push_back(now);
            demoAsSaved = demoAsSaved && world->attractMode && world->GetShip() && world->GetShip()->autopilot;
            overlayEffect = Shows(kFormSplashScreen, "pcOverlay") &&
                Form(kFormSplashScreen)->FindControl("pcOverlay")->IsEffectKindRunning(kUIEffectCustom);
        }
        scene = now;
        if (demoPass.empty()) logoWhileLogo = logoWhileLogo && Shows(kFormSplashScreen, "pcLogo");
        if (titlePass < 0 && Shows(kFormSplashScreen, "lbTitle")) {
            titlePass = pass;
            titleReset = now == 29 && world->GetTimeScale() == 1.0f && world->timeScaleRamp && world->score == 0 &&
                !Shows(kFormSplashScreen, "pcOverlay");
        }
        if (!demoPass.empty() && titlePass < 0 && !Shows(kFormSplashScreen, "lbTitle")) {
            worstCover = std::max(worstCover, world->fadeAlpha);
            choicesKept = choicesKept && Shell()->GetGameMode() == kGameChallenge && Shell()->GetSelectedMission() == 7;
            pauseFollows = pauseFollows && g_PhysicsWorld->IsPaused() == world->paused;
        }
        if (handOverPass < 0 && Form(kFormProfileCreate)->IsVisible()) {
            handOverPass = pass;
            EXPECT_FALSE(Form(kFormSplashScreen)->IsVisible());
            EXPECT_FALSE(Form(kFormMainMenu)->IsVisible());
            Shell()->SetCurrentProfileIndex(Shell()->GetProfileCount());
            Shell()->AddProfile("Ann");
            missing = g_MissingFileLog->GetCount();
        }
        if (pass == kClose) PlatformPushCloseRequest(PlatformMainWindow());
        if (pass == kClose + 30) {
            UIForm* dialog = Form(kFormDlgYesNo);
            questionShown = dialog->GetState() == kUIShown && dialog->IsModal() &&
                static_cast<UILabel*>(dialog->FindControl("lbLabel"))->GetText() == "Quit Vantrel?";
        }
    });
    ASSERT_EQ(demoPass.size(), 3u);
    EXPECT_TRUE(logoWhileLogo);
    EXPECT_TRUE(overlayEffect);
    EXPECT_EQ(demoScene, (std::vector<int>{2, 12, 24}));
    EXPECT_TRUE(demoAsSaved);
    EXPECT_NEAR(demoPass[0] - kSplashShown, 300, 2);
    EXPECT_NEAR(demoPass[1] - demoPass[0], 180, 1);
    EXPECT_NEAR(demoPass[2] - demoPass[1], 180, 1);
    EXPECT_NEAR(titlePass - demoPass[2], 180, 1);
    EXPECT_NEAR(handOverPass - titlePass, 300 + 6, 2);
    EXPECT_LE(worstCover, 1.0f / 60.0f + 1e-6f);  // only the world's own tick after the hold
    EXPECT_TRUE(choicesKept);
    EXPECT_TRUE(pauseFollows);
    EXPECT_TRUE(titleReset);
    EXPECT_EQ(missing, 0);
    // The click ended the run long before the recording did, saving Ann.
    EXPECT_LT(handOverPass, kClose);
    EXPECT_TRUE(questionShown);
    EXPECT_LT(lastPass, kClose + 50);
    DFGame::SetSaveObserver(nullptr);
    EXPECT_EQ(g_savedNames, std::vector<std::string>{"Ann"});
    EXPECT_TRUE(fs::exists(DFGame::ProfilesPath()));
}

// A click skips the splash, even during its intro, to the screen the
// profiles ask for, over a reset world; a click after the hand-over does
// nothing more.
TEST(SplashScreen, AClickSkipsToTheNextScreenAndAClickAfterItDoesNothing)
{
    struct Row {
        int clickAt;
        bool profile;
        int screen;
    };
    for (const Row& row : {Row{3, false, kFormProfileCreate}, Row{60, true, kFormMainMenu}}) {
        SCOPED_TRACE(row.clickAt);
        GameRecording recording = Resting(row.clickAt + 60);
        recording.frames[size_t(row.clickAt)].mouse.buttons[0] = 0x80;
        recording.frames[size_t(row.clickAt + 40)].mouse.buttons[0] = 0x80;
        ProgramRun program(-1, -1);
        ASSERT_TRUE(program.CopyPackedMedia());
        int splashState = -1, nextShownPass = -1;
        bool reset = false, secondClickIgnored = false;
        ReplayGame(recording, [&](int pass) {
            DFWorld* world = World();
            if (pass == kSplashShown && row.profile) Shell()->AddProfile("Ann");
            // The click is read in the pass after its frame.
            if (pass == row.clickAt) {
                splashState = Form(kFormSplashScreen)->GetState();
                world->timeScale = 0.5f;
                world->timeScaleRamp = false;
            }
            if (pass == row.clickAt + 1)
                reset = !Form(kFormSplashScreen)->IsVisible() && world->timeScale == 1.0f && world->timeScaleRamp &&
                    CurrentMissionScene() == 29;
            if (nextShownPass < 0 && Form(row.screen)->IsVisible()) nextShownPass = pass;
            if (pass == row.clickAt + 40) {
                world->timeScale = 0.5f;
                world->timeScaleRamp = false;
            }
            if (pass == row.clickAt + 41)
                secondClickIgnored =
                    !Form(kFormSplashScreen)->IsVisible() && world->timeScale == 0.5f && Form(row.screen)->IsVisible();
        });
        if (row.clickAt == 3) {
            EXPECT_EQ(splashState, kUIShowing);
        }
        EXPECT_TRUE(reset);
        EXPECT_NEAR(nextShownPass - (row.clickAt + 1), 6, 1);
        EXPECT_TRUE(secondClickIgnored);
    }
}

// What the start found wrong with the player's files is told once when the
// splash hands over, and its OK leads on to profile creation: a damaged
// "profiles.bin" (kept aside) with no profile to read gives OK message 19
// (nothing in it could be read, a saved game neither), a folder for the
// files that cannot be made (a file in its place) message 7.
TEST(SplashScreen, TroubleWithThePlayersFilesIsToldOnceWhenTheSplashHandsOver)
{
    struct Case {
        const char* what;
        void (*prepare)();
        const char* message;
        bool (*keptAfter)();  // what the run leaves of the trouble
    };
    const Case cases[] = {
        {"a damaged profile file",
         [] {
             fs::create_directories(fs::path(DFGame::ProfilesPath()).parent_path());
             // A compressed file whose wrapper is broken: no profile can be read.
             fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "tests/game/fixtures/profiles/bad_wrapper.bin",
                           DFGame::ProfilesPath());
         },
         "Your profile file was damaged and no profile in it could be read. A copy of it was kept aside next to it, "
         "and you start without profiles. Whatever came after the damage, a saved game too if there was one, could "
         "not be read.",
         [] { return fs::exists(DFGame::ProfilesPath() + ".damaged"); }},
        {"a folder that cannot be made",
         [] {
             const fs::path folder = fs::path(DFGame::ProfilesPath()).parent_path();
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "not a folder";
         },
         "Your progress cannot be saved: the folder for it could not be made. You can play, but nothing will be "
         "kept.",
         [] { return fs::is_regular_file(fs::path(DFGame::ProfilesPath()).parent_path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameRecording recording = Resting(200);
        recording.frames[10].mouse.buttons[0] = 0x80;
        const ScreenPoint ok = ControlCentre("uiDlgOK", "lbOK");
        ASSERT_GE(ok.x, 0);
        ClickAt(recording.frames, 80, ok);
        ProgramRun program(-1, -1);
        ASSERT_TRUE(program.CopyPackedMedia());
        fs::remove_all(fs::path(DFGame::ProfilesPath()).parent_path());
        c.prepare();
        int noticeShown = 0, createPass = -1, okPass = -1, okState = kUIHidden;
        std::string text;
        ReplayGame(recording, [&](int pass) {
            UIForm* dialog = Form(kFormDlgOK);
            const bool appeared = dialog->GetState() == kUIShown && okState != kUIShown;
            okState = dialog->GetState();
            if (appeared) {
                ++noticeShown;
                okPass = pass;
                text = static_cast<UILabel*>(dialog->FindControl("lbLabel"))->GetText().c_str();
                EXPECT_FALSE(Form(kFormProfileCreate)->IsVisible());
            }
            if (createPass < 0 && Form(kFormProfileCreate)->IsVisible()) createPass = pass;
        });
        EXPECT_EQ(noticeShown, 1);
        EXPECT_EQ(text, c.message);
        EXPECT_GT(createPass, okPass);
        EXPECT_TRUE(c.keptAfter());
    }
}
