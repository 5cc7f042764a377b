// Closing the editor program by each of its ways (Alt+F4, the close button,
// File -> Exit, the game's own Quit while the game runs inside it, a
// termination signal): a level-editor box's text still being typed is work
// they ask about, Cancel leaves the editor and its game as they were (Cancel
// in the scene's save dialog after a "Yes" too), and stderr names only what
// an ending without the questions did not save.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorProgramHands.h"
#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Messages.h"
#include "editor/menus/FileMenu.h"
#include "game/TestDriftfold.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/shell/ShellMedia.h"
#include "game/world/DFWorld.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "ui/UIComboBox.h"
#include "ui/UIForm.h"
#include "ui/UITextBox.h"

namespace {

// The editor program on the generated media, its input held by the test.
struct EditorRun {
    ProgramRun run;
    HeldKeys keys;
    bool ready = run.CopyPackedMedia() && run.CopyEditorMedia();
    ScopedMediaRoot root{run.folder.string()};
    EditorRun() { SetInputFeed(&keys); }
    ~EditorRun()
    {
        SetInputFeed(nullptr);
        SetFileDialogHandler(nullptr);
        // The signal handlers stay for the rest of this process.
        for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(signal, SIG_DFL);
    }
    // A pass's start in a run that changes the scene and then plays the
    // game: the keys of the pass before let go, and on pass 3 a light made
    // and F5 held. The editor, or null before it is up or before pass 3.
    SceneEditor* StartPassWithGame(int pass)
    {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return nullptr;
        keys.frame = InputFrame();
        if (pass == 3) {
            host->GetEditor()->CreateLight();
            keys.frame.keys[KEY_F5] = 0x80;
        }
        return host;
    }
};

// Message boxes answered in turn (Cancel once none is left), their texts kept.
std::vector<int> g_answers;
int AnswerBoxesInTurn(const char* text, const char*, unsigned)
{
    ProgramRun::asked.emplace_back(text ? text : "");
    if (g_answers.empty()) return IDCANCEL;
    const int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

UIForm* GameForm(int index)
{
    const TestDriftfold* game = GetRunningGame();
    return game && game->GetGame() ? game->GetGame()->GetForm(index) : nullptr;
}

// The game's quit question, shown as its Quit shows it and answered "Yes"
// by its button; false without the game or its dialog.
bool QuitGameWithYes()
{
    const TestDriftfold* game = GetRunningGame();
    UIForm* dialog = GameForm(kFormDlgYesNo);
    if (!game || !dialog) return false;
    ShowQuitPrompt(game->GetScreens());
    UIBaseControl* yes = dialog->FindControl("lbYes");
    if (!yes) return false;
    yes->RaiseCallback(kUIAction);
    return true;
}

// Text typed into a level-editor box that keeps the focus, as a designer
// leaves it who has not clicked elsewhere yet.
UITextBox* TypeWithFocusKept(UIForm* form, const char* name, const char* text)
{
    UIBaseControl* control = form ? form->FindControl(name) : nullptr;
    if (!control || control->GetType() != kUITextBox) return nullptr;
    form->SetFocus(control);
    static_cast<UITextBox*>(control)->SetText(text, false);
    return static_cast<UITextBox*>(control);
}

void PostClose() { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); }

// A hi-score typed into its box while the game runs, the focus still in the
// box and nothing else changed: every way of closing asks about the level
// (Cancel keeps the program, the game running and the text in its box, the
// focus too), and a signal names the level on stderr.
TEST(EditorClose, TextStillBeingTypedInALevelEditorBoxIsWorkEveryWayOfClosingWeighs)
{
    enum Way { kAltF4, kCloseButton, kGamesQuit, kSignal };
    for (const Way way : {kAltF4, kCloseButton, kGamesQuit, kSignal}) {
        SCOPED_TRACE(way);
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        ProgramRun::answerQuit = false;
        g_answers = {IDCANCEL};
        SetMessageBoxHandler(AnswerBoxesInTurn);
        HeldKeys& keys = editor.keys;
        int lastPass = 0;
        bool typed = false, gameRunning = false, focusKept = false;
        std::string boxText;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host || pass < 3) return;
            lastPass = pass;
            keys.frame = InputFrame();
            UIForm* form = host->GetLevelEditorForm();
            if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
            if (pass == 6) {
                typed = TypeWithFocusKept(form, "tbHiScore", "4321") != nullptr;
                if (way == kAltF4) {
                    keys.frame.keys[KEY_LEFT_ALT] = 0x80;
                    keys.frame.keys[KEY_F4] = 0x80;
                }
                if (way == kCloseButton) PostClose();
                if (way == kGamesQuit) {
                    EXPECT_TRUE(QuitGameWithYes());
                }
                if (way == kSignal) std::raise(SIGTERM);
            }
            if (pass == 10) {
                // The form goes with the game.
                gameRunning = GetRunningGame() != nullptr;
                UIBaseControl* box = form ? form->FindControl("tbHiScore") : nullptr;
                focusKept = box && form->GetFocusControl() == box;
                boxText = box ? static_cast<UITextBox*>(box)->GetText().CStr() : "";
                RequestShutdown();
            }
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor.run.RunEditor(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(typed) << "the game did not run with the level editor";
        if (way == kSignal) {
            EXPECT_LT(lastPass, 10);
            EXPECT_TRUE(ProgramRun::asked.empty());
            EXPECT_NE(said.find("Kestrav Editor: ended without asking; not saved: the level editor's level\n"),
                      std::string::npos)
                << said;
            continue;
        }
        EXPECT_EQ(ProgramRun::asked,
                  std::vector<std::string>{"Save the changes to the new level before closing the editor?"});
        EXPECT_EQ(lastPass, 10) << "the close ended the program";
        EXPECT_TRUE(gameRunning);
        // The game's question, a form of its own, took the focus meanwhile.
        if (way != kGamesQuit) {
            EXPECT_TRUE(focusKept);
        }
        EXPECT_EQ(boxText, "4321");
    }
}

// stderr's note names what an ending without the questions did not save,
// and nothing the questions let go: File -> Exit answered "No" says nothing;
// a close called off (the close button while the game runs, the game's own
// question answered "No") leaves a later signal its note.
TEST(EditorClose, TheNoteOnStderrNamesOnlyWorkNoQuestionLetGo)
{
    {
        SCOPED_TRACE("File -> Exit, No");
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        g_answers = {IDNO};
        SetMessageBoxHandler(AnswerBoxesInTurn);
        int lastPass = 0;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host || !host->GetEditor() || pass < 3) return;
            lastPass = pass;
            if (pass == 3) {
                EditorTools* tools = host->GetEditor();
                tools->CreateLight();
                for (size_t m = 0; m < tools->GetFileMenu()->GetMenuCount(); ++m)
                    for (FileMenuItem& item : tools->GetFileMenu()->GetMenu(m)->items)
                        if (std::string(item.label) == "Exit") item.callback(&item, 1);
            }
            if (pass == 10) RequestShutdown();
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor.run.RunEditor(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ProgramRun::asked,
                  std::vector<std::string>{"Save the changes to the new scene before closing the editor?"});
        EXPECT_EQ(lastPass, 3) << "Exit did not end the program";
        EXPECT_EQ(said.find("ended without asking"), std::string::npos) << said;
    }
    {
        SCOPED_TRACE("the close button while the game runs, No, then a signal");
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        ProgramRun::promptAnswer = IDNO;  // the game's question
        HeldKeys& keys = editor.keys;
        int lastPass = 0, gameQuestions = -1;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = g_SceneEditor;
            if (!host || !host->GetEditor() || pass < 3) return;
            lastPass = pass;
            keys.frame = InputFrame();
            if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
            if (pass == 6) PostClose();
            if (pass == 9) {
                gameQuestions = ProgramRun::prompts;
                keys.frame.keys[KEY_ESCAPE] = 0x80;
            }
            if (pass == 12) host->GetEditor()->CreateLight();
            if (pass == 13) std::raise(SIGTERM);
            if (pass == 20) RequestShutdown();
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor.run.RunEditor(), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gameQuestions, 1) << "the close button did not ask the game's question";
        EXPECT_EQ(lastPass, 13);
        EXPECT_NE(said.find("Kestrav Editor: ended without asking; not saved: the new scene\n"), std::string::npos)
            << said;
    }
}

// The game's own Quit answered "Yes" inside the editor, then Cancel at the
// editor's question: the game goes on as before the close, its main menu
// live with it, a game in play not left paused. A "Yes" to the scene's
// question followed by Cancel at the next leaves it so too, the scene not
// written; the scene is written, and the game ended, only when the close
// goes ahead. When a save after it then fails (the level's folder is
// gone), the editor stays, and no form of the ended game stays over it.
TEST(EditorClose, CancelAfterTheGamesQuitLeavesTheEditorAsItWasBeforeTheClose)
{
    struct Case {
        const char* name;
        bool inPlay;
        bool levelChanged;
        std::vector<int> answers;
        bool gameGoesOn;
    };
    const Case cases[] = {
        {"the main menu's Quit, Cancel", false, false, {IDCANCEL}, true},
        {"Quit in play, Cancel", true, false, {IDCANCEL}, true},
        {"Yes to the scene, Cancel for the level", false, true, {IDYES, IDCANCEL}, true},
        {"the scene saved, the level's save failed", false, true, {IDYES, IDYES}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        const std::filesystem::path sceneFile = editor.run.folder / "Edited.ksf";
        std::vector<std::string> paths = {sceneFile.string(),
                                          (editor.run.folder / "no such folder" / "Edited.lvl").string()};
        SetFileDialogHandler(AnswerInTurn(paths));
        ProgramRun::answerQuit = false;
        g_answers = c.answers;
        SetMessageBoxHandler(AnswerBoxesInTurn);
        bool quit = false, gameRunning = false, menuShown = true, paused = true;
        int lastPass = 0, gameFormsShown = -1;
        std::vector<const UIForm*> gameForms;  // they outlive the game
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = editor.StartPassWithGame(pass);
            if (!host) return;
            lastPass = pass;
            if (pass == 6) {
                if (c.levelChanged) TypeWithFocusKept(host->GetLevelEditorForm(), "tbHiScore", "4321");
                for (int i = 0; i < kFormCount; ++i) gameForms.push_back(GameForm(i));
                const TestDriftfold* game = GetRunningGame();
                if (game && c.inPlay) game->GetGame()->SetPlaying(true);
                if (UIForm* menu = GameForm(kFormMainMenu); menu && !c.inPlay) menu->Show(true, false, true);
            }
            if (pass == 8) quit = QuitGameWithYes();
            if (pass == 11) {
                const TestDriftfold* game = GetRunningGame();
                gameRunning = game && host->GetTest();
                paused = game && game->GetWorld() && game->GetWorld()->paused;
                gameFormsShown = 0;
                for (const UIForm* form : gameForms) gameFormsShown += form && form->IsVisible() ? 1 : 0;
                menuShown = gameForms.size() > size_t(kFormMainMenu) && gameForms[kFormMainMenu] &&
                    gameForms[kFormMainMenu]->IsVisible();
                RequestShutdown();
            }
        };
        EXPECT_EQ(editor.run.RunEditor(), 0);
        EXPECT_TRUE(quit) << "the game did not run, or had no quit question";
        EXPECT_EQ(lastPass, 11) << "the close was not called off";
        EXPECT_EQ(ProgramRun::asked.size(), c.answers.size());
        EXPECT_EQ(gameRunning, c.gameGoesOn);
        if (c.gameGoesOn) {
            EXPECT_EQ(menuShown, !c.inPlay) << "the game's screen did not stay as it was";
            EXPECT_FALSE(paused) << "the game was left paused with no question up";
            EXPECT_FALSE(std::filesystem::exists(sceneFile)) << "the close called off wrote the scene";
        } else {
            EXPECT_TRUE(std::filesystem::exists(sceneFile));
            EXPECT_FALSE(menuShown) << "the ended game's menu stayed over the editor";
            EXPECT_EQ(gameFormsShown, 0) << "a form of the ended game stayed over the editor";
        }
    }
}

}  // namespace

// "Yes" to the new scene's question at a close while the game runs (the
// level editor's test too), then Cancel in the dialog that asks the scene's
// file name: the close is called off and the game goes on as it was. Only a
// name chosen lets the save go ahead; the game ends then, before the scene
// is written, and the close goes on.
TEST(EditorClose, CancelInTheScenesSaveDialogLeavesTheGameRunning)
{
    enum Way { kAltF4, kCloseButton, kGamesQuit };
    struct Case {
        const char* name;
        Way way;
        bool levelTest;
        bool nameChosen;
    };
    const Case cases[] = {
        {"Alt+F4, Cancel", kAltF4, false, false},
        {"the close button over the level editor's test, Cancel", kCloseButton, true, false},
        {"the game's Quit, Cancel", kGamesQuit, false, false},
        {"the close button, a name chosen", kCloseButton, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        const std::filesystem::path sceneFile = editor.run.folder / "Edited.ksf";
        std::vector<std::string> paths;
        if (c.nameChosen) paths.push_back(sceneFile.string());
        int dialogs = 0;
        bool gameWhenAsked = false;
        const FileDialogHandler answer = AnswerInTurn(paths);
        SetFileDialogHandler([&](const FileDialogRequest& request, char* path) {
            ++dialogs;
            gameWhenAsked = GetRunningGame() != nullptr;
            return answer(request, path);
        });
        ProgramRun::answerQuit = false;
        g_answers = {IDYES};
        SetMessageBoxHandler(AnswerBoxesInTurn);
        HeldKeys& keys = editor.keys;
        int lastPass = 0;
        bool levelTest = false, gameRunning = false, inPlay = false;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = editor.StartPassWithGame(pass);
            if (!host) return;
            lastPass = pass;
            if (pass == 6 && c.levelTest) {
                PressIn(host->GetLevelEditorForm(), "bnTest");
                const TestDriftfold* game = GetRunningGame();
                levelTest = game && game->GetGame()->IsLevelTest();
            }
            if (pass == 8) {
                if (c.way == kAltF4) {
                    keys.frame.keys[KEY_LEFT_ALT] = 0x80;
                    keys.frame.keys[KEY_F4] = 0x80;
                }
                if (c.way == kCloseButton) PostClose();
                if (c.way == kGamesQuit) {
                    EXPECT_TRUE(QuitGameWithYes());
                }
            }
            if (pass == 11) {
                const TestDriftfold* game = GetRunningGame();
                gameRunning = game && host->GetTest() == game;
                inPlay = game && game->GetWorld()->IsGameInProgress();
                RequestShutdown();
            }
        };
        EXPECT_EQ(editor.run.RunEditor(), 0);
        EXPECT_EQ(ProgramRun::asked,
                  std::vector<std::string>{"Save the changes to the new scene before closing the editor?"});
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(gameWhenAsked) << "the game ended before the scene's name was chosen";
        if (c.levelTest) {
            EXPECT_TRUE(levelTest) << "the level editor's test did not start";
        }
        if (c.nameChosen) {
            EXPECT_TRUE(std::filesystem::exists(sceneFile));
            EXPECT_LT(lastPass, 11) << "the close did not go on after the save";
            continue;
        }
        EXPECT_FALSE(std::filesystem::exists(sceneFile));
        EXPECT_EQ(lastPass, 11) << "the close was not called off";
        EXPECT_TRUE(gameRunning) << "Cancel in the save dialog ended the game";
        if (c.levelTest) {
            EXPECT_TRUE(inPlay) << "the level editor's test was lost";
        }
    }
}

// Closing the editor while the level editor's test runs over the new
// scene, the level editor's new level and its script, all changed: every
// question of the close is answered, and every file chosen, before anything
// is written or the game ends. Cancel at any of them (a question after the
// scene's "Yes", or a save dialog) calls the close off and leaves the
// editor and the test as they were, nothing written; once every one lets
// the close go, the saves are written and the program ends.
TEST(EditorClose, ACloseCalledOffAtALaterQuestionLeavesTheGameAndWritesNothing)
{
    struct Case {
        const char* name;
        std::vector<int> answers;  // the questions' answers, in turn
        int names;  // save dialogs given a name, in turn; the next is cancelled
        bool closes;
    };
    const Case cases[] = {
        {"Yes to the scene, Cancel at the level's question", {IDYES, IDCANCEL}, 1, false},
        {"Yes to the scene and the level, Cancel in the level's save dialog", {IDYES, IDYES}, 1, false},
        {"Yes to the scene, No to the level, Cancel at the script's question", {IDYES, IDNO, IDCANCEL}, 1, false},
        {"Yes to all three, every file named", {IDYES, IDYES, IDYES}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorRun editor;
        ASSERT_TRUE(editor.ready);
        const std::filesystem::path folder = editor.run.folder;
        const std::vector<std::filesystem::path> files = {folder / "Edited.ksf", folder / "Edited.lvl",
                                                          folder / "Edited.txt"};
        std::vector<std::string> paths;
        for (int i = 0; i < c.names; ++i) paths.push_back(files[size_t(i)].string());
        int dialogs = 0;
        bool gameAtEveryDialog = true;
        const FileDialogHandler answer = AnswerInTurn(paths);
        SetFileDialogHandler([&](const FileDialogRequest& request, char* path) {
            ++dialogs;
            gameAtEveryDialog = gameAtEveryDialog && GetRunningGame() != nullptr;
            return answer(request, path);
        });
        ProgramRun::answerQuit = false;
        g_answers = c.answers;
        SetMessageBoxHandler(AnswerBoxesInTurn);
        int lastPass = 0;
        bool levelTest = false, gameRunning = false, inPlay = false, changed = false;
        ProgramRun::onPass = [&](int pass) {
            SceneEditor* host = editor.StartPassWithGame(pass);
            if (!host) return;
            lastPass = pass;
            UIForm* form = host->GetLevelEditorForm();
            if (pass == 5) {
                PressIn(form, "bnNew");
                TypeInto(form, "tbSectorName", "Closing");
                PressIn(form, "bnScript");
                if (UIBaseControl* difficulty = form->FindControl("cbDiff")) {
                    static_cast<UIComboBox*>(difficulty)->SetSelected(3);
                    difficulty->RaiseCallback(kUIValueChanged);
                }
                PressIn(form, "bnLevel");
                changed = host->GetLevelEditor().levelChanged && host->GetLevelEditor().scriptChanged;
            }
            if (pass == 6) {
                PressIn(form, "bnTest");
                levelTest = GetRunningGame() && GetRunningGame()->GetGame()->IsLevelTest();
            }
            if (pass == 8) PostClose();
            if (pass == 11) {
                const TestDriftfold* game = GetRunningGame();
                gameRunning = game && host->GetTest() == game;
                inPlay = game && game->GetWorld()->IsGameInProgress() && game->GetGame()->IsLevelTest();
                RequestShutdown();
            }
        };
        EXPECT_EQ(editor.run.RunEditor(), 0);
        ASSERT_TRUE(changed) << "the level editor's level and script were not changed";
        ASSERT_TRUE(levelTest) << "the level editor's test did not start";
        EXPECT_EQ(ProgramRun::asked.size(), c.answers.size());
        EXPECT_EQ(dialogs, c.closes ? 3 : c.names + (c.answers.back() == IDYES ? 1 : 0));
        EXPECT_TRUE(gameAtEveryDialog) << "the game ended before every file was chosen";
        if (c.closes) {
            EXPECT_LT(lastPass, 11) << "the close did not go on after the saves";
            for (const auto& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
            continue;
        }
        EXPECT_EQ(lastPass, 11) << "the close was not called off";
        EXPECT_TRUE(gameRunning) << "the close called off ended the game";
        EXPECT_TRUE(inPlay) << "the level editor's test was lost";
        for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}
