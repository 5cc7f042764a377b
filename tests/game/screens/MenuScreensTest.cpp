// The front end's own screens on the media kit's forms: the main menu over
// its attract demo, profile creation and choice, the achievements and the
// options screens, driven through their handlers and, where the player
// points or clicks, through the mouse fed below the devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/game/WorldTestSupport.h"
#include "game/entities/ShipLoadout.h"
#include "game/screens/MainMenuScreens.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFProfile.h"
#include "game/shell/GameImports.h"
#include "platform/Paths.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UISlider.h"
#include "ui/UITextBox.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the menu screens: each test starts a world whose form manager carries the kit's
// menu, dialog and options forms with their string tables and the shell sounds. Tests reach forms
// by id and controls by name, and drive them by calling handlers directly, by clicking and
// pointing, or by stepping frames.
class MenuScreensTest : public WorldTest {
protected:
    // The base fixture is set up first, and the media and shell sounds are put in place before
    // StartWorld, so the world starts with these forms and strings already there.
    void SetUp() override
    {
        WorldTest::SetUp();
        UseKitMedia(
            {"uiMainMenu", "uiProfileCreate", "uiProfileSelect", "uiAchievements", "uiOptionsVideo", "uiOptionsAudio",
             "uiOptionsCredits", "uiCampaignMenu", "uiChallengeMenu", "uiCredits", "uiStory", "uiDlgOK", "uiDlgYesNo"},
            {"uiOkStrings.txt", "uiYesNoStrings.txt", "uiAchieveStrings.txt", "uiAchieveSubStrings.txt",
             "uiComScoresStrings.txt"});
        WriteShellSounds();
        StartWorld();
    }
    void TearDown() override
    {
        // The display-list test replaces the window callbacks in g_GameImports with lambdas that
        // read static locals, so the global is reset to a default GameImports before the base
        // teardown to keep them from reaching later tests.
        g_GameImports = GameImports();
        WorldTest::TearDown();
    }
    UIForm* Screen(int form) { return Form(form); }
    template <class T = UIBaseControl>
    T* Control(int form, const char* name)
    {
        // A missing control is recorded as a failure but the test goes on with a null pointer; the
        // static_cast is unchecked, so T must be the control's real type.
        UIBaseControl* control = Form(form)->FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return static_cast<T*>(control);
    }
    // A form in its outro already counts as leaving, so checks can run in the same frame as the
    // click without waiting for the hide to finish.
    bool Leaving(int form) { return Form(form)->GetState() == kUIHidden || Form(form)->GetState() == kUIHiding; }
    // Counts the live voices of the upgrade-success sound, which the profile screens'
    // confirmations play; comparing counts before and after an action shows whether it played.
    int Confirmations() const { return PlayingVoices(game->GetGame()->GetSound(kSoundUpgradeSuccess)); }
    // The form manager's updates for that long (delayed shows come due).
    void Wait(float seconds)
    {
        // Rounds seconds / kTick to the nearest whole tick, so Wait(0.7f) followed by Wait(0.1f)
        // passes about 0.8 s and lands on either side of a 0.75 s delay.
        for (int i = 0; i < int(seconds / kTick + 0.5f); ++i) g_UIFormManager->Update(kTick);
    }
    void AddPlayers(std::initializer_list<const char*> names)
    {
        // Profiles are added in list order, so the first name gets index 0, the next index 1, and
        // so on.
        for (const char* name : names) Shell().AddProfile(name);
    }
    // Shows the screen and lets its intro play out.
    void Open(int form)
    {
        // Steps at most 300 frames for the intro; if the form is still not fully shown by then,
        // the assert ends the test instead of letting later checks run on a half-shown screen.
        Form(form)->Show(true, false, false);
        for (int i = 0; i < 300 && Form(form)->GetState() != kUIShown; ++i) Step();
        ASSERT_EQ(Form(form)->GetState(), kUIShown);
    }
};

TEST_F(MenuScreensTest, TheFirstRunCreatesAProfileWithoutAWayBack)
{
    // With no profile yet there is nothing to go back to, so the back button starts disabled.
    Open(kFormProfileCreate);
    EXPECT_FALSE(Control(kFormProfileCreate, "bnBack")->IsEnabled());
    auto* name = Control<UITextBox>(kFormProfileCreate, "tbName");
    EXPECT_EQ(name->GetText(), "Player");
    EXPECT_EQ(Form(kFormProfileCreate)->GetFocusControl(), name);
    // Typing replaces the whole suggested name.
    for (int key : {KEY_A, KEY_L}) {
        // Each key frame is followed by an empty one, so the key is seen released before the next
        // press; no Shift is held, so the letters arrive lowercase.
        Step(Key(key));
        Step();
    }
    EXPECT_EQ(name->GetText(), "al");
    // Enter submits it.
    Step(Key(KEY_ENTER));
    // Enter adds the profile and makes it current, and the screen hands over to the main menu.
    ASSERT_EQ(Shell().GetProfileCount(), 1);
    EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), "al");
    EXPECT_TRUE(Leaving(kFormProfileCreate));
    EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
    // With a profile, the way back is open.
    Form(kFormMainMenu)->Show(false, false, true);
    Form(kFormProfileCreate)->Show(true, false, true);
    EXPECT_TRUE(Control(kFormProfileCreate, "bnBack")->IsEnabled());
}

// A notice at the splash's hand-over (here: the folder for the player's
// files cannot be made) changes nothing of the first run's New Pilot screen
// that follows it: the name box has the focus and "Player" selected, and the
// letters typed replace it.
TEST_F(MenuScreensTest, AfterTheSplashsNoticeTheNameBoxTakesTheTypingAsOnAnyFirstRun)
{
    // Runs the same first start twice: once into an empty user-data location, and once with a
    // plain file where the folder should go, so that the folder cannot be made and the splash
    // shows its notice.
    for (const bool notice : {false, true}) {
        SCOPED_TRACE(notice ? "after the notice" : "without a notice");
        // The game is stopped before the folder is removed and started again after, so the new
        // start sees the prepared state.
        StopGame();
        const std::string folder = PlatformUserDataFolder();
        fs::remove_all(folder);
        if (notice) WriteFile(folder, "not a folder");
        StartWorld();
        Form(kFormSplashScreen)->Show(true, false, true);
        // A button press moves the splash on to what follows it.
        Step(Button(0));
        if (notice) {
            for (int i = 0; i < 60 && Form(kFormDlgOK)->GetState() != kUIShown; ++i) Step();
            ASSERT_EQ(Form(kFormDlgOK)->GetState(), kUIShown);
            // The notice's text must be OK string 7 from the loaded table.
            EXPECT_EQ(Control<UILabel>(kFormDlgOK, "lbLabel")->GetText(), Shell().GetOkString(7).c_str());
            Click(Control(kFormDlgOK, "lbOK"));
        }
        UIForm* create = Form(kFormProfileCreate);
        for (int i = 0; i < 120 && create->GetState() != kUIShown; ++i) Step();
        ASSERT_EQ(create->GetState(), kUIShown);
        // Extra frames let the creation screen settle before focus and the active form are
        // checked.
        for (int i = 0; i < 30; ++i) Step();
        auto* name = Control<UITextBox>(kFormProfileCreate, "tbName");
        EXPECT_EQ(create->GetFocusControl(), name);
        EXPECT_EQ(g_UIFormManager->GetActiveForm(), create);
        for (int key : {KEY_A, KEY_L}) {
            Step(Key(key));
            Step();
        }
        EXPECT_EQ(name->GetText(), "al");
        // The folder, or the plain file standing in its place, is removed so the next pass and
        // later tests start clean.
        fs::remove_all(folder);
    }
}

// A settings file that cannot be read (a folder in its place) is left
// alone, and the player hears of it once, where settings are set: on the
// options screens, not at the start.
TEST_F(MenuScreensTest, AnUnreadableSettingsFileIsToldOnceOnTheOptionsScreens)
{
    StopGame();
    // A directory put in the settings file's place makes the read fail when the world starts.
    fs::remove(DFGame::SettingsPath());
    fs::create_directories(DFGame::SettingsPath());
    StartWorld();
    UIForm* notice = Form(kFormDlgOK);
    Open(kFormMainMenu);
    // Sixty frames on the main menu without the notice show it is not raised at start.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_FALSE(notice->IsVisible());
    Click(Control(kFormMainMenu, "bnOptions"));
    for (int i = 0; i < 240 && notice->GetState() != kUIShown; ++i) Step();
    ASSERT_EQ(notice->GetState(), kUIShown);
    // The notice text is OK string 10, and it appears over the video options screen opened by the
    // Options button.
    EXPECT_EQ(Control<UILabel>(kFormDlgOK, "lbLabel")->GetText(), Shell().GetOkString(10).c_str());
    EXPECT_TRUE(Form(kFormOptionsVideo)->IsVisible());
    Click(Control(kFormDlgOK, "lbOK"));
    for (int i = 0; i < 60; ++i) Step();
    Form(kFormOptionsVideo)->Show(false, false, true);
    // Opening the audio screen after the notice was dismissed must not show it again, so it is
    // told only once.
    Open(kFormOptionsAudio);
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_FALSE(notice->IsVisible());
    StopGame();
    // Stopping the game must leave the directory in place rather than replace it with a written
    // settings file.
    EXPECT_TRUE(fs::is_directory(DFGame::SettingsPath()));
}

namespace {
// The key of a letter or a space on a US keyboard, and whether it is shifted.
std::pair<int, bool> UsKey(char c)
{
    // Each row's letter keys are taken to have consecutive codes from the row's first key; for
    // example 'E' lowers to 'e', found at offset 2 in "qwertyuiop", giving KEY_Q + 2, shifted
    // because 'e' differs from 'E'.
    const struct {
        const char* row;
        int first;
    } rows[] = {{"qwertyuiop", KEY_Q}, {"asdfghjkl", KEY_A}, {"zxcvbnm", KEY_Z}};
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& r : rows)
        if (const char* at = std::strchr(r.row, lower); at && lower) return {r.first + int(at - r.row), lower != c};
    return {KEY_SPACE, false};
}

// Typing on a slow machine: perFrame letters fall between two polls, each
// pressed and let go in that time, so the frame shows them all held once. With
// listed, the frame also lists the presses in their order (as the devices
// report them); without, it holds only the keys, as a replay file keeps them.
std::vector<InputFrame> SlowTyping(const std::string& text, size_t perFrame, bool listed)
{
    // For example "Ada Nova" with three letters per frame gives the groups "Ada", " No" and "va",
    // and so six frames, each held frame followed by an empty one.
    std::vector<InputFrame> frames;
    for (size_t at = 0; at < text.size(); at += perFrame) {
        InputFrame f;
        for (size_t i = at; i < std::min(text.size(), at + perFrame); ++i) {
            const auto [key, shift] = UsKey(text[i]);
            // A letter typed twice in one frame sets the same key once here, so without the list
            // the repeat is lost; the keys-only case therefore types one letter per frame.
            f.keys[key] = 0x80;
            // Shift is held for the whole frame if any letter in it is a capital.
            if (shift) f.keys[KEY_LEFT_SHIFT] = 0x80;
            // The listed presses stop at kTypedKeys per frame, keep their order, and repeat a
            // letter typed twice; the held keys are set either way.
            if (listed && f.typedCount < InputFrame::kTypedKeys)
                f.typed[f.typedCount++] = {uint8_t(key), uint8_t(shift ? kTypedShift : 0), -1};
        }
        frames.push_back(f);
        // The empty frame after each group lets every key be seen released before the next group
        // is pressed.
        frames.emplace_back();
    }
    return frames;
}
}  // namespace

// However slow the frames, every letter typed reaches the name in order: two
// or three letters in one frame, a capital whose Shift went down in the same
// frame as its letter, a letter typed twice in one frame.
TEST_F(MenuScreensTest, EveryLetterTypedReachesTheNameHoweverSlowTheFrames)
{
    const struct {
        const char* name;
        size_t perFrame;
        bool listed;
    } cases[] = {
        {"Ada Nova", 3, true},
        {"Zephyr Quinn", 2, true},
        {"Ann Nova", 4, true},
        // Keys only: a capital's Shift and letter held in the same frame.
        {"Zed Quinn", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        while (Shell().GetProfileCount() > 0) Shell().DeleteProfile(0);
        Form(kFormMainMenu)->Show(false, false, true);
        Open(kFormProfileCreate);
        for (const InputFrame& frame : SlowTyping(c.name, c.perFrame, c.listed)) Step(frame);
        // Twelve empty frames let the last letters land before the name is read.
        for (int i = 0; i < 12; ++i) Step();
        EXPECT_EQ(Control<UITextBox>(kFormProfileCreate, "tbName")->GetText(), c.name);
        Step(Key(KEY_ENTER));
        ASSERT_EQ(Shell().GetProfileCount(), 1);
        EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), c.name);
        // Sixty frames let the creation screen hand over before the next case reopens it.
        for (int i = 0; i < 60; ++i) Step();
    }
}

TEST_F(MenuScreensTest, ATakenOrEmptyNameIsAnsweredAndNothingIsAdded)
{
    // "Player" and the full twelve-letter name are taken, so both taken cases below match a name
    // already in the list.
    AddPlayers({"Player", "Abcdefghijkl"});
    struct Case {
        const char* text;
        int message;
    };
    // A longer text is compared as the twelve characters it would keep.
    for (const Case& c : {Case{"player", 2}, Case{"ABCDEFGHIJKLmn", 2}, Case{"", 3}}) {
        SCOPED_TRACE(c.text);
        Form(kFormProfileCreate)->Show(true, false, true);
        Control<UITextBox>(kFormProfileCreate, "tbName")->SetText(c.text, false);
        // The OK handler is called directly with no control, as the button would call it.
        ProfileCreateOK(Form(kFormProfileCreate), nullptr);
        EXPECT_EQ(Shell().GetProfileCount(), 2);
        EXPECT_TRUE(Leaving(kFormProfileCreate));
        EXPECT_EQ(g_OkRequest.message, c.message);
        EXPECT_TRUE(Form(kFormDlgOK)->IsVisible());
        EXPECT_TRUE(Form(kFormDlgOK)->IsModal());
        // The dialog's OK leads back to creation after 0.75 s.
        Form(kFormDlgOK)->Show(false, false, true);
        g_OkRequest.onOk(Form(kFormDlgOK));
        Wait(0.7f);
        EXPECT_FALSE(Form(kFormProfileCreate)->IsVisible());
        Wait(0.1f);
        EXPECT_TRUE(Form(kFormProfileCreate)->IsVisible());
        Form(kFormProfileCreate)->Show(false, false, true);
    }
}

TEST_F(MenuScreensTest, ANewProfileBecomesCurrentWithTheTipsBoxChoice)
{
    // Three profiles already exist, so the first new profile takes index 3 and the second index 4.
    AddPlayers({"Ann", "Bob", "Cy"});
    for (bool untick : {false, true}) {
        SCOPED_TRACE(untick);
        Form(kFormProfileCreate)->Show(true, false, true);
        EXPECT_TRUE(Control(kFormProfileCreate, "pcShowTooltips")->IsVisible());
        // Unticking hides the tick's picture, and the new profile is then made with tips turned
        // off.
        if (untick) ToggleTipsCheckBox(Form(kFormProfileCreate), nullptr);
        EXPECT_EQ(Control(kFormProfileCreate, "pcShowTooltips")->IsVisible(), !untick);
        // "Thirteenchars" has thirteen letters and is stored as the first twelve, "Thirteenchar".
        Control<UITextBox>(kFormProfileCreate, "tbName")->SetText(untick ? "Thirteenchars" : "Dee", false);
        ProfileCreateOK(Form(kFormProfileCreate), nullptr);
        const int index = untick ? 4 : 3;
        ASSERT_EQ(Shell().GetProfileCount(), index + 1);
        EXPECT_EQ(Shell().GetCurrentProfileIndex(), index);
        EXPECT_STREQ(Shell().GetCurrentProfile()->GetName(), untick ? "Thirteenchar" : "Dee");
        EXPECT_EQ(Shell().GetCurrentProfile()->AreTipsEnabled(), !untick);
        EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
        Form(kFormMainMenu)->Show(false, false, true);
    }
}

TEST_F(MenuScreensTest, ChoosingTakesTheHighlightedProfileAndDeletingAsksFirst)
{
    AddPlayers({"Ann", "Bob", "Cy"});
    // The list opens with the current profile, index 1, highlighted.
    Shell().SetCurrentProfileIndex(1);
    Open(kFormProfileSelect);
    auto* list = Control<UIListBox>(kFormProfileSelect, "lsNames");
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetSelectedIndex(), 1);

    // A double click on a row, "bnBack" on a highlight, "bnBack" on none.
    struct Case {
        int highlight;
        bool doubleClick;
        int current;
    };
    // The cases run in order and build on each other: a double click on row 2 makes it current,
    // choosing row 0 makes that current, and choosing with no highlight leaves the current index
    // at the 0 the previous case set.
    for (const Case& c : {Case{2, true, 2}, Case{0, false, 0}, Case{-1, false, 0}}) {
        SCOPED_TRACE(c.highlight);
        Form(kFormProfileSelect)->Show(true, false, true);
        list->SetSelected(c.highlight);
        if (c.doubleClick) {
            list->RaiseCallback(kUIDoubleClick);
        } else {
            ProfileSelectChoose(Form(kFormProfileSelect), nullptr);
        }
        EXPECT_EQ(Shell().GetCurrentProfileIndex(), c.current);
        EXPECT_TRUE(Leaving(kFormProfileSelect));
        EXPECT_TRUE(Form(kFormMainMenu)->IsVisible());
        Form(kFormMainMenu)->Show(false, false, true);
    }

    // Delete without a highlight: nothing, not even the sound.
    Shell().TickSoundCooldowns(1.0f);
    Form(kFormProfileSelect)->Show(true, false, true);
    list->SetSelected(-1);
    // Voices are counted before the delete, so an unchanged count shows the no-highlight delete
    // played nothing.
    const int before = Confirmations();
    ProfileSelectDelete(Form(kFormProfileSelect), nullptr);
    EXPECT_TRUE(Form(kFormProfileSelect)->IsVisible());
    EXPECT_EQ(Confirmations(), before);
    // "No" returns to the list half a second later.
    list->SetSelected(2);
    ProfileSelectDelete(Form(kFormProfileSelect), nullptr);
    // The yes/no request carries the highlighted row as its argument, so the answer knows which
    // profile to delete.
    EXPECT_EQ(g_YesNoRequest.argument, 2);
    EXPECT_EQ(g_YesNoRequest.message, 0);
    // The dialog comes up after about half a second, so it is checked after 0.55 s.
    Wait(0.55f);
    ASSERT_TRUE(Form(kFormDlgYesNo)->IsVisible());
    EXPECT_TRUE(Form(kFormDlgYesNo)->IsModal());
    Form(kFormDlgYesNo)->Show(false, false, true);
    // "No" deletes nothing: three profiles remain, and the list comes back after another half
    // second.
    g_YesNoRequest.onNo(Form(kFormDlgYesNo));
    EXPECT_EQ(Shell().GetProfileCount(), 3);
    Wait(0.55f);
    EXPECT_TRUE(Form(kFormProfileSelect)->IsVisible());
}

TEST_F(MenuScreensTest, DeletingTheOnlyProfileLeadsToCreation)
{
    AddPlayers({"Ann"});
    Form(kFormProfileSelect)->Show(true, false, true);
    ProfileSelectDelete(Form(kFormProfileSelect), nullptr);
    Wait(0.55f);
    Form(kFormDlgYesNo)->Show(false, false, true);
    // Confirming the delete of the last profile leaves none, so the screen goes to creation, with
    // the back button disabled since there is nothing to go back to.
    g_YesNoRequest.onYes(Form(kFormDlgYesNo));
    EXPECT_EQ(Shell().GetProfileCount(), 0);
    Wait(0.55f);
    EXPECT_TRUE(Form(kFormProfileCreate)->IsVisible());
    EXPECT_FALSE(Form(kFormProfileSelect)->IsVisible());
    EXPECT_FALSE(Control(kFormProfileCreate, "bnBack")->IsEnabled());
}

TEST_F(MenuScreensTest, TheMenuFliesTheFullDemoShipAndEndsItForAnyScreen)
{
    AddPlayers({"Ann"});
    struct Case {
        const char* control;
        int target;
        bool playing;  // a game is being played while the menu goes
    };
    // Each menu button must end the attract demo; only Arcade is clicked while a game counts as
    // playing.
    for (const Case& c : {Case{"lbNotYou", kFormProfileSelect, false}, Case{"lbView", kFormAchievements, false},
                          Case{"bnOptions", kFormOptionsVideo, false}, Case{"bnArcade", kFormChallengeMenu, true}}) {
        SCOPED_TRACE(c.control);
        // The loadout is first reset to the non-full one, so the compare below shows that opening
        // the menu is what set the full loadout.
        World().loadout = ShipLoadout::Init(false);
        Open(kFormMainMenu);
        const ShipLoadout full = ShipLoadout::Init(true);
        // The whole loadout is compared byte for byte with a freshly made full one.
        EXPECT_EQ(std::memcmp(&World().loadout, &full, sizeof full), 0);
        EXPECT_TRUE(World().attractMode);
        EXPECT_EQ(Control<UILabel>(kFormMainMenu, "lbName")->GetText(), "Ann");
        // A ship is put in the world so its removal, or its keeping, can be seen after the click.
        World().SpawnShip(true, false);
        Shell().SetPlaying(c.playing);
        Click(Control(kFormMainMenu, c.control));
        EXPECT_TRUE(Leaving(kFormMainMenu));
        EXPECT_TRUE(Form(c.target)->IsVisible());
        EXPECT_FALSE(World().attractMode);
        // Leaving the menu removes the demo ship unless a game is being played, in which case the
        // ship stays.
        EXPECT_EQ(World().ship != nullptr, c.playing);
        Form(c.target)->Show(false, false, true);
        Shell().SetPlaying(false);
    }
}

TEST_F(MenuScreensTest, TheCampaignOpensTheStoryOncePerProfileAndTheChallengeSetsItsMode)
{
    AddPlayers({"Ann"});
    // The first Campaign click finds the profile's story pending, shows the story and clears the
    // flag; the second goes straight to the campaign menu. Each click also resets the game mode
    // from challenge to 0.
    for (int target : {kFormStory, kFormCampaignMenu}) {
        Open(kFormMainMenu);
        Shell().SetGameMode(kGameChallenge);
        Click(Control(kFormMainMenu, "bnCampaign"));
        EXPECT_EQ(Shell().GetGameMode(), 0);
        EXPECT_TRUE(Form(target)->IsVisible()) << target;
        EXPECT_FALSE(Shell().GetCurrentProfile()->IsStoryPending());
        Form(target)->Show(false, false, true);
    }
    Open(kFormMainMenu);
    Click(Control(kFormMainMenu, "bnArcade"));
    // Arcade sets game mode 1 and opens the challenge menu.
    EXPECT_EQ(Shell().GetGameMode(), 1);
    EXPECT_TRUE(Form(kFormChallengeMenu)->IsVisible());
}

TEST_F(MenuScreensTest, EarnedAchievementsShowInFullAndHoveringNamesOne)
{
    AddPlayers({"Ann"});
    // Bits 0 and 9 are achievements 1 and 10, which are the only ones drawn at full alpha; the
    // others are drawn at 0.25.
    Shell().GetCurrentProfile()->SetAchievements((1u << 0) | (1u << 9));
    Open(kFormAchievements);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(Form(kFormAchievements)->FindControlF("bnAchieve%.2d", i)->GetAlpha(),
                  i == 1 || i == 10 ? 1.0f : 0.25f)
            << i;
    auto* name = Control<UILabel>(kFormAchievements, "lbName");
    auto* description = Control<UILabel>(kFormAchievements, "lbDescription");
    PointAt(Control(kFormAchievements, "bnAchieve03"));
    // Button numbers count from one and strings from zero, so hovering bnAchieve03 shows string 2
    // and sub-string 2.
    EXPECT_EQ(name->GetText(), Shell().GetAchieveString(2).c_str());
    EXPECT_EQ(description->GetText(), Shell().GetAchieveSubString(2).c_str());
    EXPECT_FALSE(name->GetText().empty());
    // Pointing at nothing clears both labels.
    PointAt(nullptr);
    EXPECT_TRUE(name->GetText().empty());
    EXPECT_TRUE(description->GetText().empty());
}

TEST_F(MenuScreensTest, ASliderAtItsMinimumIsSilenceWhateverTheMinimum)
{
    Open(kFormOptionsAudio);
    auto* sound = Control<UISlider>(kFormOptionsAudio, "slSound");
    auto* music = Control<UISlider>(kFormOptionsAudio, "slMusic");
    // The sliders open at the volumes stored in the settings.
    EXPECT_FLOAT_EQ(sound->GetValue(), Shell().GetSettings().soundVolume);
    EXPECT_FLOAT_EQ(music->GetValue(), Shell().GetSettings().musicVolume);
    for (UISlider* slider : {sound, music}) {
        SCOPED_TRACE(slider->GetName().c_str());
        // With the minimum raised to 0.2, moving to 0.5 first makes the move down to 0.2 a real
        // change, and the value at the minimum is stored as silence (0.0) whatever the minimum is.
        slider->SetMin(0.2f, false);
        slider->SetValue(0.5f, true);
        slider->SetValue(0.2f, true);
    }
    EXPECT_EQ(Shell().GetSettings().soundVolume, 0.0f);
    EXPECT_EQ(Shell().GetSettings().musicVolume, 0.0f);
    // Silence also reaches the music player and the sounds themselves, not only the stored
    // settings.
    EXPECT_EQ(g_MusicPlayer->GetVolume(), 0.0f);
    EXPECT_EQ(Shell().GetSound(0)->GetVolume(), 0.0f);
    sound->SetValue(0.6f, true);
    // A value above the minimum is stored as it stands.
    EXPECT_FLOAT_EQ(Shell().GetSettings().soundVolume, 0.6f);
}

TEST_F(MenuScreensTest, TheTestSoundCyclesThroughEverySoundAndWraps)
{
    Open(kFormOptionsAudio);
    const UIBaseControl* test = Control(kFormOptionsAudio, "lbTest");
    // One click more than there are sounds: click n starts sound n % kSoundCount, so the last
    // click wraps to sound 0, which then has two voices if its first is still playing.
    for (int click = 0; click < kSoundCount + 1; ++click) {
        SCOPED_TRACE(click);
        Click(test);
        const int expected = click % kSoundCount;
        // Sound "expected" is the one that started, twice for the wrap.
        EXPECT_EQ(PlayingVoices(Shell().GetSound(expected)), click < kSoundCount ? 1 : 2);
        // The next sound in line must not have started yet, so each click starts exactly one new
        // sound.
        if (click + 1 < kSoundCount) {
            EXPECT_EQ(PlayingVoices(Shell().GetSound(click + 1)), 0);
        }
    }
}

TEST_F(MenuScreensTest, TheDisplayListOffersTheWindowsLayoutsAndApplyStoresWhatTheWindowTook)
{
    // A window that offers three layouts and, asked for full screen, stays
    // windowed at the size it has (as a display refusing the mode does).
    static int layout = 1;
    static int asked = -1;
    // The window offers three layouts, maps an index to itself, reports the current layout, and is
    // never full screen; asked to change, it records the layout and moves to it only when
    // windowed, otherwise keeping its size.
    g_GameImports.window = {[] { return 3; }, [](int i) { return i; }, [] { return layout; }, [] { return false; },
                            [](int l, bool fullscreen, bool) { asked = l, layout = fullscreen ? layout : l; }};
    Open(kFormOptionsVideo);
    auto* list = Control<UIListBox>(kFormOptionsVideo, "lsDisplay");
    ASSERT_EQ(list->GetItemCount(), 3);
    EngineString text;
    list->GetItemText(2, text);
    EXPECT_STREQ(text.c_str(), "1024 x 768");
    // The list highlights the window's current layout, 1, and the full-screen tick is hidden
    // because the window reports that it is windowed.
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_FALSE(Control(kFormOptionsVideo, "pcFullscreen")->IsVisible());

    ToggleFullscreenCheckBox(Form(kFormOptionsVideo), nullptr);
    list->SetSelected(2);
    ApplyVideoOptions(Form(kFormOptionsVideo), nullptr);
    // Apply asks the window for the highlighted layout, 2, with full screen on; the window refuses
    // and stays at 1, and the settings store that 1 and windowed, so they record what the window
    // took rather than what was asked.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Shell().GetSettings().layoutSize, 1);
    EXPECT_EQ(Shell().GetSettings().fullscreen, 0);
    EXPECT_TRUE(Form(kFormOptionsVideo)->IsVisible());
}

TEST_F(MenuScreensTest, ATabToItsOwnScreenPlaysTheIntroAgain)
{
    struct Case {
        int form;
        const char* ownTab;
        const char* otherTab;
        int other;
    };
    // The credits screen's other tab is Back, which leads to the main menu.
    for (const Case& c : {Case{kFormOptionsVideo, "bnVideo", "bnAudio", kFormOptionsAudio},
                          Case{kFormOptionsAudio, "bnAudio", "bnCredits", kFormOptionsCredits},
                          Case{kFormOptionsCredits, "bnCredits", "bnBack", kFormMainMenu}}) {
        SCOPED_TRACE(c.ownTab);
        Open(c.form);
        // Clicking the tab of the screen already shown starts its intro again, so the form is back
        // in the showing state.
        Click(Control(c.form, c.ownTab));
        EXPECT_EQ(Form(c.form)->GetState(), kUIShowing);
        Open(c.form);
        Click(Control(c.form, c.otherTab));
        EXPECT_TRUE(Leaving(c.form));
        EXPECT_TRUE(Form(c.other)->IsVisible());
        Form(c.other)->Show(false, false, true);
        // Sixty frames let the other screen's intro and the old screen's outro play out before the
        // next case.
        for (int i = 0; i < 60; ++i) Step();
    }
}

TEST_F(MenuScreensTest, CreditsAndStoryPagesShowOneGroupAtATime)
{
    struct Case {
        int form;
        float period;
        int lastPage;
        bool lastHidesFirst;
    };
    // Credits have pages 0 to 7, one every 7 s, and the last hides the first; the story has pages
    // 0 to 5, one every 13 s, and its first page stays up.
    for (const Case& c : {Case{kFormCredits, 7.0f, 7, true}, Case{kFormStory, 13.0f, 5, false}}) {
        SCOPED_TRACE(c.form);
        UIForm* form = Form(c.form);
        std::vector<std::vector<UIBaseControl*>> groups(size_t(c.lastPage + 1));
        for (int g = 0; g <= c.lastPage; ++g) {
            // The first control of each group stands for its page; a group must not be empty or
            // group[0] would not exist.
            form->CollectGroup(g, groups[size_t(g)]);
            ASSERT_FALSE(groups[size_t(g)].empty()) << g;
        }
        form->Show(true, false, false);
        for (const auto& group : groups) EXPECT_FALSE(group[0]->IsVisible());
        std::vector<int> shown(groups.size(), -1);
        int firstHidden = -1;
        // Runs one second plus one period per page: 1 + 7 * 8 = 57 s for the credits and 1 + 13 *
        // 6 = 79 s for the story, so the last page has time to show.
        const int frames = int((1.0f + c.period * float(c.lastPage + 1)) / kTick);
        for (int frame = 1; frame <= frames; ++frame) {
            g_UIFormManager->Update(kTick);
            for (size_t g = 0; g < groups.size(); ++g)
                if (shown[g] < 0 && groups[g][0]->IsVisible()) shown[g] = frame;
            // Records the first frame at which page 0, once shown, is hidden again.
            if (shown[0] > 0 && firstHidden < 0 && !groups[0][0]->IsVisible()) firstHidden = frame;
        }
        // Each page within a tick of its period after the one before.
        EXPECT_NEAR(shown[0] * kTick, 1.0f, 1.5f * kTick);
        for (int g = 1; g <= c.lastPage; ++g)
            EXPECT_NEAR((shown[size_t(g)] - shown[size_t(g) - 1]) * kTick, c.period, 1.5f * kTick) << g;
        // The last page must show at 1 + period * lastPage (50 s for the credits, 66 s for the
        // story) within 0.2 s, so small per-page drifts cannot add up.
        EXPECT_NEAR(shown.back() * kTick, 1.0f + c.period * float(c.lastPage), 0.2f);
        // In the credits the first page goes away on the same frame the last appears; in the story
        // it is never hidden.
        EXPECT_EQ(firstHidden, c.lastHidesFirst ? shown.back() : -1);
        form->Show(false, false, true);
    }
}

}  // namespace
