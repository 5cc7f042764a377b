/*
 * Drives whole game sittings through ReplayGame for the pilot tests. PlaySitting runs a recording
 * of resting frames while SittingPlayer, set as the input feed before each pass, reads the shown
 * screen and clicks, types or hands the ship to TestPilot, and an input recorder keeps what was
 * fed. After every pass SittingWatch folds what the screens show into a SittingReport, so a
 * sitting played and replayed can be compared. ReplaySitting first removes the player files the
 * recording did not carry, then replays with no player and no recorder.
 */
#include "CampaignPilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FormClicks.h"
#include "PlayerView.h"
#include "core/Keyboard.h"
#include "core/MissingFileLog.h"
#include "game/levels/DFLevel.h"
#include "game/screens/PostGameScreens.h"
#include "game/shell/DFProfile.h"
#include "game/world/DFWorld.h"
#include "platform/Paths.h"
#include "scene/Scene.h"
#include "scene/SceneHost.h"
#include "tests/game/TestPilot.h"
#include "ui/UILabel.h"

namespace {
// How long the player looks at a screen before acting on it, in passes.
constexpr int kLook = 60;
// Only the splash screen waits this long before its click.
constexpr int kSplashLook = 3 * 60;
// Passes a report screen is looked at before Back is clicked; it counts from the screen's first
// pass, so it covers kLook too.
constexpr int kReportLook = 2 * 60;
// The final credits are watched to their last page, and a moment more.
constexpr int kThanksLook = 3 * 60;
// The challenge is fought this long; then the player lets the rocks win.
constexpr int kChallengeFight = 20 * 60 * 60;
// Achievement buttons are named bnAchieve01 to bnAchieve10; a visible one records its zero-based
// index.
constexpr int kAchievements = 10;
// The files of the player's data folder that the game reads at start.
constexpr const char* kPlayerFiles[] = {"profiles.bin", "settings.bin"};

// What the screens show, pass by pass: the same for a sitting played and
// replayed.
struct SittingWatch {
    SittingReport report;
    // The first pass with the in-game form visible; -1 until then, which keeps ship and bomb
    // counting off.
    int playStart = -1;
    bool hadShip = false;
    int32_t bombs = 0;
    // Kept only while VANTREL_PILOT_DEBUG is set, at most 40 entries, and cleared whenever there
    // is no ship.
    std::vector<std::string> sights;  // what the ship saw, the last passes

    // What was close to the ship (for a look at how it was lost).
    static std::string Sight(const DFWorld& world)
    {
        // Needs a ship: the only caller checks GetShip first.
        const DFShip* ship = world.GetShip();
        const D3DXVECTOR3 p = PilotPositionOf(ship);
        const D3DXVECTOR3 v = ship->mesh->GetPhysicsObject()->GetLinearVelocity();
        std::string text;
        char line[160];
        std::snprintf(line, sizeof line, " ship (%.1f, %.1f) v (%.1f, %.1f) invulnerable %.2f bombs %d;", p.x, p.z, v.x,
                      v.z, world.invulnerableTime, world.bombs);
        text += line;
        for (const auto& owned : world.entities) {
            const DFEntity* e = owned.get();
            if (!e->mesh || e->type == kEntityCurrency || e->type == kEntityMultiplier) continue;
            const D3DXVECTOR3 q = PilotPositionOf(e);
            const float d = VectorLength(q - p);
            // Entities farther than 25 units are skipped, except lasers and laser paths, which are
            // kept at any distance.
            if (d > 25.0f && e->type != kEntityLaser && e->type != kEntityLaserPath) continue;
            const PhysicsObject* body = e->mesh->GetPhysicsObject();
            const D3DXVECTOR3 u = body ? body->GetLinearVelocity() : D3DXVECTOR3{0, 0, 0};
            std::snprintf(line, sizeof line, " [type %d d %.1f r %.1f at (%.1f, %.1f) v (%.1f, %.1f)]", e->type, d,
                          e->mesh->GetBoundingRadius(), q.x, q.z, u.x, u.z);
            text += line;
        }
        return text;
    }

    void AfterPass(int pass)
    {
        report.passes = pass;
        DFGame* shell = RunningGameShell();
        DFWorld* world = RunningGameWorld();
        if (!shell || !world) return;
        // The highest count seen, so files missing only for a while still show in the report.
        if (g_MissingFileLog) report.worstMissing = std::max(report.worstMissing, g_MissingFileLog->GetCount());
        const int shown = ShownScreen(*shell);
        // A screen is recorded when it differs from the last recorded one; kFormJITT is never
        // recorded, so a screen shown before and after it appears once.
        const bool newScreen =
            shown >= 0 && shown != kFormJITT && (report.screens.empty() || report.screens.back() != shown);
        if (newScreen) report.screens.push_back(shown);
        const bool inGame = shell->GetForm(kFormInGame)->IsVisible();
        const bool reportShown =
            shell->GetForm(kFormPostCampaign)->IsVisible() || shell->GetForm(kFormPostChallenge)->IsVisible();
        // Bombs start from the count at launch so the first drop can be seen.
        if (inGame && playStart < 0) {
            playStart = pass;
            report.launched = true;
            bombs = world->bombs;
        }
        // Counting runs from launch until a report screen shows or a score has been read; score
        // stays below zero until then.
        if (playStart >= 0 && !reportShown && report.score < 0) {
            // Ships lost and bombs dropped while the game runs.
            const bool ship = world->GetShip() != nullptr;
            // A loss is the pass where the ship was there the pass before and is gone now; the
            // dump looks back 30, 15 and 1 recorded passes.
            if (hadShip && !ship) {
                ++report.shipsLost;
                if (std::getenv("VANTREL_PILOT_DEBUG"))
                    for (size_t back : {30u, 15u, 1u})
                        if (sights.size() >= back)
                            std::fprintf(stderr, "ship lost at pass %d (-%zu):%s\n", pass, back,
                                         sights[sights.size() - back].c_str());
            }
            hadShip = ship;
            if (ship && std::getenv("VANTREL_PILOT_DEBUG")) {
                sights.push_back(Sight(*world));
                if (sights.size() > 40) sights.erase(sights.begin());
            } else if (!ship) {
                sights.clear();
            }
            // Only a fall of exactly one per pass counts as a bomb used; a pickup or a larger fall
            // only moves the baseline.
            if (world->bombs == bombs - 1) ++report.bombsUsed;
            bombs = world->bombs;
            report.bossesKilled =
                std::max(report.bossesKilled, int(world->achievementProgress.values[kProgressBosses]));
        }
        // Read once, on the pass the report screen first appears; won can be true only after a
        // campaign mission.
        if (newScreen && (shown == kFormPostCampaign || shown == kFormPostChallenge)) {
            UIForm* form = shell->GetForm(shown);
            report.playTicks = pass - playStart;
            report.won = shown == kFormPostCampaign && WasMissionWon();
            if (const UIBaseControl* score = form->FindControl("lbScore"); score && score->GetType() == kUILabel)
                report.score = std::atoi(static_cast<const UILabel*>(score)->GetText().c_str());
            for (int i = 0; i < kAchievements; ++i)
                if (const UIBaseControl* button = form->FindControlF("bnAchieve%.2d", i + 1);
                    button && button->IsVisible())
                    report.achievements.push_back(i);
        }
        // Rebuilt each time the map appears: mission i is open when pcLevel(i+1) is enabled, e.g.
        // pcLevel03 for mission 2.
        if (newScreen && shown == kFormCampaignMenu) {
            report.openOnMap.clear();
            for (int i = 0; i < DFGame::kMissionSceneCount; ++i)
                if (const UIBaseControl* picture = shell->GetForm(shown)->FindControlF("pcLevel%.2d", i + 1);
                    picture && picture->IsEnabled())
                    report.openOnMap.push_back(i);
        }
        // Quit is seen from the dialog's text, whoever opened it.
        if (shown == kFormDlgYesNo)
            if (const UIBaseControl* text = shell->GetForm(kFormDlgYesNo)->FindControl("lbLabel");
                text && text->GetType() == kUILabel && static_cast<const UILabel*>(text)->GetText() == "Quit Vantrel?")
                report.quit = true;
        // Set once the credits form is fully shown and its last page's label is visible.
        if (shell->GetForm(kFormCredits)->GetState() == kUIShown)
            if (const UIBaseControl* thanks = shell->GetForm(kFormCredits)->FindControl("lbThanks");
                thanks && thanks->IsVisible())
                report.creditsShown = true;
    }
};

// The player of one sitting: reads the screen each pass, clicks what it
// came for, and hands the ship to the test pilot.
class SittingPlayer : public InputFeed {
public:
    explicit SittingPlayer(const PilotSitting& sitting_) : sitting(sitting_) {}

    // Each pass starts from resting input; queued clicks or keys come first, then the screen
    // decides. looked counts passes on the same screen and restarts at 0 on a change, so every
    // screen but the game waits kLook passes (kSplashLook on the splash) before it is acted on.
    bool Read(InputFrame& frame) override
    {
        frame = hands.Resting();
        if (hands.NextPlanned(frame)) return true;
        DFGame* shell = RunningGameShell();
        if (!shell) return true;
        const int shown = ShownScreen(*shell);
        looked = shown == screen ? looked + 1 : 0;
        screen = shown;
        if (screen == kFormInGame) {
            Fly(frame, *shell);
            return true;
        }
        if (looked < (screen == kFormSplashScreen ? kSplashLook : kLook)) return true;
        switch (screen) {
        case kFormSplashScreen: Click({400, 300}); break;
        case kFormProfileCreate: TypeName(); break;
        case kFormMainMenu:
            // done is set on a report screen, so the second visit to the main menu quits.
            if (done)
                Click("uiMainMenu", "bnQuit");
            else
                Click("uiMainMenu", sitting.mission < 0 ? "bnArcade" : "bnCampaign");
            break;
        case kFormStory: Click({400, 300}); break;
        case kFormCampaignMenu: CampaignMap(*shell); break;
        case kFormControls: Click("uiControls", "bnLaunch"); break;
        case kFormJITT:
            Click({400, 300});
            pilot.HoldFireBack();
            break;
        case kFormDlgPause: Click("uiDlgPause", "lbResume"); break;
        case kFormPostCampaign:
        case kFormPostChallenge:
            // done turns later menus toward Back and Quit.
            done = true;
            if (looked >= kReportLook)
                Click(screen == kFormPostCampaign ? "uiPostCampaign" : "uiPostChallenge", "bnBack");
            break;
        case kFormCredits: Credits(*shell); break;
        case kFormChallengeMenu: Click("uiChallengeMenu", done ? "bnBack" : "bnLaunch"); break;
        // Yes only when this player clicked Quit; any other yes/no question is declined.
        case kFormDlgYesNo: Click("uiDlgYesNo", quitting ? "lbYes" : "lbNo"); break;
        case kFormDlgOK: Click("uiDlgOK", "lbOK"); break;
        default: break;
        }
        return true;
    }

private:
    PilotSitting sitting;
    TestPilot pilot;
    PlayerHands hands;
    int screen = -1, looked = 0;
    // quitting is set only by a click on bnQuit and never reset.
    bool done = false, quitting = false;
    int fought = 0;
    int thanksShown = 0;

    void Click(ScreenPoint at) { hands.Click(at); }
    void Click(const char* form, const char* control)
    {
        if (std::string(control) == "bnQuit") quitting = true;
        hands.Click(form, control);
    }

    // The name over the one the screen suggests, then Enter.
    void TypeName()
    {
        std::vector<int> keys;
        for (char c : sitting.profileName)
            if (const int key = KeyForLetter(c); key >= 0) keys.push_back(key);
        keys.push_back(KEY_ENTER);
        hands.Type(keys);
    }
    // A letter's key code: the codes run along the keyboard's rows.
    static int KeyForLetter(char c)
    {
        // Example: 'e' lies at index 2 of row 0, giving KEY_Q + 2.
        static const char* const rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const int firsts[] = {KEY_Q, KEY_A, KEY_Z};
        const char lower = char(std::tolower(static_cast<unsigned char>(c)));
        for (int row = 0; row < 3; ++row)
            if (const char* at = std::strchr(rows[row], lower); at && lower) return firsts[row] + int(at - rows[row]);
        return -1;
    }

    // The map: the mission's picture (when the highlight is elsewhere), then
    // Launch; back to the menu once the sitting's game is over.
    void CampaignMap(const DFGame& shell)
    {
        if (done) {
            Click("uiCampaignMenu", "bnBack");
            return;
        }
        // The picture is clicked first to move the selection; Launch follows on a later pass once
        // the selection matches.
        if (shell.GetSelectedMission() != sitting.mission) {
            char name[32];
            std::snprintf(name, sizeof name, "pcLevel%.2d", sitting.mission + 1);
            const UIBaseControl* picture = shell.GetForm(kFormCampaignMenu)->FindControl(name);
            // A missing or disabled picture ends the sitting's play: done turns the map and menus
            // back.
            if (!picture || !picture->IsEnabled()) {
                // Not open on this profile's map: nothing to play.
                done = true;
                return;
            }
            Click("uiCampaignMenu", name);
            return;
        }
        Click("uiCampaignMenu", "bnLaunch");
    }

    // The credits to their last page, then a click back to the map.
    void Credits(const DFGame& shell)
    {
        const UIBaseControl* thanks = shell.GetForm(kFormCredits)->FindControl("lbThanks");
        if (thanks && thanks->IsVisible()) ++thanksShown;
        // Clicks once the thanks label has been visible more than kThanksLook passes, or at once
        // when the credits form has no such label.
        if (!thanks || thanksShown > kThanksLook) Click({400, 300});
    }

    void Fly(InputFrame& frame, const DFGame& shell)
    {
        const DFWorld* world = RunningGameWorld();
        Scene* scene = g_SceneHost ? g_SceneHost->GetScene() : nullptr;
        const CameraKV* camera = scene ? scene->GetCamera() : nullptr;
        if (!world || !camera) return;
        // fought counts in-game passes of a challenge only; the equality makes the pilot surrender
        // once, after kChallengeFight passes.
        if (shell.GetGameMode() == kGameChallenge && ++fought == kChallengeFight) pilot.Surrender();
        frame = pilot.Fly(*world, *camera);
        hands.RestAfter(frame);
    }
};

// The player is set again before each pass if something else replaced the feed; the report carries
// the hashes ReplayGame returns.
SittingReport Run(const GameRecording& recording, InputFeed* player, bool draw)
{
    SittingWatch watch;
    ReplayOptions options;
    options.draw = draw;
    watch.report.hashes = ReplayGame(
        recording,
        [&](int pass) {
            if (player && GetInputFeed() != player) SetInputFeed(player);
            watch.AfterPass(pass);
        },
        options);
    return watch.report;
}
}  // namespace

// Files absent from the user data folder are left out rather than stored empty.
std::vector<GameRecordingFile> DataFolderFiles()
{
    std::vector<GameRecordingFile> files;
    for (const char* name : kPlayerFiles) {
        std::ifstream in(PlatformUserDataFolder() + "/" + name, std::ios::binary);
        if (!in) continue;
        GameRecordingFile file;
        file.name = name;
        file.bytes.assign(std::istreambuf_iterator<char>(in), {});
        files.push_back(std::move(file));
    }
    return files;
}

// The recording handed to Run holds sitting.maxPasses resting frames with the cursor at 400, 300;
// the player's feed supplies the input, and the caller's recording receives the recorder's frames
// with the seed, layout and start files.
SittingReport PlaySitting(const PilotSitting& sitting, GameRecording* recording)
{
    GameRecording placeholder;
    placeholder.seed = sitting.seed;
    placeholder.startFiles = DataFolderFiles();
    InputFrame rest;
    rest.cursorX = 400;
    rest.cursorY = 300;
    placeholder.frames.assign(size_t(sitting.maxPasses), rest);
    SittingPlayer player(sitting);
    InputRecording recorder;
    // Recording is switched on only around this run, so later replays are not recorded.
    SetInputRecording(&recorder);
    SittingReport report = Run(placeholder, &player, false);
    SetInputRecording(nullptr);
    if (recording) {
        recording->seed = placeholder.seed;
        recording->layout = placeholder.layout;
        recording->startFiles = placeholder.startFiles;
        recording->frames = recorder.GetFrames();
    }
    return report;
}

SittingReport ReplaySitting(const GameRecording& recording, bool draw)
{
    // The data folder as the sitting found it: the player files it carries,
    // and none of those it does not.
    for (const char* name : kPlayerFiles) {
        const bool carried = std::any_of(recording.startFiles.begin(), recording.startFiles.end(),
                                         [&](const GameRecordingFile& file) { return file.name == name; });
        std::error_code error;
        // Removal failures are kept in error and ignored.
        if (!carried) std::filesystem::remove(PlatformUserDataFolder() + "/" + name, error);
    }
    // Without a player, Run never sets an input feed.
    return Run(recording, nullptr, draw);
}
