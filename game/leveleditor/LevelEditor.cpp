#include "game/leveleditor/LevelEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Keyboard.h"
#include "core/Math.h"
#include "core/MemoryFile.h"
#include "core/Mouse.h"
#include "core/PathResolver.h"
#include "game/TestDriftfold.h"
#include "game/entities/ShipLoadout.h"
#include "game/levels/DFLevel.h"
#include "game/levels/DFScript.h"
#include "game/screens/FieldHandOver.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "physics/PhysicsWorld.h"
#include "platform/MessageBox.h"
#include "render/Texture.h"
#include "scene/CameraKV.h"
#include "ui/UIButton.h"
#include "ui/UIComboBox.h"
#include "ui/UIForm.h"
#include "ui/UIFormManager.h"
#include "ui/UILabel.h"
#include "ui/UIListBox.h"
#include "ui/UIPicture.h"
#include "ui/UISlider.h"
#include "ui/UITextBox.h"
#include "ui/UnsavedWorkQuestion.h"

namespace {

LevelEditorState* EditorOf(const UIForm* form)
{
    return form ? static_cast<LevelEditorState*>(form->GetUserData()) : nullptr;
}

// A control's handler that works on the form's editor state; the form of a
// level editor that is gone is left alone.
using EditorHandler = void (*)(UIForm*, UIBaseControl*, LevelEditorState&);

template <EditorHandler Fn>
void WithEditor(UIForm* form, UIBaseControl* control)
{
    if (LevelEditorState* editor = EditorOf(form)) Fn(form, control, *editor);
}

constexpr float kScriptPanelLift = 300.0f;
constexpr float kShipRespawnDelay = 1.0f;
constexpr int kMinLives = 2;
constexpr float kTimeStep = 0.25f;  // an arrow key's move of "slTime"
constexpr int kPathSize = 260;
constexpr char kLevelHeading[] = "Level";
constexpr char kLevelAsideHeading[] = "Level (the game plays another)";

const char* const kLevelPanel[] = {"lbLevel",      "pcLevelDiv1", "pcLevelDiv2", "lbBackground:", "cbBack",
                                   "tbSectorName", "lbHiScore:",  "tbHiScore",   "pcBack",        "lbLDuration:",
                                   "lbLDuration",  "lbScripts:",  "lsScripts",   "bnAdd",         "bnRemove",
                                   "bnClear",      "bnUp",        "bnDown"};
const char* const kScriptPanel[] = {"lbScript",   "pcScriptDiv1", "pcScriptDiv2", "lsKeys",      "lbDifficulty:",
                                    "cbDiff",     "lbDuration:",  "lbDuration",   "lbAmbients:", "lbAmbients",
                                    "lbEnemies:", "lbEnemies",    "lbBosses:",    "lbBosses",    "bnReset",
                                    "bnRecord",   "lbAmb",        "lbEne",        "lbBos"};
// The kind buttons, after the named script-panel controls: "bnAmbient%d",
// "bnEnemy%d", "bnBoss%d" for n = 1..8 where they exist.
struct KindButtons {
    const char* format;
    int firstType;
    int count;
};
constexpr KindButtons kKinds[] = {
    {"bnAmbient%d", kKeyRockFirst, 6}, {"bnEnemy%d", kKeyEnemyFirst, 8}, {"bnBoss%d", kKeyBossFirst, 6}};
constexpr int kMaxKindButtons = 8;

constexpr char kLevelFilter[] = "Vantrel Level (*.lvl)\0*.lvl\0";
constexpr char kScriptFilter[] = "Vantrel Script (*.txt)\0*.txt\0";
struct FileKind {
    const char* filter;
    const char* defaultName;
    const char* extension;
};
constexpr FileKind kLevelFiles{kLevelFilter, "DFLevel01.lvl", "lvl"};
constexpr FileKind kScriptFiles{kScriptFilter, "DFScript01.txt", "txt"};

template <class T>
T* ControlOf(UIForm* form, const char* name, int type)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    return control && control->GetType() == type ? static_cast<T*>(control) : nullptr;
}
UIButton* ButtonOf(UIForm* form, const char* name) { return ControlOf<UIButton>(form, name, kUIButton); }

DFWorld* World()
{
    const TestDriftfold* game = GetRunningGame();
    return game ? game->GetWorld() : nullptr;
}
DFLevel* Level()
{
    DFWorld* world = World();
    return world ? world->GetLevel() : nullptr;
}
// The level the level panel shows and edits: the one it made its own, in the
// world or kept beside a game in play on another level, else the world's.
DFLevel* PanelLevel(const LevelEditorState& editor) { return editor.level ? editor.level.get() : Level(); }
DFGame* Shell()
{
    const TestDriftfold* game = GetRunningGame();
    return game ? game->GetGame() : nullptr;
}
// Whose game the world plays, as the game has it (DFGame::GetGameInPlay).
// A pilot's game (a mission launched from the game's menus, a saved game
// continued) is the pilot's from its launch until its save: its level, its
// ship and its lives are the game's, which the panel leaves as they are,
// whatever screen stands meanwhile; only Test and Play put a level of the
// panel's in play, and the game is the level editor's from then on.
GameInPlay WhoseGame()
{
    const DFGame* shell = Shell();
    return shell ? shell->GetGameInPlay() : GameInPlay::kNone;
}
bool PilotsGameInPlay() { return WhoseGame() == GameInPlay::kPilots; }

void ShowStatus(LevelEditorState& editor, const char* text)
{
    if (editor.host.showStatus) editor.host.showStatus(text);
}

// "%dm %ds" of whole seconds.
void FormatMinutes(float seconds, char* out, size_t size)
{
    const int s = int(seconds);
    std::snprintf(out, size, "%dm %ds", s / 60, s % 60);
}

// The folder the dialogs open in: the game's media folder where the media
// lookup finds it, in the program's media folder (the current folder when
// none is set), whichever folder the program was started from.
std::string InitialFolder() { return ResolvePathForReading(kGameMediaFolder); }

// The dialogs consume the clicks that opened them, confirmed or not. The
// chosen path, or empty when cancelled.
std::string AskOpen(LevelEditorState& editor, const FileKind& kind)
{
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", kind.defaultName);
    const std::string folder = InitialFolder();
    const int chosen = editor.host.openFile ? editor.host.openFile(kind.filter, path, folder.c_str()) : 0;
    if (g_Mouse) {
        g_Mouse->Consume(0);
        g_Mouse->Consume(1);
    }
    return chosen ? std::string(path) : std::string();
}
std::string AskSave(LevelEditorState& editor, const FileKind& kind, const char* preset = nullptr)
{
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", preset && *preset ? preset : kind.defaultName);
    const std::string folder = InitialFolder();
    const int chosen =
        editor.host.saveFile ? editor.host.saveFile(kind.filter, path, folder.c_str(), kind.extension) : 0;
    if (g_Mouse) {
        g_Mouse->Consume(0);
        g_Mouse->Consume(1);
    }
    return chosen ? std::string(path) : std::string();
}

void NewScript(LevelEditorState& editor)
{
    editor.script = std::make_unique<DFScript>();
    editor.scriptFile.clear();
    editor.scriptReadInPart.clear();
    editor.scriptChanged = false;
}

// The level the panel shows, made its own for an edit when it is the
// world's: shared with the world, which goes on playing it as edited, or,
// over a pilot's game in play, read again from its file beside the game,
// which keeps its level as it plays it. The world keeps whatever it plays:
// an edit never takes a level from it. Null without a level.
DFLevel* LevelToEdit(LevelEditorState& editor)
{
    if (!editor.level) {
        DFWorld* world = World();
        const DFLevel* shown = world ? world->GetLevel() : nullptr;
        if (!shown) return nullptr;
        const char* file = shown->GetFile().GetFullPath();
        editor.level = !PilotsGameInPlay() ? world->ShareLevel()
            : *file                        ? std::make_shared<DFLevel>(file, kGameMediaFolder, GameArchive())
                                           : std::make_shared<DFLevel>();
        editor.levelChanged = false;
    }
    return editor.level.get();
}

// An edit of the level LevelToEdit gives (the panel's, which the caller
// read), which marks it changed; false when it is not applied.
template <class Edit>
bool EditLevel(LevelEditorState& editor, Edit edit)
{
    DFLevel* level = LevelToEdit(editor);
    if (!level) return false;
    edit(*level);
    editor.levelChanged = true;
    return true;
}

// A level of the panel's own, new or from a file, for the world to play;
// beside a pilot's game in play, which keeps its level.
void TakeLevel(LevelEditorState& editor, std::shared_ptr<DFLevel> level)
{
    editor.level = std::move(level);
    editor.levelChanged = false;
    if (DFWorld* world = World(); world && !PilotsGameInPlay()) world->SetLevel(editor.level);
}

// The host's question, as the questions before work goes ask it.
AskQuestion HostQuestion(LevelEditorState& editor)
{
    return [&editor](const char* question, unsigned) { return editor.host.ask ? editor.host.ask(question) : IDCANCEL; };
}

// Whether a write to path may replace the file read only in part that it
// names (file): asked first, Yes writes; any other answer writes nothing,
// and the status line says so. True when path is no such file.
bool MayWriteOver(LevelEditorState& editor, const std::string& path, const char* file)
{
    if (!file || !*file || !WriteReplacesFile(path.c_str(), file)) return true;
    const FilePath named(file);
    if (MayReplaceFileReadInPart(named.GetFileName(), HostQuestion(editor))) return true;
    ShowStatus(editor, ("Not saved: " + path + " was read only in part and stays as it was").c_str());
    return false;
}
// The level's own file, when the level holds less than it: a save over it
// asks first.
bool MayWriteLevel(LevelEditorState& editor, const DFLevel& level, const std::string& path)
{
    const FilePath& file = level.GetFile();
    return level.IsReadWhole() || file.GetArchive() || MayWriteOver(editor, path, file.GetFullPath());
}
bool MayWriteScript(LevelEditorState& editor, const std::string& path)
{
    return MayWriteOver(editor, path, editor.scriptReadInPart.c_str());
}

// What the status line says of a level shown that holds less than its
// files: its own file read only in part, and each script's file not read
// whole (read only in part, or found nowhere), each named once. Empty when
// the level and every script read whole.
std::string LevelReadNotice(const DFLevel& level)
{
    std::vector<std::string> inPart, notFound;
    for (int i = 0; i < level.GetScriptCount(); ++i) {
        const DFScript* script = level.GetScript(i);
        if (!script || script->IsReadWhole()) continue;
        std::vector<std::string>& names = *script->GetFile().GetFullPath() ? inPart : notFound;
        const std::string name = script->GetLevelName();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    const std::string file = level.GetFile().GetFileName();
    std::string notice = !level.IsReadWhole() && !file.empty() ? ReadInPartNotice(file) : std::string();
    if (inPart.empty() && notFound.empty()) return notice;
    notice += notice.empty() ? (file.empty() ? std::string("The level's") : file + ":") : std::string(";");
    const auto list = [&notice](const char* lead, const std::vector<std::string>& names) {
        if (names.empty()) return;
        notice += lead;
        for (size_t i = 0; i < names.size(); ++i) notice += (i ? ", " : "") + names[i];
    };
    list(" scripts read only in part: ", inPart);
    if (!inPart.empty() && !notFound.empty()) notice += ";";
    list(" scripts not found: ", notFound);
    return notice;
}

// Writes to the path chosen in the save dialog, and "Saved <path>" or
// "Could not save <path>" on the status line; a failed save keeps the old
// file whole. False when not written.
template <class Write>
bool WriteToChosen(LevelEditorState& editor, const std::string& path, Write write)
{
    const bool saved = write(path.c_str());
    ShowStatus(editor, ((saved ? "Saved " : "Could not save ") + path).c_str());
    return saved;
}
// The level names each script as the game's read of it finds it again (in
// its archive and media folder, as Open reads levels); the status line names
// those it would not find.
bool WriteLevel(LevelEditorState& editor, DFLevel& level, const std::string& path)
{
    std::vector<std::string> lost;
    DFLevel::TextFault fault;
    const bool saved = WriteToChosen(
        editor, path, [&](const char* to) { return level.SaveFor(to, kGameMediaFolder, GameArchive(), lost, &fault); });
    // A name the file would not read back as it is: nothing written, and why.
    if (fault.fault)
        ShowStatus(editor,
                   ("Not saved: " + path + ": a level file cannot keep " +
                    (fault.levelName ? "the level's name \"" + fault.text + "\"" : "the script name " + fault.text) +
                    ", which " + fault.fault)
                       .c_str());
    if (!saved) return false;
    if (&level == editor.level.get()) editor.levelChanged = false;
    if (!lost.empty()) {
        std::string status = "Saved " + path + "; the level will not find: ";
        for (size_t i = 0; i < lost.size(); ++i) status += (i ? ", " : "") + lost[i];
        ShowStatus(editor, status.c_str());
    }
    return true;
}
bool WriteScript(LevelEditorState& editor, const std::string& path)
{
    if (!editor.script || !WriteToChosen(editor, path, [&](const char* to) { return editor.script->Save(to); }))
        return false;
    // Written over the file read only in part, the file holds the script.
    if (WriteReplacesFile(path.c_str(), editor.scriptReadInPart.c_str())) editor.scriptReadInPart.clear();
    editor.scriptFile = path;
    editor.scriptChanged = false;
    return true;
}
// The save dialog offers the file's own name when asked to (the question
// before it goes saves it where it came from), else the default. Empty when
// cancelled.
std::string ChooseLevelPath(LevelEditorState& editor, const DFLevel& level, bool ownName)
{
    return AskSave(editor, kLevelFiles, ownName ? level.GetFile().GetFullPath() : nullptr);
}
std::string ChooseScriptPath(LevelEditorState& editor, bool ownName)
{
    return AskSave(editor, kScriptFiles, ownName ? editor.scriptFile.c_str() : nullptr);
}
// The dialog, the question before a file read only in part is replaced,
// then the write. False when cancelled or not written.
bool SaveLevelAs(LevelEditorState& editor, DFLevel& level, bool ownName)
{
    const std::string path = ChooseLevelPath(editor, level, ownName);
    return !path.empty() && MayWriteLevel(editor, level, path) && WriteLevel(editor, level, path);
}
bool SaveScriptAs(LevelEditorState& editor, bool ownName)
{
    if (!editor.script) return false;
    const std::string path = ChooseScriptPath(editor, ownName);
    return !path.empty() && MayWriteScript(editor, path) && WriteScript(editor, path);
}

// Asks whether to save what, before leaving, through the host's question;
// Yes saves it with save. True when it may go (saved or dropped), false
// when it stays.
bool AskToSave(LevelEditorState& editor, const std::string& what, const char* leaving,
               const std::function<bool()>& save)
{
    return MayLetWorkGo(what, leaving, HostQuestion(editor), save);
}
// "the level "Level01.lvl"", or "the new level" when it has no file yet.
std::string Named(const char* noun, const std::string& path)
{
    const FilePath file(path.c_str());
    const char* name = file.GetFileName();
    return name && *name ? std::string("the ") + noun + " \"" + name + "\"" : std::string("the new ") + noun;
}
// Before the level or the script goes: "Yes" saves it where it came from,
// through the save dialog; with settled, the dialog chooses the file (and a
// file read only in part asks before it is replaced) and the write is
// settled there, to be made once the whole close goes ahead.
bool MayReplaceLevel(LevelEditorState& editor, const char* leaving, SettledSaves* settled = nullptr)
{
    if (!editor.levelChanged || !editor.level) return true;
    const std::shared_ptr<DFLevel> level = editor.level;
    return AskToSave(editor, Named("level", level->GetFile().GetFullPath()), leaving, [&editor, level, settled] {
        if (!settled) return SaveLevelAs(editor, *level, true);
        const std::string path = ChooseLevelPath(editor, *level, true);
        if (path.empty() || !MayWriteLevel(editor, *level, path)) return false;
        settled->push_back([&editor, level, path](std::vector<std::string>& notWritten) {
            if (WriteLevel(editor, *level, path)) return true;
            notWritten.push_back(path);
            return false;
        });
        return true;
    });
}
bool MayReplaceScript(LevelEditorState& editor, const char* leaving, SettledSaves* settled = nullptr)
{
    if (!editor.scriptChanged || !editor.script) return true;
    return AskToSave(editor, Named("script", editor.scriptFile), leaving, [&editor, settled] {
        if (!settled) return SaveScriptAs(editor, true);
        const std::string path = ChooseScriptPath(editor, true);
        if (path.empty() || !MayWriteScript(editor, path)) return false;
        settled->push_back([&editor, path](std::vector<std::string>& notWritten) {
            if (WriteScript(editor, path)) return true;
            notWritten.push_back(path);
            return false;
        });
        return true;
    });
}

void ShowControls(UIForm* form, const char* const* names, size_t count, bool show)
{
    for (size_t i = 0; i < count; ++i)
        if (UIBaseControl* c = form->FindControl(names[i])) c->SetVisible(show, false, true);
}
template <size_t N>
void ShowControls(UIForm* form, const char* const (&names)[N], bool show)
{
    ShowControls(form, names, N, show);
}
// Every control of the script panel, the kind buttons included.
template <class Fn>
void ForEachScriptControl(UIForm* form, Fn fn)
{
    for (const char* name : kScriptPanel)
        if (UIBaseControl* c = form->FindControl(name)) fn(c);
    for (int n = 1; n <= kMaxKindButtons; ++n)
        for (const KindButtons& kind : kKinds)
            if (UIBaseControl* c = form->FindControlF(kind.format, n)) fn(c);
}

// --- the level panel -------------------------------------------------------

void OnLevelPanel(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    editor.mode = kPanelLevel;
    ForEachScriptControl(form, [](UIBaseControl* c) { c->SetVisible(false, false, true); });
    ShowControls(form, kLevelPanel, true);
    LevelEditorRefreshLevel(form);
}

void OnScriptPanel(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    editor.mode = kPanelScript;
    ShowControls(form, kLevelPanel, false);
    ForEachScriptControl(form, [](UIBaseControl* c) { c->SetVisible(true, false, true); });
    LevelEditorRefreshScript(form, editor.script.get());
}

void OnBackground(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    DFLevel* level = PanelLevel(editor);
    auto* combo = ControlOf<UIComboBox>(form, "cbBack", kUIComboBox);
    if (!level || !combo) return;
    const int chosen = combo->GetSelectedIndex();
    if (chosen != level->GetBackground() && !EditLevel(editor, [&](DFLevel& l) { l.SetBackground(chosen); })) return;
    auto* picture = ControlOf<UIPicture>(form, "pcBack", kUIPicture);
    if (!picture) return;
    char name[32];
    std::snprintf(name, sizeof name, "background%d.jpg", level->GetBackground() + 1);
    const std::string path = std::string(kGameMediaFolder) + "\\" + name;
    Sprite* image = FileExists(path.c_str()) ? new Sprite(name, kGameMediaFolder, nullptr, 0, 0, 0) : nullptr;
    picture->SetImage(image, false, true);
}

void OnSectorName(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    DFLevel* level = PanelLevel(editor);
    auto* box = ControlOf<UITextBox>(form, "tbSectorName", kUITextBox);
    if (!level || !box || std::strcmp(level->name.CStr(), box->GetText().CStr()) == 0) return;
    // A name the level's file would not read back as typed is not taken: the
    // box shows the level's name again, and a save writes that.
    if (const char* fault = TextQuotedFault(box->GetText().CStr())) {
        ShowStatus(editor,
                   ("Name not taken: a level file cannot keep a name that " + std::string(fault) +
                    "; the level keeps \"" + level->name.c_str() + "\"")
                       .c_str());
        box->SetText(level->name.CStr(), false);
        return;
    }
    EditLevel(editor, [&](DFLevel& l) { l.SetName(box->GetText().CStr()); });
}

void OnHiScore(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    DFLevel* level = PanelLevel(editor);
    auto* box = ControlOf<UITextBox>(form, "tbHiScore", kUITextBox);
    if (!level || !box) return;
    const int typed = box->GetInt();
    if (typed != level->GetHiScore() && !EditLevel(editor, [&](DFLevel& l) { l.SetHiScore(typed); })) return;
    box->SetInt(level->GetHiScore());
}

int SelectedScript(UIForm* form)
{
    const UIListBox* list = ControlOf<UIListBox>(form, "lsScripts", kUIListBox);
    return list ? list->GetSelectedIndex() : -1;
}
void SelectScript(UIForm* form, int row)
{
    if (auto* list = ControlOf<UIListBox>(form, "lsScripts", kUIListBox)) list->SetSelected(row);
}

void OnAddScript(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (!PanelLevel(editor)) return;
    const std::string path = AskOpen(editor, kScriptFiles);
    if (path.empty()) return;
    auto script = std::make_unique<DFScript>(path.c_str(), kGameMediaFolder, nullptr);
    // The level plays what was read of it; the level's file names it.
    const std::string notice = script->IsReadWhole() ? std::string()
        : *script->GetFile().GetFullPath()
        ? std::string(script->GetFile().GetFileName()) + " was read only in part: the level plays what was read"
        : "Could not read " + path;
    if (!EditLevel(editor, [&](DFLevel& l) { l.AddScript(script.release()); })) return;
    LevelEditorRefreshLevel(form);
    if (!notice.empty()) ShowStatus(editor, notice.c_str());
}

void OnRemoveScript(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    const DFLevel* level = PanelLevel(editor);
    const int row = SelectedScript(form);
    if (!level || row < 0 || row >= level->GetScriptCount()) return;
    // The rows list the play order: a shuffled or trimmed level (the
    // challenge) shows its scripts in another order than the file's, or
    // fewer of them, and the row's own script is the one to go.
    const int script = level->GetOrderEntry(row);
    if (script < 0) return;
    if (EditLevel(editor, [&](DFLevel& l) { l.RemoveScript(unsigned(script), true); })) LevelEditorRefreshLevel(form);
}

void OnClearScripts(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    const DFLevel* level = PanelLevel(editor);
    if (level && level->GetScriptCount() > 0) EditLevel(editor, [](DFLevel& l) { l.ClearScripts(true); });
    LevelEditorRefreshLevel(form);
}

void OnScriptUp(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    const DFLevel* level = PanelLevel(editor);
    const int row = SelectedScript(form);
    if (!level || row <= 0 || row >= level->GetScriptCount()) return;
    if (!EditLevel(editor, [&](DFLevel& l) { l.MoveScriptUp(unsigned(row)); })) return;
    LevelEditorRefreshLevel(form);
    SelectScript(form, row - 1);
}

void OnScriptDown(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    const DFLevel* level = PanelLevel(editor);
    const int row = SelectedScript(form);
    if (!level || row < 0 || row + 1 >= level->GetScriptCount()) return;
    if (!EditLevel(editor, [&](DFLevel& l) { l.MoveScriptDown(unsigned(row)); })) return;
    LevelEditorRefreshLevel(form);
    SelectScript(form, row + 1);
}

// --- the buttons outside the panels ---------------------------------------

void OnClose(UIForm* form, UIBaseControl*) { form->Show(false, false, false); }

void OnNew(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel) {
        if (!World() || !MayReplaceLevel(editor, "making a new level")) return;
        TakeLevel(editor, std::make_shared<DFLevel>());
        LevelEditorRefreshLevel(form);
        // A new level has no backdrop picture chosen: the last level's goes.
        if (auto* picture = ControlOf<UIPicture>(form, "pcBack", kUIPicture)) picture->SetImage(nullptr, false, true);
    } else if (editor.mode == kPanelScript) {
        if (!MayReplaceScript(editor, "making a new script")) return;
        NewScript(editor);
        LevelEditorRefreshScript(form, editor.script.get());
    }
}

void OnOpen(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel) {
        if (!World() || !MayReplaceLevel(editor, "opening another level")) return;
        const std::string path = AskOpen(editor, kLevelFiles);
        if (path.empty() || !World()) return;
        TakeLevel(editor, std::make_shared<DFLevel>(path.c_str(), kGameMediaFolder, GameArchive()));
        // The panel says what of it was read only in part as it shows it.
        LevelEditorRefreshLevel(form);
        OnBackground(form, nullptr, editor);
        if (!*editor.level->GetFile().GetFullPath()) ShowStatus(editor, ("Could not read " + path).c_str());
    } else if (editor.mode == kPanelScript && editor.script) {
        if (!MayReplaceScript(editor, "opening another script")) return;
        const std::string path = AskOpen(editor, kScriptFiles);
        if (path.empty()) return;
        MemoryFile file(path.c_str());
        if (!file.HasData()) {
            ShowStatus(editor, ("Cannot read " + path).c_str());
            return;
        }
        // A script of its own: nothing of the one before (its counts, or a
        // difficulty or length the file does not give) stays with it.
        auto opened = std::make_unique<DFScript>();
        const bool whole = opened->Load(file);
        opened->CountKeys();
        editor.script = std::move(opened);
        editor.scriptFile = path;
        editor.scriptReadInPart = whole ? std::string() : path;
        editor.scriptChanged = false;
        LevelEditorRefreshScript(form, editor.script.get());
        if (!whole) ShowStatus(editor, ReadInPartNotice(FilePath(path.c_str()).GetFileName()).c_str());
    }
}

void OnSaveAs(UIForm*, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel && PanelLevel(editor))
        SaveLevelAs(editor, *PanelLevel(editor), false);
    else if (editor.mode == kPanelScript && editor.script)
        SaveScriptAs(editor, false);
}

// The level panel's heading says when the field plays another level than
// the panel's.
void ShowLevelHeading(UIForm* form, bool inField)
{
    if (LevelEditorState* editor = EditorOf(form)) editor->shownInField = inField;
    if (auto* heading = ControlOf<UILabel>(form, "lbLevel", kUILabel))
        heading->SetText(inField ? kLevelHeading : kLevelAsideHeading);
}

// The level Test and Play put in the field, and whether they took the
// field from a game: a pilot's game in play, or a game whose "Save and
// exit" message waits for its OK.
struct FieldTaken {
    DFLevel* level = nullptr;
    bool fromGame = false;
};

// Takes the field for the panel's level, saving what it is taken from
// first: the game whose "Save and exit" message waits is saved as its OK
// would save it (the level editor's test, as the message says, ended
// unsaved), and a pilot's game in play is saved, or ended as its report on
// its way ends it (FieldHandOver). The game played from then on is the
// level editor's, no pilot's, whenever a game was taken or the panel's own
// level goes in, and always for a test; the world's own field otherwise
// stays no one's. The level is the panel's own when it has one, else the
// one the world holds.
FieldTaken SaveGameAndPutPanelLevelInField(LevelEditorState& editor, bool test)
{
    DFWorld* world = World();
    const TestDriftfold* game = GetRunningGame();
    if (!world || !game) return {};
    const ScreenContext& screens = game->GetScreens();
    FieldTaken taken;
    taken.fromGame = PilotsGameInPlay() || IsSaveAndExitWaiting();
    KeepPromisedSave(screens);
    const bool ownLevel = editor.level && world->GetLevel() != editor.level.get();
    // The pilot's game is saved with its own level, before the panel's goes in.
    if (test || taken.fromGame || ownLevel) HandOverField(screens, FieldChange::kLevelTest);
    if (ownLevel) world->SetLevel(editor.level);
    taken.level = world->GetLevel();
    return taken;
}

// The test's field: the level from its start in a new game with its
// backdrop, the head-up display alone over it. A menu, a report or a
// dialog left up, or on its way, would stand over the test and take its
// clicks, and a display's hiding on its way (a game's end) would take it.
void StartTestInField(DFLevel& level)
{
    TestDriftfold* game = GetRunningGame();
    DFWorld* world = World();
    if (!game || !world) return;
    world->SetBackground(level.GetBackground(), GameArchive());
    world->Reset(true);
    level.Restart();
    DFGame* shell = game->GetGame();
    if (!shell || !g_UIFormManager) return;
    for (int i = 0; i < kFormCount; ++i)
        if (i != kFormInGame) g_UIFormManager->Withdraw(shell->GetForm(i), false);
    if (UIForm* inGame = shell->GetForm(kFormInGame)) {
        g_UIFormManager->CancelQueued(inGame);
        inGame->Show(true, false, false);
    }
}

// The test is no pilot's game either: the game keeps it out of the pilot's
// saved game.
void OnTest(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    const FieldTaken taken = SaveGameAndPutPanelLevelInField(editor, true);
    if (!taken.level) return;
    StartTestInField(*taken.level);
    form->Show(false, false, false);
}

void OnAlpha(UIForm* form, UIBaseControl* control)
{
    const float alpha = static_cast<UISlider*>(control)->GetValue();
    if (Sprite* background = form->GetBackgroundImage()) background->SetAlpha(alpha);
    for (int i = 0; i < form->GetControlCount(); ++i)
        if (UIBaseControl* c = form->GetControl(i)) c->SetAlpha(alpha);
}

void OnTimeScale(UIForm*, UIBaseControl* control)
{
    const float scale = static_cast<UISlider*>(control)->GetValue();
    if (DFWorld* world = World()) world->timeScale = scale;
    if (g_PhysicsWorld) {
        g_PhysicsWorld->SetPaused(false);
        g_PhysicsWorld->SetTimeScale(scale);
    }
}

// The level panel's transport plays the panel's level; Pause and Stop touch
// no level the panel does not show, nor the level of a pilot's game in play.
// Play that takes the field from a game starts the level editor's test as
// Test does (the panel stays up): the game it took was saved or ended, and
// no screen of it is left to play under.
void OnPlay(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel) {
        const FieldTaken taken = SaveGameAndPutPanelLevelInField(editor, false);
        if (taken.level && taken.fromGame)
            StartTestInField(*taken.level);
        else if (taken.level)
            taken.level->Restart();
    } else if (editor.mode == kPanelScript && editor.script) {
        editor.script->nextKey = 0;
        editor.script->elapsed = 0.0f;
        editor.playing = true;
    }
}

void OnPause(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel) {
        if (DFLevel* level = Level(); level && level == PanelLevel(editor) && !PilotsGameInPlay())
            level->SetRunning(!level->IsRunning());
    } else if (editor.mode == kPanelScript) {
        editor.playing = false;
    }
}

void OnStop(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    if (editor.mode == kPanelLevel) {
        if (DFLevel* level = Level(); level && level == PanelLevel(editor) && !PilotsGameInPlay())
            level->SetRunning(false);
    } else if (editor.mode == kPanelScript) {
        if (editor.script) {
            editor.script->nextKey = 0;
            editor.script->elapsed = 0.0f;
        }
        editor.playing = false;
        editor.recordTime = 0.0f;
    }
}

// --- the script panel -----------------------------------------------------

void OnDifficulty(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    auto* combo = ControlOf<UIComboBox>(form, "cbDiff", kUIComboBox);
    if (!combo || !editor.script || editor.script->difficulty == combo->GetSelectedIndex()) return;
    editor.script->difficulty = combo->GetSelectedIndex();
    editor.scriptChanged = true;
}

// A recording ends: the script lasts as long as it ran.
void EndRecording(LevelEditorState& editor)
{
    editor.recording = false;
    if (!editor.script || editor.script->duration == editor.recordTime) return;
    editor.script->duration = editor.recordTime;
    editor.scriptChanged = true;
}

void OnReset(UIForm* form, UIBaseControl*, LevelEditorState& editor)
{
    DFScript* script = editor.script.get();
    if (!script) return;
    if (!script->keys.empty()) editor.scriptChanged = true;
    editor.recordTime = 0.0f;
    script->keys.clear();
    script->asteroidKeys = script->enemyKeys = script->bossKeys = 0;
    LevelEditorRefreshStats(editor, script);
    LevelEditorFillKeyList(script, editor.keys);
}

void OnRecord(UIForm* form, UIBaseControl* control, LevelEditorState& editor)
{
    editor.recording = static_cast<UIButton*>(control)->GetState() != kUIButtonNormal;
    if (editor.recording) return;
    EndRecording(editor);
    LevelEditorRefreshStats(editor, editor.script.get());
}

// The kind buttons: the key type follows from the button's name.
void OnKind(UIForm* form, UIBaseControl* control, LevelEditorState& editor)
{
    const char* name = control->GetName().CStr();
    for (const KindButtons& kind : kKinds) {
        const size_t prefix = std::strlen(kind.format) - 2;  // without "%d"
        if (std::strncmp(name, kind.format, prefix) != 0) continue;
        const int n = std::atoi(name + prefix);
        if (n >= 1 && n <= kind.count) editor.keyKind = kind.firstType + n - 1;
    }
}

void OnNothing(UIForm*, UIBaseControl*) {}

struct Handler {
    const char* control;
    int event;
    UIControlCallback callback;
};
const Handler kHandlers[] = {
    {"bnClose", kUIAction, OnClose},
    {"bnNew", kUIAction, WithEditor<OnNew>},
    {"bnOpen", kUIAction, WithEditor<OnOpen>},
    {"bnSaveAs", kUIAction, WithEditor<OnSaveAs>},
    {"bnTest", kUIAction, WithEditor<OnTest>},
    {"slAlpha", kUIValueChanged, OnAlpha},
    {"bnLevel", kUIAction, WithEditor<OnLevelPanel>},
    {"bnScript", kUIAction, WithEditor<OnScriptPanel>},
    {"cbBack", kUIValueChanged, WithEditor<OnBackground>},
    {"tbSectorName", kUIFocusLost, WithEditor<OnSectorName>},
    {"tbHiScore", kUIFocusLost, WithEditor<OnHiScore>},
    {"bnAdd", kUIAction, WithEditor<OnAddScript>},
    {"bnRemove", kUIAction, WithEditor<OnRemoveScript>},
    {"bnClear", kUIAction, WithEditor<OnClearScripts>},
    {"bnUp", kUIAction, WithEditor<OnScriptUp>},
    {"bnDown", kUIAction, WithEditor<OnScriptDown>},
    {"cbDiff", kUIValueChanged, WithEditor<OnDifficulty>},
    {"bnPlay", kUIAction, WithEditor<OnPlay>},
    {"bnPause", kUIAction, WithEditor<OnPause>},
    {"bnStop", kUIAction, WithEditor<OnStop>},
    {"slTime", kUIValueChanged, OnTimeScale},
    {"slProgress", kUIValueChanged, OnNothing},
    {"bnReset", kUIAction, WithEditor<OnReset>},
    {"bnRecord", kUIAction, WithEditor<OnRecord>},
};

void OnShown(UIForm* form) { LevelEditorShow(form); }
void OnHidden(UIForm* form) { LevelEditorHide(form); }

// A new press of the left button away from the form.
bool ClickedInField(const UIForm* form)
{
    return g_Mouse && g_Mouse->IsNewPress(0) && !g_Mouse->IsInRect(form->GetRect());
}

}  // namespace

void BindLevelEditor(UIForm* form, LevelEditorState& editor)
{
    if (!form) return;
    form->SetUserData(&editor);
    form->SetCallback(OnShown, kUIFormShown);
    form->SetCallback(OnHidden, kUIFormHidden);
    form->SetUpdateCallback(LevelEditorUpdate, kUIFormPerFrame);
    for (const Handler& h : kHandlers) form->SetControlCallback(h.control, h.callback, h.event);
    for (const KindButtons& kind : kKinds)
        for (int n = 1; n <= kind.count; ++n)
            if (UIBaseControl* c = form->FindControlF(kind.format, n)) c->SetCallback(kUIAction, WithEditor<OnKind>);
    // Both panels take the same place on the form.
    ForEachScriptControl(form, [](UIBaseControl* c) {
        const D3DXVECTOR2 p = c->GetPosition();
        c->SetPosition(p.x, p.y - kScriptPanelLift);
    });
}

void LevelEditorShow(UIForm* form)
{
    LevelEditorState* state = EditorOf(form);
    if (!state) return;
    LevelEditorState& editor = *state;
    // The script recorded before the form was last hidden comes back with it,
    // and so does the level the panel made its own: to the world, stopped,
    // when it holds none in a game in play (a new game's empty level, a
    // mission's that ended); beside the level of a game in play, which the
    // game keeps, and the panel says so.
    if (!editor.script) NewScript(editor);
    if (DFWorld* world = World();
        world && editor.level && world->GetLevel() != editor.level.get() && WhoseGame() == GameInPlay::kNone) {
        editor.level->SetRunning(false);
        world->SetLevel(editor.level);
    }
    if (UIButton* level = ButtonOf(form, "bnLevel")) level->Press();
    editor.progress = ControlOf<UISlider>(form, "slProgress", kUISlider);
    editor.scripts = ControlOf<UIListBox>(form, "lsScripts", kUIListBox);
    editor.keys = ControlOf<UIListBox>(form, "lsKeys", kUIListBox);
    editor.duration = ControlOf<UILabel>(form, "lbDuration", kUILabel);
    editor.ambients = ControlOf<UILabel>(form, "lbAmbients", kUILabel);
    editor.enemies = ControlOf<UILabel>(form, "lbEnemies", kUILabel);
    editor.bosses = ControlOf<UILabel>(form, "lbBosses", kUILabel);
    DFWorld* world = World();
    if (world) {
        // The field's own ship flies itself with every weapon; a pilot's game
        // in play keeps its ship.
        if (!PilotsGameInPlay()) {
            world->loadout = ShipLoadout::Init(true);
            world->SpawnShip(true, false);
        }
        world->timeScaleRamp = false;
        if (auto* time = ControlOf<UISlider>(form, "slTime", kUISlider)) time->SetValue(world->timeScale, false);
    }
    if (editor.mode == kPanelLevel)
        LevelEditorRefreshLevel(form);
    else if (editor.mode == kPanelScript)
        LevelEditorRefreshScript(form, editor.script.get());
    // A level of the panel's own from an earlier showing shows its picture,
    // as one opened does.
    if (editor.level) OnBackground(form, nullptr, editor);
}

void LevelEditorHide(UIForm* form)
{
    LevelEditorState* state = EditorOf(form);
    if (!state) return;
    LevelEditorState& editor = *state;
    // A box still being typed in gives the level its text first.
    form->SetFocus(nullptr);
    // The script stays for the next showing, which finds "bnRecord" up (the
    // game's end unloads the form): a recording ends here as its button
    // would end it.
    if (editor.recording) EndRecording(editor);
    if (UIButton* record = ButtonOf(form, "bnRecord")) record->SetState(kUIButtonNormal);
    editor.playing = false;
    if (DFWorld* world = World()) world->timeScaleRamp = true;
}

void LevelEditorTakeTypedText(UIForm* form)
{
    UIBaseControl* focus = EditorOf(form) ? form->GetFocusControl() : nullptr;
    if (focus && focus->GetType() == kUITextBox) focus->RaiseCallback(kUIFocusLost);
}

bool LevelEditorHasUnsavedWork(const LevelEditorState& editor)
{
    return (editor.levelChanged && editor.level) || (editor.scriptChanged && editor.script);
}

bool LevelEditorMayLeave(LevelEditorState& editor, const char* leaving, SettledSaves& saves)
{
    return MayReplaceLevel(editor, leaving, &saves) && MayReplaceScript(editor, leaving, &saves);
}

void LevelEditorRefreshLevel(UIForm* form)
{
    LevelEditorState* editor = EditorOf(form);
    const DFLevel* level = editor ? PanelLevel(*editor) : Level();
    // Another level shown: what of its files was read only in part is said.
    const bool another = editor && level != editor->shownLevel;
    if (editor) editor->shownLevel = level;
    ShowLevelHeading(form, level == Level());
    if (!form || !level) return;
    if (const std::string notice = another ? LevelReadNotice(*level) : std::string(); !notice.empty())
        ShowStatus(*editor, notice.c_str());
    if (auto* combo = ControlOf<UIComboBox>(form, "cbBack", kUIComboBox)) combo->SetSelected(level->GetBackground());
    if (auto* name = ControlOf<UITextBox>(form, "tbSectorName", kUITextBox)) name->SetText(level->name.CStr(), false);
    if (auto* hi = ControlOf<UITextBox>(form, "tbHiScore", kUITextBox)) hi->SetInt(level->GetHiScore());
    char text[512];
    if (auto* duration = ControlOf<UILabel>(form, "lbLDuration", kUILabel)) {
        FormatMinutes(level->GetDuration(), text, sizeof text);
        duration->SetText(text);
    }
    auto* list = ControlOf<UIListBox>(form, "lsScripts", kUIListBox);
    if (!list) return;
    list->Clear();
    for (int p = 0; p < level->GetOrderCount(); ++p) {
        const DFScript* script = level->GetScript(level->GetOrderEntry(p));
        if (!script) continue;
        const int s = int(script->duration);
        // A script whose file is missing is listed by the name the level
        // gives it, which a save keeps.
        std::snprintf(text, sizeof text, "%s   $lo130$%dm %ds $lo190$%d", script->GetLevelName(), s / 60, s % 60,
                      script->difficulty);
        list->AddItem(text);
    }
}

void LevelEditorRefreshScript(UIForm* form, const DFScript* script)
{
    LevelEditorState* state = EditorOf(form);
    if (!state) return;
    LevelEditorState& editor = *state;
    if (!form || !script) return;
    if (auto* combo = ControlOf<UIComboBox>(form, "cbDiff", kUIComboBox)) combo->SetSelected(script->difficulty);
    LevelEditorRefreshStats(editor, script);
    LevelEditorFillKeyList(script, editor.keys);
}

void LevelEditorRefreshStats(LevelEditorState& editor, const DFScript* script)
{
    if (!script) return;
    if (editor.duration) {
        char text[32];
        FormatMinutes(editor.playing ? editor.recordTime : script->duration, text, sizeof text);
        editor.duration->SetText(text);
    }
    if (editor.ambients) editor.ambients->SetInteger(script->asteroidKeys);
    if (editor.enemies) editor.enemies->SetInteger(script->enemyKeys);
    if (editor.bosses) editor.bosses->SetInteger(script->bossKeys);
}

void FormatScriptKeyRow(int type, float time, char* out, int size)
{
    for (const KindButtons& kind : kKinds) {
        if (type < kind.firstType || type >= kind.firstType + kind.count) continue;
        // The row's letter is the kind's: "bnAmbient" A, "bnEnemy" E, "bnBoss" B.
        std::snprintf(out, size_t(size), "%c%d %.2f", kind.format[2], type - kind.firstType + 1, double(time));
        return;
    }
    std::snprintf(out, size_t(size), "UNKNOWN");
}

void LevelEditorFillKeyList(const DFScript* script, UIListBox* list)
{
    if (!script || !list) return;
    list->Clear();
    char row[32];
    for (const ScriptKey& key : script->keys) {
        FormatScriptKeyRow(key.type, key.time, row, sizeof row);
        list->AddItem(row);
    }
}

void LevelEditorPlaceKey(LevelEditorState& editor, DFWorld* world, DFScript* script, bool record)
{
    if (!world || !script || !g_Mouse || !g_CurrentCamera) return;
    const std::optional<PickCamera> pick = PickCameraOf(g_CurrentCamera);
    D3DXPLANE plane;
    PlaneFromPointNormal(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 1, 0), plane);
    D3DXVECTOR3 hit;
    if (!pick || !g_Mouse->PickOnPlane(*pick, plane, hit)) return;
    const ScriptKey key{editor.keyKind, editor.recordTime, {hit.x, hit.z}};
    if (record) {
        script->InsertKey(key);
        if (script == editor.script.get()) editor.scriptChanged = true;
    }
    script->ExecuteKey(world, key);
}

void LevelEditorUpdate(UIForm* form, float dt)
{
    LevelEditorState* state = EditorOf(form);
    if (!state) return;
    LevelEditorState& editor = *state;
    DFWorld* world = World();
    if (!form || !world) return;
    DFLevel* level = world->GetLevel();
    // The panel follows the level it edits when the world's is given another
    // (a launch while the form shows); its own put beside the world's keeps
    // what its boxes hold, and the heading says so.
    if (editor.mode == kPanelLevel && PanelLevel(editor) != editor.shownLevel)
        LevelEditorRefreshLevel(form);
    else if (editor.mode == kPanelLevel && (level == PanelLevel(editor)) != editor.shownInField)
        ShowLevelHeading(form, level == PanelLevel(editor));
    if (editor.mode == kPanelLevel && level && level == PanelLevel(editor) && level->IsRunning()) {
        if (editor.progress && level->GetDuration() != 0.0f)
            editor.progress->SetValue(level->GetElapsed() / level->GetDuration(), false);
        if (editor.scripts) editor.scripts->SetSelected(level->GetPosition());
    }
    DFScript* script = editor.script.get();
    if (editor.mode == kPanelScript && script) {
        if (editor.recording) {
            editor.recordTime += dt * world->timeScale;
            if (ClickedInField(form)) LevelEditorPlaceKey(editor, world, script, true);
            LevelEditorRefreshStats(editor, script);
            LevelEditorFillKeyList(script, editor.keys);
        } else if (ClickedInField(form)) {
            LevelEditorPlaceKey(editor, world, script, false);
        }
        if (editor.playing) script->Update(world, dt);
        if (editor.playing && !editor.recording && script->duration != 0.0f && editor.progress)
            editor.progress->SetValue(script->elapsed / script->duration, false);
        if (editor.keys) editor.keys->SetSelected(script->nextKey);
        // A focused slider takes the arrows itself.
        auto* time = ControlOf<UISlider>(form, "slTime", kUISlider);
        const bool free = time && g_Keyboard && form->GetFocusControl() != time;
        const float step = free && g_Keyboard->IsKeyDown(KEY_LEFT, true) ? -kTimeStep
            : free && g_Keyboard->IsKeyDown(KEY_RIGHT, true)             ? kTimeStep
                                                                         : 0.0f;
        if (step != 0.0f) {
            time->SetFraction(time->GetFraction() + step, true);
            form->SetFocus(time);
        }
    }
    // The field never runs out of ships or lives, unless a pilot's game in
    // play counts them.
    if (PilotsGameInPlay()) return;
    if (!world->GetShip()) {
        editor.shipTimer += dt;
        if (editor.shipTimer > kShipRespawnDelay) {
            editor.shipTimer = 0.0f;
            world->SpawnShip(false, false);
        }
    }
    if (world->lives < kMinLives) world->lives = kMinLives;
}
