// The game shell: its forms in load order with their handlers, the sounds
// and their cooldowns on the loopback device, the scenes it owns, and the
// text tables and tips read from small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/GameTestSupport.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "game/levels/DFLevel.h"
#include "game/screens/InGameHud.h"
#include "game/screens/Tooltips.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellTextFiles.h"
#include "game/world/DFWorld.h"
#include "platform/AudioDevice.h"
#include "ui/UIForm.h"
#include "ui/UILabel.h"
#include "ui/UIPicture.h"

namespace {

// The pitch of a tone in interleaved stereo: its left channel's rising zero
// crossings per second.
double PitchOf(const std::vector<float>& stereo, int rate)
{
    int rises = 0;
    for (size_t i = 2; i < stereo.size(); i += 2) rises += stereo[i - 2] < 0.0f && stereo[i] >= 0.0f;
    return stereo.empty() ? 0.0 : rises * double(rate) / double(stereo.size() / 2);
}

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/tests/game/fixtures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ShellTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        WriteShellForms();
    }
};
}  // namespace

TEST_F(ShellTest, FormsLoadInOrderUnderTheirNamesAndTheMenusShareTheTooltipHandlers)
{
    StartGame();
    ASSERT_EQ(Shell().GetFormCount(), kFormCount);
    // The screens that show tooltips register the shared pair; the splash,
    // the dialogs, the play forms, the tips, credits and story do not.
    const std::vector<int> withTooltips = {kFormMainMenu,       kFormProfileCreate, kFormProfileSelect,
                                           kFormAchievements,   kFormOptionsVideo,  kFormOptionsAudio,
                                           kFormOptionsCredits, kFormCampaignMenu,  kFormChallengeMenu,
                                           kFormControls,       kFormPostCampaign,  kFormPostChallenge};
    for (int i = 0; i < kFormCount; ++i) {
        SCOPED_TRACE(kGameFormNames[i]);
        const UIForm* form = Shell().GetForm(i);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetName(), kGameFormNames[i]);
        EXPECT_FALSE(form->IsVisible());
        const bool tooltips = std::count(withTooltips.begin(), withTooltips.end(), i) != 0;
        EXPECT_EQ(form->GetControlEnterCallback() == ShowTooltip, tooltips);
        EXPECT_EQ(form->GetControlExitCallback() == HideTooltip, tooltips);
    }
    EXPECT_EQ(Shell().GetForm(-1), nullptr);
    EXPECT_EQ(Shell().GetForm(kFormCount), nullptr);
    EXPECT_EQ(Shell().GetSound(kSoundCount), nullptr);
    EXPECT_EQ(Shell().GetScene(DFGame::kSceneCount), nullptr);
    EXPECT_EQ(Shell().GetStartScene(), host->start.get());
}

TEST_F(ShellTest, ATooltipTypesOutOverTheFormAndGoesWhenTheCursorLeaves)
{
    WriteSound("igMenuBeep.wav");
    WriteMedia("uiMainMenu.kfr",
               FormText("uiMainMenu",
                        "$label {\r\n\t$name\t\"lbTooltip\"\r\n\t$text\t\"\"\r\n}\r\n"
                        "$label {\r\n\t$name\t\"lbQuit\"\r\n\t$tool\t\"Leave the game\"\r\n}\r\n"
                        "$label {\r\n\t$name\t\"lbPlain\"\r\n}\r\n"));
    StartGame();
    UIForm* menu = Shell().GetForm(kFormMainMenu);
    auto* tooltip = static_cast<UILabel*>(menu->FindControl("lbTooltip"));
    ASSERT_NE(tooltip, nullptr);
    tooltip->SetVisible(false, false, false);
    const SoundEffect* beep = Shell().GetSound(kSoundMenuBeep);

    // A control without a tooltip changes nothing.
    menu->GetControlEnterCallback()(menu, menu->FindControl("lbPlain"));
    EXPECT_FALSE(tooltip->IsVisible());
    EXPECT_EQ(PlayingVoices(beep), 0);

    menu->GetControlEnterCallback()(menu, menu->FindControl("lbQuit"));
    EXPECT_EQ(tooltip->GetText(), "Leave the game");
    EXPECT_TRUE(tooltip->IsVisible());
    EXPECT_TRUE(tooltip->IsRevealing());
    EXPECT_FLOAT_EQ(tooltip->GetRevealInterval(), 0.03f);
    EXPECT_EQ(PlayingVoices(beep), 1);
    EXPECT_FLOAT_EQ(Shell().GetSoundCooldown(kSoundMenuBeep), 0.05f);

    menu->GetControlExitCallback()(menu, menu->FindControl("lbQuit"));
    EXPECT_FALSE(tooltip->IsVisible());
}

TEST_F(ShellTest, SoundsPlayOnlyWhenTheirCooldownHasRunOut)
{
    WriteSound("igHit.wav", 700);
    StartGame();
    const SoundEffect* hit = Shell().GetSound(kSoundHit);
    ASSERT_TRUE(hit->GetFilePath().IsLoaded());
    struct Call {
        const char* what;
        float cooldown;
        bool plays;
        float cooldownAfter;
    };
    // One tick apart nothing counts down: every call is within the same tick.
    const Call calls[] = {
        {"a first call plays and starts its cooldown", 0.04f, true, 0.04f},
        {"a second one within the cooldown is silent and keeps it", 1.0f, false, 0.04f},
    };
    int voices = 0;
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        int voice = -1;
        Shell().PlaySound(kSoundHit, c.cooldown, false, 0.0f, &voice);
        voices += c.plays ? 1 : 0;
        EXPECT_EQ(PlayingVoices(hit), voices);
        EXPECT_EQ(voice, c.plays ? voices - 1 : -1);  // written only when it played
        EXPECT_FLOAT_EQ(Shell().GetSoundCooldown(kSoundHit), c.cooldownAfter);
    }

    // The cooldown counts down in the game mode's update, after the world's
    // tick: three ticks of 1/60 s end it; calls before that are silent.
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_GT(Shell().GetSoundCooldown(kSoundHit), 0.0f);
        Shell().PlaySound(kSoundHit, 0.0f, false, 0.0f, nullptr);
        EXPECT_EQ(PlayingVoices(hit), 1);
        Tick();
    }
    EXPECT_LE(Shell().GetSoundCooldown(kSoundHit), 0.0f);

    // A cooldown of 0 lets the sound play again at once, in the same tick.
    int first = -1, second = -1;
    Shell().PlaySound(kSoundHit, 0.0f, false, 0.0f, &first);
    Shell().PlaySound(kSoundHit, 0.0f, false, 0.0f, &second);
    EXPECT_EQ(PlayingVoices(hit), 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // With every voice busy (nothing renders the loopback device) one is
    // taken at random, by the audio's own generator: the game's sequence of
    // draws stays as it was.
    Shell().PlaySound(kSoundHit, 0.0f, false, 0.0f, nullptr);
    ASSERT_EQ(PlayingVoices(hit), 4);
    SetRandomSeed(99);
    const int next = RandomNext();
    SetRandomSeed(99);
    int stolen = -1;
    Shell().PlaySound(kSoundHit, 0.0f, false, 0.0f, &stolen);
    EXPECT_GE(stolen, 0);
    EXPECT_LT(stolen, 4);
    EXPECT_EQ(RandomNext(), next);
}

TEST_F(ShellTest, EachSoundIsHeardFromItsOwnFileOnAsManyVoicesAsItsRowGives)
{
    WriteShellSounds();
    StartGame();
    // Meshes, particle systems, scenes and music only: the forms and sounds are there.
    EXPECT_EQ(g_MissingFileLog->GetCount(), 50 + 21 + 32 + 5);
    const int rate = AudioMixingRate();
    ASSERT_GT(rate, 0);
    int counter = 0;
    for (int i = 0; i < kSoundCount; ++i) {
        SCOPED_TRACE(kGameSoundFiles[i].file);
        // The test counter plays the sounds in their order: what the mixer
        // makes of sound i is the tone of the file its row names.
        Shell().PlayNextTestSound(counter);
        EXPECT_NEAR(PitchOf(audiotest::Render(rate / 4), rate), ShellSoundTone(i), 8.0);
        Shell().StopSound(i);
        // Started once more than its voices, it keeps them all busy: the
        // extra start takes one over.
        const SoundEffect* sound = Shell().GetSound(i);
        for (int start = 0; start <= kGameSoundFiles[i].voices; ++start)
            Shell().PlaySound(i, 0.0f, false, 0.0f, nullptr);
        EXPECT_EQ(PlayingVoices(sound), kGameSoundFiles[i].voices);
        Shell().StopSound(i);
        EXPECT_EQ(PlayingVoices(sound), 0);
    }
    // The counter wraps to the first sound after the last.
    EXPECT_EQ(counter, 0);
}

TEST(ShellTextFiles, TablesAreReadWithinTheirDataAndLookupsOutOfRangeAreEmpty)
{
    struct Case {
        const char* fixture;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"CountBeyondEntries.txt", {"one", "two"}},
        {"CountZero.txt", {}},
        {"MissingClosingQuote.txt", {"closed", "never closed\n"}},
        {"LongString.txt", {std::string(255, 'x'), "after"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string text = Fixture(c.fixture);
        ASSERT_FALSE(text.empty());
        auto* bytes = new uint8_t[text.size()];
        std::copy(text.begin(), text.end(), bytes);
        MemoryFile file(bytes, int(text.size()));
        const std::vector<EngineString> table = ReadStringTable(file);
        ASSERT_EQ(table.size(), c.entries.size());
        for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i], c.entries[i]) << i;
    }
}

TEST_F(ShellTest, TextLookupsOutOfRangeAreEmptyAndTipsKeepOnlyPicturesTheFormHas)
{
    WriteMedia("uiStatusStrings.txt", Fixture("CountBeyondEntries.txt"));
    WriteMedia("uiOkStrings.txt", Fixture("LongString.txt"));
    WriteMedia("igJITT.txt", Fixture("TipWithMissingPicture.txt"));
    WriteMedia("uiJITT.kfr",
               FormText("uiJITT",
                        "$picture {\r\n\t$name\t\"pcFire\"\r\n}\r\n"
                        "$label {\r\n\t$name\t\"pcNoSuchPicture\"\r\n}\r\n"));
    StartGame();
    EXPECT_EQ(Shell().GetStatusString(1), "two");
    EXPECT_EQ(Shell().GetStatusString(2), "");  // the count said five
    EXPECT_EQ(Shell().GetStatusString(-1), "");
    EXPECT_EQ(Shell().GetOkString(0).size(), 255u);
    EXPECT_EQ(Shell().GetYesNoString(0), "");  // no file at all
    EXPECT_EQ(Shell().GetText(kTextTableCount, 0), "");

    // Status messages: the level's name, the hi-score line (the larger of
    // the world's and the level's, compared unsigned), then the strings.
    char text[256];
    FormatStatusMessage(Context(), kStatusLevelName, text);
    EXPECT_STREQ(text, "Level Name");
    World().GetLevel()->hiScore = 3000;
    FormatStatusMessage(Context(), kStatusHiScore, text);
    EXPECT_STREQ(text, "one 3000");
    World().hiScore = -2;
    FormatStatusMessage(Context(), kStatusHiScore, text);
    EXPECT_STREQ(text, "one -2");
    FormatStatusMessage(Context(), kStatusNewHiScore, text);
    EXPECT_STREQ(text, "");  // status string 2 is not in the table
    FormatStatusMessage(Context(), kStatusGameOver, text);
    EXPECT_STREQ(text, "two");

    ASSERT_EQ(Shell().GetTipCount(), 2);
    EXPECT_EQ(Shell().GetTipText(0), "Press the left button to fire.");
    EXPECT_EQ(Shell().GetTipPicture(0), Shell().GetForm(kFormJITT)->FindControl("pcFire"));
    EXPECT_EQ(Shell().GetTipEffect(0), 3);
    // A name the form lacks, or one that names no picture, stays null.
    EXPECT_EQ(Shell().GetTipPicture(1), nullptr);
    EXPECT_EQ(Shell().GetTipEffect(1), 5);
    EXPECT_EQ(Shell().GetTipText(2), "");
    EXPECT_EQ(Shell().GetTipPicture(2), nullptr);
}
