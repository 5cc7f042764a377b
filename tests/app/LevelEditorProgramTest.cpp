// The level editor in the editor program beside the game that runs inside
// it: a mission launched from the game's menus keeps its level when the
// panel is shown over it, and the level editor's test never becomes the
// pilot's saved game, whichever way it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EditorProgramHands.h"
#include "FormClicks.h"
#include "PlayerView.h"
#include "ProcessSupport.h"
#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/SceneEditor.h"
#include "core/Keyboard.h"
#include "core/MemoryFile.h"
#include "game/TestDriftfold.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFShip.h"
#include "game/levels/DFLevel.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "ui/UIComboBox.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UISlider.h"

namespace {

namespace fs = std::filesystem;

DFWorld* RunningWorld()
{
    const TestDriftfold* game = GetRunningGame();
    return game ? game->GetWorld() : nullptr;
}
UIForm* GameForm(int index)
{
    const TestDriftfold* game = GetRunningGame();
    return game && game->GetGame() ? game->GetGame()->GetForm(index) : nullptr;
}
std::string LabelText(UIForm* form, const char* name)
{
    UIBaseControl* label = form ? form->FindControl(name) : nullptr;
    return label && label->GetType() == kUILabel ? static_cast<UILabel*>(label)->GetText().CStr() : "";
}

// The campaign's mission map, shown as the game's menus show it, and its
// launch button: the pilot's first mission starts.
bool LaunchCampaignMission()
{
    UIForm* map = GameForm(kFormCampaignMenu);
    UIBaseControl* launch = map ? map->FindControl("bnLaunch") : nullptr;
    if (!launch) return false;
    map->Show(true, false, true);
    launch->RaiseCallback(kUIAction);
    return true;
}

// The editor program with the game's media and a level of the game's own
// beside them, "Level05.lvl", for the level editor to open.
struct LevelEditorRun {
    LevelEditorRun()
    {
        ok = run.CopyPackedMedia() && run.CopyEditorMedia();
        fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "media/levels/Level05.lvl", level);
        SetFileDialogHandler(AnswerInTurn(answers));
        SetInputFeed(&keys);
    }
    ~LevelEditorRun()
    {
        SetInputFeed(nullptr);
        SetFileDialogHandler(nullptr);
    }
    ProgramRun run;
    bool ok = false;
    ScopedMediaRoot root{run.folder.string()};
    const fs::path level = run.folder / "Level05.lvl";
    std::vector<std::string> answers = {level.string()};
    HeldKeys keys;

    // A pass's start: the keys of the pass before let go, F5 (the level
    // editor) held on pass 3. The level editor's form.
    UIForm* StartPass(SceneEditor& host, int pass)
    {
        keys.frame = InputFrame();
        if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
        return host.GetLevelEditorForm();
    }
};

// What the level editor and the world showed once the game had launched a
// mission from its menus: the mission's level is the world's then.
struct AfterLaunch {
    bool launched = false;
    bool missionKept = false;  // the world still plays the mission's level, running
    std::string panelName, panelHiScore, heading;
    int editorsHiScore = -1;  // the level editor's own level
};

// F5; the level editor opens "Level05.lvl" (typing a hi-score into it when
// asked to); it is closed, or stays shown; a campaign mission is launched
// from the game's menus; then F2 when the panel was closed, and a hi-score
// typed on the panel when asked to.
AfterLaunch LaunchBesideTheLevelEditor(bool closePanel, const char* typedBefore, const char* typedAfter)
{
    LevelEditorRun r;
    EXPECT_TRUE(r.ok);
    AfterLaunch seen;
    const DFLevel* mission = nullptr;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        UIForm* form = r.StartPass(*host, pass);
        if (pass == 6) {
            PressIn(form, "bnOpen");
            if (typedBefore) TypeInto(form, "tbHiScore", typedBefore);
            if (closePanel) PressIn(form, "bnClose");
        }
        if (pass == 8) {
            seen.launched = LaunchCampaignMission();
            mission = RunningWorld() ? RunningWorld()->GetLevel() : nullptr;
            seen.launched = seen.launched && mission && mission != host->GetLevelEditor().level.get() &&
                RunningWorld()->IsGameInProgress();
        }
        if (pass == 10 && closePanel) r.keys.frame.keys[KEY_F2] = 0x80;
        if (pass == 12 && typedAfter) TypeInto(form, "tbHiScore", typedAfter);
        if (pass == 14) {
            const DFWorld* world = RunningWorld();
            seen.missionKept = world && world->GetLevel() == mission && mission->IsRunning();
            seen.panelName = ControlText(form, "tbSectorName");
            seen.panelHiScore = ControlText(form, "tbHiScore");
            seen.heading = LabelText(form, "lbLevel");
            if (const DFLevel* own = host->GetLevelEditor().level.get()) seen.editorsHiScore = own->GetHiScore();
            RequestShutdown();
        }
    };
    EXPECT_EQ(r.run.RunEditor(), 0);
    return seen;
}

// A mission launched from the game's menus inside the editor, then F2: the
// mission keeps its level and plays on; the panel shows the level it opened
// before, only opened, and says that the game plays another.
TEST(LevelEditorProgram, F2OverAMissionInPlayLeavesTheMissionItsLevel)
{
    const AfterLaunch seen = LaunchBesideTheLevelEditor(true, nullptr, nullptr);
    ASSERT_TRUE(seen.launched);
    EXPECT_TRUE(seen.missionKept);
    EXPECT_EQ(seen.panelName, "Warden's Gate");
    EXPECT_EQ(seen.heading, "Level (the game plays another)");
}

// The level editor's level, changed and shown while a mission is launched
// from the game's menus: a hi-score typed on the panel then goes to the
// level the panel shows, and the mission keeps its own.
TEST(LevelEditorProgram, AnEditOnThePanelAfterALaunchGoesToItsLevelAndTheMissionKeepsItsOwn)
{
    const AfterLaunch seen = LaunchBesideTheLevelEditor(false, "4321", "5555");
    ASSERT_TRUE(seen.launched);
    EXPECT_TRUE(seen.missionKept);
    EXPECT_EQ(seen.editorsHiScore, 5555);
    EXPECT_EQ(seen.panelHiScore, "5555");
    EXPECT_EQ(seen.panelName, "Warden's Gate");
}

// The level editor's Test pressed while the game inside the editor shows its
// main menu (as it does after the pause screen's exit) and brings the
// pilot's report on its way: the test plays in the field with the head-up
// display alone, no menu of the game's left over it to take its clicks.
TEST(LevelEditorProgram, TheTestTakesTheFieldFromTheGamesScreens)
{
    LevelEditorRun r;
    ASSERT_TRUE(r.ok);
    bool menuShown = false, testRan = false;
    std::vector<int> left;  // the game's screens still up, or on their way, after the test began
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        UIForm* form = r.StartPass(*host, pass);
        if (pass == 6) {
            if (UIForm* menu = GameForm(kFormMainMenu)) menu->Show(true, false, true);
            if (UIForm* report = GameForm(kFormPostCampaign)) report->ShowDelayed(true, 0.5f, false, false);
            menuShown = GameForm(kFormMainMenu) && GameForm(kFormMainMenu)->IsVisible();
            PressIn(form, "bnOpen");
            PressIn(form, "bnTest");
        }
        if (pass == 60) {
            testRan = RunningWorld() && RunningWorld()->IsGameInProgress() && GameForm(kFormInGame)->IsVisible();
            for (int i = 0; i < kFormCount; ++i)
                if (UIForm* screen = GameForm(i); i != kFormInGame && screen && screen->IsVisible()) left.push_back(i);
            RequestShutdown();
        }
    };
    EXPECT_EQ(r.run.RunEditor(), 0);
    ASSERT_TRUE(menuShown);
    EXPECT_TRUE(testRan);
    EXPECT_EQ(left, std::vector<int>{});
}

// The pilot's saved game as the profiles file holds it: its bytes and its mode.
struct SavedGame {
    bool held = false;
    std::vector<uint8_t> bytes;
    int mode = -1;
    bool operator==(const SavedGame& o) const { return held == o.held && bytes == o.bytes && mode == o.mode; }
};
SavedGame ReadSavedGame()
{
    SavedGame saved;
    std::vector<uint8_t> bytes;
    if (ReadPlayerFile(DFGame::ProfilesPath(), 1 << 24, bytes) != PlayerFileState::kRead) return saved;
    const ProfilesPayload read = ReadProfilesFile(bytes);
    saved.held = read.hasSnapshot;
    saved.bytes = read.snapshot;
    if (!read.profiles.empty()) saved.mode = read.profiles[0]->GetSavedMode();
    return saved;
}
// "Pilot", who won the first mission and saved a campaign game; a launch
// shows the controls screen first unless asked not to.
bool WritePilotWithSavedGame(bool showControls = true)
{
    DFProfile pilot;
    pilot.SetName("Pilot");
    pilot.SetEmpty(false);
    pilot.Reset();
    pilot.SetShowControls(showControls);
    if (!MarkMissionWon(pilot, 0)) return false;
    pilot.SetSavedMode(kGameCampaign);
    const std::string game = "$level {\n}\n$gamestate {\n}\n";
    MemoryFile payload(1024);
    WriteProfilesPayload(payload, {&pilot}, 0, reinterpret_cast<const uint8_t*>(game.data()), game.size());
    fs::create_directories(fs::path(DFGame::ProfilesPath()).parent_path());
    return payload.SaveCompressed(DFGame::ProfilesPath().c_str());
}

// The level editor's test of a level over a pilot's saved campaign game,
// ended each way a game inside the editor ends: the pilot's saved game is
// the one the profiles file held before, every time, and the pause screen's
// exit says that the test is not saved.
TEST(LevelEditorProgram, TheLevelEditorsTestLeavesThePilotsSavedGameAsItWasHoweverItEnds)
{
    struct Way {
        const char* name;
        bool paused;  // Space first: the pause screen is up
        std::function<void(HeldKeys&)> end;
        int lastPass;  // the run ends here unless the way ended it
    };
    const Way ways[] = {
        {"the pause screen's \"Save and exit\"", true,
         [](HeldKeys&) {
             UIForm* pause = GameForm(kFormDlgPause);
             if (UIBaseControl* exit = pause ? pause->FindControl("lbExit") : nullptr) exit->RaiseCallback(kUIAction);
         },
         80},
        {"Escape, which ends the game", false, [](HeldKeys& keys) { keys.frame.keys[KEY_ESCAPE] = 0x80; }, 30},
        {"the editor's close button", false,
         [](HeldKeys&) { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }, 30},
        {"a termination signal", false, [](HeldKeys&) { std::raise(SIGTERM); }, 30},
        {"the last ship lost", false,
         [](HeldKeys&) {
             if (DFWorld* world = RunningWorld()) {
                 world->lives = 0;
                 world->GameOver();
             }
         },
         // The mission report comes five seconds later.
         360},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        LevelEditorRun r;
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(WritePilotWithSavedGame());
        const SavedGame before = ReadSavedGame();
        ASSERT_TRUE(before.held);
        bool testRan = false;
        std::string exitMessage;
        constexpr int kEnd = 16;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host) return;
            UIForm* form = r.StartPass(*host, pass);
            if (pass == 6) {
                PressIn(form, "bnOpen");
                PressIn(form, "bnTest");
            }
            if (pass == 11) {
                testRan = RunningWorld() && RunningWorld()->IsGameInProgress() &&
                    RunningWorld()->GetLevel() == host->GetLevelEditor().level.get();
                if (way.paused) r.keys.frame.keys[KEY_SPACE] = 0x80;
            }
            if (pass == kEnd) way.end(r.keys);
            // The pause screen's exit shows its message after half a second.
            if (way.paused && pass == kEnd + 45) {
                UIForm* message = GameForm(kFormDlgOK);
                exitMessage = LabelText(message, "lbLabel");
                if (UIBaseControl* ok = message ? message->FindControl("lbOK") : nullptr) ok->RaiseCallback(kUIAction);
            }
            if (pass == way.lastPass) RequestShutdown();
        };
        EXPECT_EQ(r.run.RunEditor(), 0);
        EXPECT_TRUE(testRan);
        EXPECT_TRUE(ReadSavedGame() == before);
        if (way.paused) {
            EXPECT_EQ(exitMessage, "The level editor's test is not saved. Any game you saved stays as it was.");
        }
    }
}

// The level of a mission in play as it stood at the launch: what the level
// panel must leave as it is.
struct MissionLevel {
    const DFLevel* level = nullptr;
    std::string name, file;
    int hiScore = 0, background = 0, scripts = 0, order = 0;

    static MissionLevel Of(const DFLevel* level)
    {
        MissionLevel m;
        if (!level) return m;
        m.level = level;
        m.name = level->name.CStr();
        m.file = level->GetFile().GetFileName();
        m.hiScore = level->GetHiScore();
        m.background = level->GetBackground();
        m.scripts = level->GetScriptCount();
        m.order = level->GetOrderCount();
        return m;
    }
    bool operator==(const MissionLevel& o) const
    {
        return level == o.level && name == o.name && hiScore == o.hiScore && background == o.background &&
            scripts == o.scripts && order == o.order;
    }
};

void ChooseIn(UIForm* form, const char* name, int index)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    if (!control) return;
    if (control->GetType() == kUIComboBox) static_cast<UIComboBox*>(control)->SetSelected(index);
    if (control->GetType() == kUIListBox) static_cast<UIListBox*>(control)->SetSelected(index);
    control->RaiseCallback(kUIValueChanged);
}
bool SnapshotNames(const SavedGame& saved, const std::string& text)
{
    return std::search(saved.bytes.begin(), saved.bytes.end(), text.begin(), text.end()) != saved.bytes.end();
}

// Every way the level panel can reach the level of a pilot's mission in
// play, shown over it by F2: New and Open (and the backdrop chosen after
// it), the boxes, the backdrop, the script list and Clr, Pause and Stop
// give the panel a level of its own or leave the game's alone; the mission
// plays on with its level as launched, and the pause screen's "Save and
// exit" saves the mission as the pilot's game. Play saves the mission
// first, then plays the level as the level editor's test.
TEST(LevelEditorProgram, OverAMissionInPlayThePanelLeavesTheGameItsLevel)
{
    // What the panel shows afterwards: its own level beside the game's
    // (aside) or the game's, by the sector name given (null: the mission's).
    enum Shows { kGames, kOwn, kInPlay };
    struct Way {
        const char* name;
        std::function<void(UIForm*)> act;
        Shows shows;
        const char* panelName;
    };
    const Way ways[] = {
        {"New", [](UIForm* f) { PressIn(f, "bnNew"); }, kOwn, "Level Name"},
        {"Open", [](UIForm* f) { PressIn(f, "bnOpen"); }, kOwn, "Warden's Gate"},
        {"Open, then a backdrop",
         [](UIForm* f) {
             PressIn(f, "bnOpen");
             ChooseIn(f, "cbBack", 7);
         },
         kOwn, "Warden's Gate"},
        {"the name box", [](UIForm* f) { TypeInto(f, "tbSectorName", "Renamed"); }, kOwn, "Renamed"},
        {"the hi-score box", [](UIForm* f) { TypeInto(f, "tbHiScore", "4321"); }, kOwn, nullptr},
        {"a backdrop", [](UIForm* f) { ChooseIn(f, "cbBack", 7); }, kOwn, nullptr},
        {"Remove",
         [](UIForm* f) {
             ChooseIn(f, "lsScripts", 0);
             PressIn(f, "bnRemove");
         },
         kOwn, nullptr},
        {"Down",
         [](UIForm* f) {
             ChooseIn(f, "lsScripts", 0);
             PressIn(f, "bnDown");
         },
         kOwn, nullptr},
        {"Clr", [](UIForm* f) { PressIn(f, "bnClear"); }, kOwn, nullptr},
        {"Pause", [](UIForm* f) { PressIn(f, "bnPause"); }, kGames, nullptr},
        {"Stop", [](UIForm* f) { PressIn(f, "bnStop"); }, kGames, nullptr},
        {"Play", [](UIForm* f) { PressIn(f, "bnPlay"); }, kInPlay, nullptr},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        LevelEditorRun r;
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(WritePilotWithSavedGame(false));
        const SavedGame before = ReadSavedGame();
        MissionLevel launched, after;
        bool missionRunning = false, levelTest = true;
        std::string panelName, heading;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host) return;
            UIForm* form = r.StartPass(*host, pass);
            if (pass == 6) PressIn(form, "bnClose");
            if (pass == 8 && LaunchCampaignMission()) launched = MissionLevel::Of(RunningWorld()->GetLevel());
            if (pass == 10) r.keys.frame.keys[KEY_F2] = 0x80;
            if (pass == 12) way.act(form);
            if (pass == 14) {
                const DFWorld* world = RunningWorld();
                after = MissionLevel::Of(world ? world->GetLevel() : nullptr);
                missionRunning = after.level && after.level->IsRunning();
                levelTest = GetRunningGame()->GetGame()->IsLevelTest();
                panelName = ControlText(form, "tbSectorName");
                heading = LabelText(form, "lbLevel");
                r.keys.frame.keys[KEY_SPACE] = 0x80;
            }
            if (pass == 20) {
                UIForm* pause = GameForm(kFormDlgPause);
                if (UIBaseControl* exit = pause ? pause->FindControl("lbExit") : nullptr)
                    exit->RaiseCallback(kUIAction);
            }
            // Its message shows after half a second.
            if (pass == 65) {
                UIForm* message = GameForm(kFormDlgOK);
                if (UIBaseControl* ok = message ? message->FindControl("lbOK") : nullptr) ok->RaiseCallback(kUIAction);
            }
            if (pass == 80) RequestShutdown();
        };
        EXPECT_EQ(r.run.RunEditor(), 0);
        ASSERT_NE(launched.level, nullptr);
        const SavedGame saved = ReadSavedGame();
        if (way.shows == kInPlay) {
            EXPECT_TRUE(levelTest);
            // The mission was saved as the pilot's game before the test took
            // the field, and the test's end left that save as it was.
            EXPECT_TRUE(SnapshotNames(saved, launched.file));
            EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
            continue;
        }
        EXPECT_TRUE(after == launched);
        EXPECT_TRUE(missionRunning);
        EXPECT_FALSE(levelTest);
        EXPECT_EQ(panelName, way.panelName ? way.panelName : launched.name);
        EXPECT_EQ(heading, way.shows == kOwn ? "Level (the game plays another)" : "Level");
        // The mission is the pilot's game, saved as launched.
        EXPECT_FALSE(saved == before);
        EXPECT_TRUE(SnapshotNames(saved, launched.file));
        EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
    }
}

// F2 over a mission in play leaves the pilot's ship and lives to the game:
// the level editor's autopilot ship with the full loadout, and its floor of
// lives, are for its own field, not the pilot's game.
TEST(LevelEditorProgram, F2OverAMissionInPlayLeavesThePilotsShipAndLives)
{
    LevelEditorRun r;
    ASSERT_TRUE(r.ok);
    bool launched = false, autopilot = true;
    int lives = -1;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        UIForm* form = r.StartPass(*host, pass);
        if (pass == 6) PressIn(form, "bnClose");
        if (pass == 8) launched = LaunchCampaignMission();
        if (pass == 10) r.keys.frame.keys[KEY_F2] = 0x80;
        if (pass == 12) RunningWorld()->lives = 1;
        if (pass == 14) {
            const DFWorld* world = RunningWorld();
            autopilot = world->loadout.autopilot != 0 || (world->GetShip() && world->GetShip()->autopilot);
            lives = world->lives;
            RequestShutdown();
        }
    };
    EXPECT_EQ(r.run.RunEditor(), 0);
    ASSERT_TRUE(launched);
    EXPECT_FALSE(autopilot);
    EXPECT_EQ(lives, 1);
}

// The pilot's first profile as the profiles file holds it, or null.
std::unique_ptr<DFProfile> SavedPilot()
{
    std::vector<uint8_t> bytes;
    if (ReadPlayerFile(DFGame::ProfilesPath(), 1 << 24, bytes) != PlayerFileState::kRead) return nullptr;
    ProfilesPayload read = ReadProfilesFile(bytes);
    return read.profiles.empty() ? nullptr : std::move(read.profiles[0]);
}
void PressGameButton(int form, const char* name)
{
    UIForm* shown = GameForm(form);
    if (UIBaseControl* button = shown ? shown->FindControl(name) : nullptr) button->RaiseCallback(kUIAction);
}

// A pilot's game is the pilot's from its launch until its save is written,
// whatever stands between its last tick and that save: the message after
// the pause screen's "Save and exit", the quit question, a mission's end
// before its report, the editor's close asking about the panel's level. In
// each, F2 and the panel's New, Open, a box edit, Pause and Stop leave the
// game its level, its ship and its lives; then the moment ends as it would
// have without the panel: the OK saves the mission (continued, it is the
// mission again, not the panel's level), "No" plays on, a won mission is
// awarded and a lost one stays lost, the close saves the mission as the
// program ends. The panel's Play over the waiting message makes the
// promised save first.
TEST(LevelEditorProgram, APilotsGameKeepsItsLevelFromItsLaunchToItsSave)
{
    enum Moment { kSaveMessage, kQuitQuestion, kMissionWon, kLastShipLost, kEditorsClose, kPlayOverSaveMessage };
    struct Case {
        const char* name;
        Moment moment;
    };
    const Case cases[] = {
        {"the message after \"Save and exit\"", kSaveMessage},
        {"\"Quit Vantrel?\" standing", kQuitQuestion},
        {"a mission won, before its report", kMissionWon},
        {"the last ship lost, before its report", kLastShipLost},
        {"the editor's close asking about the panel's level", kEditorsClose},
        {"Play over the message after \"Save and exit\"", kPlayOverSaveMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEditorRun r;
        ASSERT_TRUE(r.ok);
        ProgramRun::answerQuit = false;
        ASSERT_TRUE(WritePilotWithSavedGame(false));
        MissionLevel launched, during;
        int mission = -1, livesBefore = -1, livesDuring = -1;
        bool missionRunningDuring = false, quitAsked = false, levelTest = false, messageLeft = true;
        std::string heading, continued;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host) return;
            UIForm* form = r.StartPass(*host, pass);
            DFWorld* world = RunningWorld();
            if (pass == 6) PressIn(form, "bnClose");
            if (pass == 8 && LaunchCampaignMission()) {
                launched = MissionLevel::Of(world->GetLevel());
                mission = GetRunningGame()->GetGame()->GetSelectedMission();
            }
            // The pilot's last tick, and what stands after it.
            if (pass == 14) {
                if (c.moment == kSaveMessage || c.moment == kPlayOverSaveMessage) r.keys.frame.keys[KEY_SPACE] = 0x80;
                if (c.moment == kQuitQuestion) {
                    ShowQuitPrompt(GetRunningGame()->GetScreens());
                    quitAsked = LabelText(GameForm(kFormDlgYesNo), "lbLabel") == "Quit Vantrel?";
                }
                if (c.moment == kMissionWon) {
                    // The level runs while the ship flies.
                    world->SpawnShip(false, false);
                    world->GetLevel()->elapsed = world->GetLevel()->duration;
                    world->hostileWeight = 0;
                }
                if (c.moment == kLastShipLost) {
                    world->lives = 0;
                    world->GameOver();
                }
            }
            if (pass == 20 && (c.moment == kSaveMessage || c.moment == kPlayOverSaveMessage))
                PressGameButton(kFormDlgPause, "lbExit");
            if (pass == 22) {
                livesBefore = world->lives;
                r.keys.frame.keys[KEY_F2] = 0x80;
            }
            if (pass == 24) {
                if (c.moment == kPlayOverSaveMessage) {
                    PressIn(form, "bnOpen");
                    PressIn(form, "bnPlay");
                    levelTest = GetRunningGame()->GetGame()->IsLevelTest();
                } else {
                    PressIn(form, "bnNew");
                    PressIn(form, "bnOpen");
                    TypeInto(form, "tbSectorName", "Renamed");
                    PressIn(form, "bnPause");
                    PressIn(form, "bnStop");
                }
            }
            if (pass == 30) {
                during = MissionLevel::Of(world->GetLevel());
                missionRunningDuring = during.level && during.level->IsRunning();
                livesDuring = world->lives;
                heading = LabelText(form, "lbLevel");
            }
            if (pass == 70 && c.moment == kPlayOverSaveMessage) {
                const UIForm* message = GameForm(kFormDlgOK);
                messageLeft = message && message->IsVisible();
            }
            // The moment ends as it would have without the panel.
            if (pass == 65 && c.moment == kSaveMessage) PressGameButton(kFormDlgOK, "lbOK");
            if (pass == 65 && c.moment == kQuitQuestion) PressGameButton(kFormDlgYesNo, "lbNo");
            // "No" to the panel's level: the close goes ahead, and the game
            // in play is saved as the program ends.
            if (pass == 40 && c.moment == kEditorsClose) {
                ProgramRun::promptAnswer = IDNO;
                PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            // Continued from the campaign's offer.
            if (pass == 110 && c.moment == kSaveMessage) {
                if (UIForm* map = GameForm(kFormCampaignMenu)) map->Show(true, false, true);
            }
            if (pass == 160 && c.moment == kSaveMessage) {
                PressGameButton(kFormDlgYesNo, "lbYes");
                if (const DFLevel* level = RunningWorld()->GetLevel()) continued = level->GetFile().GetFileName();
            }
            const int last = c.moment == kLastShipLost ? 360 : c.moment == kSaveMessage ? 170 : 120;
            if (pass == last) RequestShutdown();
        };
        EXPECT_EQ(r.run.RunEditor(), 0);
        ASSERT_NE(launched.level, nullptr);
        if (c.moment != kPlayOverSaveMessage) {
            EXPECT_TRUE(during == launched) << "the panel took the game's level";
            EXPECT_EQ(livesDuring, livesBefore) << "the panel changed the pilot's lives";
        }
        const std::unique_ptr<DFProfile> pilot = SavedPilot();
        ASSERT_NE(pilot, nullptr);
        const SavedGame saved = ReadSavedGame();
        switch (c.moment) {
        case kSaveMessage:
            EXPECT_EQ(heading, "Level (the game plays another)");
            EXPECT_EQ(continued, launched.file);
            break;
        case kQuitQuestion:
            EXPECT_TRUE(quitAsked);
            EXPECT_TRUE(missionRunningDuring);
            // Played on after "No", and saved as the program ended.
            EXPECT_TRUE(SnapshotNames(saved, launched.file));
            EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
            break;
        case kMissionWon: EXPECT_TRUE(pilot->IsMissionCompleted(mission)); break;
        case kEditorsClose:
            EXPECT_EQ(
                ProgramRun::asked,
                std::vector<std::string>{"Save the changes to the level \"Level05.lvl\" before closing the editor?"});
            EXPECT_TRUE(SnapshotNames(saved, launched.file));
            EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
            break;
        case kLastShipLost:
            EXPECT_EQ(livesDuring, 0) << "the panel gave the lost game a life";
            EXPECT_FALSE(pilot->IsMissionCompleted(mission));
            break;
        case kPlayOverSaveMessage:
            EXPECT_TRUE(levelTest);
            EXPECT_FALSE(messageLeft) << "the message of a save already made stayed over the level's play";
            // The save promised was made before the level took the field.
            EXPECT_TRUE(saved.held);
            EXPECT_TRUE(SnapshotNames(saved, launched.file));
            EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
            break;
        }
    }
}
// Every way the field changes hands, walked inside the editor program over
// a pilot with a saved game: whose game the field plays before and after,
// what the profiles file holds then (the launched mission saved, the saved
// game as it was, or none), whether the mission was awarded, and whether
// the level editor's test then plays under its display. Whatever takes the
// field from a pilot's game saves it first; a game already over, its report
// on its way, ends as that report ends it.
TEST(LevelEditorProgram, EveryWayTheFieldChangesHandsKeepsThePilotsGame)
{
    // What stands when the change comes.
    enum Before { kNoGame, kGoingOn, kSaveMessage, kLostBeforeReport, kWonBeforeReport };
    // What the profiles file holds after it.
    enum Saved { kAsBefore, kMission, kNoSavedGame };
    constexpr int kEnds = -1;  // the change ends the program
    struct Row {
        const char* way;
        Before before;
        std::function<void(UIForm* panel)> change;
        int after;  // a GameInPlay, or kEnds
        Saved saved;
        bool awarded = false;
        bool testPlays = false;  // the level editor's test, its display up, no game screen over it
        int waitAfter = 12;  // passes from the change to the look at it
        std::function<void()> later;  // 60 passes after the change
        bool written = false;  // what the change kept is written at once
    };
    const auto pressOk = [](UIForm*) { PressGameButton(kFormDlgOK, "lbOK"); };
    const auto quit = [](UIForm*) {
        ShowQuitPrompt(GetRunningGame()->GetScreens());
        PressGameButton(kFormDlgYesNo, "lbYes");
    };
    const Row rows[] = {
        {"a launch from the menus", kNoGame, [](UIForm*) { LaunchCampaignMission(); }, int(GameInPlay::kPilots),
         kAsBefore},
        {"Continue", kNoGame,
         [](UIForm*) {
             if (UIForm* map = GameForm(kFormCampaignMenu)) map->Show(true, false, true);
         },
         int(GameInPlay::kPilots), kAsBefore, false, false, 80,
         // The offer comes a while after the mission map.
         [] { PressGameButton(kFormDlgYesNo, "lbYes"); }},
        {"Test over the mission", kGoingOn, [](UIForm* f) { PressIn(f, "bnTest"); }, int(GameInPlay::kLevelTest),
         kMission, false, true, 12, nullptr, true},
        {"Play over the mission", kGoingOn, [](UIForm* f) { PressIn(f, "bnPlay"); }, int(GameInPlay::kLevelTest),
         kMission, false, true, 12, nullptr, true},
        {"Play over the message after \"Save and exit\"", kSaveMessage, [](UIForm* f) { PressIn(f, "bnPlay"); },
         int(GameInPlay::kLevelTest), kMission, false, true, 12, nullptr, true},
        {"Play before a lost mission's report", kLostBeforeReport, [](UIForm* f) { PressIn(f, "bnPlay"); },
         int(GameInPlay::kLevelTest), kNoSavedGame, false, true, 400, nullptr, true},
        {"Test before a won mission's report", kWonBeforeReport, [](UIForm* f) { PressIn(f, "bnTest"); },
         int(GameInPlay::kLevelTest), kNoSavedGame, true, true, 120, nullptr, true},
        {"the OK after \"Save and exit\"", kSaveMessage, pressOk, int(GameInPlay::kNone), kMission, false, false, 12,
         nullptr, true},
        {"a lost mission's report", kLostBeforeReport, [](UIForm*) {}, int(GameInPlay::kNone), kNoSavedGame, false,
         false, 400},
        {"quit", kGoingOn, quit, kEnds, kMission},
        {"quit before a lost mission's report", kLostBeforeReport, quit, kEnds, kNoSavedGame},
        {"the editor's close", kGoingOn,
         [](UIForm*) { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }, kEnds, kMission},
        {"a termination signal", kGoingOn, [](UIForm*) { std::raise(SIGTERM); }, kEnds, kMission},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        LevelEditorRun r;
        ASSERT_TRUE(r.ok);
        ASSERT_TRUE(WritePilotWithSavedGame(false));
        const SavedGame before = ReadSavedGame();
        MissionLevel launched;
        int mission = -1, ownerBefore = -1, ownerAfter = -1;
        bool awardedBefore = true, testPlays = false, reportCame = false;
        SavedGame held, written;  // the pilot's saved game after the change, in the game and in the file
        constexpr int kChange = 30;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host) return;
            UIForm* form = r.StartPass(*host, pass);
            DFWorld* world = RunningWorld();
            DFGame* shell = GetRunningGame() ? GetRunningGame()->GetGame() : nullptr;
            if (!world || !shell) return;
            if (pass == 6) PressIn(form, "bnClose");
            if (pass == 8 && row.before != kNoGame && LaunchCampaignMission()) {
                launched = MissionLevel::Of(world->GetLevel());
                mission = shell->GetSelectedMission();
                awardedBefore = SavedPilot()->IsMissionCompleted(mission);
            }
            if (pass == 14 && row.before == kSaveMessage) r.keys.frame.keys[KEY_SPACE] = 0x80;
            if (pass == 20 && row.before == kSaveMessage) PressGameButton(kFormDlgPause, "lbExit");
            if (pass == 24 && row.before == kLostBeforeReport) {
                world->lives = 0;
                world->GameOver();
            }
            if (pass == 24 && row.before == kWonBeforeReport) {
                // The level runs while the ship flies.
                world->SpawnShip(false, false);
                world->GetLevel()->elapsed = world->GetLevel()->duration;
                world->hostileWeight = 0;
            }
            if (pass == 26) r.keys.frame.keys[KEY_F2] = 0x80;
            if (pass == kChange) {
                ownerBefore = int(shell->GetGameInPlay());
                row.change(form);
            }
            if (pass == kChange + 60 && row.later) row.later();
            if (pass == kChange + row.waitAfter) {
                ownerAfter = int(shell->GetGameInPlay());
                // A screen on its way out (its outro playing) stands over nothing.
                const auto standing = [](const UIForm* f) {
                    return f && (f->GetState() == kUIShown || f->GetState() == kUIShowing);
                };
                testPlays = shell->IsLevelTest() && world->IsGameInProgress() && standing(GameForm(kFormInGame));
                for (int i = 0; i < kFormCount; ++i)
                    if (i != kFormInGame && standing(GameForm(i))) testPlays = false;
                reportCame = standing(GameForm(kFormPostCampaign));
                if (const DFProfile* pilot = shell->GetCurrentProfile()) {
                    held.held = pilot->GetSnapshot() != nullptr;
                    if (held.held) {
                        // As the profiles' save reads it.
                        MemoryFile& game = *pilot->GetSnapshot();
                        game.Rewind();
                        held.bytes.assign(game.GetCursor(), game.GetCursor() + game.GetRemaining());
                    }
                    held.mode = pilot->GetSavedMode();
                }
                written = ReadSavedGame();
                RequestShutdown();
            }
        };
        EXPECT_EQ(r.run.RunEditor(), 0);
        if (row.before != kNoGame) {
            ASSERT_NE(launched.level, nullptr);
            ASSERT_FALSE(awardedBefore) << "the launched mission was won already";
            EXPECT_EQ(ownerBefore, int(GameInPlay::kPilots));
        } else {
            EXPECT_EQ(ownerBefore, int(GameInPlay::kNone));
        }
        // A change that ends the program is looked at in what it left.
        const SavedGame saved = row.after == kEnds ? ReadSavedGame() : held;
        if (row.after != kEnds) EXPECT_EQ(ownerAfter, row.after);
        if (row.written) EXPECT_TRUE(written == held) << "what the change kept is not on disk yet";
        switch (row.saved) {
        case kAsBefore: EXPECT_TRUE(saved == before); break;
        case kMission:
            EXPECT_TRUE(saved.held);
            EXPECT_TRUE(SnapshotNames(saved, launched.file));
            EXPECT_FALSE(SnapshotNames(saved, "Level05.lvl"));
            break;
        case kNoSavedGame: EXPECT_FALSE(saved.held); break;
        }
        if (row.before != kNoGame) EXPECT_EQ(SavedPilot()->IsMissionCompleted(mission), row.awarded);
        if (row.after != kEnds) EXPECT_EQ(testPlays, row.testPlays);
        if (row.testPlays) EXPECT_FALSE(reportCame) << "the game's report stood over the test";
    }
}

// What a continued pilot's game showed as it was played: the passes its
// clock took from the continue to full speed, the shots two seconds of the
// fire button held made, and whether the mission was won as its time ran out
// (not before).
struct PlayedOn {
    bool continued = false;
    int passesToFullSpeed = -1;
    size_t shots = 0;
    bool wonAtItsTime = false;
};

// Plays the pilot's game the campaign's offer continued, pass by pass after
// it, as a player would: a click brings the ship in whenever the game has
// none, and the ship is kept from harm (and tips from pausing the game); once
// the clock is at full speed (or has had four seconds to get there) and the
// ship is in, the fire button is held for two seconds; then, when the mission
// is to end, the level runs out to its last half second with no hostile left
// from then on: the mission must be won then.
class ContinuedPlay {
public:
    explicit ContinuedPlay(bool endTheMission) : endTheMission(endTheMission) {}
    PlayedOn seen;

    // After each pass; true once played through.
    bool Watch(int pass)
    {
        DFGame* shell = RunningGameShell();
        DFWorld* world = RunningGameWorld();
        if (!shell || !world) return false;
        if (continuedAt < 0) {
            if (!shell->IsPilotsGameInPlay() || !world->IsGameInProgress()) return false;
            continuedAt = pass;
            seen.continued = true;
            mission = shell->GetSelectedMission();
            if (DFProfile* pilot = shell->GetCurrentProfile()) pilot->SetTipsEnabled(false);
        }
        // A click every ten passes while the ship is not in.
        const bool shipIn = world->GetShip() != nullptr;
        clicking = !shipIn && endFrom < 0 && (pass - continuedAt) % 10 < 2;
        world->invulnerableTime = 1000.0f;
        if (firedFrom < 0) {
            const bool fullSpeed =
                world->GetTimeScale() == 1.0f && g_PhysicsWorld && g_PhysicsWorld->GetTimeScale() == 1.0f;
            if (fullSpeed && seen.passesToFullSpeed < 0) seen.passesToFullSpeed = pass - continuedAt;
            if (shipIn && (fullSpeed || pass - continuedAt >= 240)) firedFrom = pass;
            return pass - continuedAt >= 600;
        }
        // A shot not there the pass before is a new one.
        std::set<const DFBullet*> flying;
        for (const auto& shot : world->playerBullets) {
            flying.insert(shot.get());
            seen.shots += lastFlying.count(shot.get()) == 0;
        }
        lastFlying = std::move(flying);
        if (pass < firedFrom + 120) return false;
        if (!endTheMission) return true;
        DFLevel* level = world->GetLevel();
        if (!level) return true;
        if (endFrom < 0) {
            // The level plays while the ship is in.
            if (!shipIn) return pass - firedFrom >= 600;
            endFrom = pass;
            level->elapsed = level->duration - 0.5f;
        }
        // No hostile left: whatever a rock's end or a last spawn does to the
        // count meanwhile.
        world->hostileWeight = std::min(world->hostileWeight, 0);
        if (pass == endFrom + 20) early = !level->IsRunning();
        // The report comes a second after the win, and awards it.
        if (pass < endFrom + 120) return false;
        const DFProfile* pilot = shell->GetCurrentProfile();
        seen.wonAtItsTime = !early && !level->IsRunning() && pilot && pilot->IsMissionCompleted(mission);
        return true;
    }
    // Whether the left button is down in the next pass: the click that
    // brings the ship in, then the fire button held.
    bool ButtonDown() const { return clicking || (firedFrom >= 0 && endFrom < 0); }

private:
    bool endTheMission;
    int continuedAt = -1, firedFrom = -1, endFrom = -1, mission = -1;
    bool clicking = false, early = false;
    std::set<const DFBullet*> lastFlying;
};

// A player at the game program with a saved game: past the splash (and the
// story, and a tip), the main menu's Campaign, "Yes" to the offer, then the
// left button as the continued game's play holds it.
class ContinuingPlayer : public InputFeed {
public:
    explicit ContinuingPlayer(const ContinuedPlay& play) : play(play) {}
    bool Read(InputFrame& frame) override
    {
        frame = hands.Resting();
        if (hands.NextPlanned(frame)) return true;
        const DFGame* shell = RunningGameShell();
        if (!shell) return true;
        const int shown = ShownScreen(*shell);
        looked = shown == screen ? looked + 1 : 0;
        screen = shown;
        if (screen == kFormInGame) {
            frame.cursorX = 600;
            frame.cursorY = 200;
            frame.mouse.buttons[0] = play.ButtonDown() ? 0x80 : 0;
            return true;
        }
        if (looked < 30) return true;
        switch (screen) {
        case kFormSplashScreen:
        case kFormStory:
        case kFormJITT: hands.Click({400, 300}); break;
        case kFormMainMenu: hands.Click("uiMainMenu", "bnCampaign"); break;
        case kFormDlgYesNo: hands.Click("uiDlgYesNo", "lbYes"); break;
        default: break;
        }
        return true;
    }

private:
    const ContinuedPlay& play;
    PlayerHands hands;
    int screen = -1, looked = 0;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteProfiles(const std::string& bytes)
{
    fs::create_directories(fs::path(DFGame::ProfilesPath()).parent_path());
    std::ofstream(DFGame::ProfilesPath(), std::ios::binary | std::ios::trunc) << bytes;
}

// The game program started on these profiles, its saved game continued and
// played; then the program quits (the mission not ended) or the mission is
// won. What the profiles file holds at the end goes to `after`.
PlayedOn ContinueInTheGame(const std::string& profiles, bool endTheMission, std::string* after = nullptr)
{
    ProgramRun run;
    EXPECT_TRUE(run.CopyPackedMedia());
    ScopedMediaRoot root{run.folder.string()};
    WriteProfiles(profiles);
    ProgramRun::draw = false;
    ContinuedPlay play(endTheMission);
    ContinuingPlayer player(play);
    SetInputFeed(&player);
    ProgramRun::onPass = [&](int pass) {
        if (play.Watch(pass)) RequestShutdown();
    };
    EXPECT_EQ(run.Run(), 0);
    SetInputFeed(nullptr);
    if (after) *after = ReadFile(DFGame::ProfilesPath());
    return play.seen;
}

// The editor program on these profiles: the game inside it with the level
// panel closed, the campaign's offer answered "Yes", the continued game
// played to its mission's end.
PlayedOn ContinueInTheEditor(const std::string& profiles)
{
    LevelEditorRun r;
    EXPECT_TRUE(r.ok);
    WriteProfiles(profiles);
    ProgramRun::draw = false;
    ContinuedPlay play(true);
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        UIForm* form = r.StartPass(*host, pass);
        if (pass == 6) PressIn(form, "bnClose");
        if (pass == 8)
            if (UIForm* map = GameForm(kFormCampaignMenu)) map->Show(true, false, true);
        const UIForm* offer = GameForm(kFormDlgYesNo);
        if (offer && offer->GetState() == kUIShown && g_YesNoRequest.onYes == ContinueSavedGame)
            PressGameButton(kFormDlgYesNo, "lbYes");
        if (play.Watch(pass)) RequestShutdown();
        r.keys.frame.cursorX = 500;
        r.keys.frame.cursorY = 400;
        if (play.ButtonDown()) r.keys.frame.mouse.buttons[0] = 0x80;
    };
    EXPECT_EQ(r.run.RunEditor(), 0);
    return play.seen;
}

void ExpectPlays(const PlayedOn& played, bool ended)
{
    ASSERT_TRUE(played.continued) << "the saved game was not continued";
    EXPECT_GE(played.passesToFullSpeed, 145) << "the clock did not start from a standstill";
    EXPECT_LE(played.passesToFullSpeed, 155) << "the clock did not come back to full speed";
    EXPECT_GE(played.shots, 3u) << "the ship did not fire";
    if (ended) EXPECT_TRUE(played.wonAtItsTime) << "the mission did not end at its time";
}

// A pilot's mission saved as the field changes hands with the level panel
// standing over it (its slider touched or not), and saved games an earlier
// build wrote so: continued in the game, it plays (its clock back to full
// speed, the ship firing), and again after a quit and a second Continue,
// where its mission ends at its time; and continued in the editor's game
// with the panel closed, it plays the same.
struct KeptWay {
    const char* name;
    // What stands when the change comes, under the panel: a mission going
    // on, the message after "Save and exit", a saved game continued with the
    // panel up; or, with `fixture`, no change: the file is the saved game.
    enum Before { kGoingOn, kSaveMessage, kContinuedUnderPanel } before;
    float slider;  // the panel's speed before the change; below 0, untouched
    std::function<void(UIForm* panel, std::string& savedMeanwhile)> change;
    const char* fixture = nullptr;
};
const auto kQuit = [](UIForm*, std::string&) {
    ShowQuitPrompt(GetRunningGame()->GetScreens());
    PressGameButton(kFormDlgYesNo, "lbYes");
};
const KeptWay kKeptWays[] = {
    {"Test over the mission", KeptWay::kGoingOn, -1.0f, [](UIForm* f, std::string&) { PressIn(f, "bnTest"); }},
    {"Play over the mission", KeptWay::kGoingOn, 0.0f, [](UIForm* f, std::string&) { PressIn(f, "bnPlay"); }},
    {"Play over the message after \"Save and exit\"", KeptWay::kSaveMessage, 0.5f,
     [](UIForm* f, std::string&) { PressIn(f, "bnPlay"); }},
    {"the OK after \"Save and exit\"", KeptWay::kSaveMessage, 0.0f,
     [](UIForm*, std::string&) { PressGameButton(kFormDlgOK, "lbOK"); }},
    {"quit", KeptWay::kGoingOn, 0.0f, kQuit},
    {"the editor's close", KeptWay::kGoingOn, -1.0f,
     [](UIForm*, std::string&) { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"a termination signal", KeptWay::kGoingOn, 0.0f, [](UIForm*, std::string&) { std::raise(SIGTERM); }},
    {"a save of the profiles during play", KeptWay::kGoingOn, 0.0f,
     [](UIForm*, std::string& savedMeanwhile) {
         GetRunningGame()->GetGame()->SaveProgress();
         savedMeanwhile = ReadFile(DFGame::ProfilesPath());
     }},
    {"Play over a game continued under the panel", KeptWay::kContinuedUnderPanel, -1.0f,
     [](UIForm* f, std::string&) { PressIn(f, "bnPlay"); }, "clock_held.bin"},
    {"a game an earlier build saved with the ramp held off", KeptWay::kGoingOn, -1.0f, nullptr, "clock_held.bin"},
    {"a game an earlier build saved at a standstill", KeptWay::kGoingOn, -1.0f, nullptr, "clock_stopped.bin"},
};

void PrintTo(const KeptWay& way, std::ostream* out) { *out << way.name; }

class KeptGamePlaysOn : public ::testing::TestWithParam<KeptWay> {};

// The profiles the way left: the pilot's mission launched from the menus
// inside the editor (or the fixture's game continued), F2, the panel's
// slider, the change; the file as the program left it, or as it stood when
// the change saved it meanwhile.
std::string KeptBy(const KeptWay& way)
{
    const std::string fixture =
        way.fixture ? ReadFile(std::string(VANTREL_SOURCE_DIR) + "/tests/game/fixtures/profiles/" + way.fixture) : "";
    if (way.fixture && !way.change) return fixture;
    LevelEditorRun r;
    EXPECT_TRUE(r.ok);
    if (way.fixture)
        WriteProfiles(fixture);
    else
        EXPECT_TRUE(WritePilotWithSavedGame(false));
    std::string savedMeanwhile;
    constexpr int kChange = 100;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        UIForm* form = r.StartPass(*host, pass);
        if (!RunningWorld()) return;
        if (way.before == KeptWay::kContinuedUnderPanel) {
            // The panel stands from the start: the campaign's offer taken under it.
            if (pass == 8)
                if (UIForm* map = GameForm(kFormCampaignMenu)) map->Show(true, false, true);
            const UIForm* offer = GameForm(kFormDlgYesNo);
            if (pass < kChange && offer && offer->GetState() == kUIShown && g_YesNoRequest.onYes == ContinueSavedGame)
                PressGameButton(kFormDlgYesNo, "lbYes");
        } else {
            if (pass == 6) PressIn(form, "bnClose");
            if (pass == 8) EXPECT_TRUE(LaunchCampaignMission());
            if (pass == 14 && way.before == KeptWay::kSaveMessage) r.keys.frame.keys[KEY_SPACE] = 0x80;
            if (pass == 20 && way.before == KeptWay::kSaveMessage) PressGameButton(kFormDlgPause, "lbExit");
            if (pass == 26) r.keys.frame.keys[KEY_F2] = 0x80;
        }
        if (pass == kChange - 10 && way.slider >= 0.0f)
            if (auto* speed = static_cast<UISlider*>(form ? form->FindControl("slTime") : nullptr))
                speed->SetValue(way.slider, true);
        if (pass == kChange) {
            EXPECT_TRUE(form && form->IsVisible()) << "the panel did not stand over the game";
            EXPECT_TRUE(GetRunningGame()->GetGame()->IsPilotsGameInPlay() || IsSaveAndExitWaiting());
            way.change(form, savedMeanwhile);
        }
        if (pass == kChange + 30) RequestShutdown();
    };
    EXPECT_EQ(r.run.RunEditor(), 0);
    return savedMeanwhile.empty() ? ReadFile(DFGame::ProfilesPath()) : savedMeanwhile;
}

TEST_P(KeptGamePlaysOn, InTheGameAgainAfterAQuitAndInTheEditorWithThePanelClosed)
{
    const KeptWay& way = GetParam();
    const std::string kept = KeptBy(way);
    ASSERT_TRUE(ReadProfilesFile(std::vector<uint8_t>(kept.begin(), kept.end())).hasSnapshot)
        << "no saved game was kept";
    std::string afterQuit;
    {
        SCOPED_TRACE("continued in the game");
        ExpectPlays(ContinueInTheGame(kept, false, &afterQuit), false);
    }
    {
        SCOPED_TRACE("continued again after a quit");
        ExpectPlays(ContinueInTheGame(afterQuit, true), true);
    }
    {
        SCOPED_TRACE("continued in the editor with the panel closed");
        ExpectPlays(ContinueInTheEditor(kept), true);
    }
}

INSTANTIATE_TEST_SUITE_P(LevelEditorProgram, KeptGamePlaysOn, ::testing::ValuesIn(kKeptWays),
                         [](const ::testing::TestParamInfo<KeptWay>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });
}  // namespace
