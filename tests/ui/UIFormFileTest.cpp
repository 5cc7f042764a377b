/*
 * Tests of reading and writing form files: each test writes form text into the fixture's folder
 * with WriteText, builds a UIForm from that path, and checks what the reader set through the
 * form's and controls' getters. Round trips write the form back with WriteFormFile, read that
 * output again and compare the files or values. Tests that read button blocks first call
 * SetControlKind with the fixture's previousKind, and the missing-file test reads the fixture's
 * log, where each refused file leaves one record in the order it was met.
 */
#include <string>

#include "UITestSupport.h"
#include "core/MemoryFile.h"
#include "ui/UIComboBox.h"
#include "ui/UILabel.h"

namespace {

// A format with one %s for the control's name, giving every control block the same keys; the label
// test checks each value, e.g. $efbhr 515 as the effect bits and $efdly 5 as the effect delays.
constexpr const char* kCommonKeys =
    "\t$name\t\"%s\"\r\n\t$pos\t12.5\t-3\r\n\t$area\t100.25\t40\r\n\t$color\t0.5 0.25 1\r\n\t$alpha\t0.75\r\n"
    "\t$enbld\t0\r\n\t$vis\t0\r\n\t$stop\t0\r\n\t$index\t7\r\n\t$ctrlgp\t3\r\n\t$tool\t\"Tip with spaces\"\r\n"
    "\t$efbhr\t515\r\n\t$efdly\t5\r\n";

// Fills the name into the common keys, then adds the block's own keys and the closing brace.
std::string Block(const char* keyword, const char* name, const char* ownKeys)
{
    // snprintf never writes past the 512 bytes; the names passed here are short, so the keys come
    // out whole.
    char common[512];
    std::snprintf(common, sizeof common, kCommonKeys, name);
    return std::string(keyword) + " {\r\n" + common + ownKeys + "}\r\n";
}

// Every form key, the keys older files carry, and a block of every kind.
std::string EveryKeyword()
{
    // The form block names itself twice and the later "uiEvery" is what HasName finds; the older
    // keys at its end carry no values, and "$visible 1" leaves the form hidden.
    std::string text =
        "$form {\r\n\t$name\t\"first\"\r\n\t$name\t\"uiEvery\"\r\n\t$color\t0.5 0.75 1\r\n\t$size\t2\r\n"
        "\t$image\t\"uiFrame.tga\"\r\n\t$area\t640.5 480\r\n\t$trim\t12\r\n\t$center\t1\r\n\t$scale\t1\r\n"
        "\t$move\t1\r\n\t$foe\t1\r\n\t$ftme\t1\r\n\t$alpha\t0.5\r\n\t$level\t4\r\n\t$basctl\t\"uiButton.tga\"\r\n"
        "\t$basfnt\t\"arial.kft\"\r\n\t$ttfont\t\"arial.kft\"\r\n\t$ttfontcol\t1 0.5 0\r\n\t$ttimg\t\"uiTip.tga\"\r\n"
        "\t$focimg\t\"uiFocus.tga\"\r\n\t$effects\t\"uiShared.kfx\"\r\n\t$titleBarY\t\t$visible\t1\r\n"
        "\t$background\t$backcolor\t$backimage\t$font\r\n}\r\n";
    text += Block("$picture", "pcPicture01", "\t$image\t\"uiPic.tga\"\r\n\t$pivot\t0.5 0.5\r\n");
    // The brace and "$x" sit inside the quotes, so they stay part of the label's text rather than
    // closing the block or starting a key.
    text += Block("$label", "lbLabel01", "\t$text\t\"Hello } there $x\"\r\n\t$just\t1\r\n");
    // Two keys on one line: "$group" is read as a key although no line break comes before it.
    text += Block("$button", "bnButton01", "\t$behav\t2 $group\t4\r\n");
    text += Block("$checkbox", "chCheck01", "\t$value\t1\r\n");
    text += Block("$optionbox", "opOption01", "\t$value\t0\r\n");
    // The quoted line feed is the one bare LF the round trip counts.
    text += Block("$textbox", "tbTextBox01", "\t$text\t\"two\nlines\"\r\n");
    text += Block("$listbox", "lsList01", "\t$text\t\"a;b;c\"\r\n\t$multi\t1\r\n");
    text += Block("$combobox", "cbCombo01", "\t$max\t4\r\n");
    text += Block("$spinner", "spSpinner01", "\t$min\t-2\r\n\t$max\t9\r\n");
    text += Block("$slider", "slSlider01", "\t$range\t0 100\r\n");
    // Written without Block: it makes no control, and the writer leaves it out.
    text += "$movie {\r\n\t$name\t\"mvMovie01\"\r\n\t$file\t\"intro.ogv\"\r\n}\r\n";
    text += Block("$viewport", "vpViewport01", "\t$clearC\t1\r\n");
    text += Block("$mesh", "meMesh01", "\t$file\t\"VTHull.kmf\"\r\n");
    text += Block("$particle", "psParticle01", "\t$file\t\"smoke.kps\"\r\n");
    return text + "end_file\r\n";
}

}  // namespace

TEST_F(UITest, AFormWithEveryKeywordReadsAndWritesBackUnchanged)
{
    SetControlKind(kUIButton, previousKind);  // every kind as the program has it
    WriteText("uiEvery.kfr", EveryKeyword());
    UIForm form(Path("uiEvery.kfr").c_str(), nullptr, nullptr);

    EXPECT_TRUE(form.HasName("uiEvery"));
    EXPECT_EQ(form.GetColor(), (D3DXVECTOR3{0.5f, 0.75f, 1}));
    EXPECT_EQ(form.GetDesignLayoutSize(), 2);
    EXPECT_EQ(form.GetArea(), (D3DXVECTOR2{640.5f, 480}));
    EXPECT_EQ(form.GetTrim(), 12);
    EXPECT_TRUE(form.IsCentred() && form.IsLayoutScaled() && form.IsMovable());
    EXPECT_TRUE(form.IsFocusOnEnter() && form.IsFocusTriggersEnterExit());
    EXPECT_EQ(form.GetDesignAlpha(), 0.5f);
    EXPECT_EQ(form.GetLevel(), 4u);
    EXPECT_EQ(form.GetBaseControlImageName(), "uiButton.tga");
    EXPECT_EQ(form.GetBaseFontName(), "arial.kft");
    EXPECT_EQ(form.GetTooltipColor(), (D3DXVECTOR3{1, 0.5f, 0}));
    EXPECT_NE(form.GetBackgroundImage(), nullptr);
    EXPECT_NE(form.GetTooltipImage(), nullptr);
    EXPECT_NE(form.GetFocusImage(), nullptr);
    EXPECT_EQ(form.GetState(), kUIHidden);  // "$visible 1" is ignored

    // Thirteen controls in file order; the movie block makes none.
    const int32_t types[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15};
    // Fourteen blocks give thirteen controls; the expected types run from 2 to 15 with no 12.
    ASSERT_EQ(form.GetControlCount(), 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(form.GetControl(i)->GetType(), types[i]) << i;
    const UIBaseControl* label = form.FindControl("lbLabel01");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetPosition(), (D3DXVECTOR2{12.5f, -3}));
    EXPECT_EQ(label->GetSize(), (D3DXVECTOR2{100.25f, 40}));
    EXPECT_EQ(label->GetColor(), (D3DXVECTOR3{0.5f, 0.25f, 1}));
    EXPECT_EQ(label->GetAlpha(), 0.75f);
    EXPECT_FALSE(label->IsEnabled() || label->IsVisible() || label->IsTabStop());
    EXPECT_EQ(label->GetTabIndex(), 7);
    EXPECT_EQ(label->GetControlGroup(), 3);
    EXPECT_EQ(label->GetTooltip(), "Tip with spaces");
    EXPECT_EQ(label->GetEffectBits(), 515u);
    EXPECT_EQ(label->GetEffectDelays(), 5u);
    EXPECT_EQ(static_cast<const UILabel*>(label)->GetText(), "Hello } there $x");
    EXPECT_EQ(static_cast<const UILabel*>(label)->GetJustify(), 1);
    EXPECT_EQ(static_cast<const UIComboBox*>(form.FindControl("cbCombo01"))->GetMaxRows(), 4);

    // The source holds a movie block that the written file lacks, so the comparison is between two
    // written files, the second from rereading the first.
    ASSERT_TRUE(form.WriteFormFile(Path("first.kfr").c_str()));
    UIForm reread(Path("first.kfr").c_str(), nullptr, nullptr);
    ASSERT_TRUE(reread.WriteFormFile(Path("second.kfr").c_str()));
    const std::string first = ReadText(Path("first.kfr"));
    const std::string second = ReadText(Path("second.kfr"));
    EXPECT_EQ(first, second);
    // Every line ends in CR LF; only the text box's quoted line break stands alone.
    size_t bare = 0;
    // Counts LF characters with no CR before them; the i == 0 check keeps the look-back inside the
    // string.
    for (size_t i = 0; i < second.size(); ++i)
        if (second[i] == '\n' && (i == 0 || second[i - 1] != '\r')) ++bare;
    EXPECT_EQ(bare, 1u);
    // Numbers are written in their shortest form, e.g. 0.5 and 12.5 and -3 with no trailing zeros,
    // and positions and areas keep a tab between their two values.
    EXPECT_NE(first.find("\t$alpha\t0.5\r\n"), std::string::npos);
    EXPECT_NE(first.find("\t$pos\t12.5\t-3\r\n"), std::string::npos);
    EXPECT_NE(first.find("\t$area\t100.25\t40\r\n"), std::string::npos);
    EXPECT_NE(first.find("\t$effects\t\"uiShared.kfx\"\r\n"), std::string::npos);
    EXPECT_NE(first.find("\t$ttfont\t\"arial.kft\"\r\n"), std::string::npos);
    EXPECT_EQ(first.find("$movie"), std::string::npos);
    EXPECT_EQ(reread.GetControlCount(), 13);
    EXPECT_EQ(reread.GetDesignAlpha(), 0.5f);
}

// A tab index of -1 is written as 4294967295, the same 32 bits read as unsigned, and reading that
// back gives -1 again; the same value for $efbhr reads as 0xFFFFFFFF.
TEST_F(UITest, TabIndexMinusOneIsWrittenUnsignedAndReadsBack)
{
    SetControlKind(kUIButton, previousKind);
    WriteText("tab.kfr",
              "$form {\r\n}\r\n$button {\r\n\t$name\t\"bnA\"\r\n\t$index\t-1\r\n\t$efbhr\t4294967295\r\n}\r\n");
    UIForm form(Path("tab.kfr").c_str(), nullptr, nullptr);
    ASSERT_EQ(form.GetControlCount(), 1);
    EXPECT_EQ(form.GetControl(0)->GetTabIndex(), -1);
    ASSERT_TRUE(form.WriteFormFile(Path("out.kfr").c_str()));
    const std::string out = ReadText(Path("out.kfr"));
    EXPECT_NE(out.find("\t$index\t4294967295\r\n"), std::string::npos);
    EXPECT_NE(out.find("\t$efbhr\t4294967295\r\n"), std::string::npos);
    UIForm back(Path("out.kfr").c_str(), nullptr, nullptr);
    EXPECT_EQ(back.GetControl(0)->GetTabIndex(), -1);
    EXPECT_EQ(back.GetControl(0)->GetEffectBits(), 0xFFFFFFFFu);
}

// Both a path that does not exist and a file with no text give the default form: named
// DefaultForm, white, layout size 1, area 200 x 150, trim 20, level 0, no controls.
TEST_F(UITest, AMissingOrEmptyFormFileGivesTheDefaultFormAndIsLogged)
{
    WriteText("empty.kfr", "");
    for (const char* name : {"nowhere.kfr", "empty.kfr"}) {
        UIForm form(name, folder.c_str(), nullptr);
        EXPECT_TRUE(form.HasName("DefaultForm")) << name;
        EXPECT_EQ(form.GetColor(), (D3DXVECTOR3{1, 1, 1}));
        EXPECT_EQ(form.GetDesignLayoutSize(), 1);
        EXPECT_EQ(form.GetArea(), (D3DXVECTOR2{200, 150}));
        EXPECT_EQ(form.GetTrim(), 20);
        EXPECT_EQ(form.GetLevel(), 0u);
        EXPECT_EQ(form.GetControlCount(), 0);
        EXPECT_EQ(form.FindControl("bnAnything"), nullptr);
    }
    // One kMissingForm record per refused file, in the order the two were tried, each naming the
    // file as it was given.
    ASSERT_EQ(log.GetCount(), 2);
    EXPECT_EQ(log.GetRecord(0).kind, kMissingForm);
    EXPECT_STREQ(log.GetRecord(0).name, "nowhere.kfr");
    EXPECT_EQ(log.GetRecord(1).kind, kMissingForm);
    EXPECT_STREQ(log.GetRecord(1).name, "empty.kfr");
}

// Each case gives the file's text, the name the form should end with and how many controls it
// should hold.
TEST_F(UITest, TheFileLayoutRulesHold)
{
    struct Case {
        const char* text;
        const char* name;
        int controls;
    } cases[] = {
        // "$form" without "{" reads the same.
        {"$form $name \"noBrace\" }\r\n$button { $name \"bnA\" }\r\nend_file", "noBrace", 1},
        // A token that begins with "end_file" ends the file.
        {"$form { $name \"cut\" }\r\nend_file_and_more\r\n$button { }\r\n", "cut", 0},
        // Movie blocks make nothing and leave the controls after them alone.
        {"$form { $name \"movies\" }\r\n$movie { $name \"mv\" $file \"a.ogv\" }\r\n$button { $name \"bnA\" }\r\n",
         "movies", 1},
        // A file that ends inside a block was cut short: the default form
        // stands in for it.
        {"$form { $name \"open\" $area 10 20", "DefaultForm", 0},
        // Stray top-level tokens are skipped.
        {"junk 12 $form { $name \"stray\" } more $button { }", "stray", 1},
    };
    // The same file name is written over for each case, so each form reads only its own case's
    // text.
    for (const Case& c : cases) {
        WriteText("case.kfr", c.text);
        UIForm form(Path("case.kfr").c_str(), nullptr, nullptr);
        EXPECT_TRUE(form.HasName(c.name)) << c.text;
        EXPECT_EQ(form.GetControlCount(), c.controls) << c.text;
    }
}

// Alpha is clamped to 0 through 1: 2 reads as 1 and -1 as 0.
TEST_F(UITest, AlphaIsClampedAndAFormWithoutImageKeepsItsAreaAndTrim)
{
    WriteText("a.kfr", "$form {\r\n\t$alpha\t2\r\n\t$area\t320 240.5\r\n\t$trim\t7\r\n}\r\n");
    UIForm high(Path("a.kfr").c_str(), nullptr, nullptr);
    EXPECT_EQ(high.GetDesignAlpha(), 1.0f);
    WriteText("b.kfr", "$form {\r\n\t$alpha\t-1\r\n}\r\n");
    UIForm low(Path("b.kfr").c_str(), nullptr, nullptr);
    EXPECT_EQ(low.GetDesignAlpha(), 0.0f);

    ASSERT_TRUE(high.WriteFormFile(Path("a2.kfr").c_str()));
    UIForm back(Path("a2.kfr").c_str(), nullptr, nullptr);
    EXPECT_EQ(back.GetArea(), (D3DXVECTOR2{320, 240.5f}));
    EXPECT_EQ(back.GetTrim(), 7);
    const std::string text = ReadText(Path("a2.kfr"));
    // The written file leaves out $color when the colour is white but still writes the empty base
    // control and base font names as "".
    EXPECT_EQ(text.find("$color"), std::string::npos);  // white is left out
    EXPECT_NE(text.find("\t$basctl\t\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t$basfnt\t\"\"\r\n"), std::string::npos);
    // A writer that cannot create its file says so.
    EXPECT_FALSE(high.WriteFormFile(Path("no/such/folder/x.kfr").c_str()));
}

// Names read from a file keep their first 255 characters: the 600 'n's of the form, its base font
// and its button are each cut to 255.
TEST_F(UITest, OverlongNamesAreCutNeverOverrun)
{
    SetControlKind(kUIButton, previousKind);
    const std::string longName(600, 'n');
    WriteText("long.kfr",
              "$form { $name \"" + longName + "\" $basfnt \"" + longName + "\" }\r\n$button { $name \"" + longName +
                  "\" }\r\n");
    UIForm form(Path("long.kfr").c_str(), nullptr, nullptr);
    EXPECT_EQ(form.GetName(), longName.substr(0, 255));
    EXPECT_EQ(form.GetBaseFontName().size(), 255u);
    ASSERT_EQ(form.GetControlCount(), 1);
    EXPECT_EQ(form.GetControl(0)->GetName().size(), 255u);

    // Formatted look-ups stop at 31 characters.
    const std::string name31 = "bnAchieve" + std::string(20, 'x') + "07";
    form.GetControl(0)->SetName(name31.c_str());
    EXPECT_EQ(form.FindControlF(("bnAchieve" + std::string(20, 'x') + "%.2d").c_str(), 7), form.GetControl(0));
    // Formatted, this pattern gives 35 characters; cut to 31 it matches the name, so "tail" is
    // never compared.
    EXPECT_EQ(form.FindControlF(("bnAchieve" + std::string(20, 'x') + "%.2dtail").c_str(), 7), form.GetControl(0));
    // Forty digits cut to 31 zeros match no control, so the look-up gives null.
    EXPECT_EQ(form.FindControlF("%.40d", 1), nullptr);
}

// The file is handed to LoadFormFile as a MemoryFile because the path constructor gives the
// default form for a file that ends inside a block.
TEST_F(UITest, AnUnclosedQuoteInAControlsKeyIsClosedWhereTheReaderStops)
{
    WriteText("q.kfr", "$label {\r\n\t$text\t\"abc\t$just\t1\r\n}\r\n$label {\r\n\t$text\t\"open to the end");
    // Given to the reader itself: by its name such a file, ending inside a
    // block, would be refused as cut short.
    MemoryFile file(Path("q.kfr").c_str());
    UIForm form;
    form.LoadFormFile(file, nullptr, nullptr);
    // Each label ends where its quote is cut short: the first at the tab, so "$just 1" is still
    // read as a key, the last at the end of the file.
    ASSERT_EQ(form.GetControlCount(), 2);  // the first quote does not swallow the block's end
    const auto* first = static_cast<const UILabel*>(form.GetControl(0));
    EXPECT_EQ(first->GetText(), "abc");  // the tab ends the open quote
    EXPECT_EQ(first->GetJustify(), 1);
    const auto* last = static_cast<const UILabel*>(form.GetControl(1));
    EXPECT_EQ(last->GetText(), "open to the end");
    // Written back, the two texts are closed and read the same as before.
    ASSERT_TRUE(form.WriteFormFile(Path("q2.kfr").c_str()));
    UIForm back(Path("q2.kfr").c_str(), nullptr, nullptr);
    ASSERT_EQ(back.GetControlCount(), 2);
    EXPECT_EQ(static_cast<const UILabel*>(back.GetControl(0))->GetText(), "abc");
    EXPECT_EQ(static_cast<const UILabel*>(back.GetControl(1))->GetText(), "open to the end");
}
