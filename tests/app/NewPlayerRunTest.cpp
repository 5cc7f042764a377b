// The game as a new player meets it: the real program on the packed media,
// from a fresh data folder, played on one recorded replay
// (tests/game/replays/new_player.vtr): the splash, a profile typed in, the
// main menu, the story, mission 1 played to a win and its post-game screen,
// the campaign map with the next missions open, one challenge game lost to
// game over and its best score, then the window closed and "Yes" clicked. A
// second start from the same folder comes back to the main menu with all of
// it kept. The recording is made by the disabled recorder below (run it with
// --gtest_also_run_disabled_tests to make it anew): a player that reads the
// screen each pass, clicks the control the form file places, and flies the
// ship with the clearing pilot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FormClicks.h"
#include "PlayerView.h"
#include "ProgramHarness.h"
#include "app/GameReplay.h"
#include "core/Compress33.h"
#include "core/Keyboard.h"
#include "core/MissingFileLog.h"
#include "game/TestDriftfold.h"
#include "game/levels/DFLevel.h"
#include "game/screens/PostGameScreens.h"
#include "game/shell/DFGame.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "game/world/DFWorld.h"
#include "platform/Window.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "tests/game/ClearingPilot.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"

namespace {
const std::string kRecordingPath = std::string(VANTREL_SOURCE_DIR) + "/tests/game/replays/new_player.vtr";
constexpr uint32_t kSeed = 45;
constexpr char kName[] = "Sasha";
// Mission 1 opens missions 2 and 7 on the map.
const std::vector<int> kOpenAfterMission1{0, 1, 6};
// The challenge pilot fights this long, then flies into the rocks.
constexpr int kChallengeFight = 12 * 60;
// How close a rock comes before the player drops a bomb.
constexpr float kBombDistance = 3.0f;
// How long the player looks at a screen before acting on it, in passes.
constexpr int kSplashLook = 6 * 60;
constexpr int kLook = 60;
// The window is closed once the challenge table has shown this long.
constexpr int kCloseAfter = 60;

DFGame* Shell() { return RunningGameShell(); }
DFWorld* World() { return RunningGameWorld(); }

std::vector<int> OpenMissions(const DFProfile& profile)
{
    std::vector<int> open;
    for (int i = 0; i < DFGame::kMissionSceneCount; ++i)
        if (profile.IsMissionUnlocked(i)) open.push_back(i);
    return open;
}

// What both the recorder and the replay do after each pass: follow the
// screens the player sees, and close the window once the challenge table
// is back after the challenge game.
struct Watch {
    std::vector<int> screens;  // each screen as it became the one shown
    int challengeTablesShown = 0;
    int closePass = -1;
    int lastPass = 0;
    int shownFor = 0;

    void AfterPass(int pass)
    {
        lastPass = pass;
        const int shown = ShownScreen(*Shell());
        if (shown >= 0 && shown != kFormJITT && (screens.empty() || screens.back() != shown)) {
            screens.push_back(shown);
            shownFor = 0;
            if (shown == kFormChallengeMenu) ++challengeTablesShown;
        } else if (!screens.empty() && shown == screens.back()) {
            ++shownFor;
        }
        if (closePass < 0 && challengeTablesShown == 2 && shown == kFormChallengeMenu && shownFor == kCloseAfter) {
            closePass = pass;
            PlatformPushCloseRequest(PlatformMainWindow());
        }
    }
};

// The new player, pass by pass: waits a moment on each screen, then clicks
// where the form file puts the control, types a name, and plays.
class NewPlayer : public InputFeed {
public:
    bool Read(InputFrame& frame) override
    {
        frame = hands.Resting();
        if (hands.NextPlanned(frame)) return true;
        DFGame* shell = Shell();
        if (!shell) return true;
        const int shown = ShownScreen(*shell);
        looked = shown == screen ? looked + 1 : 0;
        screen = shown;
        if (screen == kFormInGame) return Fly(frame, *shell);
        if (looked < (screen == kFormSplashScreen ? kSplashLook : kLook)) return true;
        switch (screen) {
        case kFormSplashScreen:
        case kFormStory:
        case kFormJITT: Click({400, 300}); break;
        case kFormProfileCreate: TypeName(); break;
        case kFormMainMenu:
            if (!campaignDone)
                Click("uiMainMenu", "bnCampaign");
            else if (!challengeDone)
                Click("uiMainMenu", "bnArcade");
            break;
        case kFormCampaignMenu: Click("uiCampaignMenu", campaignDone ? "bnBack" : "bnLaunch"); break;
        case kFormControls: Click("uiControls", "bnLaunch"); break;
        case kFormPostCampaign:
            campaignDone = true;
            Click("uiPostCampaign", "bnBack");
            break;
        case kFormChallengeMenu:
            if (!challengeDone) Click("uiChallengeMenu", "bnLaunch");
            break;
        case kFormPostChallenge:
            challengeDone = true;
            Click("uiPostChallenge", "bnBack");
            break;
        case kFormDlgYesNo: Click("uiDlgYesNo", "lbYes"); break;
        default: break;
        }
        return true;
    }

private:
    PlayerHands hands;
    int screen = -1, looked = 0;
    bool campaignDone = false, challengeDone = false;
    size_t flown = 0;
    bool hadShip = false;
    int challengePasses = 0;

    void Click(ScreenPoint at) { hands.Click(at); }
    void Click(const char* form, const char* control) { hands.Click(form, control); }
    // The name over the suggested one, then Enter.
    void TypeName() { hands.Type({KEY_S, KEY_A, KEY_S, KEY_H, KEY_A, KEY_ENTER}); }

    // Mission 1 is cleared; the challenge is fought for a while, then the
    // ship flies into the nearest rock until the lives are gone.
    bool Fly(InputFrame& frame, const DFGame& shell)
    {
        const DFWorld& world = *World();
        Scene* scene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
        const CameraKV* camera = scene ? scene->GetCamera() : nullptr;
        if (!camera) return true;
        const bool ramming = shell.GetGameMode() == kGameChallenge && ++challengePasses > kChallengeFight;
        frame = ClearingPilot(world, *camera, flown++);
        // The press that brought the ship was consumed while it is held: a
        // player lets go once before firing.
        const bool newShip = world.GetShip() && !hadShip;
        hadShip = world.GetShip() != nullptr;
        // A press soon after the one that closed a tip starts a charge: the
        // player lets it go as a volley.
        if (newShip || (world.GetShip() && world.GetShip()->charging)) frame.mouse.buttons[0] = 0;
        // A rock about to hit the ship is met with a bomb while any are left.
        if (!ramming && world.GetShip() && world.bombs > 0 && flown % 2) {
            const D3DXVECTOR3 p = PilotPositionOf(world.GetShip());
            for (const auto& e : world.entities)
                if (IsPlayerTarget(e->type) &&
                    VectorLength(PilotPositionOf(e.get()) - p) < e->mesh->GetBoundingRadius() + kBombDistance)
                    frame.mouse.buttons[2] = 0x80;
        }
        if (ramming && world.GetShip()) {
            frame.mouse.buttons[0] = 0;
            frame.mouse.buttons[1] = 0x80;
            const D3DXVECTOR3 p = PilotPositionOf(world.GetShip());
            if (const DFEntity* nearest = PilotNearestTarget(world, p))
                PilotAimAt(frame, *camera, PilotPositionOf(nearest));
        }
        hands.RestAfter(frame);
        return true;
    }
};

// The profiles as the program left them on disk.
ProfilesPayload ReadSavedProfiles()
{
    std::ifstream in(DFGame::ProfilesPath(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    int length = 0;
    std::unique_ptr<uint8_t[]> data(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    return data ? ReadProfilesPayload(data.get(), size_t(length)) : ProfilesPayload();
}
}  // namespace

TEST(NewPlayerRun, DISABLED_RecordTheNewPlayersGame)
{
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    GameRecording placeholder;
    placeholder.seed = kSeed;
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    placeholder.frames.assign(12000, rest);
    NewPlayer player;
    InputRecording recorder;
    Watch watch;
    SetInputRecording(&recorder);
    // The replay's own feed serves the passes before the game exists; the
    // player takes over from the first pass with a game.
    ReplayGame(placeholder, [&](int pass) {
        if (GetInputFeed() != &player) SetInputFeed(&player);
        watch.AfterPass(pass);
    });
    SetInputRecording(nullptr);
    ASSERT_GT(watch.closePass, 0) << "the game did not reach the end of the challenge";
    GameRecording recording;
    recording.seed = kSeed;
    recording.layout = placeholder.layout;
    recording.frames = recorder.GetFrames();
    ASSERT_TRUE(SaveGameRecording(kRecordingPath.c_str(), recording));
}

TEST(NewPlayerRun, FromAFreshFolderThroughMission1AndAChallengeToQuitAndBackToTheMainMenu)
{
    GameRecording recording;
    ASSERT_TRUE(LoadGameRecording(kRecordingPath.c_str(), recording));
    // The recording ends with the pass in which "Yes" ended the program:
    // two more seconds show that it did.
    const int recorded = int(recording.frames.size());
    recording.frames.insert(recording.frames.end(), 120, recording.frames.back());
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    Watch watch;
    int worstMissing = 0, tipsShown = 0, tipState = kUIHidden;
    bool backDisabledFirstRun = false, greeted = false, storyFirst = false, wonMission1 = false;
    bool onlyMission1Open = false, gameOverInChallenge = false, quitAsked = false;
    int campaignTables = 0, winScore = -1, challengeScore = -1, tableBest = -1;
    std::vector<int> openAfterWin;
    ReplayOptions undrawn;
    undrawn.draw = false;
    ReplayGame(
        recording,
        [&](int pass) {
            DFGame* shell = Shell();
            DFWorld* world = World();
            const size_t before = watch.screens.size();
            watch.AfterPass(pass);
            worstMissing = std::max(worstMissing, g_MissingFileLog->GetCount());
            const bool tip = shell->GetForm(kFormJITT)->GetState() == kUIShown;
            if (tip && tipState != kUIShown) ++tipsShown;
            tipState = shell->GetForm(kFormJITT)->GetState();
            if (shell->GetGameMode() == kGameChallenge && world->gameOver && world->GetLevel() &&
                !world->GetLevel()->IsRunning())
                gameOverInChallenge = true;
            if (watch.screens.size() == before) return;
            // What each screen shows as it comes.
            UIForm* form = shell->GetForm(watch.screens.back());
            const DFProfile* profile = shell->GetCurrentProfile();
            switch (watch.screens.back()) {
            case kFormProfileCreate: backDisabledFirstRun = !form->FindControl("bnBack")->IsEnabled(); break;
            case kFormMainMenu:
                greeted = greeted || static_cast<UILabel*>(form->FindControl("lbName"))->GetText() == kName;
                break;
            case kFormStory: storyFirst = profile && !profile->IsStoryPending(); break;
            case kFormCampaignMenu:
                if (++campaignTables == 1) {
                    onlyMission1Open = profile && OpenMissions(*profile) == std::vector<int>{0} &&
                        form->FindControl("pcLevel01")->IsEnabled() && !form->FindControl("pcLevel02")->IsEnabled();
                } else {
                    for (int i = 0; i < DFGame::kMissionSceneCount; ++i)
                        if (form->FindControlF("pcLevel%.2d", i + 1)->IsEnabled()) openAfterWin.push_back(i);
                }
                break;
            case kFormPostCampaign:
                wonMission1 = WasMissionWon() && shell->GetSelectedMission() == 0 && profile->IsMissionCompleted(0);
                winScore = atoi(static_cast<UILabel*>(form->FindControl("lbScore"))->GetText().c_str());
                break;
            case kFormPostChallenge: challengeScore = int(world->score); break;
            case kFormChallengeMenu:
                if (watch.challengeTablesShown == 2 && profile) tableBest = profile->GetChallengeBest();
                break;
            case kFormDlgYesNo:
                quitAsked = static_cast<UILabel*>(form->FindControl("lbLabel"))->GetText() == "Quit Vantrel?";
                break;
            default: break;
            }
        },
        undrawn);
    // Every screen the player went through, in order.
    EXPECT_EQ(watch.screens,
              (std::vector<int>{kFormSplashScreen, kFormProfileCreate, kFormMainMenu, kFormStory, kFormCampaignMenu,
                                kFormControls, kFormInGame, kFormPostCampaign, kFormCampaignMenu, kFormMainMenu,
                                kFormChallengeMenu, kFormControls, kFormInGame, kFormPostChallenge, kFormChallengeMenu,
                                kFormDlgYesNo, kFormChallengeMenu}));
    EXPECT_TRUE(backDisabledFirstRun);
    EXPECT_TRUE(greeted);
    EXPECT_TRUE(storyFirst);
    EXPECT_TRUE(onlyMission1Open);
    EXPECT_TRUE(wonMission1);
    EXPECT_GT(winScore, 0);
    EXPECT_EQ(openAfterWin, kOpenAfterMission1);
    EXPECT_GT(tipsShown, 0);
    EXPECT_TRUE(gameOverInChallenge);
    EXPECT_GT(challengeScore, 0);
    EXPECT_EQ(tableBest, challengeScore);
    EXPECT_TRUE(quitAsked);
    // "Yes" ended the program before the recording ran out.
    EXPECT_GT(watch.closePass, 0);
    EXPECT_EQ(watch.lastPass, recorded);
    EXPECT_EQ(worstMissing, 0);

    // What the program left on disk.
    const ProfilesPayload saved = ReadSavedProfiles();
    ASSERT_EQ(saved.profiles.size(), 1u);
    const DFProfile& kept = *saved.profiles[0];
    EXPECT_STREQ(kept.GetName(), kName);
    EXPECT_EQ(OpenMissions(kept), kOpenAfterMission1);
    EXPECT_TRUE(kept.IsMissionCompleted(0));
    EXPECT_FALSE(kept.IsMissionCompleted(1));
    EXPECT_EQ(kept.GetChallengeBest(), challengeScore);
    EXPECT_FALSE(kept.IsStoryPending());
    EXPECT_FALSE(saved.hasSnapshot);

    // A second start from the same folder: a click past the splash comes to
    // the main menu with the same player, missions and best.
    GameRecording again;
    again.seed = kSeed;
    again.frames.assign(200, InputFrame{});
    for (InputFrame& f : again.frames) f.cursorX = 400, f.cursorY = 300;
    again.frames[60].mouse.buttons[0] = 0x80;
    bool menu = false;
    std::string name;
    std::vector<int> open;
    int best = -1, missing = -1;
    ReplayGame(again, [&](int) {
        DFGame* shell = Shell();
        if (menu || shell->GetForm(kFormMainMenu)->GetState() != kUIShown) return;
        menu = true;
        name = static_cast<UILabel*>(shell->GetForm(kFormMainMenu)->FindControl("lbName"))->GetText().c_str();
        if (const DFProfile* profile = shell->GetCurrentProfile()) {
            open = OpenMissions(*profile);
            best = profile->GetChallengeBest();
        }
        missing = g_MissingFileLog->GetCount();
    });
    EXPECT_TRUE(menu);
    EXPECT_EQ(name, kName);
    EXPECT_EQ(open, kOpenAfterMission1);
    EXPECT_EQ(best, challengeScore);
    EXPECT_EQ(missing, 0);
}

// Whether the passes draw or not, the new player's game is the same game:
// the same world on every tick and the same screens in the same order.
TEST(NewPlayerRun, DrawnAndUndrawnTheReplayGivesTheSameStateOnEveryTick)
{
    GameRecording recording;
    ASSERT_TRUE(LoadGameRecording(kRecordingPath.c_str(), recording));
    ProgramRun program(-1, -1);
    ASSERT_TRUE(program.CopyPackedMedia());
    const auto play = [&](bool draw) {
        // Each run from a fresh data folder, as the recording was made.
        std::filesystem::remove_all(std::filesystem::path(DFGame::ProfilesPath()).parent_path());
        Watch watch;
        ReplayOptions options;
        options.draw = draw;
        const std::vector<uint64_t> hashes = ReplayGame(
            recording, [&](int pass) { watch.AfterPass(pass); }, options);
        return std::make_pair(hashes, watch.screens);
    };
    const auto drawn = play(true);
    const auto undrawn = play(false);
    ASSERT_GT(drawn.first.size(), 7000u);
    EXPECT_EQ(undrawn.first, drawn.first);
    EXPECT_EQ(undrawn.second, drawn.second);
}
