// The form audit: every form of the media kit, read from the packed archive
// through the engine's form reader, holds each control that the game's
// screens look up, of the kind, in the group and with the effects and
// tooltips they rely on; everything the forms name loads, every effect number
// a control carries exists in its form's set, and the controls lie on their
// forms where the screens' code places and moves them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MediaKitFixture.h"
#include "effects/Effect.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "ui/UIBaseControl.h"
#include "ui/UIButton.h"
#include "ui/UIEffectSet.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UIPicture.h"
#include "ui/UITextBox.h"

namespace {

// What a screen needs of a control besides its kind and group.
enum Need : unsigned {
    kIntro = 1,  // shown with its intro effect
    kOutro = 2,  // an outro that the screen waits on
    kCustom = 4,  // a custom effect that the screen starts with the control's own bits
    kTool = 8,  // a tooltip for the form's tooltip label
    kClick = 16,  // a label whose action the screen binds: it must take the focus to fire
};

struct Row {
    const char* form;
    const char* control;  // a name, or a pattern numbered 1..count as the screens format it
    int count;
    int type;
    int group;
    unsigned needs;
};

constexpr int kPicture = kUIPicture, kLabel = kUILabel, kButton = kUIButton, kText = kUITextBox, kList = kUIListBox,
              kSlider = kUISlider;

// The controls each screen's handlers find by name.
const Row kRows[] = {
    {"uiSplashScreen", "pcOverlay", 0, kPicture, 0, 0},
    {"uiSplashScreen", "pcLogo", 0, kPicture, 0, 0},
    {"uiSplashScreen", "pcPublisher", 0, kPicture, 0, 0},
    {"uiSplashScreen", "lbTitle", 0, kLabel, 0, kIntro},

    {"uiMainMenu", "lbName", 0, kLabel, 0, 0},
    {"uiMainMenu", "lbTooltip", 0, kLabel, 0, 0},
    {"uiMainMenu", "lbNotYou", 0, kLabel, 0, kClick | kTool},
    {"uiMainMenu", "lbView", 0, kLabel, 0, kClick | kTool},
    {"uiMainMenu", "bnCampaign", 0, kButton, 0, kTool},
    {"uiMainMenu", "bnArcade", 0, kButton, 0, kTool},
    {"uiMainMenu", "bnOptions", 0, kButton, 0, kTool},
    {"uiMainMenu", "bnQuit", 0, kButton, 0, kTool},

    {"uiProfileCreate", "tbName", 0, kText, 0, 0},
    {"uiProfileCreate", "pcShowTooltips", 0, kPicture, 0, 0},
    {"uiProfileCreate", "pcCheckBox", 0, kPicture, 0, kTool},
    {"uiProfileCreate", "lbShowTooltips", 0, kLabel, 0, kClick | kTool},
    {"uiProfileCreate", "lbOK", 0, kLabel, 0, kClick | kTool},
    {"uiProfileCreate", "lbTooltip", 0, kLabel, 0, 0},
    {"uiProfileCreate", "bnBack", 0, kButton, 0, kTool},

    {"uiProfileSelect", "lsNames", 0, kList, 0, kTool},
    {"uiProfileSelect", "lbDelete", 0, kLabel, 0, kClick | kTool},
    {"uiProfileSelect", "lbCreate", 0, kLabel, 0, kClick | kTool},
    {"uiProfileSelect", "lbTooltip", 0, kLabel, 0, 0},
    {"uiProfileSelect", "bnBack", 0, kButton, 0, kTool},

    {"uiAchievements", "bnBack", 0, kButton, 0, kTool},
    {"uiAchievements", "bnAchieve%.2d", 10, kButton, 0, 0},
    {"uiAchievements", "lbName", 0, kLabel, 0, 0},
    {"uiAchievements", "lbDescription", 0, kLabel, 0, 0},
    {"uiAchievements", "lbTooltip", 0, kLabel, 0, 0},

    {"uiOptionsVideo", "lsDisplay", 0, kList, 0, kTool},
    {"uiOptionsVideo", "pcFullscreen", 0, kPicture, 0, 0},
    {"uiOptionsVideo", "pcCheckBox", 0, kPicture, 0, kTool},
    {"uiOptionsVideo", "lbFullscreen", 0, kLabel, 0, kClick | kTool},
    {"uiOptionsVideo", "lbApply", 0, kLabel, 0, kClick | kTool},
    {"uiOptionsAudio", "slSound", 0, kSlider, 0, kTool},
    {"uiOptionsAudio", "slMusic", 0, kSlider, 0, kTool},
    {"uiOptionsAudio", "lbTest", 0, kLabel, 0, kClick | kTool},
    // The tabs and the tooltip label of the three options forms follow below.

    {"uiCampaignMenu", "pcLevel%.2d", 30, kPicture, 0, kTool},
    {"uiCampaignMenu", "pcHighlight", 0, kPicture, 0, kIntro | kCustom},
    {"uiCampaignMenu", "lbShowStory", 0, kLabel, 0, kClick | kTool},
    {"uiChallengeMenu", "lbName%.2d", 10, kLabel, 0, 0},
    {"uiChallengeMenu", "lbScore%.2d", 10, kLabel, 0, 0},
    {"uiChallengeMenu", "lbTitle", 0, kLabel, 0, 0},
    // The launch, back, skip-controls and tooltip controls of the three play
    // setup forms follow below.

    {"uiDlgPause", "lbExit", 0, kLabel, 0, kClick},
    {"uiDlgPause", "lbResume", 0, kLabel, 0, kClick},

    {"uiInGame", "lbScore", 0, kLabel, 0, 0},
    {"uiInGame", "lbHiScore", 0, kLabel, 3, 0},
    {"uiInGame", "lbProgress", 0, kLabel, 2, 0},
    {"uiInGame", "lbMultiplier", 0, kLabel, 6, 0},
    {"uiInGame", "lbLives", 0, kLabel, 0, 0},
    {"uiInGame", "lbBombs", 0, kLabel, 0, 0},
    {"uiInGame", "lbStatus", 0, kLabel, 0, 0},
    {"uiInGame", "lbPopulation", 0, kLabel, 0, 0},
    {"uiInGame", "lbMusicLabel", 0, kLabel, 0, kOutro},
    {"uiInGame", "pcWeaponProgress", 0, kPicture, 0, 0},
    {"uiInGame", "pcMusicNext", 0, kPicture, 0, 0},
    {"uiInGame", "pcLife%d", 3, kPicture, 0, 0},
    {"uiInGame", "pcBomb%d", 3, kPicture, 0, 0},
    {"uiInGame", "pcUpgrade%d", 5, kPicture, 0, 0},
    {"uiInGame", "pcUpgrade1B%d", 2, kPicture, 0, 0},
    {"uiInGame", "pcUpgrade2B%d", 2, kPicture, 0, 0},
    {"uiInGame", "pcUpgrade3B%d", 2, kPicture, 0, 0},
    {"uiInGame", "pcUpgrade4B%d", 2, kPicture, 0, 0},
    {"uiInGame", "slMusicVolume", 0, kSlider, 0, 0},

    {"uiJITT", "lbMessage", 0, kLabel, 0, 0},
    {"uiDlgOK", "lbLabel", 0, kLabel, 0, 0},
    {"uiDlgOK", "lbOK", 0, kLabel, 0, kClick},
    {"uiDlgYesNo", "lbLabel", 0, kLabel, 0, 0},
    {"uiDlgYesNo", "lbYes", 0, kLabel, 0, kClick},
    {"uiDlgYesNo", "lbNo", 0, kLabel, 0, kClick},
};

// Rows that several forms share.
std::vector<Row> AllRows()
{
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    for (const char* form : {"uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits"})
        for (const char* tab : {"bnBack", "bnVideo", "bnAudio", "bnCredits"})
            rows.push_back({form, tab, 0, kButton, 0, kTool});
    for (const char* form : {"uiCampaignMenu", "uiChallengeMenu", "uiControls"}) {
        rows.push_back({form, "bnBack", 0, kButton, 0, kTool});
        rows.push_back({form, "bnLaunch", 0, kButton, 0, kTool});
        rows.push_back({form, "lbShowControls", 0, kLabel, 0, kClick | kTool});
        rows.push_back({form, "pcCheckBox", 0, kPicture, 0, kTool});
        rows.push_back({form, "pcOption", 0, kPicture, 0, 0});
    }
    for (const char* form : {"uiPostCampaign", "uiPostChallenge"}) {
        rows.push_back({form, "bnBack", 0, kButton, 0, kTool});
        rows.push_back({form, "bnAchieve%.2d", 10, kButton, 0, kTool});
        rows.push_back({form, "lbAchievements", 0, kLabel, 0, 0});
        rows.push_back({form, "pcAchievement", 0, kPicture, 0, 0});
        rows.push_back({form, "lbScore", 0, kLabel, 0, 0});
    }
    for (const char* form : {"uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits", "uiCampaignMenu",
                             "uiChallengeMenu", "uiControls", "uiPostCampaign", "uiPostChallenge"})
        rows.push_back({form, "lbTooltip", 0, kLabel, 0, 0});
    return rows;
}

std::vector<std::string> Names(const Row& row)
{
    if (row.count == 0) return {row.control};
    std::vector<std::string> names;
    for (int i = 1; i <= row.count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, row.control, i);
        names.push_back(name);
    }
    return names;
}

unsigned Nibble(uint32_t bits, int kind) { return (bits >> (4 * kind)) & 0xF; }

std::set<int> Groups(const UIForm& form)
{
    std::set<int> groups;
    for (int i = 0; i < form.GetControlCount(); ++i) groups.insert(form.GetControl(i)->GetControlGroup());
    return groups;
}

class FormAudit : public MediaKitTest {
protected:
    void SetUp() override
    {
        MediaKitTest::SetUp();
        for (const char* name : kShellForms) forms[name] = Load(name);
    }
    std::map<std::string, UIForm*> forms;
};

}  // namespace

TEST_F(FormAudit, EveryFormLoadsWithEverythingItNames)
{
    EXPECT_EQ(Missing(), 0) << MissingText();
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetName(), name);  // a missing file reads as "DefaultForm"
        EXPECT_GT(form->GetControlCount(), 0);
        ASSERT_NE(form->GetEffectSet(), nullptr);
        std::set<std::string> seen;
        for (int i = 0; i < form->GetControlCount(); ++i) {
            UIBaseControl* c = form->GetControl(i);
            SCOPED_TRACE(c->GetName());
            // The handlers bind the first control of a name: a second would be dead.
            EXPECT_TRUE(seen.insert(c->GetName()).second);
            // Every effect a control asks for exists in its form's set.
            for (int kind = 0; kind < kUIEffectKindCount; ++kind)
                EXPECT_LE(int(Nibble(c->GetEffectBits(), kind)), form->GetEffectSet()->Count(kind)) << "kind " << kind;
            // Pictures draw an image, text controls a font.
            switch (c->GetType()) {
            case kUIPicture: {
                Sprite* image = static_cast<UIPicture*>(c)->GetImage();
                ASSERT_NE(image, nullptr);
                EXPECT_GT(image->GetSize()[0], 0);
                break;
            }
            case kUILabel: {
                const auto* label = static_cast<UILabel*>(c);
                ASSERT_NE(label->GetFont(), nullptr);
                // A wrapped text the form holds stays inside its label.
                EXPECT_LE(float(label->GetLines().size() * size_t(label->GetFont()->GetHeight())), c->GetSize().y);
                break;
            }
            case kUIButton:
                EXPECT_NE(static_cast<UIButton*>(c)->GetImage(), nullptr);
                EXPECT_NE(static_cast<UIButton*>(c)->GetFont(), nullptr);
                break;
            case kUITextBox: EXPECT_NE(static_cast<UITextBox*>(c)->GetFont(), nullptr); break;
            default: break;
            }
            // Inside its form (the screens' layouts are within the design size).
            const D3DXVECTOR2 p = c->GetPosition(), s = c->GetSize();
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.x + s.x, form->GetArea().x);
            EXPECT_LE(p.y + s.y, form->GetArea().y);
        }
    }
}

TEST_F(FormAudit, EveryControlTheScreensLookUpIsThereAsTheyUseIt)
{
    for (const Row& row : AllRows()) {
        UIForm* form = forms[row.form];
        ASSERT_NE(form, nullptr) << row.form;
        for (const std::string& name : Names(row)) {
            SCOPED_TRACE(std::string(row.form) + " " + name);
            UIBaseControl* c = form->FindControl(name.c_str());
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->GetType(), row.type);
            EXPECT_EQ(c->GetControlGroup(), row.group);
            const uint32_t bits = c->GetEffectBits();
            if (row.needs & kIntro) {
                EXPECT_NE(Nibble(bits, kUIEffectIntro), 0u);
            }
            if (row.needs & kOutro) {
                EXPECT_NE(Nibble(bits, kUIEffectOutro), 0u);
            }
            if (row.needs & kCustom) {
                EXPECT_NE(Nibble(bits, kUIEffectCustom), 0u);
            }
            if (row.needs & kTool) {
                EXPECT_FALSE(c->GetTooltip().empty());
            }
            if (row.needs & kClick) {
                EXPECT_TRUE(c->IsTabStop() && c->IsVisible());
            }
        }
    }
}

TEST_F(FormAudit, TheGroupsTheScreensShowAreThere)
{
    // The HUD shows 2 in the campaign, 3 in the challenge, 6 with a multiplier.
    const std::set<int> hud = Groups(*forms["uiInGame"]);
    for (int group : {2, 3, 6}) EXPECT_TRUE(hud.count(group)) << "uiInGame group " << group;
    // The credits and the story show one group per page, and no other.
    EXPECT_EQ(Groups(*forms["uiCredits"]), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Groups(*forms["uiStory"]), (std::set<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(FormAudit, TheEffectsTheScreensStartExistAndLastLongEnough)
{
    // The splash starts custom effect 6 on its overlay with bits of its own.
    EXPECT_GE(forms["uiSplashScreen"]->GetEffectSet()->Count(kUIEffectCustom), 6);
    // The music title shows the new track's name for as long as its outro runs.
    const UIBaseControl* title = forms["uiInGame"]->FindControl("lbMusicLabel");
    ASSERT_NE(title, nullptr);
    const Effect* outro =
        forms["uiInGame"]->GetEffectSet()->Get(kUIEffectOutro, int(Nibble(title->GetEffectBits(), kUIEffectOutro)) - 1);
    ASSERT_NE(outro, nullptr);
    EXPECT_GE(outro->GetEndTime(), 3.0f);
}

TEST_F(FormAudit, ControlsLieWhereTheScreensPlaceThem)
{
    // The campaign moves its highlight to a mission picture's place less
    // (14, 18): it is as much larger than the pictures, which share one size.
    const UIForm& campaign = *forms["uiCampaignMenu"];
    const UIBaseControl* first = campaign.FindControl("pcLevel01");
    const UIBaseControl* highlight = campaign.FindControl("pcHighlight");
    ASSERT_TRUE(first && highlight);
    EXPECT_EQ(highlight->GetSize(), first->GetSize() + D3DXVECTOR2(28, 36));
    for (int m = 2; m <= 30; ++m) EXPECT_EQ(campaign.FindControlF("pcLevel%.2d", m)->GetSize(), first->GetSize());
    // The post-game screens line the earned achievements up from the first
    // button's place, one button and a pixel apart: all ten stay on the form.
    for (const char* name : {"uiPostCampaign", "uiPostChallenge"}) {
        const UIForm& form = *forms[name];
        const UIBaseControl* button = form.FindControl("bnAchieve01");
        ASSERT_NE(button, nullptr);
        EXPECT_LE(button->GetPosition().x + 10 * (button->GetSize().x + 1) - 1, form.GetArea().x) << name;
    }
}

TEST_F(FormAudit, TheNameBoxTakesTwelveCharacters)
{
    auto* box = static_cast<UITextBox*>(forms["uiProfileCreate"]->FindControl("tbName"));
    ASSERT_NE(box, nullptr);
    std::ostringstream written;
    box->Write(written);
    EXPECT_NE(written.str().find("\t$max\t12"), std::string::npos) << written.str();
}
