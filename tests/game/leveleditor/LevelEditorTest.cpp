// The level and script editor on the running game: its form as the editor's
// media ship it, the levels and scripts as the game's media ship them, the
// mouse and keys fed below the devices one program pass at a time, and the
// file dialogs answered through the editor's host record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "tests/game/WorldTestSupport.h"
#include "core/FileNames.h"
#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/Random.h"
#include "game/leveleditor/LevelEditor.h"
#include "game/screens/InGameHud.h"
#include "game/shell/StatusMessages.h"
#include "game/levels/DFScript.h"
#include "game/world/LevelLaunch.h"
#include "game/levels/DFLevel.h"
#include "platform/ImageFile.h"
#include "platform/MessageBox.h"
#include "render/Texture.h"
#include "ui/UIButton.h"
#include "ui/UIComboBox.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"
#include "ui/UITextBox.h"

namespace {

constexpr const char* kEditorFolder = "Testing\\Kestrav\\Editor";

// What the dialogs answer next: a path confirms, empty cancels.
std::string g_answer;
std::string g_lastStatus;
// What the last dialog was opened with.
struct DialogAsk {
    std::string description, pattern, preset, folder, extension;
};
DialogAsk g_asked;
int AnswerDialog(const char* filter, char* path, const char* folder)
{
    g_asked = {filter, filter + std::strlen(filter) + 1, path, folder, ""};
    if (g_answer.empty()) return 0;
    std::snprintf(path, 260, "%s", g_answer.c_str());
    return 1;
}
int AnswerSaveDialog(const char* filter, char* path, const char* folder, const char* extension)
{
    const int chosen = AnswerDialog(filter, path, folder);
    g_asked.extension = extension;
    return chosen;
}
void KeepStatus(const char* text) { g_lastStatus = text; }
// The editor's questions, and the answers they get in turn (none left: Cancel).
std::vector<std::string> g_questions;
std::vector<int> g_replies;
int AnswerQuestion(const char* question)
{
    g_questions.emplace_back(question);
    if (g_replies.empty()) return IDCANCEL;
    const int reply = g_replies.front();
    g_replies.erase(g_replies.begin());
    return reply;
}

class LevelEditorTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        const std::filesystem::path source(VANTREL_SOURCE_DIR);
        for (const auto& entry : std::filesystem::directory_iterator(source / "media/levels"))
            WriteMedia(entry.path().filename().string(), ReadFile(entry.path().string()));
        std::filesystem::create_directories("Testing/Kestrav/Editor");
        std::filesystem::copy_file(source / "media/editor/uiLevelEditor.kfr",
                                   "Testing/Kestrav/Editor/uiLevelEditor.kfr");
        WriteBodies();
        g_answer.clear();
        g_lastStatus.clear();
        g_questions.clear();
        g_replies.clear();
        editor.host = {AnswerDialog, AnswerSaveDialog, KeepStatus, AnswerQuestion};
        StartWorld();
        World().SetLevel(new DFLevel());
        form =
            g_UIFormManager->LoadForm("uiLevelEditor.kfr", kEditorFolder, nullptr, nullptr, false, false, true, true);
        ASSERT_NE(form, nullptr);
        BindLevelEditor(form, editor);
        form->Show(true, false, true);
        ASSERT_NE(form->GetControlCount(), 0);
    }
    void TearDown() override
    {
        // The form goes before the editor state its handlers share.
        if (form) {
            form->Show(false, false, true);
            g_UIFormManager->RemoveForm(form);
            form = nullptr;
        }
        WorldTest::TearDown();
    }

    LevelEditorState editor;  // the form's handlers share it

    template <class T = UIBaseControl>
    T* Control(const char* name)
    {
        UIBaseControl* c = form->FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        return static_cast<T*>(c);
    }
    void Press(const char* name) { Control<UIButton>(name)->Press(); }
    UIListBox* Scripts() { return Control<UIListBox>("lsScripts"); }
    UIListBox* Keys() { return Control<UIListBox>("lsKeys"); }
    static std::string Row(const UIListBox* list, int row)
    {
        EngineString text;
        list->GetItemText(row, text);
        return text.CStr();
    }
    std::string LabelText(const char* name) { return Control<UILabel>(name)->GetText().CStr(); }
    void SetTimeScale(float scale) { Control<UISlider>("slTime")->SetValue(scale, true); }
    // The hi-score typed into its box, taken as the box loses the focus.
    void TypeHiScore(int value)
    {
        auto* box = Control<UITextBox>("tbHiScore");
        box->SetInt(value);
        box->RaiseCallback(kUIFocusLost);
    }
    // One key of enemy 1 recorded at half a second, on the script panel.
    void RecordOneKey()
    {
        Press("bnScript");
        Press("bnEnemy1");
        Press("bnRecord");
        RunUntilRecordTime(0.5f);
        ClickField();
        Press("bnRecord");
    }

    // One program pass with the cursor at (x, y), the left button as given.
    void Pass(int x, int y, bool down)
    {
        InputFrame f;
        f.cursorX = x;
        f.cursorY = y;
        f.mouse.buttons[0] = down ? 0x80 : 0;
        Step(f);
    }
    void Click(int x, int y)
    {
        Pass(x, y, true);
        Pass(x, y, false);
    }
    // A point of the play field right of the form.
    void ClickField() { Click(600, 300); }
    // Passes until the record time reaches t.
    void RunUntilRecordTime(float t)
    {
        for (int i = 0; i < 2000 && editor.recordTime < t; ++i) Pass(600, 300, false);
    }
    static std::vector<float> Times(const DFScript& s)
    {
        std::vector<float> t;
        for (const ScriptKey& k : s.keys) t.push_back(k.time);
        return t;
    }

    UIForm* form = nullptr;
};

}  // namespace

TEST_F(LevelEditorTest, ShowingArmsANewShipStopsTheSpeedRampAndHidingStartsItAgain)
{
    DFWorld& world = World();
    EXPECT_EQ(editor.mode, kPanelLevel);
    ASSERT_NE(editor.script.get(), nullptr);
    ASSERT_NE(world.GetShip(), nullptr);
    const ShipLoadout full = ShipLoadout::Init(true);
    EXPECT_EQ(std::memcmp(&world.loadout, &full, sizeof full), 0);
    EXPECT_FALSE(world.timeScaleRamp);

    // A slowed game stays slow while the form shows.
    SetTimeScale(0.5f);
    for (int i = 0; i < 120; ++i) Pass(600, 300, false);
    EXPECT_FLOAT_EQ(world.timeScale, 0.5f);

    form->Show(false, false, true);
    EXPECT_TRUE(world.timeScaleRamp);
}

// The script recorded on the panel outlives the form's hiding: shown again,
// its panel lists the same keys. Hidden while recording, the recording ends
// as "bnRecord" ends it (the duration is the record time) and the button is
// up again, so that clicks in the field record nothing until it is pressed.
TEST_F(LevelEditorTest, ARecordedScriptIsThereWhenTheFormShowsAgain)
{
    const auto rows = [this] {
        std::vector<std::string> r;
        for (int i = 0; i < Keys()->GetItemCount(); ++i) r.push_back(Row(Keys(), i));
        return r;
    };
    Press("bnScript");
    Press("bnEnemy3");
    Press("bnRecord");
    RunUntilRecordTime(0.5f);
    ClickField();
    RunUntilRecordTime(1.0f);
    ClickField();
    Press("bnRecord");
    const std::vector<std::string> recorded = rows();
    ASSERT_EQ(recorded.size(), 2u);

    form->Show(false, false, true);
    form->Show(true, false, true);
    EXPECT_EQ(editor.mode, kPanelLevel);
    Press("bnScript");
    EXPECT_EQ(rows(), recorded);
    EXPECT_EQ(LabelText("lbEnemies"), "2");

    Press("bnRecord");
    RunUntilRecordTime(1.5f);
    ClickField();
    const float recordTime = editor.recordTime;
    form->Show(false, false, true);
    EXPECT_EQ(editor.script->duration, recordTime);
    form->Show(true, false, true);
    Press("bnScript");
    EXPECT_EQ(Control<UIButton>("bnRecord")->GetState(), kUIButtonNormal);
    ASSERT_EQ(rows().size(), 3u);
    ClickField();
    Pass(600, 300, false);
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(LevelEditorTest, ThePanelButtonsSwitchWhichControlsShowAndTheScriptPanelSitsOnTheLevelPanel)
{
    auto visible = [&](const char* name) { return Control(name)->IsVisible(); };
    EXPECT_TRUE(visible("lsScripts"));
    EXPECT_TRUE(visible("cbBack"));
    EXPECT_FALSE(visible("lsKeys"));
    EXPECT_FALSE(visible("bnEnemy8"));
    EXPECT_TRUE(visible("bnPlay"));
    Press("bnScript");
    EXPECT_EQ(editor.mode, kPanelScript);
    EXPECT_FALSE(visible("lsScripts"));
    EXPECT_FALSE(visible("cbBack"));
    EXPECT_TRUE(visible("lsKeys"));
    EXPECT_TRUE(visible("bnEnemy8"));
    EXPECT_TRUE(visible("bnBoss6"));
    EXPECT_TRUE(visible("slTime"));
    Press("bnLevel");
    EXPECT_EQ(editor.mode, kPanelLevel);
    EXPECT_TRUE(visible("lsScripts"));
    EXPECT_FALSE(visible("lsKeys"));
    // The form file puts "lsKeys" at 390 and "lbScript" at 364.
    EXPECT_FLOAT_EQ(Control("lsKeys")->GetPosition().y, 90.0f);
    EXPECT_FLOAT_EQ(Control("lbScript")->GetPosition().y, Control("lbLevel")->GetPosition().y);
}

TEST_F(LevelEditorTest, ClicksInTheFieldRecordKeysInTimeOrderOfEveryKindAndClicksOnTheFormNever)
{
    Press("bnScript");
    Press("bnEnemy3");
    Press("bnRecord");
    SetTimeScale(0.5f);
    const DFScript& script = *editor.script.get();
    const float tick = kTick * 0.5f;
    RunUntilRecordTime(0.5f);
    ClickField();
    RunUntilRecordTime(2.0f);
    ClickField();
    Press("bnStop");  // the record time starts again from 0
    EXPECT_EQ(editor.recordTime, 0.0f);
    RunUntilRecordTime(1.0f);
    ClickField();
    ASSERT_EQ(script.keys.size(), 3u);
    const std::vector<float> t = Times(script);
    EXPECT_NEAR(t[0], 0.5f, 2 * tick);
    EXPECT_NEAR(t[1], 1.0f, 2 * tick);
    EXPECT_NEAR(t[2], 2.0f, 2 * tick);
    EXPECT_EQ(script.keys[0].type, 22);

    // At time scale 0 the record time stands: a key at 0 goes first.
    Press("bnStop");
    SetTimeScale(0.0f);
    ClickField();
    ASSERT_EQ(script.keys.size(), 4u);
    EXPECT_EQ(script.keys[0].time, 0.0f);
    Pass(600, 300, false);
    EXPECT_EQ(Row(Keys(), 0), "E3 0.00");

    // Each kind button chooses its type; the labels count by kind.
    const IntRect rect = form->GetRect();
    struct Kind {
        const char* format;
        int first, count;
    };
    int placed = 0;
    for (const Kind& kind : {Kind{"bnAmbient%d", 10, 6}, Kind{"bnEnemy%d", 20, 8}, Kind{"bnBoss%d", 30, 6}}) {
        for (int n = 1; n <= kind.count; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, kind.format, n);
            Press(name);
            ClickField();
            ++placed;
            // At time 0 it goes after the other keys of time 0.
            EXPECT_EQ(script.keys[size_t(placed)].type, kind.first + n - 1) << name;
        }
    }
    EXPECT_EQ(LabelText("lbAmbients"), "6");
    EXPECT_EQ(LabelText("lbEnemies"), "12");  // four enemies recorded before
    EXPECT_EQ(LabelText("lbBosses"), "6");
    EXPECT_EQ(int(script.keys.size()), 4 + placed);

    // A click on the form places nothing.
    const size_t before = script.keys.size();
    Click(rect.left + 60, rect.top + 250);
    EXPECT_EQ(script.keys.size(), before);

    // Recording off: the duration is the record time, and a click only
    // spawns the kind.
    SetTimeScale(1.0f);
    RunUntilRecordTime(3.0f);
    const float recordTime = editor.recordTime;
    Press("bnRecord");
    EXPECT_EQ(script.duration, recordTime);
    EXPECT_EQ(LabelText("lbDuration"), "0m 3s");
    const std::string counts = LabelText("lbAmbients") + LabelText("lbEnemies") + LabelText("lbBosses");
    Press("bnEnemy1");
    const size_t entities = World().entities.size();
    ClickField();
    EXPECT_EQ(World().entities.size(), entities + 1);
    EXPECT_EQ(script.keys.size(), before);
    EXPECT_EQ(LabelText("lbAmbients") + LabelText("lbEnemies") + LabelText("lbBosses"), counts);
}

TEST_F(LevelEditorTest, ASavedScriptOpensAgainEqualAndIsWhatTheScriptWriterWrites)
{
    Press("bnScript");
    DFScript& script = *editor.script.get();
    script.difficulty = 4;
    script.duration = 12.5f;
    for (const ScriptKey& k : {ScriptKey{20, 0.5f, {3, -4}}, ScriptKey{13, 1.25f, {-7, 8}}, ScriptKey{35, 9, {0, 1}}})
        script.InsertKey(k);
    // The dialogs open in the game's media folder, which the media lookup
    // finds in the current folder while no media folder is set.
    g_answer = std::string(kMedia) + "Edited.txt";
    Press("bnSaveAs");
    EXPECT_NE(g_lastStatus.find("Saved"), std::string::npos) << g_lastStatus;
    EXPECT_EQ(g_asked.description, "Vantrel Script (*.txt)");
    EXPECT_EQ(g_asked.pattern, "*.txt");
    EXPECT_EQ(g_asked.preset, "DFScript01.txt");
    EXPECT_EQ(g_asked.extension, "txt");
    EXPECT_EQ(std::filesystem::absolute(g_asked.folder), std::filesystem::current_path() / "Testing/Vantrel/Media");

    DFScript direct;
    direct.difficulty = script.difficulty;
    direct.duration = script.duration;
    direct.keys = script.keys;
    ASSERT_TRUE(direct.Save((std::string(kMedia) + "Direct.txt").c_str()));
    EXPECT_EQ(ReadFile(std::string(kMedia) + "Edited.txt"), ReadFile(std::string(kMedia) + "Direct.txt"));
    EXPECT_STREQ(script.GetFile().GetFileName(), "Edited.txt");

    // A save that cannot be written (the name is a folder's) says so on the
    // status line, and the script keeps its name.
    g_answer = "Testing/Vantrel/Media";
    Press("bnSaveAs");
    EXPECT_NE(g_lastStatus.find("Could not save"), std::string::npos) << g_lastStatus;
    EXPECT_STREQ(script.GetFile().GetFileName(), "Edited.txt");
    EXPECT_TRUE(std::filesystem::is_directory("Testing/Vantrel/Media"));
    g_answer = std::string(kMedia) + "Edited.txt";

    Press("bnNew");
    EXPECT_TRUE(editor.script.get()->keys.empty());
    Press("bnOpen");
    const DFScript& read = *editor.script.get();
    EXPECT_EQ(read.difficulty, 4);
    EXPECT_EQ(read.duration, 12.5f);
    ASSERT_EQ(read.keys.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&read.keys[i], &direct.keys[i], sizeof(ScriptKey)), 0) << i;
    EXPECT_EQ(Control<UIComboBox>("cbDiff")->GetSelectedIndex(), 4);
    EXPECT_EQ(Row(Keys(), 1), "A4 1.25");

    // A cancelled dialog changes nothing.
    g_answer.clear();
    Press("bnOpen");
    EXPECT_EQ(editor.script.get()->keys.size(), 3u);
}

// A script opened over another shows its own counts of rocks, enemies and
// bosses, and nothing of the one before: a file that gives no difficulty
// reads as difficulty 0.
TEST_F(LevelEditorTest, AnOpenedScriptShowsItsOwnCountsAndNothingOfTheScriptBefore)
{
    RecordOneKey();
    Control<UIComboBox>("cbDiff")->SetSelected(4);
    Control<UIComboBox>("cbDiff")->RaiseCallback(kUIValueChanged);
    ASSERT_EQ(LabelText("lbEnemies"), "1");
    WriteMedia("Rocks.txt",
               "$dur 75.000000\r\n$keys 4 {\r\n\t10 1 0 1\r\n\t12 2 1 0\r\n\t31 3 0 1\r\n\t7 4 0 0\r\n}\r\n");
    g_replies = {IDNO};  // the recorded key goes
    g_answer = std::string(kMedia) + "Rocks.txt";
    Press("bnOpen");
    ASSERT_EQ(editor.script->keys.size(), 4u);
    EXPECT_EQ(LabelText("lbAmbients"), "2");
    EXPECT_EQ(LabelText("lbEnemies"), "0");
    EXPECT_EQ(LabelText("lbBosses"), "1");
    EXPECT_EQ(LabelText("lbDuration"), "1m 15s");
    EXPECT_EQ(Control<UIComboBox>("cbDiff")->GetSelectedIndex(), 0);
    // Recording goes on counting from there.
    Press("bnBoss2");
    Press("bnRecord");
    RunUntilRecordTime(editor.recordTime + 0.5f);
    ClickField();
    Press("bnRecord");
    EXPECT_EQ(editor.script->keys.size(), 5u);
    EXPECT_EQ(LabelText("lbBosses"), "2");
}

TEST_F(LevelEditorTest, PlaybackSpawnsEachKeyOnTheFirstPassAfterItsTimeAndPauseAndStopHoldAndRewind)
{
    Press("bnScript");
    DFScript& script = *editor.script.get();
    script.InsertKey({21, 0.25f, {5, 5}});
    script.InsertKey({22, 0.5f, {-5, 5}});
    script.duration = 1.0f;
    auto* progress = Control<UISlider>("slProgress");
    Press("bnPlay");
    std::vector<int> spawnedAt;
    for (int pass = 0; pass < 40; ++pass) {
        const size_t before = World().entities.size();
        const float elapsedBefore = script.elapsed;
        Pass(600, 300, false);
        if (World().entities.size() > before) {
            spawnedAt.push_back(pass);
            // The first pass whose clock passes the key's time, strictly.
            const float keyTime = spawnedAt.size() == 1 ? 0.25f : 0.5f;
            EXPECT_GT(script.elapsed, keyTime);
            EXPECT_LE(elapsedBefore, keyTime);
        }
    }
    EXPECT_EQ(spawnedAt.size(), 2u);
    EXPECT_NEAR(progress->GetValue(), script.elapsed / script.duration, 1e-6f);

    Press("bnPause");
    const float held = script.elapsed;
    for (int i = 0; i < 10; ++i) Pass(600, 300, false);
    EXPECT_EQ(script.elapsed, held);

    Press("bnStop");
    EXPECT_EQ(script.nextKey, 0);
    EXPECT_EQ(script.elapsed, 0.0f);
    EXPECT_EQ(editor.recordTime, 0.0f);

    // Without a duration the progress stays where it was.
    script.duration = 0.0f;
    progress->SetValue(0.3f, false);
    Press("bnPlay");
    for (int i = 0; i < 10; ++i) Pass(600, 300, false);
    EXPECT_FLOAT_EQ(progress->GetValue(), 0.3f);
}

TEST_F(LevelEditorTest, AScriptWhoseFileIsMissingIsListedByTheNameTheLevelGivesIt)
{
    WriteMedia("Far.lvl",
               "$bg 2\r\n$sn \"Far Reach\"\r\n$dur 40.000000\r\n$scripts 2 {\r\n\t\"Difficulty3.txt\"\r\n"
               "\t\"Waves\\Storm.txt\"\r\n}\r\n");
    g_answer = "Far.lvl";
    Press("bnOpen");
    ASSERT_EQ(Scripts()->GetItemCount(), 2);
    EXPECT_EQ(Row(Scripts(), 1), "Waves\\Storm.txt   $lo130$0m 0s $lo190$0");
}

TEST_F(LevelEditorTest, OpeningALevelFillsThePanelAndTheListButtonsStayInBounds)
{
    g_answer = "Level05.lvl";
    Press("bnOpen");
    EXPECT_EQ(g_asked.description, "Vantrel Level (*.lvl)");
    EXPECT_EQ(g_asked.pattern, "*.lvl");
    EXPECT_EQ(g_asked.preset, "DFLevel01.lvl");
    const DFLevel& level = *World().GetLevel();
    ASSERT_GT(level.GetScriptCount(), 1);
    EXPECT_STREQ(Control<UITextBox>("tbSectorName")->GetText().CStr(), level.name.CStr());
    EXPECT_EQ(Control<UITextBox>("tbHiScore")->GetInt(), level.GetHiScore());
    EXPECT_EQ(Control<UIComboBox>("cbBack")->GetSelectedIndex(), level.GetBackground());
    ASSERT_EQ(Scripts()->GetItemCount(), level.GetOrderCount());
    for (int p = 0; p < level.GetOrderCount(); ++p) {
        const DFScript* s = level.GetScript(level.GetOrderEntry(p));
        const int d = int(s->duration);
        char row[256];
        std::snprintf(row, sizeof row, "%s   $lo130$%dm %ds $lo190$%d", s->GetFile().GetFileName(), d / 60, d % 60,
                      s->difficulty);
        EXPECT_EQ(Row(Scripts(), p), row);
    }

    auto order = [&] {
        std::vector<const DFScript*> o;
        for (int p = 0; p < level.GetOrderCount(); ++p) o.push_back(level.GetScript(level.GetOrderEntry(p)));
        return o;
    };
    const auto before = order();
    Scripts()->SetSelected(0);
    Press("bnUp");
    Scripts()->SetSelected(level.GetScriptCount() - 1);
    Press("bnDown");
    Scripts()->SetSelected(-1);
    Press("bnRemove");
    EXPECT_EQ(order(), before);
    // Up from row 1 trades the first two places.
    Scripts()->SetSelected(1);
    Press("bnUp");
    EXPECT_EQ(order()[0], before[1]);
    EXPECT_EQ(Scripts()->GetSelectedIndex(), 0);
}

TEST_F(LevelEditorTest, EditsOfTheShuffledAndTrimmedChallengeLeaveAnOrderTheLevelPlaysInBounds)
{
    SetRandomSeed(7);
    World().SetLevel(MakeChallengeLevel(true));
    DFLevel& level = *World().GetLevel();
    ASSERT_LT(level.GetOrderCount(), level.GetScriptCount());  // trimmed
    LevelEditorRefreshLevel(form);
    // Remove the row's own script: the one the list shows there.
    const DFScript* shown = level.GetScript(level.GetOrderEntry(2));
    Scripts()->SetSelected(2);
    Press("bnRemove");
    for (int i = 0; i < level.GetScriptCount(); ++i) EXPECT_NE(level.GetScript(i), shown);

    const char* buttons[] = {"bnRemove", "bnUp", "bnDown"};
    for (int i = 0; i < 60; ++i) {
        Scripts()->SetSelected(RandomInt(-1, Scripts()->GetItemCount()));
        Press(buttons[RandomInt(0, 2)]);
        for (int p = 0; p < level.GetOrderCount(); ++p) {
            ASSERT_GE(level.GetOrderEntry(p), 0);
            ASSERT_LT(level.GetOrderEntry(p), level.GetScriptCount());
        }
    }
    level.Restart();
    for (int i = 0; i < 600; ++i) level.Update(&World(), kTick);
    EXPECT_LE(level.GetPosition(), level.GetOrderCount());
}

// The backdrop combo shows the picture of the index chosen, none for a
// missing file, and none for New's level, which has no backdrop chosen: the
// last level's picture goes with it.
TEST_F(LevelEditorTest, TheBackgroundComboShowsThePictureOfItsIndexOrNoneForAMissingFile)
{
    const std::vector<uint8_t> rgba(16 * 4, 40);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(rgba.data(), 4, 4, JpegOptions(), jpeg));
    WriteMedia("background4.jpg", jpeg);
    auto* combo = Control<UIComboBox>("cbBack");
    auto* picture = Control<UIPicture>("pcBack");
    combo->SetSelected(3);
    combo->RaiseCallback(kUIValueChanged);
    EXPECT_EQ(World().GetLevel()->GetBackground(), 3);
    ASSERT_NE(picture->GetImage(), nullptr);
    EXPECT_STREQ(picture->GetImage()->GetFilePath().GetFileName(), "background4.jpg");
    combo->SetSelected(6);
    combo->RaiseCallback(kUIValueChanged);
    EXPECT_EQ(World().GetLevel()->GetBackground(), 6);
    EXPECT_EQ(picture->GetImage(), nullptr);

    combo->SetSelected(3);
    combo->RaiseCallback(kUIValueChanged);
    ASSERT_NE(picture->GetImage(), nullptr);
    g_replies = {IDNO};  // the changed level is dropped
    Press("bnNew");
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(picture->GetImage(), nullptr);
}

TEST_F(LevelEditorTest, TestPlaysTheLevelAsAGame)
{
    g_answer = "Level03.lvl";
    Press("bnOpen");
    DFLevel& level = *World().GetLevel();
    level.SetBackground(2);
    for (int i = 0; i < 30; ++i) Pass(600, 300, false);
    Press("bnTest");
    EXPECT_EQ(World().backgroundIndex, 2);
    EXPECT_TRUE(level.IsRunning());
    EXPECT_EQ(level.GetPosition(), 0);
    EXPECT_EQ(level.GetElapsed(), 0.0f);
    EXPECT_EQ(Form(kFormInGame)->GetState(), 2);
    EXPECT_NE(form->GetState(), 2);
    // As in a game, a click brings the ship in (a second after the new
    // game) and the level runs.
    EXPECT_EQ(World().GetShip(), nullptr);
    for (int i = 0; i < 70; ++i) Pass(600, 300, false);
    ClickField();
    ASSERT_NE(World().GetShip(), nullptr);
    for (int i = 0; i < 120; ++i) Pass(600, 300, false);
    EXPECT_GT(level.GetElapsed(), 1.9f);
}

// The test played after a challenge in the same run is no challenge for
// all the mode left behind: its start names no hi-score to beat, and a score
// beyond the best is no new hi-score, the best staying as it was.
TEST_F(LevelEditorTest, ATestAfterAChallengeAnnouncesNoHiScore)
{
    Shell().SetGameMode(kGameChallenge);
    World().SetHiScore(1000);
    g_answer = "Level03.lvl";
    Press("bnOpen");
    ClearStatusMessages(Context());
    Press("bnTest");
    World().score = 2000;
    World().scoreDirty = true;
    Pass(600, 300, false);
    const std::vector<int>& queued = GetStatusMessageQueue(*Context().hud);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), kStatusHiScore), 0);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), kStatusNewHiScore), 0);
    EXPECT_EQ(World().hiScore, 1000);
}

TEST_F(LevelEditorTest, TheFieldNeverRunsOutOfShipsOrLives)
{
    DFWorld& world = World();
    world.Retire(world.GetShip());
    ASSERT_EQ(world.GetShip(), nullptr);
    world.lives = 0;
    int pass = 0;
    for (; pass < 200 && !world.GetShip(); ++pass) {
        Pass(600, 300, false);
        EXPECT_GE(world.lives, 2);
    }
    // A little over a second of passes.
    EXPECT_GE(pass, 61);
    EXPECT_LE(pass, 63);
}

TEST(LevelEditorKeyRows, EveryKindButtonsTypeShowsItsNameAndTimeOthersUnknown)
{
    struct Row {
        int type;
        const char* text;
    };
    const Row rows[] = {{10, "A1 0.50"}, {12, "A3 0.50"}, {13, "A4 0.50"}, {14, "A5 0.50"}, {15, "A6 0.50"},
                        {20, "E1 0.50"}, {27, "E8 0.50"}, {30, "B1 0.50"}, {35, "B6 0.50"}, {16, "UNKNOWN"},
                        {28, "UNKNOWN"}, {36, "UNKNOWN"}, {0, "UNKNOWN"}};
    for (const Row& r : rows) {
        char text[32];
        FormatScriptKeyRow(r.type, 0.5f, text, sizeof text);
        EXPECT_STREQ(text, r.text) << r.type;
    }
}

// New and Open over a level or a script holding changes not saved ask
// first, and only then: Cancel (or Yes with the save dialog cancelled)
// keeps it, Yes saves it under the name chosen, No drops it.
TEST_F(LevelEditorTest, NewOrOpenOverALevelOrScriptNotSavedAsksFirstAndOnlyThen)
{
    Press("bnNew");
    g_answer = "Level01.lvl";
    Press("bnOpen");
    EXPECT_TRUE(g_questions.empty()) << "nothing had changed";
    TypeHiScore(2000);  // the file's own: no change either
    Press("bnNew");
    EXPECT_TRUE(g_questions.empty());
    g_answer = "Level01.lvl";
    Press("bnOpen");

    TypeHiScore(4321);
    Press("bnNew");
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "Save the changes to the level \"Level01.lvl\" before making a new level?");
    EXPECT_EQ(World().GetLevel()->GetHiScore(), 4321);
    g_replies = {IDYES};
    g_answer.clear();
    Press("bnOpen");
    ASSERT_EQ(g_questions.size(), 2u);
    EXPECT_EQ(g_questions[1], "Save the changes to the level \"Level01.lvl\" before opening another level?");
    EXPECT_EQ(World().GetLevel()->GetHiScore(), 4321) << "the save was cancelled";
    g_replies = {IDYES};
    g_answer = "Kept.lvl";
    Press("bnNew");
    EXPECT_EQ(FilePath(g_asked.preset.c_str()).GetFileName(), std::string("Level01.lvl")) << "its own name offered";
    EXPECT_EQ(g_lastStatus, "Saved Kept.lvl");
    EXPECT_NE(ReadFile("Kept.lvl").find("$hi 4321"), std::string::npos);
    EXPECT_EQ(World().GetLevel()->GetHiScore(), 1000);
    TypeHiScore(5);
    g_replies = {IDNO};
    Press("bnNew");
    EXPECT_EQ(g_questions.back(), "Save the changes to the new level before making a new level?");
    EXPECT_EQ(World().GetLevel()->GetHiScore(), 1000);

    // The script: a recorded key is a change, and so is a reset of it.
    const size_t asked = g_questions.size();
    RecordOneKey();
    Press("bnNew");
    ASSERT_EQ(g_questions.size(), asked + 1);
    EXPECT_EQ(g_questions.back(), "Save the changes to the new script before making a new script?");
    EXPECT_EQ(editor.script->keys.size(), 1u);
    g_replies = {IDYES};
    g_answer = "Kept.txt";
    Press("bnOpen");
    EXPECT_EQ(g_lastStatus, "Saved Kept.txt");
    EXPECT_EQ(editor.script->keys.size(), 1u) << "the script opened is the one saved";
    Press("bnNew");
    EXPECT_EQ(g_questions.size(), asked + 2) << "nothing had changed since the save";
    g_answer = "Kept.txt";
    Press("bnOpen");
    RecordOneKey();
    Press("bnReset");
    g_replies = {IDNO};
    Press("bnNew");
    EXPECT_EQ(g_questions.size(), asked + 3);
    EXPECT_EQ(g_questions.back(), "Save the changes to the script \"Kept.txt\" before making a new script?");
    EXPECT_TRUE(editor.script->keys.empty());
}

// The level the panel edited stays with the editor: neither a launch that
// gives the world another level nor a saved game loaded over it takes it.
// Shown while that game is in play, the panel edits its own level beside
// it and says so; the game keeps its level. Shown once that game is over,
// the panel's level goes back to the world, stopped.
TEST_F(LevelEditorTest, TheEditedLevelOutlivesALaunchAndASavedGameAndComesBackWhenShown)
{
    g_answer = "Level02.lvl";
    Press("bnOpen");
    TypeHiScore(7777);
    const DFLevel* edited = World().GetLevel();
    Press("bnTest");
    ASSERT_TRUE(edited->IsRunning());

    // A saved game of another level, loaded over the edited one.
    World().SetLevel(MakeCampaignLevel(2));
    MemoryFile saved(512);
    World().SaveState(&saved);
    const size_t size = size_t(saved.GetCursor() - saved.GetData());
    auto* bytes = new uint8_t[size];
    std::memcpy(bytes, saved.GetData(), size);
    World().SetLevel(editor.level);
    MemoryFile reading(bytes, int(size));
    World().LoadState(&reading, "Testing\\Vantrel\\Media", nullptr);
    // Continued, as the offer's "Yes" continues it: the pilot's game.
    Shell().SetGameInPlay(GameInPlay::kPilots);
    EXPECT_NE(World().GetLevel(), edited);
    EXPECT_EQ(edited->GetHiScore(), 7777);

    const DFLevel* loaded = World().GetLevel();
    ASSERT_TRUE(World().IsGameInProgress());
    form->Show(true, false, true);
    EXPECT_EQ(World().GetLevel(), loaded);
    EXPECT_EQ(Control<UITextBox>("tbHiScore")->GetInt(), 7777);
    EXPECT_EQ(LabelText("lbLevel"), "Level (the game plays another)");
    TypeHiScore(6666);
    EXPECT_EQ(edited->GetHiScore(), 6666);
    EXPECT_EQ(World().GetLevel(), loaded);

    form->Show(false, false, true);
    // The game is over: its end screen stood.
    Form(kFormInGame)->Show(false, false, true);
    Shell().SetGameInPlay(GameInPlay::kNone);
    form->Show(true, false, true);
    EXPECT_EQ(World().GetLevel(), edited);
    EXPECT_FALSE(edited->IsRunning());
    EXPECT_EQ(Control<UITextBox>("tbHiScore")->GetInt(), 6666);
    EXPECT_EQ(LabelText("lbLevel"), "Level");
    EXPECT_TRUE(LevelEditorHasUnsavedWork(editor));
}

// A level or script file the panel opens that reads only in part (cut short,
// a brace changed, bytes of no level file) is named on the status line, as
// is one that could not be read at all, and so is each script of a level
// that did not read whole; a script added from such a file too. The panel
// opens what was read, as before.
TEST_F(LevelEditorTest, AFileReadOnlyInPartIsNamedOnTheStatusLine)
{
    const std::string level08 = ReadFile(std::string(kMedia) + "Level08.lvl");
    const std::string script = ReadFile(std::string(kMedia) + "DFScript01_1.txt");
    std::string random(300, '\0');
    std::mt19937 bytes(8);
    for (char& c : random) c = char(bytes());
    std::string brace = level08;
    brace[brace.find('{')] = 'z';
    std::string scriptBrace = script;
    scriptBrace[scriptBrace.find('{')] = 'z';
    struct Case {
        const char* panel;
        const char* file;
        std::string text;
        std::string status;
        size_t read;  // the level's scripts or the script's keys, as before
    };
    const Case cases[] = {
        {"bnLevel", "Level08.lvl", level08.substr(0, 70),
         "Level08.lvl was read only in part: a save replaces it with what was read; scripts not found: DF", 1},
        {"bnLevel", "Level08.lvl", brace, "Level08.lvl was read only in part: a save replaces it with what was read",
         0},
        {"bnLevel", "Random.lvl", random, "Random.lvl was read only in part: a save replaces it with what was read", 0},
        {"bnLevel", "Empty.lvl", "", "Could not read " + std::string(kMedia) + "Empty.lvl", 0},
        {"bnLevel", "Waves.lvl", "$scripts 2 {\r\n\t\"DFScript01_1.txt\"\r\n\t\"DFScript01_2.txt\"\r\n}\r\n",
         "Waves.lvl: scripts read only in part: DFScript01_1.txt", 2},
        {"bnScript", "DFScript01_1.txt", script.substr(0, 75),
         "DFScript01_1.txt was read only in part: a save replaces it with what was read", 2},
        {"bnScript", "DFScript01_1.txt", scriptBrace,
         "DFScript01_1.txt was read only in part: a save replaces it with what was read", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        WriteMedia("DFScript01_1.txt", c.file == std::string("Waves.lvl") ? scriptBrace : script);
        WriteMedia(c.file, c.text);
        Press(c.panel);
        g_lastStatus.clear();
        g_answer = std::string(kMedia) + c.file;
        Press("bnOpen");
        EXPECT_EQ(g_lastStatus, c.status);
        if (c.panel == std::string("bnLevel"))
            EXPECT_EQ(World().GetLevel()->GetScriptCount(), int(c.read));
        else
            EXPECT_EQ(editor.script->keys.size(), c.read);
    }
    // A whole file is opened without a word.
    WriteMedia("Level08.lvl", level08);
    Press("bnLevel");
    g_lastStatus.clear();
    g_answer = std::string(kMedia) + "Level08.lvl";
    Press("bnOpen");
    EXPECT_EQ(g_lastStatus, "");

    // A script added from a file read only in part.
    WriteMedia("DFScript01_1.txt", script.substr(0, 75));
    g_answer = std::string(kMedia) + "DFScript01_1.txt";
    Press("bnAdd");
    EXPECT_EQ(World().GetLevel()->GetScriptCount(), 5);
    EXPECT_EQ(g_lastStatus, "DFScript01_1.txt was read only in part: the level plays what was read");
}

// The first save whose file is the very file the level or script was read
// only in part from asks before it replaces it: anything but Yes writes
// nothing and says so; Yes writes, and later saves ask no more. A save to
// another file does not ask, and leaves the damaged one to ask again.
TEST_F(LevelEditorTest, TheFirstSaveOverAFileReadOnlyInPartAsksBeforeReplacingIt)
{
    const std::string path = std::string(kMedia) + "Level08.lvl";
    const std::string cut = ReadFile(path).substr(0, 70);
    WriteMedia("Level08.lvl", cut);
    g_answer = path;
    Press("bnOpen");
    TypeHiScore(4321);
    g_replies = {IDNO};
    Press("bnSaveAs");
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "Level08.lvl was read only in part. Replace the whole file with what was read?");
    EXPECT_EQ(g_lastStatus, "Not saved: " + path + " was read only in part and stays as it was");
    EXPECT_EQ(ReadFile(path), cut);
    // Elsewhere: no question, and the file read in part still asks.
    g_answer = std::string(kMedia) + "Copy.lvl";
    Press("bnSaveAs");
    EXPECT_EQ(g_questions.size(), 1u);
    EXPECT_NE(ReadFile(g_answer).find("$hi 4321"), std::string::npos);
    g_answer = path;
    Press("bnSaveAs");  // no answer left: a Cancel
    EXPECT_EQ(g_questions.size(), 2u);
    EXPECT_EQ(ReadFile(path), cut);
    g_replies = {IDYES};
    Press("bnSaveAs");
    EXPECT_EQ(g_questions.size(), 3u);
    EXPECT_EQ(g_lastStatus.rfind("Saved " + path, 0), 0u) << g_lastStatus;
    EXPECT_NE(ReadFile(path).find("$hi 4321"), std::string::npos);
    TypeHiScore(55);
    Press("bnSaveAs");
    EXPECT_EQ(g_questions.size(), 3u) << "written once, the file holds the level";
    EXPECT_NE(ReadFile(path).find("$hi 55"), std::string::npos);

    // The script panel's script.
    const std::string scriptPath = std::string(kMedia) + "DFScript01_1.txt";
    const std::string damaged = ReadFile(scriptPath).substr(0, 75);
    WriteMedia("DFScript01_1.txt", damaged);
    Press("bnScript");
    g_answer = scriptPath;
    Press("bnOpen");
    RecordOneKey();
    g_replies = {IDNO};
    Press("bnSaveAs");
    EXPECT_EQ(g_questions.back(), "DFScript01_1.txt was read only in part. Replace the whole file with what was read?");
    EXPECT_EQ(ReadFile(scriptPath), damaged);
    g_replies = {IDYES};
    Press("bnSaveAs");
    EXPECT_EQ(g_lastStatus, "Saved " + scriptPath);
    EXPECT_EQ(DFScript(scriptPath.c_str(), nullptr, nullptr).keys.size(), 3u);
}

// The level the world plays, read from a file only in part (a mission's),
// is named on the status line as the panel shows it; a close that settles
// its save over that file asks there and then, and No keeps the level and
// leaves the file as it was.
TEST_F(LevelEditorTest, TheWorldsLevelReadOnlyInPartIsNamedAndAskedAboutAlike)
{
    const std::string path = std::string(kMedia) + "Level08.lvl";
    const std::string cut = ReadFile(path).substr(0, 70);
    WriteMedia("Level08.lvl", cut);
    World().SetLevel(new DFLevel("Level08.lvl", "Testing\\Vantrel\\Media", nullptr));
    Pass(600, 300, false);
    EXPECT_EQ(g_lastStatus,
              "Level08.lvl was read only in part: a save replaces it with what was read; scripts not found: DF");
    TypeHiScore(77);
    SettledSaves saves;
    g_replies = {IDYES, IDNO};
    g_answer = path;
    EXPECT_FALSE(LevelEditorMayLeave(editor, "closing the editor", saves));
    ASSERT_EQ(g_questions.size(), 2u);
    EXPECT_EQ(g_questions[1], "Level08.lvl was read only in part. Replace the whole file with what was read?");
    EXPECT_TRUE(saves.empty());
    EXPECT_TRUE(LevelEditorHasUnsavedWork(editor));
    EXPECT_EQ(ReadFile(path), cut);
    // Yes settles the save, which then writes over it.
    g_replies = {IDYES, IDYES};
    ASSERT_TRUE(LevelEditorMayLeave(editor, "closing the editor", saves));
    ASSERT_EQ(saves.size(), 1u);
    std::vector<std::string> notWritten;
    EXPECT_TRUE(saves[0](notWritten));
    EXPECT_NE(ReadFile(path).find("$hi 77"), std::string::npos);
}

namespace {

// A name typed into the Sector Name box that the level's file would not read
// back as typed (a quote ends it early, a blank in front is dropped, a tab
// ends it) is not taken: the status line says why and the box shows the
// level's name again. Any other name is taken as typed, spaces, "$" and
// braces included. Either way the saved file reads back as exactly the name
// the panel shows, and whole.
TEST_F(LevelEditorTest, ANameTheLevelFileWouldNotReadBackIsSaidAndTheSaveHoldsWhatThePanelShows)
{
    struct Case {
        const char* typed;
        const char* fault;  // null: taken
    };
    const Case cases[] = {
        {"The \"Gate\"", "holds a double quote"},
        {"The Gate", nullptr},
        {" Gate", "begins with a blank"},
        {"Tab\tGate", "holds a tab or control character"},
        {"$sn $hi 5 {x} ", nullptr},
        {"\"", "holds a double quote"},
        {"", nullptr},
    };
    const std::string path = std::string(kMedia) + "Named.lvl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string before = World().GetLevel()->name.CStr();
        g_lastStatus.clear();
        auto* box = Control<UITextBox>("tbSectorName");
        box->SetText(c.typed, false);
        box->RaiseCallback(kUIFocusLost);
        const std::string shown = box->GetText().CStr();
        if (c.fault) {
            EXPECT_EQ(g_lastStatus,
                      "Name not taken: a level file cannot keep a name that " + std::string(c.fault) +
                          "; the level keeps \"" + before + "\"");
            EXPECT_EQ(shown, before);
        } else {
            EXPECT_EQ(g_lastStatus, "");
            EXPECT_EQ(shown, c.typed);
        }
        EXPECT_EQ(World().GetLevel()->name.CStr(), shown);
        g_answer = path;
        Press("bnSaveAs");
        EXPECT_EQ(g_lastStatus, "Saved " + path);
        const DFLevel read(path.c_str(), nullptr, nullptr);
        EXPECT_TRUE(read.IsReadWhole());
        EXPECT_EQ(read.name.CStr(), shown);
    }
}

// A level whose name or a script's name its file would not read back as it
// stands is never written: the save says which and why and leaves the file
// as it was. A script added from a file whose name holds a quote or begins
// with a blank is such a name; a name with a line break inside, read from a
// level file, reads back and is saved as before.
TEST_F(LevelEditorTest, ALevelFileIsNeverWrittenWithANameItWouldNotReadBack)
{
    const std::string script = ReadFile(std::string(kMedia) + "DFScript01_1.txt");
    const std::string path = std::string(kMedia) + "Kept.lvl";
    for (const char* name : {"A\"B.txt", " Wave.txt"}) {
        SCOPED_TRACE(name);
        WriteMedia("Kept.lvl", "$sn \"Kept\"\r\n");
        g_replies = {IDNO};  // the level before goes unsaved
        Press("bnNew");
        g_replies.clear();
        WriteMedia(name, script);
        g_answer = std::string(kMedia) + name;
        Press("bnAdd");
        ASSERT_EQ(World().GetLevel()->GetScriptCount(), 1);
        g_answer = path;
        Press("bnSaveAs");
        const std::string fault = name[0] == ' ' ? "begins with a blank" : "holds a double quote";
        EXPECT_EQ(g_lastStatus,
                  "Not saved: " + path + ": a level file cannot keep the script name " + name + ", which " + fault);
        EXPECT_EQ(ReadFile(path), "$sn \"Kept\"\r\n");
        EXPECT_TRUE(LevelEditorHasUnsavedWork(editor));
    }

    // The writer alike, for the level's own name set in code.
    DFLevel level;
    level.SetName("The \"Gate\"");
    DFLevel::TextFault fault;
    std::vector<std::string> notFound;
    EXPECT_FALSE(level.SaveFor(path.c_str(), nullptr, nullptr, notFound, &fault));
    EXPECT_TRUE(fault.levelName);
    EXPECT_EQ(fault.text, "The \"Gate\"");
    EXPECT_FALSE(level.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), "$sn \"Kept\"\r\n");

    // A line break inside a name read from a file reads back.
    WriteMedia("Lines.lvl", "$bg 2\r\n$sn \"Two\nLines \"\r\n$hi 5\r\n$dur 0.000000\r\n");
    g_answer = std::string(kMedia) + "Lines.lvl";
    g_replies = {IDNO};
    Press("bnOpen");
    g_replies.clear();
    ASSERT_STREQ(World().GetLevel()->name.CStr(), "Two\nLines ");
    g_answer = path;
    Press("bnSaveAs");
    EXPECT_EQ(g_lastStatus, "Saved " + path);
    const DFLevel read(path.c_str(), nullptr, nullptr);
    EXPECT_TRUE(read.IsReadWhole());
    EXPECT_STREQ(read.name.CStr(), "Two\nLines ");
}

}  // namespace
