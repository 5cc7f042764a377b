// The form audit: every form of the media kit, read from the packed archive
// through the engine's form reader, holds each control that the game's
// screens look up, of the kind, in the group and with the effects and
// tooltips they rely on; everything the forms name loads, every effect number
// a control carries exists in its form's set, and the controls lie on their
// forms where the screens' code places and moves them, every text clear of
// the controls beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MediaKitFixture.h"
#include "effects/Effect.h"
#include "core/ScopedSingleton.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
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

// A control by name, or by a pattern numbered 1..count as the screens format it.
struct Control {
    Control(const char* name_, int count_ = 0) : name(name_), count(count_) {}
    const char* name;
    int count;
};

// Controls of one form that the screens use alike: of one kind, in one group,
// with the same needs.
struct Row {
    const char* form;
    int type;
    unsigned needs;
    std::vector<Control> controls;
    int group = 0;
};

constexpr int kPicture = kUIPicture, kLabel = kUILabel, kButton = kUIButton, kText = kUITextBox, kList = kUIListBox,
              kSlider = kUISlider;
constexpr unsigned kAction = kClick | kTool;

// The controls each screen's handlers find by name.
std::vector<Row> AllRows()
{
    std::vector<Row> rows = {
        {"uiSplashScreen", kPicture, 0, {"pcOverlay", "pcLogo", "pcPublisher"}},
        {"uiSplashScreen", kLabel, kIntro, {"lbTitle"}},

        {"uiMainMenu", kLabel, 0, {"lbName", "lbTooltip"}},
        {"uiMainMenu", kLabel, kAction, {"lbNotYou", "lbView"}},
        {"uiMainMenu", kButton, kTool, {"bnCampaign", "bnArcade", "bnOptions", "bnQuit"}},

        {"uiProfileCreate", kText, 0, {"tbName"}},
        {"uiProfileCreate", kPicture, 0, {"pcShowTooltips"}},
        {"uiProfileCreate", kPicture, kTool, {"pcCheckBox"}},
        {"uiProfileCreate", kLabel, kAction, {"lbShowTooltips", "lbOK"}},
        {"uiProfileCreate", kLabel, 0, {"lbTooltip"}},
        {"uiProfileCreate", kButton, kTool, {"bnBack"}},

        {"uiProfileSelect", kList, kTool, {"lsNames"}},
        {"uiProfileSelect", kLabel, kAction, {"lbDelete", "lbCreate"}},
        {"uiProfileSelect", kLabel, 0, {"lbTooltip"}},
        {"uiProfileSelect", kButton, kTool, {"bnBack"}},

        {"uiAchievements", kButton, kTool, {"bnBack"}},
        {"uiAchievements", kButton, 0, {{"bnAchieve%.2d", 10}}},
        {"uiAchievements", kLabel, 0, {"lbName", "lbDescription", "lbTooltip"}},

        {"uiOptionsVideo", kList, kTool, {"lsDisplay"}},
        {"uiOptionsVideo", kPicture, 0, {"pcFullscreen"}},
        {"uiOptionsVideo", kPicture, kTool, {"pcCheckBox"}},
        {"uiOptionsVideo", kLabel, kAction, {"lbFullscreen", "lbApply"}},
        {"uiOptionsAudio", kSlider, kTool, {"slSound", "slMusic"}},
        {"uiOptionsAudio", kLabel, kAction, {"lbTest"}},

        {"uiCampaignMenu", kPicture, kTool, {{"pcLevel%.2d", 30}}},
        {"uiCampaignMenu", kPicture, kIntro | kCustom, {"pcHighlight"}},
        {"uiCampaignMenu", kLabel, kAction, {"lbShowStory"}},
        {"uiChallengeMenu", kLabel, 0, {{"lbName%.2d", 10}, {"lbScore%.2d", 10}, "lbTitle"}},

        {"uiDlgPause", kLabel, kClick, {"lbExit", "lbResume"}},

        {"uiInGame", kLabel, 0, {"lbScore", "lbLives", "lbBombs", "lbStatus", "lbPopulation"}},
        {"uiInGame", kLabel, 0, {"lbHiScore"}, 3},
        {"uiInGame", kLabel, 0, {"lbProgress"}, 2},
        {"uiInGame", kLabel, 0, {"lbMultiplier"}, 6},
        {"uiInGame", kLabel, kOutro, {"lbMusicLabel"}},
        {"uiInGame",
         kPicture,
         0,
         {"pcWeaponProgress",
          "pcMusicNext",
          {"pcLife%d", 3},
          {"pcBomb%d", 3},
          {"pcUpgrade%d", 5},
          {"pcUpgrade1B%d", 2},
          {"pcUpgrade2B%d", 2},
          {"pcUpgrade3B%d", 2},
          {"pcUpgrade4B%d", 2}}},
        {"uiInGame", kSlider, 0, {"slMusicVolume"}},

        {"uiJITT", kLabel, 0, {"lbMessage"}},
        {"uiDlgOK", kLabel, 0, {"lbLabel"}},
        {"uiDlgOK", kLabel, kClick, {"lbOK"}},
        {"uiDlgYesNo", kLabel, 0, {"lbLabel"}},
        {"uiDlgYesNo", kLabel, kClick, {"lbYes", "lbNo"}},
    };
    // Controls that several forms share: the options forms' tabs, the launch,
    // back, skip-controls and tooltip controls of the three play setup forms,
    // the post-game screens' achievements and every tooltip label.
    for (const char* form : {"uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits"})
        rows.push_back({form, kButton, kTool, {"bnBack", "bnVideo", "bnAudio", "bnCredits"}});
    for (const char* form : {"uiCampaignMenu", "uiChallengeMenu", "uiControls"}) {
        rows.push_back({form, kButton, kTool, {"bnBack", "bnLaunch"}});
        rows.push_back({form, kLabel, kAction, {"lbShowControls"}});
        rows.push_back({form, kPicture, kTool, {"pcCheckBox"}});
        rows.push_back({form, kPicture, 0, {"pcOption"}});
    }
    for (const char* form : {"uiPostCampaign", "uiPostChallenge"}) {
        rows.push_back({form, kButton, kTool, {"bnBack", {"bnAchieve%.2d", 10}}});
        rows.push_back({form, kLabel, 0, {"lbAchievements", "lbScore"}});
        rows.push_back({form, kPicture, 0, {"pcAchievement"}});
    }
    for (const char* form : {"uiOptionsVideo", "uiOptionsAudio", "uiOptionsCredits", "uiCampaignMenu",
                             "uiChallengeMenu", "uiControls", "uiPostCampaign", "uiPostChallenge"})
        rows.push_back({form, kLabel, 0, {"lbTooltip"}});
    return rows;
}

// Every control name of a row, the patterns numbered out.
std::vector<std::string> Names(const Row& row)
{
    std::vector<std::string> names;
    for (const Control& control : row.controls) {
        if (control.count == 0) names.push_back(control.name);
        for (int i = 1; i <= control.count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, control.name, i);
            names.push_back(name);
        }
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
        for (const char* name : kGameFormNames) forms[name] = Load(name);
    }
    // Runs check on every list box of the game's forms, its form shown (and
    // hidden again after); the number of lists checked. check may fail with
    // ASSERT: the form is hidden all the same.
    template <class Check>
    int ForEachListShown(Check check)
    {
        int lists = 0;
        for (const auto& [name, form] : forms)
            for (int i = 0; i < form->GetControlCount(); ++i) {
                if (form->GetControl(i)->GetType() != kUIListBox) continue;
                auto* list = static_cast<UIListBox*>(form->GetControl(i));
                SCOPED_TRACE(name + " " + list->GetName().CStr());
                ++lists;
                form->Show(true, false, true);
                check(form, list);
                list->Clear();
                form->SetFocus(nullptr);
                form->Show(false, false, true);
            }
        return lists;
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
        ExpectTextsClearOfTheirNeighbours(*form, 4.0f);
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

// A list's rows stand clear of the border drawn around it: on the 800 x 600
// layout, at least four pixels lie between the first row's text and the
// nearest rim left of it and above it.
TEST_F(FormAudit, EveryListsRowsStandClearOfItsBorder)
{
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    const auto at = [](const std::vector<uint8_t>& frame, int x, int y) {
        return &frame[(size_t(std::clamp(y, 0, 599)) * 800 + size_t(std::clamp(x, 0, 799))) * 4];
    };
    // The skins' rims are pale blue; their faces and glows dark.
    const auto rim = [&](const std::vector<uint8_t>& frame, int x, int y) {
        return at(frame, x, y)[1] > 140 && at(frame, x, y)[2] > 200;
    };
    const int lists = ForEachListShown([&](UIForm* form, UIListBox* list) {
        ASSERT_NE(list->GetFont(), nullptr);
        list->Clear();
        const std::vector<uint8_t> empty = DrawShownForms();
        list->AddItems({"WWWWWW"});
        const std::vector<uint8_t> shown = DrawShownForms();
        const int x0 = int(form->GetPosition().x + list->GetPosition().x);
        const int y0 = int(form->GetPosition().y + list->GetPosition().y);
        int inkLeft = 800, inkTop = 600, inkBottom = -1;
        for (int y = y0; y < y0 + 3 + list->GetFont()->GetHeight(); ++y)
            for (int x = x0; x < x0 + int(list->GetSize().x); ++x) {
                const uint8_t *a = at(shown, x, y), *b = at(empty, x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 48) continue;
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        ASSERT_LE(inkTop, inkBottom) << "no row drawn";
        int left = inkLeft - 1, top = inkTop - 1;
        while (left > x0 - 16 && !rim(empty, left, (inkTop + inkBottom) / 2)) --left;
        while (top > y0 - 16 && !rim(empty, inkLeft + 2, top)) --top;
        EXPECT_GE(inkLeft - left - 1, 4) << "text from x " << inkLeft << ", rim at " << left;
        EXPECT_GE(inkTop - top - 1, 4) << "text from y " << inkTop << ", rim at " << top;
    });
    EXPECT_GT(lists, 0);
}

// A list's focus frame, drawn around the highlighted row of the list that
// has the focus, leaves clear space around the row's text: on the 800 x 600
// layout no dotted pixel of the frame lies on a glyph's pixel or next to it,
// and a name that starts with a letter drawn from its pen on (W, A, T) or
// one with a side bearing (M, N) has as much room on the left as above its
// capitals and below its baseline, give or take a pixel.
TEST_F(FormAudit, AListsFocusFrameStandsClearOfTheHighlightedText)
{
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    const auto differ = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t i) {
        return std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
    };
    const int lists = ForEachListShown([&](UIForm* form, UIListBox* list) {
        g_UIFormManager->SetActiveForm(form);
        // Highlighted in the first row and in one between two others.
        UIForm* shown = form;
        for (const int row : {0, 1})
            for (const char* name : {"Nova Jygq", "WAVE", "Avon", "Tom", "Max"}) {
                SCOPED_TRACE(std::string(name) + ", row " + std::to_string(row));
                const auto draw = [&](std::vector<const char*> items, bool focus) {
                    list->Clear();
                    list->AddItems(items);
                    list->SetSelected(row);
                    shown->SetFocus(focus ? list : nullptr);
                    return DrawShownForms();
                };
                std::vector<const char*> names = {"Lyra", "Quill", "Oswy"};
                names[size_t(row)] = name;
                std::vector<const char*> others = names;
                others[size_t(row)] = " ";
                const std::vector<uint8_t> empty = draw(others, false);
                const std::vector<uint8_t> text = draw(names, false);
                const std::vector<uint8_t> focused = draw(names, true);
                std::vector<std::pair<int, int>> ink, frame;
                IntRect inkBox{800, 600, -1, -1}, frameBox{800, 600, -1, -1};
                const auto grow = [](IntRect& box, int x, int y) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                           std::max(box.bottom, y)};
                };
                for (int y = 0; y < 600; ++y)
                    for (int x = 0; x < 800; ++x) {
                        const size_t at = (size_t(y) * 800 + size_t(x)) * 4;
                        if (differ(text, empty, at)) {
                            ink.emplace_back(x, y);
                            grow(inkBox, x, y);
                        }
                        if (differ(focused, text, at)) {
                            frame.emplace_back(x, y);
                            grow(frameBox, x, y);
                        }
                    }
                ASSERT_FALSE(ink.empty()) << "no text drawn";
                ASSERT_FALSE(frame.empty()) << "no focus frame drawn";
                int nearest = 800;
                std::pair<int, int> where;
                for (const auto& [fx, fy] : frame)
                    for (const auto& [ix, iy] : ink)
                        if (const int d = std::max(std::abs(fx - ix), std::abs(fy - iy)); d < nearest) {
                            nearest = d;
                            where = {fx, fy};
                        }
                EXPECT_GE(nearest, 2) << "a frame pixel at " << where.first << ", " << where.second;
                if (std::string(name).find_first_of("Jygq") != std::string::npos) continue;
                // Clear pixels between the frame and the text on each side.
                const int left = inkBox.left - frameBox.left - 1, above = inkBox.top - frameBox.top - 1,
                          below = frameBox.bottom - inkBox.bottom - 1;
                EXPECT_LE(std::abs(left - above), 1) << "left " << left << ", above " << above;
                EXPECT_LE(std::abs(left - below), 1) << "left " << left << ", below " << below;
            }
    });
    EXPECT_GT(lists, 0);
}

TEST_F(FormAudit, TheNameBoxTakesTwelveCharacters)
{
    auto* box = static_cast<UITextBox*>(forms["uiProfileCreate"]->FindControl("tbName"));
    ASSERT_NE(box, nullptr);
    std::ostringstream written;
    box->Write(written);
    EXPECT_NE(written.str().find("\t$max\t12"), std::string::npos) << written.str();
}

// A form that opens over a tip (the pause screen, the question) hides the
// tip's text wholly: inside its rim, the form draws the same over a tip with
// a text as over one without, while with the form away the text shows there.
TEST_F(FormAudit, AFormOverATipHidesTheTipsText)
{
    UIForm* tip = forms["uiJITT"];
    auto* message = static_cast<UILabel*>(tip->FindControl("lbMessage"));
    ASSERT_NE(message, nullptr);
    tip->Show(true, false, true);
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    const auto draw = [&](bool text) {
        message->SetText(text ? "WWWWWWWWWWWWWWWWWWWWWWWWW WWWWWWWWWWWWWWWWWWWWWWWWW WWWWWWWWWWWWWWWWWWWWWWWWW" : "",
                         false);
        return DrawShownForms();
    };
    for (const char* name : {"uiDlgPause", "uiDlgYesNo"}) {
        SCOPED_TRACE(name);
        UIForm* over = forms[name];
        over->Show(true, true, true);
        // Inside the form's rim, on the 800 x 600 layout its design is made for.
        const int trim = over->GetTrim();
        const int left = int(over->GetPosition().x) + trim, top = int(over->GetPosition().y) + trim;
        const int right = int(over->GetPosition().x + over->GetArea().x) - trim;
        const int bottom = int(over->GetPosition().y + over->GetArea().y) - trim;
        const auto differing = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t i = (size_t(y) * 800 + size_t(x)) * 4 + size_t(c);
                        if (std::abs(int(a[i]) - int(b[i])) > 1) {
                            ++n;
                            break;
                        }
                    }
            return n;
        };
        EXPECT_EQ(differing(draw(false), draw(true)), 0);
        over->Show(false, false, true);
        EXPECT_GT(differing(draw(false), draw(true)), 100) << "the tip's text lies under the form";
    }
}
