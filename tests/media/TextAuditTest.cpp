// The text audit: the six text tables, the tip file and the mission map of
// the media kit, read from the packed archive in the formats the game shell
// reads, hold the entries the game indexes; every tip's picture is a tip
// picture of uiJITT with an effect its set has; every mission is reachable
// from mission 1; every text fits the label the game puts it in, and no
// wrapped one ends on a lone word; a question stands centred above its
// buttons; and every tooltip, typed out on its form's tooltip label, is drawn
// whole inside the form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MediaKitFixture.h"
#include "core/FrameTimer.h"
#include "core/ScopedSingleton.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/screens/Tooltips.h"
#include "render/Font.h"
#include "render/Render2D.h"
#include "render/RenderStateCache.h"
#include "ui/UIBaseControl.h"
#include "ui/UIEffectSet.h"
#include "ui/UILabel.h"

namespace {

// The kit's forms are made for the 800 x 600 layout the fixture draws at.
constexpr int kScreenWidth = 800, kScreenHeight = 600;

std::string Token(MemoryFile& file)
{
    char buffer[256] = {};
    file.ReadToken(buffer, sizeof buffer);
    return buffer;
}

std::string Quoted(MemoryFile& file)
{
    char buffer[256] = {};
    file.ReadQuoted(buffer, sizeof buffer);
    return buffer;
}

struct Tip {
    std::string text, picture;
    int effect = 0;
};

class TextAudit : public MediaKitTest {
protected:
    // A table as the shell reads it: the count, then that many quoted
    // strings. A file that holds anything after them has a wrong count.
    std::vector<std::string> Table(const char* name)
    {
        const auto file = Open(name);
        EXPECT_NE(file, nullptr) << name;
        if (!file) return {};
        const int count = std::atoi(Token(*file).c_str());
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) entries.push_back(Quoted(*file));
        EXPECT_EQ(Token(*file), "") << name << " holds more than its count";
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_FALSE(entries[i].empty()) << name << " entry " << i;
            EXPECT_LT(entries[i].size(), 255u) << name << " entry " << i;  // the reader's buffer
        }
        return entries;
    }
    std::vector<Tip> Tips()
    {
        const auto file = Open("igJITT.txt");
        EXPECT_NE(file, nullptr);
        std::vector<Tip> tips;
        if (!file) return tips;
        const int count = std::atoi(Token(*file).c_str());
        for (int i = 0; i < count; ++i) {
            Tip tip;
            tip.text = Quoted(*file);
            tip.picture = Quoted(*file);
            tip.effect = std::atoi(Token(*file).c_str());
            tips.push_back(tip);
        }
        EXPECT_EQ(Token(*file), "") << "igJITT.txt holds more than its count";
        return tips;
    }

    // A table as a dialog shows it, a message's "%d" showing the count given
    // and a question's "%s" the pilot's name given.
    std::vector<std::string> DialogTable(const char* name, const std::string& count, const std::string& pilot)
    {
        std::vector<std::string> texts = Table(name);
        for (std::string& text : texts)
            for (const auto& [format, shown] :
                 {std::pair{std::string("%d"), count}, std::pair{std::string("%s"), pilot}})
                for (size_t at = text.find(format); at != std::string::npos; at = text.find(format, at))
                    text.replace(at, 2, shown);
        return texts;
    }
    // At its widest: eight digits at most in a profile file the game reads,
    // a name of twelve characters.
    std::vector<std::string> WidestDialogTable(const char* name)
    {
        return DialogTable(name, "99999999", std::string(12, 'W'));
    }

    // Sets each text on the label as the game does: a multi-line label keeps
    // its lines inside its height, a one-line label inside its width.
    void ExpectFit(const char* form, const char* labelName, const std::vector<std::string>& texts)
    {
        UIForm* f = Load(form);
        auto* label = static_cast<UILabel*>(f->FindControl(labelName));
        ASSERT_TRUE(label && label->GetType() == kUILabel && label->GetFont()) << form << " " << labelName;
        const D3DXVECTOR2 area = label->GetSize();
        const float lineHeight = float(label->GetFont()->GetHeight());
        for (const std::string& text : texts) {
            label->SetText(text.c_str(), false);
            if (!label->GetLines().empty())
                EXPECT_LE(float(label->GetLines().size()) * lineHeight, area.y)
                    << form << " " << labelName << ": " << text;
            else
                EXPECT_LE(label->GetTextWidth(), area.x) << form << " " << labelName << ": " << text;
        }
    }
};

}  // namespace

TEST_F(TextAudit, EveryTableHoldsTheEntriesTheGameIndexes)
{
    EXPECT_GE(Table("uiOkStrings.txt").size(), 21u);  // 2, 3 and 5 to 20 are shown
    EXPECT_GE(Table("uiYesNoStrings.txt").size(), 6u);  // 0 and 2 to 5 are asked
    EXPECT_EQ(Table("uiStatusStrings.txt").size(), 8u);
    EXPECT_EQ(Table("uiAchieveStrings.txt").size(), 10u);
    EXPECT_EQ(Table("uiAchieveSubStrings.txt").size(), 10u);
    const std::vector<std::string> names = Table("uiComScoresStrings.txt");
    EXPECT_EQ(names.size(), 10u);
    for (const std::string& name : names) EXPECT_LE(name.size(), 12u) << name;  // as long as a pilot's name
}

TEST_F(TextAudit, EveryTipShowsOneOfTheTipPicturesWithAnEffectItHas)
{
    UIForm* jitt = Load("uiJITT");
    ASSERT_NE(jitt->GetEffectSet(), nullptr);
    const std::vector<Tip> tips = Tips();
    EXPECT_GE(tips.size(), 5u);
    for (const Tip& tip : tips) {
        SCOPED_TRACE(tip.picture);
        EXPECT_FALSE(tip.text.empty());
        const UIBaseControl* picture = jitt->FindControl(tip.picture.c_str());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetType(), kUIPicture);
        // The world hides group 1 before it shows a tip's picture: one that
        // lay outside it would stay on screen under the next tip.
        EXPECT_EQ(picture->GetControlGroup(), 1);
        EXPECT_GE(tip.effect, 1);
        EXPECT_LE(tip.effect, jitt->GetEffectSet()->Count(kUIEffectCustom));
    }
}

TEST_F(TextAudit, EveryMissionIsReachableFromTheFirstOnTheMissionMap)
{
    // Record k belongs to mission k: a token, a count, the 1-based missions it opens.
    const auto file = Open("MissionAdjacency.txt");
    ASSERT_NE(file, nullptr);
    std::vector<std::vector<int>> opens;
    std::string token;
    while (file->HasData() && (token = Token(*file)) != "end_file" && !token.empty()) {
        EXPECT_EQ(std::atoi(token.c_str()), int(opens.size()) + 1);
        const int count = std::atoi(Token(*file).c_str());
        std::vector<int> next;
        for (int i = 0; i < count; ++i) next.push_back(std::atoi(Token(*file).c_str()));
        opens.push_back(next);
    }
    EXPECT_EQ(token, "end_file");
    ASSERT_EQ(opens.size(), 30u);

    std::vector<bool> reached(31, false);
    std::deque<int> queue{1};
    reached[1] = true;
    while (!queue.empty()) {
        const int m = queue.front();
        queue.pop_front();
        for (int n : opens[size_t(m - 1)]) {
            ASSERT_TRUE(n >= 1 && n <= 30 && n != m) << "mission " << m << " opens " << n;
            if (!reached[size_t(n)]) queue.push_back(n), reached[size_t(n)] = true;
        }
    }
    for (int m = 1; m <= 30; ++m) EXPECT_TRUE(reached[size_t(m)]) << "mission " << m;
}

// A dialog's text (a question, one line or two; a message, of up to five)
// stands centred in the space between the dialog's top edge and its
// buttons, as the game sets it: its lines' cells to the pixel, and its ink as
// drawn within a few pixels (the font's cells hold more room above the
// capitals than below the baseline).
TEST_F(TextAudit, ADialogsTextStandsCentredAboveItsButtons)
{
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    struct Case {
        const char* form;
        const char* table;
        const char* button;
        std::set<size_t> lineCountsNeeded;
    };
    for (const Case& c : {Case{"uiDlgYesNo", "uiYesNoStrings.txt", "pcYesFrame", {1, 2}},
                          Case{"uiDlgOK", "uiOkStrings.txt", "pcOKFrame", {2, 3}}}) {
        SCOPED_TRACE(c.form);
        UIForm* dialog = Load(c.form);
        auto* label = static_cast<UILabel*>(dialog->FindControl("lbLabel"));
        const UIBaseControl* button = dialog->FindControl(c.button);
        ASSERT_TRUE(label && label->GetFont() && button);
        dialog->Show(true, false, true);
        ShowDialogText(dialog, "");
        const std::vector<uint8_t> empty = DrawShownForms();
        const float lineHeight = float(label->GetFont()->GetHeight());
        const int left = int(dialog->GetPosition().x), top = int(dialog->GetPosition().y);
        const int buttons = top + int(button->GetPosition().y);
        std::set<size_t> lineCounts;
        for (const std::string& text : WidestDialogTable(c.table)) {
            SCOPED_TRACE(text);
            ShowDialogText(dialog, text.c_str());
            const size_t lines = std::max<size_t>(label->GetLines().size(), 1);
            lineCounts.insert(lines);
            const float cellTop = label->GetPosition().y, cellBottom = cellTop + float(lines) * lineHeight;
            EXPECT_NEAR(cellTop, button->GetPosition().y - cellBottom, 1.0f);

            const std::vector<uint8_t> shown = DrawShownForms();
            int inkTop = kScreenHeight, inkBottom = -1;
            for (int y = top; y < buttons; ++y)
                for (int x = left; x < left + int(dialog->GetArea().x); ++x) {
                    const size_t i = (size_t(y) * kScreenWidth + size_t(x)) * 4;
                    if (std::abs(int(shown[i]) - int(empty[i])) + std::abs(int(shown[i + 1]) - int(empty[i + 1])) +
                            std::abs(int(shown[i + 2]) - int(empty[i + 2])) >
                        24) {
                        inkTop = std::min(inkTop, y);
                        inkBottom = std::max(inkBottom, y);
                    }
                }
            ASSERT_LE(inkTop, inkBottom) << "nothing drawn above the buttons";
            EXPECT_NEAR(inkTop - top, buttons - 1 - inkBottom, 3) << "ink from " << inkTop << " to " << inkBottom;
        }
        for (size_t n : c.lineCountsNeeded) EXPECT_TRUE(lineCounts.count(n)) << "texts of " << n << " lines";
        dialog->Show(false, false, true);
    }
}

TEST_F(TextAudit, EveryTextFitsTheLabelTheGameSetsItOn)
{
    ExpectFit("uiDlgOK", "lbLabel", WidestDialogTable("uiOkStrings.txt"));
    ExpectFit("uiDlgYesNo", "lbLabel", WidestDialogTable("uiYesNoStrings.txt"));
    ExpectFit("uiAchievements", "lbName", Table("uiAchieveStrings.txt"));
    ExpectFit("uiAchievements", "lbDescription", Table("uiAchieveSubStrings.txt"));
    ExpectFit("uiChallengeMenu", "lbName01", Table("uiComScoresStrings.txt"));
    std::vector<std::string> tips;
    for (const Tip& tip : Tips()) tips.push_back(tip.text);
    ExpectFit("uiJITT", "lbMessage", tips);
    // Status string 0 is printed before the hi-score ("%s %d").
    std::vector<std::string> status = Table("uiStatusStrings.txt");
    if (!status.empty()) status[0] += " 2147483647";
    ExpectFit("uiInGame", "lbStatus", status);
}

// A wrapped message, question or tip never leaves one word alone on its last
// line: laid out on its label as the game shows it (a count of profiles, a
// short name and a long one), the last line holds two words at least.
TEST_F(TextAudit, AWrappedTextsLastLineHoldsMoreThanOneWord)
{
    struct Case {
        const char* form;
        const char* label;
        std::vector<std::string> texts;
    };
    std::vector<Case> cases;
    for (const std::string& pilot : {std::string("Nova"), std::string(12, 'W')}) {
        cases.push_back({"uiDlgOK", "lbLabel", DialogTable("uiOkStrings.txt", "2", pilot)});
        cases.push_back({"uiDlgYesNo", "lbLabel", DialogTable("uiYesNoStrings.txt", "2", pilot)});
    }
    std::vector<std::string> tips;
    for (const Tip& tip : Tips()) tips.push_back(tip.text);
    cases.push_back({"uiJITT", "lbMessage", tips});
    for (const Case& c : cases) {
        auto* label = static_cast<UILabel*>(Load(c.form)->FindControl(c.label));
        ASSERT_TRUE(label && label->GetType() == kUILabel && label->GetFont()) << c.form << " " << c.label;
        for (const std::string& text : c.texts) {
            label->SetText(text.c_str(), false);
            const std::vector<LabelLine>& lines = label->GetLines();
            if (lines.size() < 2) continue;
            std::string last = text.substr(size_t(lines.back().start), size_t(lines.back().count));
            last.erase(last.find_last_not_of(' ') + 1);
            last.erase(0, last.find_first_not_of(' '));
            EXPECT_NE(last.find(' '), std::string::npos) << c.form << ": \"" << last << "\" alone ends: " << text;
        }
    }
}

// The menus show a control's tooltip on their "lbTooltip" label while the
// cursor is over it. Each one, on every form, measures inside the label and,
// shown through the game's own hover handler and left to type out for its
// time (0.03 s a character, and the label's fade-in), is drawn whole: the
// same pixels as the label showing that text at once, ink in the cell of its
// last character, and all of it inside the form's rim.
TEST_F(TextAudit, EveryTooltipShowsWholeInsideItsForm)
{
    ScopedSingleton<Render2D> render2D(g_Render2D, g_GraphicsDevice);
    const auto differs = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x, int y) {
        const size_t i = (size_t(y) * kScreenWidth + size_t(x)) * 4;
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 8) return true;
        return false;
    };
    int forms = 0;
    for (const char* name : kGameFormNames) {
        UIForm* form = Load(name);
        auto* label = static_cast<UILabel*>(form->FindControl("lbTooltip"));
        if (!label) continue;
        SCOPED_TRACE(name);
        ASSERT_EQ(label->GetType(), kUILabel);
        ++forms;
        std::vector<UIBaseControl*> controls;
        std::vector<std::string> tools;
        for (int i = 0; i < form->GetControlCount(); ++i)
            if (!form->GetControl(i)->GetTooltip().empty()) {
                controls.push_back(form->GetControl(i));
                tools.push_back(form->GetControl(i)->GetTooltip());
            }
        EXPECT_FALSE(tools.empty()) << "a tooltip label with no tooltip to show";
        ExpectFit(name, "lbTooltip", tools);

        form->Show(true, false, true);
        label->SetVisible(false, false, false);
        const std::vector<uint8_t> empty = DrawShownForms();
        const int rimLeft = int(form->GetPosition().x) + form->GetTrim();
        const int rimRight = int(form->GetPosition().x + form->GetArea().x) - form->GetTrim();
        for (UIBaseControl* control : controls) {
            const std::string text = control->GetTooltip().c_str();
            SCOPED_TRACE(text);
            // The label showing the text at once.
            label->SetText(text.c_str(), false);
            label->StartReveal(0.0f);
            label->Update(0.0f, 0);
            label->SetVisible(true, false, false);
            const std::vector<uint8_t> whole = DrawShownForms();
            label->SetVisible(false, false, false);

            // As a player sees it, resting the cursor on the control.
            label->SetText("", false);
            ShowTooltip(form, control);
            const int typeOut = int(std::ceil(0.03f * float(text.size()) / kFrameStep));
            for (int step = 0; step < 600 && (step < typeOut || label->IsEffectPlaying()); ++step)
                g_UIFormManager->Update(kFrameStep);
            const std::vector<uint8_t> hovered = DrawShownForms();
            HideTooltip(form, control);
            label->SetVisible(false, false, false);

            const IntRect rect = label->GetScreenRect(true);
            const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, kScreenHeight);
            int inkLeft = kScreenWidth, inkRight = -1, unlike = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < kScreenWidth; ++x) {
                    if (differs(whole, empty, x, y)) {
                        inkLeft = std::min(inkLeft, x);
                        inkRight = std::max(inkRight, x);
                    }
                    if (differs(whole, hovered, x, y)) ++unlike;
                }
            EXPECT_EQ(unlike, 0) << "the tooltip as hovered is not the whole text";
            if (inkLeft > inkRight) {
                ADD_FAILURE() << "nothing drawn";
                continue;
            }
            EXPECT_GE(inkLeft, rimLeft);
            EXPECT_LT(inkRight, rimRight);
            if (label->GetLines().empty()) {
                // Where the last printed character's cell starts on the screen.
                const size_t last = text.find_last_not_of(' ');
                float cell = float(rect.left) + label->GetTextOffsetX();
                for (size_t i = 0; i < last; ++i) cell += label->GetFont()->GetCharWidth(text[i]);
                EXPECT_GE(float(inkRight), std::floor(cell)) << "the text ends before its last character";
            }
        }
        form->Show(false, false, true);
    }
    EXPECT_GT(forms, 0);
}
