// The screens around play on the media kit's own forms: the head-up
// display's status queue, counts, upgrade ladder, progress bar, population
// and music controls, the pause screen, the campaign and challenge setup
// screens with their launches, the post-game screens and the tips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/game/WorldTestSupport.h"
#include "tests/game/shell/ProfilesFileBytes.h"
#include "game/entities/DFBullet.h"
#include "game/entities/DFShip.h"
#include "core/Compress33.h"
#include "core/MemoryFile.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"
#include "game/leveleditor/LevelEditor.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/InGameHud.h"
#include "game/screens/PlaySetupScreens.h"
#include "game/screens/PostGameScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFProfile.h"
#include "game/shell/ProfileFiles.h"
#include "game/shell/StatusMessages.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
#include "physics/PhysicsWorld.h"
#include "render/RenderTexture.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UILabel.h"
#include "ui/UIFormManager.h"
#include "ui/UIPicture.h"
#include "ui/UIListBox.h"
#include "ui/UISlider.h"
#include "ui/UITextBox.h"

namespace {

namespace fs = std::filesystem;

// The bytes of the profile's saved game.
std::string SavedGameOf(const DFProfile& profile)
{
    const MemoryFile* file = profile.GetSnapshot();
    return file ? std::string(reinterpret_cast<const char*>(file->GetData()), size_t(file->GetSize())) : std::string();
}

class ScreensTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        UseKitMedia({"uiInGame", "uiDlgPause", "uiCampaignMenu", "uiChallengeMenu", "uiControls", "uiPostCampaign",
                     "uiPostChallenge", "uiJITT", "uiDlgOK", "uiDlgYesNo", "uiSplashScreen", "uiProfileSelect",
                     "uiProfileCreate"},
                    {"uiStatusStrings.txt", "uiComScoresStrings.txt", "uiOkStrings.txt", "uiYesNoStrings.txt"});
        WriteMedia("MissionAdjacency.txt",
                   ReadFile(std::string(VANTREL_SOURCE_DIR) + "/media/text/MissionAdjacency.txt"));
        const fs::path levels = fs::path(VANTREL_SOURCE_DIR) / "tests/game/fixtures/levels";
        for (const auto& entry : fs::directory_iterator(levels))
            WriteMedia(entry.path().filename().string(), ReadFile(entry.path().string()));
        WriteMedia("LevelChallenge.lvl", ReadFile(std::string(kMedia) + "Challenge.lvl"));
        WriteSound("igShipUpgradeSucess.wav");
        WriteSound("igMenuBeep.wav", 660);
    }
    template <class T = UIBaseControl>
    T* Control(int form, const char* name)
    {
        return static_cast<T*>(Form(form)->FindControl(name));
    }
    UILabel* Status() { return Control<UILabel>(kFormInGame, "lbStatus"); }
    // Runs the display's own update, as the form manager does each frame.
    void Frames(int n, float dt = kTick)
    {
        for (int i = 0; i < n; ++i) {
            Status()->Update(dt, 0);
            InGameHudUpdate(Form(kFormInGame), dt);
        }
    }
    // Frames until the status text is fully shown.
    void RevealStatus()
    {
        for (int i = 0; i < 2000 && Status()->GetHiddenCount() != 0; ++i) Frames(1);
    }
    // Hidden, or on its way out.
    bool Leaving(int form) { return Form(form)->GetState() == kUIHidden || Form(form)->GetState() == kUIHiding; }
    int SoundsPlayed() const { return PlayingVoices(game->GetGame()->GetSound(kSoundUpgradeSuccess)); }
    // The game's tracks, a second of a tone each.
    void WriteMusic()
    {
        double hz = 300;
        for (const GameMusicTrack& track : kGameMusicTracks)
            WriteMedia(track.file, audiotest::OggTone(1.0, 22050, hz += 60));
    }
    // One pass of the program with the music player's update in its place.
    void MusicStep()
    {
        Step();
        g_MusicPlayer->Update(kTick);
    }
    DFProfile& Player(const char* name = "Ann")
    {
        DFProfile* profile = Shell().AddProfile(name);
        Shell().SetCurrentProfileIndex(Shell().GetProfileCount() - 1);
        return *profile;
    }
    // Passes of the program, noting the text of every message uiDlgOK
    // comes up with.
    void StepNoting(int n, std::vector<std::string>& told)
    {
        for (int i = 0; i < n; ++i) {
            const bool shown = Form(kFormDlgOK)->IsVisible();
            Step();
            if (!shown && Form(kFormDlgOK)->IsVisible())
                told.push_back(Control<UILabel>(kFormDlgOK, "lbLabel")->GetText().c_str());
        }
    }
    std::string OkText(int message) { return Shell().GetOkString(message).c_str(); }
    // Leaves the game from the pause screen standing: its exit, then the
    // message's OK, noting every message that comes up on the way.
    void ExitThroughThePause(std::vector<std::string>& told)
    {
        Click(Control(kFormDlgPause, "lbExit"));
        StepNoting(60, told);
        Click(Control(kFormDlgOK, "lbOK"));
        StepNoting(120, told);
    }
    // A fresh player whose game of the mode was saved through the pause
    // screen and left for the main menu.
    DFProfile& PlayerWithASavedGame(int mode)
    {
        fs::remove_all(PlatformUserDataFolder());
        StartPlay();
        DFProfile& player = Player();
        player.SetShowControls(false);
        Shell().SetGameMode(mode);
        World().score = 4321;
        Form(kFormDlgPause)->Show(true, true, true);
        std::vector<std::string> told;
        ExitThroughThePause(told);
        Form(kFormMainMenu)->Show(false, false, true);
        return player;
    }
};

}  // namespace

TEST_F(ScreensTest, StatusMessagesWaitTheirTurnAndFadeOverTheirLastSecond)
{
    StartPlay();
    ClearStatusMessages(Context());
    ShowStatusMessage(Context(), kStatusGameOver, 3.0f);
    ShowStatusMessage(Context(), kStatusExtraLife, 1.0f);
    EXPECT_EQ(Status()->GetText(), "GAME OVER");
    RevealStatus();
    // Right after the reveal the label holds the whole duration as its alpha.
    EXPECT_NEAR(Status()->GetAlpha(), 3.0f, 0.02f);
    Frames(120);
    EXPECT_NEAR(Status()->GetAlpha(), 1.0f, 0.02f);
    EXPECT_EQ(Status()->GetText(), "GAME OVER");
    EXPECT_EQ(GetStatusMessageQueue(*Context().hud).size(), 2u);
    Frames(59);
    EXPECT_NEAR(Status()->GetAlpha(), 0.0f, 0.02f);
    Frames(2);
    // The second message now shows, from its start.
    EXPECT_EQ(GetStatusMessageQueue(*Context().hud), std::vector<int>{kStatusExtraLife});
    EXPECT_EQ(Status()->GetText(), "EXTRA LIFE");
    RevealStatus();
    Frames(70);
    EXPECT_TRUE(GetStatusMessageQueue(*Context().hud).empty());
    EXPECT_EQ(Status()->GetAlpha(), 0.0f);

    // A long level name is cut to the buffer; an unknown index is empty.
    World().GetLevel()->name = std::string(300, 'n').c_str();
    char text[256];
    FormatStatusMessage(Context(), kStatusLevelName, text);
    EXPECT_EQ(std::string(text), std::string(255, 'n'));
    for (int index : {-1, int(kStatusMessageCount), 12}) {
        FormatStatusMessage(Context(), index, text);
        EXPECT_STREQ(text, "") << index;
    }
    ShowStatusMessage(Context(), kStatusMessageCount + 3, 1.0f);
    EXPECT_EQ(Status()->GetText(), "");
}

TEST_F(ScreensTest, CountsShowAsIconsUpToThreeAndAsANumberAbove)
{
    StartPlay();
    UIForm* hud = Form(kFormInGame);
    struct Row {
        int count;
        int icons;
        bool label;
    };
    for (const Row& row : {Row{4, 0, true}, Row{3, 3, false}, Row{1, 1, false}, Row{0, 0, false}}) {
        SCOPED_TRACE(row.count);
        World().lives = World().bombs = row.count;
        UpdateLivesDisplay(hud);
        UpdateBombsDisplay(hud);
        for (const char* kind : {"pcLife%d", "pcBomb%d"})
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(hud->FindControlF(kind, i)->IsEnabled(), i <= row.icons);
        for (const char* label : {"lbLives", "lbBombs"}) {
            EXPECT_EQ(Control(kFormInGame, label)->IsVisible(), row.label);
            if (row.label) {
                EXPECT_EQ(Control<UILabel>(kFormInGame, label)->GetText(), "4");
            }
        }
    }
}

TEST_F(ScreensTest, TheUpgradeLadderBlinksAtItsLevelAndTheBarEmptiesTowardTheNextStep)
{
    StartPlay();
    UIForm* hud = Form(kFormInGame);
    const char* pictures[13] = {"pcUpgrade1",   "pcUpgrade1B1", "pcUpgrade1B2", "pcUpgrade2",   "pcUpgrade2B1",
                                "pcUpgrade2B2", "pcUpgrade3",   "pcUpgrade3B1", "pcUpgrade3B2", "pcUpgrade4",
                                "pcUpgrade4B1", "pcUpgrade4B2", "pcUpgrade5"};
    for (int level = 0; level <= 13; ++level) {
        SCOPED_TRACE(level);
        World().upgradeLevel = level;
        RefreshUpgradeDisplay(hud);
        float low = 2.0f, high = -1.0f;
        for (int f = 0; f < 150; ++f) {
            Frames(1);
            if (level < 13) {
                const float a = Control(kFormInGame, pictures[level])->GetAlpha();
                low = std::min(low, a), high = std::max(high, a);
            }
        }
        for (int other = 0; other < 13; ++other) {
            EXPECT_EQ(Control(kFormInGame, pictures[other])->IsEnabled(), other <= level) << pictures[other];
            if (other != level) {
                EXPECT_EQ(Control(kFormInGame, pictures[other])->GetAlpha(), 1.0f);
            }
        }
        if (level < 13) {
            EXPECT_NEAR(low, 0.25f, 0.01f);
            EXPECT_NEAR(high, 1.0f, 0.01f);
        }
    }
    // The bar shows the score the world announces: full at the top of the
    // ladder, 1 - f between two thresholds.
    auto* bar = Control<UIPicture>(kFormInGame, "pcWeaponProgress");
    World().Announce(kEventScore, 99999);
    EXPECT_EQ(bar->GetFill().x, 1.0f);
    World().upgradeLevel = 4;
    World().lastUpgradeScore = 1000;
    World().nextUpgradeScore = 2000;
    World().Announce(kEventScore, 1250);
    EXPECT_FLOAT_EQ(bar->GetFill().x, 0.75f);
    EXPECT_EQ(bar->GetFillDirection(), 1);
    // The ladder drawn anew keeps the bar at the score announced, as does
    // the display shown again.
    RefreshUpgradeDisplay(hud);
    EXPECT_FLOAT_EQ(bar->GetFill().x, 0.75f);
    hud->Show(false, false, false);
    hud->Show(true, false, false);
    EXPECT_FLOAT_EQ(bar->GetFill().x, 0.75f);
    World().Announce(kEventScore, 5000);
    EXPECT_EQ(bar->GetFill().x, 0.0f);
    // A score the world's own tick announces.
    World().score = 1500;
    World().scoreDirty = true;
    Tick();
    EXPECT_FLOAT_EQ(bar->GetFill().x, 0.5f);
    World().hostileWeight = 17;
    Frames(1);
    EXPECT_EQ(Control<UILabel>(kFormInGame, "lbPopulation")->GetText(), "17");
}

TEST_F(ScreensTest, TheMusicSliderAtItsMinimumIsSilenceAndNextMovesOn)
{
    StartPlay();
    auto* slider = Control<UISlider>(kFormInGame, "slMusicVolume");
    ASSERT_NE(slider, nullptr);
    slider->SetValue(slider->GetMin(), false);
    MusicVolumeChanged(Form(kFormInGame), slider);
    EXPECT_EQ(g_MusicPlayer->GetVolume(), 0.0f);
    EXPECT_EQ(Shell().GetSettings().musicVolume, 0.0f);
    slider->SetValue(slider->GetMax(), false);
    MusicVolumeChanged(Form(kFormInGame), slider);
    EXPECT_EQ(Shell().GetSettings().musicVolume, slider->GetMax());
    // Showing the display plays the play music; next moves to another track.
    EXPECT_EQ(g_MusicPlayer->GetGroup(), kPlayMusic);
    EXPECT_TRUE(Shell().IsPlaying());
    Form(kFormInGame)->Show(false, false, true);
    EXPECT_FALSE(Shell().IsPlaying());
    EXPECT_EQ(g_MusicPlayer->GetGroup(), kMenuMusic);
}

TEST_F(ScreensTest, ResumeEasesBackFromAStandstillAndExitAsksToSaveAndLeave)
{
    StartPlay();
    World().SetPaused(true);
    Form(kFormDlgPause)->Show(true, true, true);
    PauseResume(Form(kFormDlgPause), nullptr);
    EXPECT_FALSE(World().paused);
    EXPECT_EQ(World().timeScale, 0.0f);
    EXPECT_FALSE(g_PhysicsWorld->IsPaused());
    Step();
    EXPECT_GT(World().timeScale, 0.0f);
    EXPECT_LT(World().timeScale, 0.05f);

    Form(kFormDlgPause)->Show(true, true, true);
    PauseExit(Form(kFormDlgPause), nullptr);
    EXPECT_TRUE(Leaving(kFormDlgPause));
    EXPECT_TRUE(Leaving(kFormInGame));
    EXPECT_EQ(g_OkRequest.onOk, SaveGameAndExit);
    EXPECT_EQ(g_OkRequest.message, 5);
    EXPECT_FALSE(Form(kFormDlgOK)->IsVisible());
    for (int i = 0; i < 40; ++i) g_UIFormManager->Update(kTick);
    EXPECT_TRUE(Form(kFormDlgOK)->IsVisible());
    EXPECT_TRUE(Form(kFormDlgOK)->IsModal());
}

TEST_F(ScreensTest, TheCampaignMapOpensWhatTheProfileHasAndPicksByNumber)
{
    StartWorld();
    DFProfile& ann = Player();
    ann.SetMissionFlags(0, 1);
    Form(kFormCampaignMenu)->Show(true, false, true);
    EXPECT_TRUE(Control(kFormCampaignMenu, "pcLevel01")->IsEnabled());
    for (int i = 2; i <= 30; ++i) EXPECT_FALSE(Form(kFormCampaignMenu)->FindControlF("pcLevel%.2d", i)->IsEnabled());
    EXPECT_EQ(Shell().GetSelectedMission(), 0);
    const D3DXVECTOR2 at = Control(kFormCampaignMenu, "pcLevel01")->GetPosition();
    const D3DXVECTOR2 highlight = Control(kFormCampaignMenu, "pcHighlight")->GetPosition();
    EXPECT_EQ(highlight.x, at.x - 14.0f);
    EXPECT_EQ(highlight.y, at.y - 18.0f);
    const D3DXVECTOR3 done = Control(kFormCampaignMenu, "pcLevel01")->GetColor();
    EXPECT_FLOAT_EQ(done.x, 0.45f);
    EXPECT_FLOAT_EQ(done.z, 0.8f);

    MissionPicked(Form(kFormCampaignMenu), Control(kFormCampaignMenu, "pcLevel07"));
    EXPECT_EQ(Shell().GetSelectedMission(), 6);

    // The tick twice: the flag as it was, the sound twice.
    const bool flag = ann.GetShowControls();
    ToggleShowControls(Form(kFormCampaignMenu), nullptr);
    EXPECT_NE(ann.GetShowControls(), flag);
    EXPECT_EQ(Control(kFormCampaignMenu, "pcOption")->IsVisible(), flag);
    Shell().TickSoundCooldowns(1.0f);
    ToggleShowControls(Form(kFormCampaignMenu), nullptr);
    EXPECT_EQ(ann.GetShowControls(), flag);
    EXPECT_EQ(SoundsPlayed(), 2);
}

TEST_F(ScreensTest, ALaunchWithTheControlsScreenStartsTheSelectedMissionFromIt)
{
    StartWorld();
    DFProfile& ann = Player();
    ann.SetShowControls(true);
    ann.SetMissionUnlocked(1, true);
    Form(kFormCampaignMenu)->Show(true, false, true);
    EXPECT_EQ(Shell().GetSelectedMission(), 1);
    CampaignLaunch(Form(kFormCampaignMenu), nullptr);
    EXPECT_TRUE(Form(kFormControls)->IsVisible());
    EXPECT_FALSE(Form(kFormInGame)->IsVisible());
    LaunchLevel(Form(kFormControls), nullptr);
    EXPECT_TRUE(Leaving(kFormControls));
    EXPECT_TRUE(Form(kFormInGame)->IsVisible());
    EXPECT_EQ(host->GetScene(), Shell().GetScene(1));
    EXPECT_TRUE(World().GetLevel()->IsRunning());
}

TEST_F(ScreensTest, TheChallengeTableKeepsTiesInOrderAndItsTopIsTheScoreToBeat)
{
    StartWorld();
    Player("Low").SetChallengeBest(5000);
    std::vector<HiScoreEntry> table = BuildHiScoreTable(Shell());
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[5].score, 5000);
    EXPECT_EQ(table[5].profile, nullptr);
    EXPECT_STREQ(table[6].name.c_str(), "Low");
    EXPECT_EQ(table[7].score, 4000);

    Player("Top").SetChallengeBest(12000);
    Form(kFormChallengeMenu)->Show(true, false, true);
    EXPECT_EQ(Control<UILabel>(kFormChallengeMenu, "lbName01")->GetText(), "Top");
    EXPECT_EQ(Control<UILabel>(kFormChallengeMenu, "lbScore01")->GetText(), "12000");
    EXPECT_EQ(Control(kFormChallengeMenu, "lbName01")->GetColor().y, 0.0f);  // red: the current player
    // Two players in the table push the rows of 2000 and 1000 off it.
    EXPECT_EQ(Control<UILabel>(kFormChallengeMenu, "lbScore10")->GetText(), "3000");
    EXPECT_EQ(World().hiScore, 12000);
}

// The challenge screen's launch trims the challenge to 1..6 scripts of the
// difficulties 0..5; launched from the controls screen it keeps every script
// of every difficulty. Either way it is played over a random mission's scene.
TEST_F(ScreensTest, TheChallengeScreenTrimsTheChallengeAndTheControlsScreenKeepsItWhole)
{
    StartWorld();
    Player().SetShowControls(false);
    auto kept = [&] {
        std::map<int, int> count;
        const DFLevel* level = World().GetLevel();
        for (int p = 0; p < level->GetOrderCount(); ++p) ++count[level->GetScript(level->GetOrderEntry(p))->difficulty];
        EXPECT_EQ(Shell().GetGameMode(), 1);
        EXPECT_EQ(host->GetScene(), Shell().GetScene(Shell().GetSelectedMission()));
        return count;
    };
    std::map<int, int> all;
    {
        const DFLevel whole("LevelChallenge.lvl", kGameMediaFolder, nullptr);
        for (int i = 0; i < whole.GetScriptCount(); ++i) ++all[whole.GetScript(i)->difficulty];
    }
    ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
    const std::map<int, int> trimmed = kept();
    for (int d = 0; d <= 6; ++d) {
        const int left = trimmed.count(d) ? trimmed.at(d) : 0;
        EXPECT_EQ(left, d <= 5 ? std::min(all[d], d + 1) : all[d]) << d;
    }
    Shell().GetCurrentProfile()->SetShowControls(true);
    ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
    ASSERT_TRUE(Form(kFormControls)->IsVisible());
    LaunchLevel(Form(kFormControls), nullptr);
    EXPECT_EQ(kept(), all);
    ASSERT_GT(all[0], 1);  // the fixture has more to keep than the trim leaves
}

TEST_F(ScreensTest, ALostCampaignIsNoWinAndAWonOneOpensTheMapAround)
{
    StartPlay();
    DFProfile& ann = Player();
    // The last life lost: no ship, no lives.
    Shell().SetSelectedMission(4);
    World().lives = 0;
    World().RemoveEntity(World().ship);
    World().GetLevel()->elapsed = World().GetLevel()->duration;
    ann.AttachSnapshot(new MemoryFile(64), true);
    PostCampaignShow(Form(kFormPostCampaign));
    EXPECT_FALSE(WasMissionWon());
    EXPECT_EQ(ann.GetMissionCount(), 1);
    EXPECT_EQ(ann.GetSnapshot(), nullptr);  // a finished game has no continue
    PostCampaignBack(Form(kFormPostCampaign), nullptr);
    EXPECT_TRUE(Form(kFormCampaignMenu)->IsVisible());
    EXPECT_EQ(host->GetScene(), Shell().GetScene(30));

    // Mission 5 won, never unlocked before: its node is made, then its
    // neighbours on the map open ("5 2 6 11").
    Form(kFormCampaignMenu)->Show(false, false, true);
    Shell().SetSelectedMission(4);
    World().lives = 2;
    World().hostileWeight = 0;
    World().GetLevel()->elapsed = World().GetLevel()->duration;
    PostCampaignShow(Form(kFormPostCampaign));
    EXPECT_TRUE(WasMissionWon());
    EXPECT_TRUE(ann.IsMissionCompleted(4));
    EXPECT_TRUE(ann.IsMissionUnlocked(5));
    EXPECT_TRUE(ann.IsMissionUnlocked(10));
    EXPECT_EQ(Shell().GetNewlyUnlocked(), (std::vector<int>{5, 10}));
    EXPECT_EQ(host->GetScene(), Shell().GetShipWarpScene());
    // The award is on disk at once.
    EXPECT_TRUE(fs::exists(DFGame::ProfilesPath()));

    // The final win with every mission done leads to the credits.
    ann.SetAchievements(ann.GetAchievements() | 16u);
    PostCampaignBack(Form(kFormPostCampaign), nullptr);
    EXPECT_TRUE(Form(kFormCredits)->IsVisible());
}

// A game of the player's is played by a pilot. The game inside the editor
// reaches its menus without one after the level editor's test (its pause
// screen's exit, or its report's Back): the pilot is asked for first, on
// profile creation, as on the first run, so that no game is launched whose
// save would go nowhere. With a pilot the same ways lead to the menus, and
// the pilot's game is saved.
TEST_F(ScreensTest, WithNoPilotTheMenusAfterAGameAskForAPilotFirst)
{
    struct Way {
        const char* name;
        std::function<void()> leave;
        int menu;  // where the way leads with a pilot
    };
    const Way ways[] = {
        {"the pause screen's exit",
         [this] {
             std::vector<std::string> told;
             Form(kFormDlgPause)->Show(true, true, true);
             ExitThroughThePause(told);
         },
         kFormMainMenu},
        {"the campaign report's Back",
         [this] {
             World().lives = 0;
             World().RemoveEntity(World().ship);
             PostCampaignShow(Form(kFormPostCampaign));
             PostCampaignBack(Form(kFormPostCampaign), nullptr);
         },
         kFormCampaignMenu},
        {"the challenge report's Back",
         [this] {
             Shell().SetGameMode(kGameChallenge);
             PostChallengeShow(Form(kFormPostChallenge));
             PostChallengeBack(Form(kFormPostChallenge), nullptr);
         },
         kFormChallengeMenu},
    };
    for (const Way& way : ways) {
        for (const bool pilot : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (pilot ? ", a pilot's game" : ", the level editor's test, no pilot"));
            fs::remove_all(PlatformUserDataFolder());
            StartPlay();
            if (pilot) {
                Player();
            } else {
                Shell().SetGameInPlay(GameInPlay::kLevelTest);
            }
            way.leave();
            for (int i = 0; i < 60; ++i) Step();
            EXPECT_EQ(Form(way.menu)->IsVisible(), pilot);
            EXPECT_EQ(Form(kFormProfileCreate)->IsVisible(), !pilot);
            EXPECT_EQ(Shell().GetGameInPlay(), GameInPlay::kNone);
            for (int form = 0; form < Shell().GetFormCount(); ++form) g_UIFormManager->Withdraw(Form(form), false);
            StopGame();
        }
    }
}

TEST_F(ScreensTest, EarnedAchievementsStandInARowAndTheChallengeBestOnlyRises)
{
    StartWorld();
    DFProfile& ann = Player();
    UIForm* post = Form(kFormPostChallenge);
    ShowEarnedAchievements(post, {2, 7});
    const UIBaseControl* first = post->FindControl("bnAchieve01");
    EXPECT_FALSE(first->IsVisible());
    const UIBaseControl* third = post->FindControl("bnAchieve03");
    const UIBaseControl* eighth = post->FindControl("bnAchieve08");
    ASSERT_TRUE(third->IsVisible());
    ASSERT_TRUE(eighth->IsVisible());
    EXPECT_EQ(third->GetPosition().x, first->GetPosition().x);
    EXPECT_EQ(third->GetPosition().y, first->GetPosition().y);
    EXPECT_EQ(eighth->GetPosition().x, first->GetPosition().x + first->GetSize().x + 1.0f);
    for (int i : {1, 2, 4, 5, 6, 7, 9, 10}) EXPECT_FALSE(post->FindControlF("bnAchieve%.2d", i)->IsVisible()) << i;

    // The report of a pilot's challenge.
    Shell().SetGameInPlay(GameInPlay::kPilots);
    ann.SetChallengeBest(8000);
    World().score = 3000;
    RecordChallengeBest(Context());
    EXPECT_EQ(ann.GetChallengeBest(), 8000);
    World().score = 9000;
    RecordChallengeBest(Context());
    EXPECT_EQ(ann.GetChallengeBest(), 9000);
}

// The level editor's test played after a challenge was launched ends on the
// challenge's report, but it is no challenge: the pilot's best stays, in the
// profile and on disk. A challenge's score beats the best as before.
TEST_F(ScreensTest, OnlyAChallengeRecordsThePilotsBest)
{
    for (const bool levelTest : {true, false}) {
        SCOPED_TRACE(levelTest ? "the level editor's test" : "the challenge");
        fs::remove_all(PlatformUserDataFolder());
        StartWorld();
        DFProfile& ann = Player();
        ann.SetShowControls(false);
        ann.SetChallengeBest(8000);
        ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
        ASSERT_EQ(Shell().GetGameMode(), kGameChallenge);
        // As the level editor's Test marks the game it starts.
        Shell().SetGameInPlay(levelTest ? GameInPlay::kLevelTest : GameInPlay::kPilots);
        World().score = 9000;
        PostChallengeShow(Form(kFormPostChallenge));
        const int best = levelTest ? 8000 : 9000;
        EXPECT_EQ(ann.GetChallengeBest(), best);
        StopGame();
        StartWorld();
        ASSERT_EQ(Shell().GetProfileCount(), 1);
        EXPECT_EQ(Shell().GetProfile(0)->GetChallengeBest(), best);
        StopGame();
    }
}

// Nor does the level editor's test announce or show a best it does not
// keep: its new game names no hi-score to beat, its display shows the
// level's progress in place of the best, and a score beyond the best is no
// new hi-score (no message, no fanfare, the best stays). The challenge
// announces and shows its best as before.
TEST_F(ScreensTest, OnlyAChallengeAnnouncesAndShowsTheHiScore)
{
    WriteSound("igSBNewHighScore.wav", 880);
    for (const bool levelTest : {true, false}) {
        SCOPED_TRACE(levelTest ? "the level editor's test" : "the challenge");
        fs::remove_all(PlatformUserDataFolder());
        StartWorld();
        Player().SetShowControls(false);
        ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
        ASSERT_EQ(Shell().GetGameMode(), kGameChallenge);
        // As the level editor's Test starts its game: marked, then a new
        // game on the field and the display shown.
        Shell().SetGameInPlay(levelTest ? GameInPlay::kLevelTest : GameInPlay::kPilots);
        World().SetHiScore(1000);
        ClearStatusMessages(Context());
        World().Reset(true);
        Form(kFormInGame)->Show(true, false, false);
        const std::vector<int>& queued = GetStatusMessageQueue(*Context().hud);
        const auto queuedCount = [&](int status) { return std::count(queued.begin(), queued.end(), status); };
        EXPECT_EQ(queuedCount(kStatusHiScore), levelTest ? 0 : 1);
        EXPECT_EQ(Control(kFormInGame, "lbHiScoreCaption")->IsVisible(), !levelTest);
        EXPECT_EQ(Control(kFormInGame, "lbHiScore")->IsVisible(), !levelTest);
        EXPECT_EQ(Control(kFormInGame, "lbProgress")->IsVisible(), levelTest);

        World().score = 2000;
        World().scoreDirty = true;
        Step();
        EXPECT_EQ(queuedCount(kStatusNewHiScore), levelTest ? 0 : 1);
        EXPECT_EQ(PlayingVoices(Shell().GetSound(kSoundNewHighScore)), levelTest ? 0 : 1);
        EXPECT_EQ(World().hiScore, levelTest ? 1000 : 2000);
        EXPECT_EQ(Control<UILabel>(kFormInGame, "lbHiScore")->GetText(), levelTest ? "1000" : "2000");
        StopGame();
    }
}

TEST_F(ScreensTest, ATipPausesTheGameAndOnlyANewClickAfterItsIntroClosesIt)
{
    StartPlay();
    UIForm* tip = Form(kFormJITT);
    InputFrame held = Button(0);
    Step(held);
    tip->Show(true, true, false);
    EXPECT_TRUE(World().paused);
    for (int i = 0; i < 90; ++i) Step(held);
    EXPECT_TRUE(tip->IsVisible());
    Step();
    Step(held);
    for (int i = 0; i < 30 && tip->IsVisible(); ++i) Step();
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_FALSE(World().paused);
}

// The pause screen over a tip: the tip waits hidden behind it (nothing of
// its wider panel stands out beside the box) and comes back, the game still
// paused, when play resumes; leaving the game takes it away.
TEST_F(ScreensTest, APauseOverATipHidesTheTipUntilPlayResumes)
{
    const auto Steps = [this](int n) {
        for (int i = 0; i < n; ++i) Step();
    };
    for (const bool resume : {true, false}) {
        SCOPED_TRACE(resume ? "Resume" : "Save and exit");
        StartPlay();
        Player();
        UIForm* tip = Form(kFormJITT);
        UIForm* pause = Form(kFormDlgPause);
        tip->Show(true, true, false);
        Steps(30);
        ASSERT_TRUE(tip->IsVisible());
        Step(Key(KEY_SPACE));
        Steps(30);
        EXPECT_TRUE(pause->IsVisible());
        EXPECT_FALSE(tip->IsVisible());
        EXPECT_TRUE(World().paused);
        if (resume) {
            PauseResume(pause, nullptr);
            Steps(30);
            EXPECT_TRUE(Leaving(kFormDlgPause));
            EXPECT_TRUE(tip->IsVisible());
            EXPECT_TRUE(World().paused);
            // Its click closes it and the game goes on.
            Step(Button(0));
            Steps(30);
            EXPECT_FALSE(tip->IsVisible());
            EXPECT_FALSE(World().paused);
        } else {
            PauseExit(pause, nullptr);
            g_OkRequest.onOk(Form(kFormDlgOK));
            Steps(30);
            EXPECT_FALSE(tip->IsVisible());
        }
    }
}

// The quit question over a tip (the window's close during play): the tip
// waits hidden behind it as behind the pause screen, and "No" brings it back,
// the game still paused until its click; over the pause screen, the tip
// waits for the pause screen to go.
TEST_F(ScreensTest, AQuitQuestionOverATipHidesTheTipUntilItIsAnsweredNo)
{
    const auto Steps = [this](int n) {
        for (int i = 0; i < n; ++i) Step();
    };
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "over the pause screen" : "in play");
        StartPlay();
        Player();
        UIForm* tip = Form(kFormJITT);
        UIForm* dialog = Form(kFormDlgYesNo);
        tip->Show(true, true, false);
        Steps(30);
        if (paused) Step(Key(KEY_SPACE));
        Steps(30);
        ShowQuitPrompt(Context());
        Steps(30);
        EXPECT_TRUE(dialog->IsVisible());
        EXPECT_FALSE(tip->IsVisible());
        YesNoDialogNo(dialog, nullptr);
        Steps(30);
        EXPECT_EQ(tip->IsVisible(), !paused);
        EXPECT_TRUE(World().paused);
        if (paused) {
            PauseResume(Form(kFormDlgPause), nullptr);
            Steps(30);
            EXPECT_TRUE(tip->IsVisible());
            EXPECT_TRUE(World().paused);
        }
    }
}

TEST_F(ScreensTest, AGameSavedAndLeftIsOnDiskAtOnceAndContinuesWhereItStopped)
{
    StartPlay();
    Player();
    World().score = 4321;
    World().lives = 2;
    PauseExit(Form(kFormDlgPause), nullptr);
    ASSERT_EQ(g_OkRequest.onOk, SaveGameAndExit);
    g_OkRequest.onOk(Form(kFormDlgOK));
    const DFProfile& ann = *Shell().GetCurrentProfile();
    ASSERT_NE(ann.GetSnapshot(), nullptr);
    EXPECT_EQ(ann.GetSavedMode(), 0);
    EXPECT_EQ(World().score, 0u);  // a new game behind the menus
    // On disk before the player does anything else.
    const std::string file = ReadFile(DFGame::ProfilesPath());
    EXPECT_FALSE(file.empty());

    // The campaign screen offers to continue; yes loads the game.
    Form(kFormCampaignMenu)->Show(true, false, true);
    EXPECT_EQ(g_YesNoRequest.onYes, ContinueSavedGame);
    EXPECT_EQ(g_YesNoRequest.message, 3);
    g_YesNoRequest.onYes(Form(kFormDlgYesNo));
    EXPECT_EQ(World().score, 4321u);
    EXPECT_EQ(World().lives, 2);
    EXPECT_EQ(World().timeScale, 0.0f);
    EXPECT_TRUE(Form(kFormInGame)->IsVisible());
}

// A level test after a pilot's mission was saved and left, then Continue:
// the continued mission's banner names its own level, not the test's, and
// the backdrop picture the test put up goes, the backdrop's own back in its
// place.
TEST_F(ScreensTest, AContinuedGameNamesItsOwnLevelAndTheTestsBackdropGoes)
{
    WriteMedia("Home.lvl", "$bg 1\r\n$sn \"Home Sector\"\r\n$hi 10\r\n$dur 1000\r\n");
    StartPlay();
    Player();
    auto home = std::make_shared<DFLevel>("Home.lvl", kMedia, nullptr);
    ASSERT_EQ(home->name, "Home Sector");
    home->Restart();
    World().SetLevel(home);
    PauseExit(Form(kFormDlgPause), nullptr);
    g_OkRequest.onOk(Form(kFormDlgOK));

    MeshBuilder quad;
    quad.AddCubeFace(0);
    MeshKV* back = quad.Build("back.kmf").release();
    auto* own = new RenderTexture(1, 0, 0, 0, false);
    back->SetStageTexture(0, own, true);
    Scene* scene = host->GetScene();
    scene->AddRenderObject(back);
    auto test = std::make_shared<DFLevel>();
    test->SetName("Test Sector");
    test->Restart();
    World().SetLevel(test);
    Shell().SetGameInPlay(GameInPlay::kLevelTest);
    World().SetBackground(3, nullptr);
    World().Reset(true);
    Form(kFormInGame)->Show(true, false, true);
    ASSERT_EQ(Status()->GetText(), "Test Sector");
    ASSERT_NE(back->GetTextureStage(0)->texture, own);
    PauseExit(Form(kFormDlgPause), nullptr);
    g_OkRequest.onOk(Form(kFormDlgOK));

    Form(kFormCampaignMenu)->Show(true, false, true);
    ASSERT_EQ(g_YesNoRequest.onYes, ContinueSavedGame);
    g_YesNoRequest.onYes(Form(kFormDlgYesNo));
    EXPECT_EQ(World().GetLevel()->name, "Home Sector");
    EXPECT_EQ(Status()->GetText(), "Home Sector");
    EXPECT_EQ(back->GetTextureStage(0)->texture, own);
    scene->RemoveRenderObject(back);
    delete back;
}

// The backdrop picture a level test put up goes with the test: its "Save and
// exit", its report (lost or won) take it down before the menus come, and
// the backdrop shows its own again.
TEST_F(ScreensTest, ALevelTestsBackdropGoesWhenTheTestEnds)
{
    MeshBuilder quad;
    quad.AddCubeFace(0);
    MeshKV* back = quad.Build("back.kmf").release();
    auto* own = new RenderTexture(1, 0, 0, 0, false);
    back->SetStageTexture(0, own, true);
    StartWorld();
    Scene* scene = host->GetScene();
    scene->AddRenderObject(back);
    Player();
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"\"Save and exit\"",
         [&] {
             PauseExit(Form(kFormDlgPause), nullptr);
             g_OkRequest.onOk(Form(kFormDlgOK));
         }},
        {"a lost test's report",
         [&] {
             World().lives = 0;
             World().RemoveEntity(World().ship);
             PostCampaignShow(Form(kFormPostCampaign));
         }},
        {"a won test's report",
         [&] {
             World().hostileWeight = 0;
             World().GetLevel()->elapsed = World().GetLevel()->duration;
             PostCampaignShow(Form(kFormPostCampaign));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        if (host->GetScene() != scene) host->SetScene(scene, false);
        auto test = std::make_shared<DFLevel>();
        test->Restart();
        World().SetLevel(test);
        Shell().SetGameInPlay(GameInPlay::kLevelTest);
        World().SetBackground(3, nullptr);
        World().Reset(true);
        World().SpawnShip(false, false);
        ASSERT_NE(back->GetTextureStage(0)->texture, own);
        way.end();
        EXPECT_EQ(back->GetTextureStage(0)->texture, own);
        for (int form = 0; form < kFormCount; ++form) Form(form)->Show(false, false, true);
    }
    StopGame();
    scene->RemoveRenderObject(back);
    delete back;
}

// A pilot's mission kept as the field changes hands while the level panel
// stands over it (its speed ramp held off, its slider at a standstill), by
// every row of the hand-over that keeps a pilot's game, and a save of the
// profiles made meanwhile: continued from the campaign's offer, in a game
// started again from the file and in the same game with the panel closed,
// it plays as a saved game plays: its clock back to full speed from a
// standstill, the ship's shots flying, and the mission won at its time. A
// saved game whose state holds the ramp off plays the same.
TEST_F(ScreensTest, APilotsGameSavedUnderTheLevelPanelPlaysOnWhenContinued)
{
    WriteShotMeshes();
    fs::create_directories("Testing/Kestrav/Editor");
    fs::copy_file(std::string(VANTREL_SOURCE_DIR) + "/media/editor/uiLevelEditor.kfr",
                  "Testing/Kestrav/Editor/uiLevelEditor.kfr");
    LevelEditorState panelState;
    UIForm* panel = nullptr;
    const auto stopGame = [&] {
        if (panel) {
            panel->Show(false, false, true);
            g_UIFormManager->RemoveForm(panel);
            panel = nullptr;
        }
        StopGame();
    };
    // Continued from the campaign's offer and played: the ticks the clock
    // took to full speed, whether the fire button held fired again and again, and
    // whether the mission was won once its time ran out, not before.
    struct Played {
        int ticksToFullSpeed = -1;
        bool fired = false, won = false;
    };
    const auto continueAndPlay = [&] {
        Played played;
        Form(kFormCampaignMenu)->Show(true, false, true);
        if (g_YesNoRequest.onYes != ContinueSavedGame) return played;
        g_YesNoRequest.onYes(Form(kFormDlgYesNo));
        if (!World().GetShip()) World().SpawnShip(false, false);
        World().invulnerableTime = 1000.0f;
        for (int tick = 1; tick <= 400 && played.ticksToFullSpeed < 0; ++tick) {
            Step();
            if (World().GetTimeScale() == 1.0f && g_PhysicsWorld->GetTimeScale() == 1.0f)
                played.ticksToFullSpeed = tick;
        }
        // A second of the fire button held: shot after shot.
        std::set<const DFBullet*> shots;
        for (int tick = 0; tick < 60; ++tick) {
            Step(Button(0));
            for (const auto& shot : World().playerBullets) shots.insert(shot.get());
        }
        played.fired = shots.size() >= 3;
        DFLevel* level = World().GetLevel();
        if (!level) return played;
        level->elapsed = level->duration - 0.5f;
        // No hostile left from now on, whatever a rock's end or a last spawn
        // does to the count meanwhile.
        const auto step = [&] {
            World().hostileWeight = std::min(World().hostileWeight, 0);
            Step();
        };
        for (int tick = 0; tick < 25; ++tick) step();
        const bool early = !level->IsRunning();
        // The report comes a second after the win, and awards it.
        for (int tick = 0; tick < 100; ++tick) step();
        const DFProfile* pilot = Shell().GetCurrentProfile();
        played.won = !early && pilot && pilot->IsMissionCompleted(Shell().GetSelectedMission());
        return played;
    };

    const struct {
        const char* way;
        std::function<void()> keep;
        bool inTheSameGame;  // the field is no pilot's game's after it
    } ways[] = {
        {"a launch", [&] { HandOverField(Context(), FieldChange::kLaunch); }, false},
        {"Continue", [&] { HandOverField(Context(), FieldChange::kContinue); }, false},
        {"the level panel's Test or Play", [&] { HandOverField(Context(), FieldChange::kLevelTest); }, true},
        {"\"Save and exit\"", [&] { HandOverField(Context(), FieldChange::kSaveAndExit); }, true},
        {"the game's end", [&] { HandOverField(Context(), FieldChange::kGameEnds); }, true},
        {"a save of the profiles during play", [] {}, false},
        {"a state saved with the ramp held off, as earlier builds saved it",
         [&] {
             Shell().SetGameInPlay(GameInPlay::kNone);
             auto* state = new MemoryFile(128);
             World().SaveState(state);
             Shell().GetCurrentProfile()->AttachSnapshot(state, true);
             Shell().GetCurrentProfile()->SetSavedMode(kGameCampaign);
         },
         true},
    };
    for (const auto& way : ways) {
        for (const bool sameGame : {false, true}) {
            if (sameGame && !way.inTheSameGame) continue;
            SCOPED_TRACE(std::string(way.way) + (sameGame ? ", continued with the panel closed" : ", continued anew"));
            fs::remove_all(PlatformUserDataFolder());
            StartWorld();
            panel = g_UIFormManager->LoadForm("uiLevelEditor.kfr", "Testing\\Kestrav\\Editor", nullptr, nullptr, false,
                                              false, true, true);
            ASSERT_NE(panel, nullptr);
            BindLevelEditor(panel, panelState);
            DFProfile& pilot = Player();
            pilot.SetShowControls(false);
            pilot.SetTipsEnabled(false);
            Shell().SetGameMode(kGameCampaign);
            CampaignLaunch(Form(kFormCampaignMenu), nullptr);
            ASSERT_TRUE(World().IsGameInProgress());
            for (int tick = 0; tick < 30; ++tick) Step();
            // The panel holds the clock, its slider brought to a standstill.
            panel->Show(true, false, true);
            static_cast<UISlider*>(panel->FindControl("slTime"))->SetValue(0.0f, true);
            for (int tick = 0; tick < 10; ++tick) Step();
            way.keep();
            Shell().SaveProgress();
            const std::string kept = ReadFile(DFGame::ProfilesPath());
            ASSERT_FALSE(kept.empty());
            panel->Show(false, false, true);
            if (!sameGame) {
                // Started again from the file as the way kept it (a game
                // left in play would be saved again as the game ends).
                stopGame();
                std::ofstream(DFGame::ProfilesPath(), std::ios::binary | std::ios::trunc) << kept;
                StartWorld();
            }
            ASSERT_NE(Shell().GetCurrentProfile(), nullptr);
            ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
            const Played played = continueAndPlay();
            EXPECT_GE(played.ticksToFullSpeed, 145) << "the clock did not start from a standstill";
            EXPECT_LE(played.ticksToFullSpeed, 155) << "the clock did not come back to full speed";
            EXPECT_TRUE(played.fired) << "the ship fired nothing";
            EXPECT_TRUE(played.won) << "the mission did not end at its time";
            stopGame();
        }
    }
}

// A saved game damaged inside "profiles.bin" (its entities cut short) is
// offered and continued as any other: the world takes nothing of it and
// stays reset, and the game goes on from there.
TEST_F(ScreensTest, ADamagedSavedGameInTheProfileFileContinuesIntoAResetWorld)
{
    StartPlay();
    World().score = 4321;
    World().lives = 2;
    MemoryFile state(64);
    World().SaveState(&state);
    const std::string whole(reinterpret_cast<const char*>(state.GetData()),
                            size_t(state.GetCursor() - state.GetData()));
    const size_t entities = whole.find("$entities");
    ASSERT_NE(entities, std::string::npos);
    const std::string damaged = whole.substr(0, entities + 40);
    StopGame();
    DFProfile ann;
    ann.SetName("Ann");
    ann.SetEmpty(false);
    ann.Reset();
    MemoryFile payload(64);
    WriteProfilesPayload(payload, {&ann}, 0, reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
    ASSERT_TRUE(PlatformCreateFolders(PlatformUserDataFolder()));
    ASSERT_TRUE(payload.SaveCompressed(DFGame::ProfilesPath().c_str()));

    StartWorld();
    ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    EXPECT_EQ(Shell().GetProfilesNotice(), ProfilesNotice::kNone);
    Form(kFormCampaignMenu)->Show(true, false, true);
    ASSERT_EQ(g_YesNoRequest.onYes, ContinueSavedGame);
    // Answered as the player answers: Yes on the question once it is in.
    for (int i = 0; i < 400 && Form(kFormDlgYesNo)->GetState() != kUIShown; ++i) Step();
    ASSERT_EQ(Form(kFormDlgYesNo)->GetState(), kUIShown);
    Form(kFormDlgYesNo)->FindControl("lbYes")->RaiseCallback(kUIAction);
    EXPECT_EQ(World().score, 0u);
    EXPECT_EQ(World().lives, 3);
    EXPECT_EQ(World().GetShip(), nullptr);
    EXPECT_TRUE(World().entities.empty());
    // The game goes on: the display shows, a click brings the ship in, and
    // Escape pauses as in any game.
    EXPECT_TRUE(Form(kFormInGame)->IsVisible());
    for (int i = 0; i < 60; ++i) Step();
    Step(Button(0));
    Step();
    EXPECT_NE(World().GetShip(), nullptr);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_FALSE(World().paused);
    Step(Key(KEY_ESCAPE));
    EXPECT_TRUE(World().paused);
    EXPECT_TRUE(Form(kFormDlgPause)->IsVisible());
}

namespace {
// What a dialog's result saw of the dialog when it ran.
int g_resultCalls = 0;
int g_dialogStateAtResult = -1;
void RecordResult(UIForm* dialog)
{
    ++g_resultCalls;
    g_dialogStateAtResult = dialog->GetState();
}
}  // namespace

// A yes/no answer hides the dialog before its result runs; the OK result
// runs while the dialog still shows. Either way the click goes no further
// and sound 17 plays; a result left null is skipped and the dialog hides.
TEST_F(ScreensTest, TheDialogsHideAndAnswerInTheirOwnOrdersAndSwallowTheClick)
{
    StartWorld();
    struct Row {
        int form;
        const char* button;
        DialogResult result;
        int stateAtResult;
        const char* text;
    };
    const Row rows[] = {
        {kFormDlgYesNo, "lbYes", RecordResult, kUIHiding, "Quit Vantrel?"},
        {kFormDlgYesNo, "lbNo", RecordResult, kUIHiding, "Quit Vantrel?"},
        {kFormDlgYesNo, "lbNo", nullptr, -1, "Quit Vantrel?"},
        {kFormDlgOK, "lbOK", RecordResult, kUIShown, "Please type a name for your pilot."},
        {kFormDlgOK, "lbOK", nullptr, -1, "Please type a name for your pilot."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.button) + (row.result ? "" : " (no result)"));
        g_YesNoRequest = {nullptr, nullptr, 0, 2};
        g_OkRequest = {row.result, 0, 3};
        (std::string(row.button) == "lbYes" ? g_YesNoRequest.onYes : g_YesNoRequest.onNo) = row.result;
        UIForm* dialog = Form(row.form);
        dialog->Show(true, true, false);
        EXPECT_EQ(static_cast<UILabel*>(dialog->FindControl("lbLabel"))->GetText(), row.text);
        for (int i = 0; i < 40; ++i) Step();
        ASSERT_EQ(dialog->GetState(), kUIShown);
        InputFrame both = Button(0);
        both.mouse.buttons[1] = 0x80;
        Step(both);
        Shell().StopSound(kSoundUpgradeSuccess);
        Shell().TickSoundCooldowns(1.0f);
        g_resultCalls = 0;
        g_dialogStateAtResult = -1;
        dialog->FindControl(row.button)->RaiseCallback(kUIAction);
        EXPECT_EQ(g_resultCalls, row.result ? 1 : 0);
        EXPECT_EQ(g_dialogStateAtResult, row.stateAtResult);
        EXPECT_TRUE(Leaving(row.form));
        EXPECT_FALSE(g_Mouse->IsDown(0));
        EXPECT_FALSE(g_Mouse->IsDown(1));
        EXPECT_EQ(SoundsPlayed(), 1);
        for (int i = 0; i < 40; ++i) Step();
        EXPECT_FALSE(dialog->IsVisible());
    }

    // Entering a button beeps, at most once in 0.05 s.
    const SoundEffect* beep = Shell().GetSound(kSoundMenuBeep);
    UIBaseControl* yes = Form(kFormDlgYesNo)->FindControl("lbYes");
    yes->RaiseCallback(kUIMouseEnter);
    Form(kFormDlgOK)->FindControl("lbOK")->RaiseCallback(kUIMouseEnter);
    EXPECT_EQ(PlayingVoices(beep), 1);
    Shell().TickSoundCooldowns(0.06f);
    Form(kFormDlgYesNo)->FindControl("lbNo")->RaiseCallback(kUIMouseEnter);
    EXPECT_EQ(PlayingVoices(beep), 2);
}

// Asked during play, the quit question stops the game; "No" lets it run
// again from a standstill, up to full speed in 2.5 s. Over the pause screen
// the game stays paused, and behind the menus nothing pauses at all.
TEST_F(ScreensTest, TheQuitQuestionPausesPlayAndNoEasesItBackIn)
{
    StartPlay();
    UIForm* dialog = Form(kFormDlgYesNo);
    ShowQuitPrompt(Context());
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(static_cast<UILabel*>(dialog->FindControl("lbLabel"))->GetText(), "Quit Vantrel?");
    EXPECT_EQ(g_YesNoRequest.onYes, QuitYes);
    EXPECT_TRUE(World().paused);
    EXPECT_TRUE(g_PhysicsWorld->IsPaused());
    for (int i = 0; i < 30; ++i) Step();
    YesNoDialogNo(dialog, nullptr);
    EXPECT_FALSE(World().paused);
    EXPECT_FALSE(g_PhysicsWorld->IsPaused());
    EXPECT_EQ(World().timeScale, 0.0f);
    int ticks = 0;
    for (; ticks < 400 && World().timeScale < 1.0f; ++ticks) Step();
    EXPECT_NEAR(ticks, 150, 1);  // 2.5 s

    Form(kFormDlgPause)->Show(true, true, true);
    World().SetPaused(true);
    ShowQuitPrompt(Context());
    YesNoDialogNo(dialog, nullptr);
    EXPECT_TRUE(World().paused);
    EXPECT_TRUE(g_PhysicsWorld->IsPaused());
    Form(kFormDlgPause)->Show(false, false, true);
    World().SetPaused(false);

    Form(kFormInGame)->Show(false, false, true);
    ASSERT_FALSE(Shell().IsPlaying());
    ShowQuitPrompt(Context());
    EXPECT_FALSE(World().paused);
    YesNoDialogNo(dialog, nullptr);
    EXPECT_FALSE(World().paused);
    EXPECT_EQ(World().timeScale, 1.0f);
}

// Without the yes/no dialog's buttons the platform's box asks instead, and
// only its Yes quits (the close goes to the main window): No, or the box
// closed unanswered (0, a Cancel), keeps the game.
TEST_F(ScreensTest, TheQuitBoxInPlaceOfTheDialogQuitsOnlyOnYes)
{
    WriteMedia("uiDlgYesNo.kfr", FormText("uiDlgYesNo", "$label {\r\n\t$name\t\"lbLabel\"\r\n}\r\n"));
    StartPlay();
    static std::vector<std::string> asked;
    static int answer = 0;
    SetMessageBoxHandler([](const char* text, const char*, unsigned type) {
        asked.push_back(std::string(text) + ((type & 0xF) == MB_YESNO ? " (Yes, No)" : " (?)"));
        return answer;
    });
    const struct {
        const char* what;
        int answer;
        bool quits;
    } cases[] = {{"Yes", IDYES, true}, {"No", IDNO, false}, {"closed unanswered", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearMessageQueue();
        asked.clear();
        answer = c.answer;
        ShowQuitPrompt(Context());
        EXPECT_EQ(asked, std::vector<std::string>{"Quit Vantrel? (Yes, No)"});
        bool closed = false;
        for (MSG msg; PeekMessage(msg);) closed = closed || msg.message == WM_CLOSE;
        EXPECT_EQ(closed, c.quits);
    }
    SetMessageBoxHandler(nullptr);
    ClearMessageQueue();
}

// The splash's demos on the tests' own states, the second one missing: a
// long frame moves on one stage only and keeps what is over, a missing demo
// leaves the world as it was, and no demo changes the player's mode, mission
// or the physics pause. The demos show uncovered; the title brings a fresh
// field at full speed under the cover with the menus' scene.
TEST_F(ScreensTest, TheSplashMovesOnOneStageAFrameAndAMissingDemoLeavesTheWorld)
{
    StartWorld();
    for (int demo : {1, 3}) {
        Shell().SetGameMode(kGameCampaign);
        Shell().SetSelectedMission(demo);
        World().score = uint32_t(demo * 111);
        World().paused = demo == 1;
        MemoryFile state(128);
        World().SaveState(&state);
        WriteMedia("snapshot" + std::to_string(demo) + ".bin",
                   std::string(reinterpret_cast<const char*>(state.GetData()), size_t(state.GetSize())));
    }
    World().paused = false;
    World().score = 5;
    Shell().SetGameMode(kGameChallenge);
    Shell().SetSelectedMission(7);

    UIForm* splash = Form(kFormSplashScreen);
    splash->Show(true, false, false);
    EXPECT_FALSE(splash->FindControl("pcOverlay")->IsVisible());
    EXPECT_FALSE(splash->FindControl("lbTitle")->IsVisible());
    for (int i = 0; i < 60 && splash->GetState() != kUIShown; ++i) g_UIFormManager->Update(kTick);
    ASSERT_EQ(splash->GetState(), kUIShown);
    EXPECT_TRUE(splash->FindControl("pcLogo")->IsVisible());

    struct After {
        float dt;
        uint32_t score;  // which demo the world holds
        bool paused;
    };
    const After steps[] = {{11.0f, 111, true}, {kTick, 111, true}, {kTick, 333, false}, {kTick, 333, false}};
    for (const After& step : steps) {
        SCOPED_TRACE(step.dt);
        World().fadeAlpha = 0.5f;
        SplashScreenUpdate(splash, step.dt);
        EXPECT_EQ(World().score, step.score);
        EXPECT_EQ(World().paused, step.paused);
        EXPECT_EQ(g_PhysicsWorld->IsPaused(), step.paused);
        EXPECT_EQ(Shell().GetGameMode(), 1);
        EXPECT_EQ(Shell().GetSelectedMission(), 7);
        EXPECT_EQ(World().fadeAlpha, 0.0f);
        EXPECT_FALSE(splash->FindControl("pcLogo")->IsVisible());
        EXPECT_TRUE(splash->FindControl("pcOverlay")->IsVisible());
        EXPECT_FALSE(splash->FindControl("lbTitle")->IsVisible());
    }
    World().timeScale = 0.25f;
    World().timeScaleRamp = false;
    SplashScreenUpdate(splash, 3.0f);
    EXPECT_TRUE(splash->FindControl("lbTitle")->IsVisible());
    EXPECT_FALSE(splash->FindControl("pcOverlay")->IsVisible());
    EXPECT_EQ(World().score, 0u);
    EXPECT_EQ(World().timeScale, 1.0f);
    EXPECT_TRUE(World().timeScaleRamp);
    EXPECT_EQ(World().fadeAlpha, 1.0f);
    EXPECT_EQ(host->GetScene(), Shell().GetScene(29));
}

// A question keeps the input until it is answered: Space over it does not
// reach the game behind it, Escape answers "No", and no pause screen opens
// under it. Once it is answered the keys are the game's again.
TEST_F(ScreensTest, AQuestionKeepsTheKeysAndEscapeAnswersNo)
{
    StartPlay();
    UIForm* question = Form(kFormDlgYesNo);
    UIForm* pause = Form(kFormDlgPause);
    ShowQuitPrompt(Context());
    for (int i = 0; i < 30; ++i) Step();
    Step(Key(KEY_SPACE));
    Step();
    EXPECT_FALSE(pause->IsVisible());
    EXPECT_EQ(question->GetState(), kUIShown);
    EXPECT_TRUE(World().paused);

    Step(Key(KEY_ESCAPE));
    EXPECT_TRUE(Leaving(kFormDlgYesNo));
    EXPECT_FALSE(pause->IsVisible());
    EXPECT_FALSE(World().paused);
    EXPECT_LT(World().timeScale, 0.05f);  // "No": back in from a standstill
    for (int i = 0; i < 30; ++i) Step();
    Step(Key(KEY_ESCAPE));
    EXPECT_TRUE(pause->IsVisible());
    EXPECT_TRUE(World().paused);
}

// The pause screen's exit asks to save and leave after half a second; the
// window closed meanwhile asks to quit. The message comes due under the
// question and waits: the question's "No" takes the click, then the
// message's OK saves the game.
TEST_F(ScreensTest, AMessageThatComesDueUnderAQuestionWaitsForTheAnswer)
{
    StartPlay();
    Player();
    World().score = 4321;
    Step(Key(KEY_ESCAPE));
    for (int i = 0; i < 40; ++i) Step();
    Click(Control(kFormDlgPause, "lbExit"));
    ASSERT_EQ(g_OkRequest.onOk, SaveGameAndExit);
    ShowQuitPrompt(Context());
    UIForm* question = Form(kFormDlgYesNo);
    UIForm* message = Form(kFormDlgOK);
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_EQ(message->GetState(), kUIShown);
    ASSERT_EQ(question->GetState(), kUIShown);
    EXPECT_EQ(g_UIFormManager->GetModalForm(), question);

    Click(Control(kFormDlgYesNo, "lbNo"));
    EXPECT_TRUE(Leaving(kFormDlgYesNo));
    EXPECT_EQ(message->GetState(), kUIShown);
    EXPECT_EQ(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(g_UIFormManager->GetModalForm(), message);
    Click(Control(kFormDlgOK, "lbOK"));
    EXPECT_TRUE(Leaving(kFormDlgOK));
    ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    EXPECT_EQ(World().score, 0u);
}

namespace {
// The saved game a profiles file holds, empty when it holds none.
std::string SavedGameIn(const std::string& file)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> data(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    if (!data) return {};
    const ProfilesPayload payload = ReadProfilesPayload(data.get(), size_t(length));
    return std::string(payload.snapshot.begin(), payload.snapshot.end());
}
}  // namespace

// Quitting while the save-and-exit message is on its way or shown keeps the
// promise of the message: the game is saved into the player's profile and
// onto the disk. A quit after the message was answered leaves that save as
// it is.
TEST_F(ScreensTest, QuittingBeforeTheSaveMessageIsAnsweredStillSavesTheGame)
{
    for (const int wait : {0, 60}) {
        SCOPED_TRACE(wait ? "message shown" : "message on its way");
        StartPlay();
        DFProfile& ann = Player(wait ? "Bea" : "Ann");
        World().score = 4321;
        World().lives = 2;
        PauseExit(Form(kFormDlgPause), nullptr);
        for (int i = 0; i < wait; ++i) Step();
        EXPECT_EQ(Form(kFormDlgOK)->IsVisible(), wait > 0);
        ShowQuitPrompt(Context());
        QuitYes(Form(kFormDlgYesNo));
        ASSERT_NE(ann.GetSnapshot(), nullptr);
        EXPECT_EQ(ann.GetSavedMode(), 0);
        const std::string saved = SavedGameIn(ReadFile(DFGame::ProfilesPath()));
        EXPECT_FALSE(saved.empty());

        // Answered, then quit: the saved game stays the one saved.
        Form(kFormDlgOK)->Show(false, false, true);
        QuitYes(Form(kFormDlgYesNo));
        EXPECT_EQ(SavedGameIn(ReadFile(DFGame::ProfilesPath())), saved);
        ann.GetSnapshot()->Rewind();
        World().LoadState(ann.GetSnapshot(), kMedia, nullptr);
        EXPECT_EQ(World().score, 4321u);
        StopGame();
    }
}

// The pause screen's two choices beep when the pointer enters them, at most
// once in 0.05 s.
TEST_F(ScreensTest, ThePauseScreensChoicesBeepUnderThePointer)
{
    StartPlay();
    Step(Key(KEY_ESCAPE));
    UIForm* pause = Form(kFormDlgPause);
    for (int i = 0; i < 60 && pause->GetState() != kUIShown; ++i) Step();
    ASSERT_EQ(pause->GetState(), kUIShown);
    const SoundEffect* beep = Shell().GetSound(kSoundMenuBeep);
    PointAt(nullptr);
    EXPECT_EQ(PlayingVoices(beep), 0);
    for (int i = 0; i < 5; ++i) PointAt(Control(kFormDlgPause, "lbResume"));
    EXPECT_EQ(PlayingVoices(beep), 1);
    PointAt(Control(kFormDlgPause, "lbExit"));
    EXPECT_EQ(PlayingVoices(beep), 2);
}

// A game being played when the program ends is saved with its own mode: a
// challenge left by closing the window is offered again on the challenge
// screen, not on the campaign's.
TEST_F(ScreensTest, AGameSavedAtShutdownIsOfferedOnTheScreenOfItsMode)
{
    StartWorld();
    Player().SetShowControls(false);
    ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();

    StartWorld();
    ASSERT_NE(Shell().GetCurrentProfile()->GetSnapshot(), nullptr);
    EXPECT_EQ(Shell().GetCurrentProfile()->GetSavedMode(), 1);
    auto offered = [&](int screen) {
        g_YesNoRequest = YesNoRequest();
        Form(screen)->Show(true, false, true);
        for (int i = 0; i < 40; ++i) g_UIFormManager->Update(kTick);
        const bool asked = Form(kFormDlgYesNo)->IsVisible() && g_YesNoRequest.onYes == ContinueSavedGame;
        Form(kFormDlgYesNo)->Show(false, false, true);
        Form(screen)->Show(false, false, true);
        return asked;
    };
    EXPECT_FALSE(offered(kFormCampaignMenu));
    EXPECT_TRUE(offered(kFormChallengeMenu));
}

// A new game waits for the player to launch the first ship, and says so
// every eight seconds in words that fit the first ship as well as the next.
TEST_F(ScreensTest, TheLaunchPromptFitsTheFirstShip)
{
    StartWorld();
    Form(kFormInGame)->Show(true, false, true);
    ASSERT_EQ(World().GetShip(), nullptr);
    for (int i = 0; i < 8 * 60 + 10; ++i) Step();
    RevealStatus();
    EXPECT_EQ(Status()->GetText(), "Click to launch your ship");
}

// A track change during play shows the track's title while it fades out;
// when the display goes (a game over, the pause screen's exit) the title goes
// with it, and the menus' music announces nothing over the next screens.
TEST_F(ScreensTest, TheTrackTitleGoesWithTheDisplay)
{
    WriteMusic();
    StartPlay();
    UIForm* hud = Form(kFormInGame);
    auto* title = Control<UILabel>(kFormInGame, "lbMusicLabel");
    for (int i = 0; i < 6 * 60; ++i) MusicStep();
    MusicNextClicked(hud, nullptr);
    MusicStep();
    ASSERT_TRUE(title->IsEffectKindRunning(kUIEffectOutro)) << "the kit's effect sets are not built";
    EXPECT_NE(title->GetText().find(".ogg ["), EngineString::npos) << title->GetText().c_str();

    hud->Show(false, false, false);
    for (int i = 0; i < 30; ++i) MusicStep();
    EXPECT_EQ(hud->GetState(), kUIHidden);
    EXPECT_FALSE(title->IsEffectPlaying());
    // The menus' track comes in after its fade: nothing is announced.
    for (int i = 0; i < 6 * 60; ++i) MusicStep();
    EXPECT_EQ(g_MusicPlayer->GetGroup(), kMenuMusic);
    EXPECT_EQ(hud->GetState(), kUIHidden);
    EXPECT_FALSE(title->IsEffectPlaying());
}

// Without a sound device the music is silent: the player stays on the track
// it took, and the display announces it once and then shows the same title.
TEST_F(ScreensTest, WithoutASoundDeviceTheTrackStaysAndItsTitleWithIt)
{
    audiotest::ChooseAudioOutput(AudioOpenMode::Fail);
    WriteMusic();
    StartPlay();
    auto* title = Control<UILabel>(kFormInGame, "lbMusicLabel");
    // The play music comes in after its five-second fade.
    for (int i = 0; i < 5 * 60 + 10; ++i) MusicStep();
    const int track = g_MusicPlayer->GetCurrentIndex();
    EXPECT_EQ(g_MusicPlayer->GetTrackGroup(track), kPlayMusic);
    const std::string shown = title->GetText().c_str();
    EXPECT_NE(shown.find(".ogg [0:00]"), std::string::npos) << shown;
    for (int i = 0; i < 3 * 60; ++i) {
        MusicStep();
        ASSERT_EQ(g_MusicPlayer->GetCurrentIndex(), track) << i;
        if (title->IsEffectPlaying()) {
            ASSERT_EQ(title->GetText().c_str(), shown) << i;
        }
    }
}

// A screen ignores clicks until every intro on it has ended: the setup
// screens are ready by the time their buttons have slid in, so the first
// click on Back is taken, also on the campaign map right after the mission
// report's Continue.
TEST_F(ScreensTest, TheSetupScreensTakeTheFirstClickOnceTheirButtonsAreIn)
{
    StartPlay();
    Player().SetShowControls(true);
    World().lives = 0;
    Form(kFormInGame)->Show(false, false, true);
    UIForm* report = Form(kFormPostCampaign);
    report->Show(true, false, false);
    for (int i = 0; i < 120 && report->GetState() != kUIShown; ++i) Step();
    ASSERT_EQ(report->GetState(), kUIShown);
    Click(Control(kFormPostCampaign, "bnBack"));
    for (const int screen : {kFormCampaignMenu, kFormChallengeMenu, kFormControls}) {
        SCOPED_TRACE(Form(screen)->GetName().c_str());
        UIForm* form = Form(screen);
        if (screen != kFormCampaignMenu) form->Show(true, false, false);
        ASSERT_TRUE(form->IsVisible());
        auto buttonsIn = [form] {
            for (int c = 0; c < form->GetControlCount(); ++c)
                if (form->GetControl(c)->GetType() == kUIButton &&
                    form->GetControl(c)->IsEffectKindRunning(kUIEffectIntro))
                    return false;
            return true;
        };
        int passes = 0;
        for (; passes < 120 && !buttonsIn(); ++passes) Step();
        EXPECT_GT(passes, 0);
        Click(Control(screen, "bnBack"));
        EXPECT_TRUE(Leaving(screen));
        EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
        Form(kFormMainMenu)->Show(false, false, true);
        for (int i = 0; i < 30; ++i) Step();
    }
}

// A tip pauses the game; the pause screen opened over it leaves as it always
// does: the game is saved, the tip goes with the display and the menus come
// back over a running demo.
TEST_F(ScreensTest, LeavingThroughThePauseScreenOverATipSavesAndTakesTheTipAway)
{
    StartPlay();
    DFProfile& ann = Player();
    World().score = 13;
    UIForm* tip = Form(kFormJITT);
    tip->Show(true, true, false);
    for (int i = 0; i < 40; ++i) Step();
    Step(Key(KEY_ESCAPE));
    for (int i = 0; i < 40; ++i) Step();
    ASSERT_EQ(Form(kFormDlgPause)->GetState(), kUIShown);
    Click(Control(kFormDlgPause, "lbExit"));
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_EQ(Form(kFormDlgOK)->GetState(), kUIShown);
    Click(Control(kFormDlgOK, "lbOK"));
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(tip->GetState(), kUIHidden);
    EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
    EXPECT_EQ(Form(kFormInGame)->GetState(), kUIHidden);
    EXPECT_FALSE(World().paused);
    EXPECT_TRUE(World().attractMode);
    ASSERT_NE(ann.GetSnapshot(), nullptr);
    EXPECT_EQ(ann.GetSavedMode(), 0);
    ann.GetSnapshot()->Rewind();
    World().LoadState(ann.GetSnapshot(), kMedia, nullptr);
    EXPECT_EQ(World().score, 13u);
}

// A profile file that is there but cannot be read (its owner took the read
// permission away, which holds for root as well; a folder; a FIFO, which is
// never opened; a file far over any profile file's size) is left as it is.
// The splash's hand-over says once that nothing will be kept, and nothing
// the player does says otherwise: the pause screen's exit says the game is
// kept only until the program ends, and no other message follows.
TEST_F(ScreensTest, AnUnreadableProfileFileIsToldOnceAndNothingIsReportedSaved)
{
    const std::string path = DFGame::ProfilesPath();
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"no read permission",
         [](const std::string& p) {
             WriteFile(p, "profiles");
             ::chmod(p.c_str(), 0200);
         }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"over the size limit",
         [](const std::string& p) {
             WriteFile(p, "x");
             fs::resize_file(p, (64u << 20) + 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(PlatformUserDataFolder());
        ASSERT_TRUE(PlatformCreateFolders(PlatformUserDataFolder()));
        c.make(path);
        const fs::file_status before = fs::symlink_status(path);
        const uintmax_t size = fs::is_regular_file(before) ? fs::file_size(path) : 0;
        testing::internal::CaptureStderr();
        StartWorld();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path + " cannot be read"), std::string::npos) << said;

        // A click skips the splash to its hand-over.
        Form(kFormSplashScreen)->Show(true, false, true);
        Step(Button(0));
        std::vector<std::string> told;
        StepNoting(60, told);
        ASSERT_EQ(told, std::vector<std::string>{OkText(8)});
        Click(Control(kFormDlgOK, "lbOK"));
        Form(kFormProfileCreate)->Show(false, false, true);

        // The new pilot plays and leaves through the pause screen.
        DFProfile& ann = Player();
        World().Reset(false);
        Shell().SetGameInPlay(GameInPlay::kPilots);
        Form(kFormInGame)->Show(true, false, true);
        ASSERT_NE(World().GetLevel(), nullptr);
        World().GetLevel()->running = true;
        World().GetLevel()->duration = 1000.0f;
        World().SpawnShip(false, false);
        World().score = 77;
        Step(Key(KEY_ESCAPE));
        StepNoting(40, told);
        ASSERT_EQ(Form(kFormDlgPause)->GetState(), kUIShown);
        ExitThroughThePause(told);
        EXPECT_EQ(told, (std::vector<std::string>{OkText(8), OkText(11)}));
        EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
        // The game is kept for the session, as the message said.
        EXPECT_NE(ann.GetSnapshot(), nullptr);
        for (const std::string& text : told) EXPECT_EQ(text.find("will be saved"), std::string::npos) << text;
        StopGame();

        const fs::file_status after = fs::symlink_status(path);
        EXPECT_EQ(after.type(), before.type());
        EXPECT_EQ(after.permissions(), before.permissions());
        if (fs::is_regular_file(after)) {
            EXPECT_EQ(fs::file_size(path), size);
        }
        EXPECT_FALSE(fs::exists(path + ".damaged"));
    }
}

// A damaged profile file is told as it stands when the splash hands over.
// Copied aside, the players whose records pass the record check are played
// and saved, and the message counts those kept and those read whole and
// dropped; with not one kept, the player starts without profiles. When no
// copy can be kept, the file is left as it is: the players read from it can
// be played, and the message says that nothing will be kept. A saved game
// the stream's check does not vouch for, or whose saved-game flag is
// damaged, or that no pilot is named to hold (a current index beyond them,
// no pilot at all), is not offered, and the message and stderr say so.
// Damage that stops the reading inside the records (a name, the count) or
// before them (too few bytes for the count) is told as such, with profiles
// kept or none: whatever came after it, a saved game too if there was one,
// could not be read, and nothing is counted as dropped but records read
// whole. Damage to the wrapper's stored size alone leaves the stream and its
// check whole: the saved game is offered.
TEST_F(ScreensTest, ADamagedProfileFileIsToldAsItStandsAtTheHandOver)
{
    const std::string path = DFGame::ProfilesPath();
    // Ann, Bo and Cyd as the game wrote them (raw, as when compression
    // failed), Bo's show-controls flag damaged.
    StartWorld();
    for (const char* name : {"Ann", "Bo", "Cyd"}) Player(name);
    StopGame();
    const std::string file = ReadFile(path);
    int length = 0;
    std::unique_ptr<uint8_t[]> unwrapped(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    ASSERT_NE(unwrapped, nullptr);
    std::string oneDamaged(reinterpret_cast<const char*>(unwrapped.get()), size_t(length));
    oneDamaged[4 + 57 + 14] = 2;
    std::string junk(57, '\0');
    std::mt19937 random(57);
    for (char& b : junk) b = char(random());
    // Ann and Bo, Bo's challenge left in play; one byte of the saved game
    // changed, the stream made anew around it and its old check kept.
    fs::remove(path);
    StartWorld();
    Player("Ann");
    Player("Bo").SetShowControls(false);
    ChallengeLaunch(Form(kFormChallengeMenu), nullptr);
    ASSERT_TRUE(World().IsGameInProgress());
    StopGame();
    const std::string withGame = ReadFile(path);
    std::unique_ptr<uint8_t[]> gamePayload(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(withGame.data()), withGame.size(), &length));
    ASSERT_NE(gamePayload, nullptr);
    const ProfilesPayload game = ReadProfilesPayload(gamePayload.get(), size_t(length));
    ASSERT_TRUE(game.hasSnapshot);
    ASSERT_GT(game.snapshot.size(), 40u);
    // The same payload with its saved-game flag damaged, wrapped whole: a
    // value neither 0 nor 1, or a 0 with the saved game's bytes after it.
    const std::string payload(reinterpret_cast<const char*>(gamePayload.get()), size_t(length));
    const size_t flag = payload.size() - game.snapshot.size() - 4;
    auto withFlag = [&](int32_t value) {
        std::string bytes = payload;
        bytes.replace(flag, 4, reinterpret_cast<const char*>(&value), 4);
        MemoryFile wrapped(64);
        wrapped.Write(bytes.data(), int(bytes.size()));
        EXPECT_TRUE(wrapped.SaveCompressed(path.c_str()));
        return ReadFile(path);
    };
    const std::string flag2 = withFlag(2), flag255 = withFlag(255), flag0 = withFlag(0);
    // The same payload with Bo's name holding a control character, or with
    // a count of 200 records, wrapped whole: the reading stops at Bo, or
    // after him.
    auto wrapped = [&](std::string bytes) {
        MemoryFile out(64);
        out.Write(bytes.data(), int(bytes.size()));
        EXPECT_TRUE(out.SaveCompressed(path.c_str()));
        return ReadFile(path);
    };
    std::string boDamaged = payload;
    ASSERT_NE(boDamaged.find("Bo"), std::string::npos);
    boDamaged[boDamaged.find("Bo")] = '\x07';
    std::string countDamaged = payload;
    countDamaged[0] = char(200);
    const std::string nameStops = wrapped(boDamaged), countStops = wrapped(countDamaged);
    // The file with its stored size off, the stream whole.
    std::string sizeDamaged = withGame;
    sizeDamaged[12] = char(sizeDamaged[12] ^ 0x5A);
    gamePayload[size_t(length) - 40] ^= 0x04;
    MemoryFile changed(64);
    changed.Write(gamePayload.get(), length);
    ASSERT_TRUE(changed.SaveCompressed(path.c_str()));
    std::string gameDamaged = ReadFile(path);
    gameDamaged.replace(gameDamaged.size() - 4, 4, withGame.substr(withGame.size() - 4));
    // Raw: two bytes, too few for a count. Ann, Bo and Cyd, Bo's game
    // saved, with the current index 5.
    const std::string shortCount("\x02\0", 2);
    const std::string indexBeyond =
        ReadFile(std::string(VANTREL_SOURCE_DIR) + "/tests/game/fixtures/profiles/current_5.bin");

    struct Case {
        const char* what;
        const std::string& bytes;
        bool copyFails;
        std::string told;
        std::vector<std::string> players;
        bool gameOffered = false;
    };
    const std::string theRest = "Whatever came after the damage, a saved game too if there was one, could not be read.";
    const std::vector<std::string> annAndCyd = {"Ann", "Cyd"};
    const Case cases[] = {
        {"a record dropped, the copy kept", oneDamaged, false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 2, dropped: 1.",
         annAndCyd},
        {"nothing to keep, the copy kept",
         junk,
         false,
         "Your profile file was damaged and no profile in it could be read. A copy of it was kept aside next to it, "
         "and you start without profiles. " +
             theRest,
         {}},
        {"too few bytes for a count",
         shortCount,
         false,
         "Your profile file was damaged and no profile in it could be read. A copy of it was kept aside next to it, "
         "and you start without profiles. " +
             theRest,
         {}},
        {"a current index that names no pilot",
         indexBeyond,
         false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 3, dropped: 0. The "
         "saved game in it could not be kept.",
         {"Ann", "Bo", "Cyd"}},
        {"a record dropped, no copy", oneDamaged, true,
         "Your profile file was damaged and no copy of it could be kept, so it was left as it is. Profiles read: 2, "
         "dropped: 1. You can play, but nothing will be kept.",
         annAndCyd},
        {"nothing to keep, no copy",
         junk,
         true,
         "Your profile file cannot be read, so it was left as it is. You can play, but nothing will be kept.",
         {}},
        {"the saved game damaged, the copy kept",
         gameDamaged,
         false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 2, dropped: 0. The "
         "saved game in it could not be kept.",
         {"Ann", "Bo"}},
        {"the saved game damaged, no copy",
         gameDamaged,
         true,
         "Your profile file was damaged and no copy of it could be kept, so it was left as it is. Profiles read: 2, "
         "dropped: 0; its saved game could not be kept. You can play, but nothing will be kept.",
         {"Ann", "Bo"}},
        {"the reading stopped at a name, the copy kept",
         nameStops,
         false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 1, dropped: 0. " +
             theRest,
         {"Ann"}},
        {"the reading stopped at a name, no copy",
         nameStops,
         true,
         "Your profile file was damaged and no copy of it could be kept, so it was left as it is. Profiles read: 1, "
         "dropped: 0; what came after the damage, a saved game too if any, could not be read. You can play, but "
         "nothing will be kept.",
         {"Ann"}},
        {"a count of 200 for two records",
         countStops,
         false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 2, dropped: 0. " +
             theRest,
         {"Ann", "Bo"}},
        {"the stored size damaged",
         sizeDamaged,
         false,
         "Your profile file was damaged. A copy of it was kept aside next to it. Profiles kept: 2, dropped: 0.",
         {"Ann", "Bo"},
         true},
    };
    const std::string gameLost =
        "Your profile file was damaged. A copy of it was kept aside next to it. Profiles "
        "kept: 2, dropped: 0. The saved game in it could not be kept.";
    const Case flagCases[] = {
        {"the saved-game flag 2", flag2, false, gameLost, {"Ann", "Bo"}},
        {"the saved-game flag 255", flag255, false, gameLost, {"Ann", "Bo"}},
        {"the saved-game flag 0 before the saved game", flag0, false, gameLost, {"Ann", "Bo"}},
    };
    std::vector<const Case*> all;
    for (const Case& c : cases) all.push_back(&c);
    for (const Case& c : flagCases) all.push_back(&c);
    for (const Case* row : all) {
        const Case& c = *row;
        SCOPED_TRACE(c.what);
        fs::remove_all(PlatformUserDataFolder());
        ASSERT_TRUE(PlatformCreateFolders(PlatformUserDataFolder()));
        WriteFile(path, c.bytes);
        // A copy that cannot be written, as on a full disk.
        if (c.copyFails)
            SetAtomicWriteCheckpoint([](const std::string& p) { return p.find(".damaged") == std::string::npos; });
        testing::internal::CaptureStderr();
        StartWorld();
        const std::string said = testing::internal::GetCapturedStderr();
        SetAtomicWriteCheckpoint(nullptr);
        // stderr counts as the message does.
        const size_t dropped = c.told.find("dropped: ");
        const std::string counts = "kept " + std::to_string(c.players.size()) + ", dropped " +
            (dropped == std::string::npos ? "" : c.told.substr(dropped + 9, 1));
        EXPECT_NE(said.find(counts), std::string::npos) << said;
        // stderr says of the saved game, and of what came after the damage,
        // what the player is told.
        EXPECT_EQ(said.find("its saved game could not be kept") != std::string::npos,
                  c.told.find("saved game in it could not") != std::string::npos ||
                      c.told.find("its saved game could not") != std::string::npos)
            << said;
        if (c.told.find("came after the damage") != std::string::npos) {
            EXPECT_NE(said.find("whatever came after the damage, a saved game too if there was one, could not be read"),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(fs::exists(path + ".damaged"), !c.copyFails);

        Form(kFormSplashScreen)->Show(true, false, true);
        Step(Button(0));
        std::vector<std::string> told;
        StepNoting(60, told);
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        Click(Control(kFormDlgOK, "lbOK"));
        StepNoting(60, told);
        EXPECT_EQ(told.size(), 1u);
        std::vector<std::string> players;
        for (int i = 0; i < Shell().GetProfileCount(); ++i) players.push_back(Shell().GetProfile(i)->GetName());
        EXPECT_EQ(players, c.players);
        // The next screen is the one for the players there are.
        EXPECT_TRUE(Form(c.players.empty() ? kFormProfileCreate : kFormMainMenu)->IsVisible());
        // No saved game is offered, but where the stream vouches for it.
        if (Shell().GetCurrentProfile()) {
            EXPECT_EQ(Shell().GetCurrentProfile()->GetSnapshot() != nullptr, c.gameOffered);
            g_YesNoRequest = YesNoRequest();
            Form(kFormChallengeMenu)->Show(true, false, true);
            for (int i = 0; i < 40; ++i) g_UIFormManager->Update(kTick);
            EXPECT_EQ(Form(kFormDlgYesNo)->IsVisible() && g_YesNoRequest.onYes == ContinueSavedGame, c.gameOffered);
            Form(kFormDlgYesNo)->Show(false, false, true);
            Form(kFormChallengeMenu)->Show(false, false, true);
        }

        // A new player, saved at once: into the live file when the damaged
        // one is kept aside, nowhere when it is left as it is.
        Player("Dee");
        Shell().SaveProgress();
        EXPECT_EQ(Shell().IsProgressSaved(), !c.copyFails);
        StopGame();
        const std::string after = ReadFile(path);
        if (c.copyFails) {
            EXPECT_EQ(after, c.bytes);
            continue;
        }
        EXPECT_EQ(ReadFile(path + ".damaged"), c.bytes);
        std::unique_ptr<uint8_t[]> live(
            UnwrapCompress33(reinterpret_cast<const uint8_t*>(after.data()), after.size(), &length));
        ASSERT_NE(live, nullptr);
        const ProfilesPayload read = ReadProfilesPayload(live.get(), size_t(length));
        EXPECT_FALSE(read.damaged);
        std::vector<std::string> saved;
        for (const auto& profile : read.profiles) saved.push_back(profile->GetName());
        std::vector<std::string> expected = c.players;
        expected.push_back("Dee");
        EXPECT_EQ(saved, expected);
    }
}

// No pilot and a saved game, as earlier builds of the game wrote the file:
// no damage. The splash screen hands over to the creation screen with
// nothing told and nothing kept aside; the new pilot has no saved game, and
// the next save holds the new pilot alone.
TEST_F(ScreensTest, NoPilotAndASavedGameIsNoDamageToTellAtTheHandOver)
{
    const std::string path = DFGame::ProfilesPath();
    fs::remove_all(PlatformUserDataFolder());
    ASSERT_TRUE(PlatformCreateFolders(PlatformUserDataFolder()));
    WriteFile(path,
              ReadFile(std::string(VANTREL_SOURCE_DIR) + "/tests/game/fixtures/profiles/no_pilot_saved_game.bin"));
    StartWorld();
    Form(kFormSplashScreen)->Show(true, false, true);
    Step(Button(0));
    std::vector<std::string> told;
    StepNoting(60, told);
    EXPECT_EQ(told, std::vector<std::string>{});
    EXPECT_TRUE(Form(kFormProfileCreate)->IsVisible());
    EXPECT_FALSE(fs::exists(path + ".damaged"));
    EXPECT_EQ(Player("Dee").GetSnapshot(), nullptr);
    Shell().SaveProgress();
    EXPECT_TRUE(Shell().IsProgressSaved());
    StopGame();
    const std::string after = Unwrap(ReadFile(path));
    ASSERT_FALSE(after.empty());
    const ProfilesPayload read = ReadProfilesPayload(reinterpret_cast<const uint8_t*>(after.data()), after.size());
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.profiles.size(), 1u);
    EXPECT_STREQ(read.profiles[0]->GetName(), "Dee");
    EXPECT_FALSE(read.hasSnapshot);
}

// A save of progress that fails in play says so on stderr, and the player
// hears of it once: not while playing, but on the pause screen once it
// stands, and never again in that session; the pause screen's exit then says
// that the game is kept only until the program ends. The faults hold for
// root as well: the data folder replaced by a file, the save's temporary
// name taken by a folder, the file's own name taken by a folder (the rename
// fails).
TEST_F(ScreensTest, ASaveThatFailsInPlayIsToldOnceAtTheFirstPause)
{
    const std::string folder = PlatformUserDataFolder();
    const std::string path = DFGame::ProfilesPath();
    struct Case {
        const char* what;
        void (*make)(const std::string& folder, const std::string& path);
    };
    const Case cases[] = {
        {"the data folder replaced by a file",
         [](const std::string& folder, const std::string&) {
             fs::remove_all(folder);
             WriteFile(folder, "not a folder");
         }},
        {"the temporary name taken by a folder",
         [](const std::string&, const std::string& path) { fs::create_directory(AtomicTempPath(path)); }},
        {"the file's name taken by a folder",
         [](const std::string&, const std::string& path) {
             fs::remove(path);
             WriteFile(path + "/kept", "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        StartPlay();
        Player();
        Shell().SaveProgress();
        ASSERT_TRUE(Shell().IsProgressSaved());
        c.make(folder, path);

        // A save while the game runs (as a mission's end makes one).
        testing::internal::CaptureStderr();
        Shell().SaveProgress();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path + " could not be saved"), std::string::npos) << said;
        std::vector<std::string> told;
        StepNoting(60, told);
        EXPECT_TRUE(told.empty());
        Step(Key(KEY_ESCAPE));
        StepNoting(60, told);
        ASSERT_EQ(told, std::vector<std::string>{OkText(9)});
        EXPECT_TRUE(Form(kFormDlgPause)->IsVisible());
        Click(Control(kFormDlgOK, "lbOK"));
        StepNoting(30, told);
        ASSERT_EQ(Form(kFormDlgPause)->GetState(), kUIShown);

        // Save and exit fails again: its message does not promise a save,
        // and no second notice follows.
        ExitThroughThePause(told);
        EXPECT_EQ(told, (std::vector<std::string>{OkText(9), OkText(11)}));
        EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
        StopGame();
        fs::remove_all(folder);
    }
}

// The quit question asked over another question (here the offer of a saved
// game, shown or about to show) takes the dialog for a moment only: "No"
// brings the question underneath back, and its "Yes" loads the saved game.
TEST_F(ScreensTest, TheQuestionUnderTheQuitQuestionComesBackOnNo)
{
    for (const int wait : {60, 10}) {
        SCOPED_TRACE(wait == 60 ? "the offer shown" : "the offer on its way");
        fs::remove_all(PlatformUserDataFolder());
        StartPlay();
        DFProfile& ann = Player();
        World().score = 4321;
        PauseExit(Form(kFormDlgPause), nullptr);
        for (int i = 0; i < 60; ++i) Step();
        ASSERT_EQ(Form(kFormDlgOK)->GetState(), kUIShown);
        Click(Control(kFormDlgOK, "lbOK"));
        for (int i = 0; i < 60; ++i) Step();
        ASSERT_NE(ann.GetSnapshot(), nullptr);

        Form(kFormMainMenu)->Show(false, false, true);
        Form(kFormCampaignMenu)->Show(true, false, true);
        for (int i = 0; i < wait; ++i) Step();
        ShowQuitPrompt(Context());
        UIForm* question = Form(kFormDlgYesNo);
        for (int i = 0; i < 60; ++i) Step();
        ASSERT_EQ(question->GetState(), kUIShown);
        EXPECT_EQ(Control<UILabel>(kFormDlgYesNo, "lbLabel")->GetText(), "Quit Vantrel?");
        Click(Control(kFormDlgYesNo, "lbNo"));
        for (int i = 0; i < 60; ++i) Step();
        ASSERT_EQ(question->GetState(), kUIShown);
        EXPECT_EQ(Control<UILabel>(kFormDlgYesNo, "lbLabel")->GetText(), "You have a saved game. Continue it?");
        EXPECT_EQ(g_UIFormManager->GetModalForm(), question);
        EXPECT_EQ(g_YesNoRequest.onYes, ContinueSavedGame);
        EXPECT_EQ(World().score, 0u);
        Click(Control(kFormDlgYesNo, "lbYes"));
        EXPECT_TRUE(Leaving(kFormDlgYesNo));
        EXPECT_EQ(World().score, 4321u);
        // The continued game's level (a test level of no length) is won at
        // once and its report is on its way: it goes with this game, as the
        // forms a game leaves go when it ends inside the editor.
        for (int form = 0; form < Shell().GetFormCount(); ++form) g_UIFormManager->Withdraw(Form(form), false);
        StopGame();
    }
}

namespace {
// The text of uiDlgYesNo's question.
std::string Question(UIForm* dialog)
{
    return static_cast<UILabel*>(dialog->FindControl("lbLabel"))->GetText().c_str();
}
}  // namespace

// The profile holds one unfinished game. A launch of the other mode asks
// before it would replace the saved one; "No" leaves the saved game as it was,
// in the profile, in the file and at the next start, and the screen stays;
// "Yes" launches. The saved game's own mode launches without a question.
TEST_F(ScreensTest, ALaunchOfTheOtherModeOverASavedGameAsksAndNoKeepsTheSavedGame)
{
    struct Case {
        int saved;
        int other;
        int otherMenu;
        int ownMenu;
        const char* question;
    };
    const Case cases[] = {
        {kGameCampaign, kGameChallenge, kFormChallengeMenu, kFormCampaignMenu,
         "Starting a challenge replaces your saved campaign game. Go on?"},
        {kGameChallenge, kGameCampaign, kFormCampaignMenu, kFormChallengeMenu,
         "Starting a campaign game replaces your saved challenge game. Go on?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        DFProfile& ann = PlayerWithASavedGame(c.saved);
        const std::string saved = SavedGameOf(ann);
        ASSERT_FALSE(saved.empty());
        const std::string file = ReadFile(DFGame::ProfilesPath());
        ASSERT_FALSE(file.empty());

        UIForm* menu = Form(c.otherMenu);
        UIForm* dialog = Form(kFormDlgYesNo);
        menu->Show(true, false, true);
        for (int i = 0; i < 60; ++i) Step();
        ASSERT_FALSE(dialog->IsVisible());  // no offer on the other mode's screen
        Click(Control(c.otherMenu, "bnLaunch"));
        ASSERT_TRUE(dialog->IsVisible());
        EXPECT_EQ(Question(dialog), c.question);
        EXPECT_FALSE(Form(kFormInGame)->IsVisible());
        for (int i = 0; i < 60 && dialog->GetState() != kUIShown; ++i) Step();
        Click(Control(kFormDlgYesNo, "lbNo"));
        for (int i = 0; i < 60; ++i) Step();
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_EQ(menu->GetState(), kUIShown);
        EXPECT_FALSE(Shell().IsPlaying());
        EXPECT_EQ(SavedGameOf(ann), saved);
        EXPECT_EQ(ann.GetSavedMode(), c.saved);
        StopGame();
        EXPECT_EQ(ReadFile(DFGame::ProfilesPath()), file);

        // The next start offers it on its own screen; declined, that screen
        // launches without a question.
        StartWorld();
        Form(c.ownMenu)->Show(true, false, true);
        for (int i = 0; i < 60 && dialog->GetState() != kUIShown; ++i) Step();
        ASSERT_EQ(dialog->GetState(), kUIShown);
        EXPECT_EQ(Question(dialog), "You have a saved game. Continue it?");
        Click(Control(kFormDlgYesNo, "lbNo"));
        for (int i = 0; i < 60; ++i) Step();
        Click(Control(c.ownMenu, "bnLaunch"));
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_TRUE(Form(kFormInGame)->IsVisible());
        EXPECT_EQ(Shell().GetGameMode(), c.saved);

        // "Yes" to the question launches the other mode.
        StopGame();
        StartWorld();
        Form(c.otherMenu)->Show(true, false, true);
        for (int i = 0; i < 60; ++i) Step();
        Click(Control(c.otherMenu, "bnLaunch"));
        for (int i = 0; i < 60 && dialog->GetState() != kUIShown; ++i) Step();
        ASSERT_EQ(Question(dialog), c.question);
        Click(Control(kFormDlgYesNo, "lbYes"));
        EXPECT_TRUE(Leaving(c.otherMenu));
        EXPECT_TRUE(Form(kFormInGame)->IsVisible());
        EXPECT_EQ(Shell().GetGameMode(), c.other);
        EXPECT_TRUE(World().GetLevel()->IsRunning());
        StopGame();
    }
}

namespace {
// The current player's name and the saved game a profiles file holds.
std::pair<std::string, std::string> CurrentAndSavedGameIn(const std::string& file)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> data(
        UnwrapCompress33(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &length));
    if (!data) return {};
    const ProfilesPayload payload = ReadProfilesPayload(data.get(), size_t(length));
    if (payload.current < 0 || size_t(payload.current) >= payload.profiles.size()) return {};
    return {payload.profiles[size_t(payload.current)]->GetName(),
            std::string(payload.snapshot.begin(), payload.snapshot.end())};
}
}  // namespace

// The profile file keeps one saved game, the current pilot's. A switch to
// another pilot, chosen in Choose Pilot (its button or a double click on the
// name) or made in New Pilot, asks first, naming the pilot whose game it is.
// "No" keeps that pilot current with the saved game, in the profile and in
// the file written at shutdown, and the screen stays (Choose Pilot
// highlights the current pilot again, New Pilot makes no pilot); "Yes"
// switches, and the saved game goes. Choosing the current pilot asks nothing.
TEST_F(ScreensTest, ASwitchOfPilotOverASavedGameAsksAndNoKeepsTheSavedGame)
{
    struct Case {
        const char* what;
        int screen;
        bool doubleClick;
    };
    const Case cases[] = {{"Choose Pilot's button", kFormProfileSelect, false},
                          {"a double click in Choose Pilot", kFormProfileSelect, true},
                          {"a new pilot", kFormProfileCreate, false}};
    for (const Case& c : cases)
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
            DFProfile& ann = PlayerWithASavedGame(kGameCampaign);
            const std::string saved = SavedGameOf(ann);
            const std::string savedInFile = CurrentAndSavedGameIn(ReadFile(DFGame::ProfilesPath())).second;
            ASSERT_FALSE(savedInFile.empty());
            const bool choose = c.screen == kFormProfileSelect;
            if (choose) Shell().AddProfile("Lyra");
            const int pilots = Shell().GetProfileCount();
            UIForm* screen = Form(c.screen);
            UIForm* dialog = Form(kFormDlgYesNo);
            screen->Show(true, false, true);
            for (int i = 0; i < 60; ++i) Step();
            auto* list = Control<UIListBox>(kFormProfileSelect, "lsNames");
            if (choose) {
                ASSERT_EQ(list->GetSelectedIndex(), 0);
                if (c.doubleClick) {
                    // Two clicks on Lyra's row.
                    const IntRect r = list->GetScreenRect(true);
                    InputFrame at;
                    at.cursorX = (r.left + r.right) / 2;
                    at.cursorY = r.top + 3 + int(1.5f * float(list->GetFont()->GetHeight()));
                    InputFrame down = at;
                    down.mouse.buttons[0] = 0x80;
                    for (const InputFrame& f : {at, down, at, down, at}) Step(f);
                } else {
                    list->SetSelected(1);
                    Click(Control(kFormProfileSelect, "bnBack"));
                }
            } else {
                Control<UITextBox>(kFormProfileCreate, "tbName")->SetText("Lyra", false);
                Click(Control(kFormProfileCreate, "lbOK"));
            }
            ASSERT_TRUE(dialog->IsVisible());
            EXPECT_EQ(Question(dialog),
                      "Ann's saved game is kept only for the current pilot. Switch pilots and lose it?");
            for (int i = 0; i < 60 && dialog->GetState() != kUIShown; ++i) Step();
            Click(Control(kFormDlgYesNo, yes ? "lbYes" : "lbNo"));
            for (int i = 0; i < 60; ++i) Step();
            EXPECT_FALSE(dialog->IsVisible());
            if (yes) {
                EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), "Lyra");
                EXPECT_EQ(Shell().GetProfileCount(), 2);
                EXPECT_EQ(ann.GetSnapshot(), nullptr);
                EXPECT_TRUE(Leaving(c.screen));
                EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
            } else {
                EXPECT_EQ(Shell().GetCurrentProfile(), &ann);
                EXPECT_EQ(Shell().GetProfileCount(), pilots);
                EXPECT_EQ(SavedGameOf(ann), saved);
                EXPECT_EQ(screen->GetState(), kUIShown);
                if (choose) {
                    EXPECT_EQ(list->GetSelectedIndex(), 0);
                    // Choosing the current pilot asks nothing.
                    Click(Control(kFormProfileSelect, "bnBack"));
                    EXPECT_FALSE(dialog->IsVisible());
                    EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
                    EXPECT_EQ(Shell().GetCurrentProfile(), &ann);
                }
            }
            StopGame();
            const auto [current, inFile] = CurrentAndSavedGameIn(ReadFile(DFGame::ProfilesPath()));
            EXPECT_EQ(current, yes ? "Lyra" : "Ann");
            EXPECT_EQ(inFile, yes ? "" : savedInFile);
        }
}

// The offer of a saved game, still on its way when the quit question takes
// the dialog, comes back on "No" once: answered at once, it is not asked
// again when its first show would have come due, so a second "Yes" cannot
// load the saved game over the game continued from it.
TEST_F(ScreensTest, AnOfferBroughtBackFromUnderTheQuitQuestionIsAskedOnce)
{
    StartPlay();
    DFProfile& ann = Player();
    World().score = 4321;
    Form(kFormDlgPause)->Show(true, true, true);
    std::vector<std::string> told;
    ExitThroughThePause(told);
    ASSERT_NE(ann.GetSnapshot(), nullptr);
    Form(kFormMainMenu)->Show(false, false, true);

    UIForm* dialog = Form(kFormDlgYesNo);
    Form(kFormCampaignMenu)->Show(true, false, true);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_FALSE(dialog->IsVisible());
    ShowQuitPrompt(Context());
    ASSERT_EQ(Question(dialog), "Quit Vantrel?");
    Step(Key(KEY_ESCAPE));
    ASSERT_TRUE(dialog->IsVisible());
    EXPECT_EQ(Question(dialog), "You have a saved game. Continue it?");
    YesNoDialogYes(dialog, Control(kFormDlgYesNo, "lbYes"));
    EXPECT_EQ(World().score, 4321u);
    for (int i = 0; i < 60; ++i) {
        Step();
        ASSERT_FALSE(dialog->IsVisible()) << "pass " << i;
    }
}

// A launch, or a way out of the screen, taken while the offer of the saved
// game is still on its way takes the offer with it: nothing comes up over the
// game just launched (whose "Yes" would load the saved game over it) or over
// the menu, and the game in play is the one launched.
TEST_F(ScreensTest, ALaunchOrAWayOutBeforeTheOfferShowsTakesTheOfferAlong)
{
    struct Case {
        const char* what;
        int mode;
        int menu;
        const char* button;
        bool launches;
    };
    const Case cases[] = {
        {"campaign launched", kGameCampaign, kFormCampaignMenu, "bnLaunch", true},
        {"challenge launched", kGameChallenge, kFormChallengeMenu, "bnLaunch", true},
        {"campaign screen left", kGameCampaign, kFormCampaignMenu, "bnBack", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DFProfile& ann = PlayerWithASavedGame(c.mode);
        const std::string saved = SavedGameOf(ann);
        ASSERT_FALSE(saved.empty());

        UIForm* dialog = Form(kFormDlgYesNo);
        Form(c.menu)->Show(true, false, true);
        Step();
        ASSERT_TRUE(g_UIFormManager->IsShowQueued(dialog));
        Click(Control(c.menu, c.button));
        for (int i = 0; i < 60; ++i) {
            Step();
            ASSERT_FALSE(dialog->IsVisible()) << "pass " << i;
        }
        if (c.launches) {
            EXPECT_TRUE(Form(kFormInGame)->IsVisible());
            EXPECT_EQ(Shell().GetGameMode(), c.mode);
            EXPECT_TRUE(World().GetLevel()->IsRunning());
            EXPECT_NE(World().score, 4321u);
        } else {
            EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
            EXPECT_FALSE(Shell().IsPlaying());
        }
        EXPECT_EQ(SavedGameOf(ann), saved);
        StopGame();
    }
}
