// The scene host in editor mode with its editing tools: replacing the scene
// clears the history before the old scene goes, and a test run leaves the
// editor's scene, tool and camera as they were. Then the editor program
// itself, on the generated media.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditorProgramHands.h"
#include "HostFixture.h"
#include "ProgramHarness.h"
#include "ZenityStandIn.h"
#include "app/AppWindow.h"
#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Messages.h"
#include "core/Math.h"
#include "core/MissingFileLog.h"
#include "core/Mouse.h"
#include "core/ScopedSingleton.h"
#include "platform/ImageFile.h"
#include "editor/EditorFiles.h"
#include "editor/EditorForms.h"
#include "editor/menus/FileMenu.h"
#include "editor/recorder/CameraRecorder.h"
#include "effects/Particles.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshKV.h"
#include "scene/Spline.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/QuadMenu.h"
#include "editor/recorder/CinematicsCommands.h"
#include "game/TestDriftfold.h"
#include "game/screens/SplashAndDialogs.h"
#include "game/shell/DFGame.h"
#include "game/leveleditor/LevelEditor.h"
#include "ui/UIButton.h"
#include "ui/UIListBox.h"
#include "ui/UITextBox.h"
#include "physics/PhysicsWorld.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Paths.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
#include "tests/platform/InputEvents.h"
#include "tests/scene/SceneObjectRecords.h"
#include "tests/scene/TestNode.h"
#include "ui/UIFormManager.h"

namespace {

// A plain node with nothing to update.
class Node : public TestNode {
public:
    using TestNode::TestNode;
    void Update(float) override {}
};

// The number of files the run could not find, each reported as a failure.
int ReportMissingFiles()
{
    if (!g_MissingFileLog) return -1;
    for (int i = 0; i < g_MissingFileLog->GetCount(); ++i)
        ADD_FAILURE() << "missing: " << g_MissingFileLog->GetRecord(i).name;
    return g_MissingFileLog->GetCount();
}

// The host in editor mode.
class EditorHost : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        host = std::make_unique<SceneEditor>(false);
        editor = host->GetEditor();
    }
    static Node* AddNode(Scene* scene, const char* name)
    {
        auto* node = new Node(scene, name);
        scene->AddRenderObject(node);
        return node;
    }
    EditorTools* editor = nullptr;
};

TEST_F(EditorHost, OpeningASceneClearsTheHistoryAndUndoTouchesNothingOfTheOldScene)
{
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(host->GetUndoStack(), editor->GetUndoStack());
    Scene* old = host->GetScene();
    Node* deleted = AddNode(old, "deleted");
    Node* kept = AddNode(old, "kept");
    editor->Selection().SetSelection({deleted}, true);
    editor->DeleteSelected();  // the history owns it now
    editor->Selection().SetSelection({kept}, false);

    auto* opened = new Scene(nullptr);
    opened->GetFilePath().Set("opened.ksf", nullptr);  // as read from its file
    Node* fresh = AddNode(opened, "fresh");
    editor->OnSceneLoaded(opened);
    EXPECT_EQ(host->GetScene(), opened);
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    UndoStack& history = *host->GetUndoStack();
    ASSERT_EQ(history.GetStepCount(), 1u);
    EXPECT_EQ(history.GetLabel(0), "Open Scene");
    EXPECT_EQ(history.GetRecordCode(0), 1);

    history.Undo();
    EXPECT_EQ(opened->GetOpaqueCount(), 0);
    history.Undo();  // nothing older: the old scene's steps are gone
    EXPECT_EQ(history.GetPosition(), 0u);
    history.Redo();
    EXPECT_EQ(opened->GetOpaqueObject(0), fresh);
}

// A host that goes without its questions having let it (a termination
// signal ends the program at once) says on stderr, under the program's name,
// what was not saved; one whose close the questions let go says nothing.
TEST_F(EditorHost, EndingWithoutTheQuestionsSaysWhatWasNotSaved)
{
    // As the editor's entry names the program.
    PlatformSetProgramName("Kestrav Editor");
    editor->CreateLight();
    testing::internal::CaptureStderr();
    host.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Kestrav Editor: ended without asking; not saved: the new scene\n");

    host = std::make_unique<SceneEditor>(false);
    host->GetEditor()->CreateLight();
    SetMessageBoxHandler([](const char*, const char*, unsigned) { return int(IDNO); });
    EXPECT_TRUE(host->MayClose());
    SetMessageBoxHandler(nullptr);
    testing::internal::CaptureStderr();
    host.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    PlatformSetProgramName(nullptr);
}

TEST_F(EditorHost, ATestRunLeavesTheEditorsSceneToolAndCameraAsTheyWere)
{
    Scene* scene = host->GetScene();
    Node* node = AddNode(scene, "node");
    editor->SetTool(kToolRotate);
    editor->Selection().SetSelection({node}, false);
    host->SetView(kViewTop);
    mainCamera.SetPosition({1, 2, -7});
    mainCamera.SetOrthoSize(33, 24.75f);

    host->SetTestIndex(host->FindTestKind(2));
    host->EnterTest(true);
    ASSERT_NE(GetRunningGame(), nullptr);
    // The game puts a scene of its own under its play (without deleting the
    // editor's) and moves the camera.
    auto* backdrop = new Scene(&mainCamera);
    host->SetScene(backdrop, false);
    mainCamera.SetPerspective({0, 40, 0}, {0, 0, 0, 1}, 0, 0, 0);
    editor->SetTool(kToolSelect);

    host->EnterTest(false);
    EXPECT_EQ(host->GetScene(), scene);
    EXPECT_EQ(editor->GetTool(), kToolRotate);
    EXPECT_EQ(mainCamera.GetPosition(), D3DXVECTOR3(1, 2, -7));
    EXPECT_EQ(host->GetView(), 1);
    EXPECT_TRUE(mainCamera.IsOrthographic());
    EXPECT_EQ(mainCamera.GetOrthoSize(), D3DXVECTOR2(33, 24.75f));
    // The history of the editor's scene survived the run.
    EXPECT_EQ(host->GetUndoStack()->GetStepCount(), 1u);
    delete backdrop;
}

TEST_F(EditorHost, TheCinematicsPopUpListsTheRecordersCommandsAndRunsThem)
{
    QuadMenu* menu = editor->GetQuadMenuWidget();
    ASSERT_NE(menu, nullptr);
    editor->OpenCinematicsList();
    ASSERT_TRUE(menu->IsPopupOpen());
    const std::vector<std::string>& labels = CinematicsCommands::Labels();
    ASSERT_EQ(menu->GetPopupItemCount(), int(labels.size()));
    for (int i = 0; i < menu->GetPopupItemCount(); ++i)
        EXPECT_EQ(std::string(menu->GetPopupItem(i)->label), labels[size_t(i)]);
    // "Activate" makes the recorder and starts it.
    EXPECT_EQ(host->GetCinematics()->GetRecorder(), nullptr);
    QuadMenuItem* activate = menu->GetPopupItem(0);
    activate->callback(activate);
    EXPECT_NE(host->GetCinematics()->GetRecorder(), nullptr);
}

TEST_F(EditorHost, TheEditorsFileDialogIsTheProgramsOwn)
{
    FileDialogRequest asked;
    SetFileDialogHandler([&](const FileDialogRequest& request, char* path) {
        asked = request;
        std::snprintf(path, 260, "%s", "KVSounds/Chime.wav");
        return 1;
    });
    char path[260] = {};
    const bool chosen = editor->GetShellHooks().openFileDialog("Audio File (*.wav)\0*.wav\0", path, "KVSounds");
    SetFileDialogHandler(nullptr);
    EXPECT_TRUE(chosen);
    EXPECT_STREQ(path, "KVSounds/Chime.wav");
    EXPECT_FALSE(asked.save);
    EXPECT_STREQ(asked.initialFolder, "KVSounds");
    EXPECT_STREQ(asked.filter, "Audio File (*.wav)");
}

// A path longer than the editor takes is refused by the dialog, which says
// so on the status line, for the file panel's saves and the level editor's;
// a scene never saved says that rather than that it has no name.
TEST_F(EditorHost, AChosenPathLongerThanTheEditorTakesIsSaidOnTheStatusLine)
{
    ZenityStandIn zenity;
    zenity.Answer("/tmp/" + std::string(300, 'a') + ".ksf\n", 0);
    const std::string said = "could not save: the chosen file's path is longer than 259 characters";
    ASSERT_NE(editor->GetFiles(), nullptr);
    EXPECT_FALSE(editor->GetFiles()->SaveSceneAs());
    EXPECT_EQ(editor->GetStatusText(), said);
    editor->ShowStatus("");
    EXPECT_FALSE(editor->SaveSceneAndModified());
    EXPECT_EQ(editor->GetStatusText(), said);
    EXPECT_EQ(host->GetScene()->GetFilePath().GetFullPath()[0], '\0');

    editor->ShowStatus("");
    char path[260] = "DFLevel01.lvl";
    EXPECT_EQ(host->GetLevelEditor().host.saveFile("Vantrel Level (*.lvl)\0*.lvl\0", path, "", "lvl"), 0);
    EXPECT_EQ(editor->GetStatusText(), said);
}

TEST(EditorProgram, StartsEmptyRunsTheGameOnF5AndComesBackOnEscape)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    HeldKeys keys;
    SetInputFeed(&keys);
    bool editorMode = false, emptyScene = false, noTest = false, gameRan = false, back = false;
    std::string title;
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        EditorTools* editor = host->GetEditor();
        keys.frame = InputFrame();
        if (pass == 3) {
            editorMode = !host->IsGameMode() && editor;
            emptyScene = host->GetScene()->GetOpaqueCount() + host->GetScene()->GetTransparentCount() == 0;
            noTest = host->GetTest() == nullptr;
            title = GetMainWindowTitle();
            if (editor) editor->SetTool(kToolTranslate);
            g_CurrentCamera->SetPosition({3, 4, -9});
            keys.frame.keys[KEY_F5] = 0x80;
        } else if (pass == 6) {
            gameRan = GetRunningGame() != nullptr;
        } else if (pass == 8) {
            keys.frame.keys[KEY_ESCAPE] = 0x80;
        } else if (pass == 10) {
            back = !host->GetTest() && editor && editor->GetTool() == kToolTranslate &&
                g_CurrentCamera->GetPosition() == D3DXVECTOR3(3, 4, -9);
            missing = ReportMissingFiles();
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_TRUE(editorMode);
    EXPECT_TRUE(emptyScene);
    EXPECT_TRUE(noTest);
    EXPECT_EQ(title, "Kestrav Editor");
    EXPECT_TRUE(gameRan);
    EXPECT_TRUE(back);
    EXPECT_EQ(missing, 0);
}

// The game inside the editor program brings the level editor's form: shown
// with the game, closed by its button, shown again by F2, gone with the game.
TEST(EditorProgram, TheGameRunsWithTheLevelEditorWhichF2ShowsAgain)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    HeldKeys keys;
    SetInputFeed(&keys);
    bool shownWithGame = false, closed = false, shownAgain = false, goneAfter = false, scriptPanel = false;
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3) {
            keys.frame.keys[KEY_F5] = 0x80;
        } else if (pass == 6) {
            shownWithGame = form && form->GetState() == kUIShown && form->GetControlCount() > 0;
            if (form) {
                static_cast<UIButton*>(form->FindControl("bnScript"))->Press();
                scriptPanel = host->GetLevelEditor().mode == kPanelScript && form->FindControl("lsKeys")->IsVisible();
                static_cast<UIButton*>(form->FindControl("bnClose"))->Press();
            }
        } else if (pass == 8) {
            closed = form && form->GetState() != kUIShown;
            keys.frame.keys[KEY_F2] = 0x80;
        } else if (pass == 10) {
            shownAgain = form && form->GetState() == kUIShown;
            keys.frame.keys[KEY_ESCAPE] = 0x80;
        } else if (pass == 12) {
            goneAfter = !host->GetTest() && !host->GetLevelEditorForm() && g_UIFormManager &&
                !g_UIFormManager->FindForm("uiLevelEditor");
            missing = ReportMissingFiles();
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_TRUE(shownWithGame);
    EXPECT_TRUE(scriptPanel);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(goneAfter);
    EXPECT_EQ(missing, 0);
}

// The level editor's recorded script, in the editor program as a designer
// records it (F5, "Script", "Rec", two clicks in the field, "Rec"), is there
// on its panel again when the game runs anew after Escape.
TEST(EditorProgram, TheLevelEditorsRecordedScriptOutlivesTheGamesEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<std::string> recorded, shownAgain;
    bool gameEnded = false;
    const auto rows = [](UIForm* form) { return ListRows(form, "lsKeys"); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        keys.frame.cursorX = 600;  // in the play field, right of the form
        keys.frame.cursorY = 300;
        UIForm* form = host->GetLevelEditorForm();
        const auto press = [form](const char* name) {
            if (UIBaseControl* button = form ? form->FindControl(name) : nullptr)
                static_cast<UIButton*>(button)->Press();
        };
        if (pass == 3 || pass == 24) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6 || pass == 28) press("bnScript");
        if (pass == 7) press("bnEnemy1");
        if (pass == 8 || pass == 16) press("bnRecord");
        if (pass == 10 || pass == 13) keys.frame.mouse.buttons[0] = 0x80;
        if (pass == 17) recorded = rows(form);
        if (pass == 19) keys.frame.keys[KEY_ESCAPE] = 0x80;
        if (pass == 21) gameEnded = !host->GetTest() && !form;
        if (pass == 30) {
            shownAgain = rows(form);
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_EQ(recorded.size(), 2u);
    EXPECT_TRUE(gameEnded);
    EXPECT_EQ(shownAgain, recorded);
}

// The level editor's level, opened and edited in the editor program as a
// designer edits it (F5, Open "Level01.lvl", a new hi-score, a new name
// still being typed), is on its panel again, unsaved, when the game runs
// anew after Escape.
TEST(EditorProgram, TheLevelEditorsEditedLevelOutlivesTheGamesEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const std::filesystem::path level = run.folder / "Level01.lvl";
    std::filesystem::copy_file(std::filesystem::path(VANTREL_SOURCE_DIR) / "media/levels/Level01.lvl", level);
    std::vector<std::string> answers = {level.string()};
    SetFileDialogHandler(AnswerInTurn(answers));
    HeldKeys keys;
    SetInputFeed(&keys);
    std::string openedName, shownName, shownHiScore;
    bool gameEnded = false;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3 || pass == 14) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6) {
            PressIn(form, "bnOpen");
            openedName = ControlText(form, "tbSectorName");
            TypeInto(form, "tbHiScore", "4321");
            // The name still in its box, the focus on it, when Escape comes.
            if (UIBaseControl* box = form ? form->FindControl("tbSectorName") : nullptr) {
                form->SetFocus(box);
                static_cast<UITextBox*>(box)->SetText("Inner Drift", false);
            }
        }
        if (pass == 9) keys.frame.keys[KEY_ESCAPE] = 0x80;
        if (pass == 11) gameEnded = !host->GetTest() && !form;
        if (pass == 18) {
            shownName = ControlText(form, "tbSectorName");
            shownHiScore = ControlText(form, "tbHiScore");
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(openedName, "Outer Drift");
    EXPECT_TRUE(gameEnded);
    EXPECT_EQ(shownName, "Inner Drift");
    EXPECT_EQ(shownHiScore, "4321");
}

// Closing the editor program over the level editor's level and recorded
// script, neither saved, asks about each after the scene (Alt+F4 while the
// game runs, which stands still meanwhile and is kept). "Yes" chooses each one's file through
// its save dialog, and once both are answered both are written; when the
// level's file cannot be written the script is written all the same, the
// editor stays, its game still running, and the status line names the
// level's file; with a folder that can be written, the close button asks
// about the level alone, its "Yes" saves it and the program ends.
TEST(EditorProgram, ClosingAsksAboutTheLevelEditorsLevelAndScriptAndAFailedSaveKeepsItOpen)
{
    namespace fs = std::filesystem;
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const fs::path saved = run.folder / "Saved";
    fs::create_directories(saved);
    std::vector<std::string> answers = {(run.folder / "no such folder" / "Edited.lvl").string(),
                                        (saved / "Edited.txt").string(), (saved / "Edited.lvl").string()};
    SetFileDialogHandler(AnswerInTurn(answers));
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<std::string> firstQuestions;
    std::string status, scriptAfterFirstClose;
    bool stayed = false;
    int lastPass = 0;
    const auto close = [] { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3) return;
        lastPass = pass;
        keys.frame = InputFrame();
        keys.frame.cursorX = 600;  // in the play field, right of the form
        keys.frame.cursorY = 300;
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6) {
            TypeInto(form, "tbHiScore", "4321");
            PressIn(form, "bnScript");
            PressIn(form, "bnEnemy1");
            PressIn(form, "bnRecord");
        }
        if (pass == 9) keys.frame.mouse.buttons[0] = 0x80;
        if (pass == 12) PressIn(form, "bnRecord");
        if (pass == 14) {
            keys.frame.keys[KEY_LEFT_ALT] = 0x80;
            keys.frame.keys[KEY_F4] = 0x80;
        }
        if (pass == 17) {
            firstQuestions = ProgramRun::asked;
            status = host->GetEditor()->GetStatusText();
            stayed = host->GetTest() != nullptr;
            scriptAfterFirstClose = ReadText(saved / "Edited.txt");
            close();
        }
        if (pass == 30) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(firstQuestions,
              (std::vector<std::string>{"Save the changes to the new level before closing the editor?",
                                        "Save the changes to the new script before closing the editor?"}));
    EXPECT_EQ(status, "Could not save " + (run.folder / "no such folder" / "Edited.lvl").string());
    EXPECT_TRUE(stayed);
    EXPECT_NE(scriptAfterFirstClose.find("$keys 1 {"), std::string::npos) << "the script chosen was not written";
    EXPECT_EQ(ProgramRun::asked,
              (std::vector<std::string>{"Save the changes to the new level before closing the editor?",
                                        "Save the changes to the new script before closing the editor?",
                                        "Save the changes to the new level before closing the editor?"}));
    EXPECT_LT(lastPass, 30) << "the close after both saves did not end the program";
    EXPECT_NE(ReadText(saved / "Edited.lvl").find("$hi 4321"), std::string::npos);
    EXPECT_NE(ReadText(saved / "Edited.txt").find("$keys 1 {\r\n\t20 "), std::string::npos) << "the enemy key";
}

// The level editor's first file dialog of a session starts in the game's
// media folder, found in the program's media folder.
TEST(EditorProgram, TheLevelEditorsFirstDialogStartsInTheGamesMediaFolder)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    const std::filesystem::path media = run.folder / "Testing/Vantrel/Media";
    std::filesystem::create_directories(media);
    ScopedMediaRoot root(run.folder.string());
    HeldKeys keys;
    SetInputFeed(&keys);
    std::string arguments;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3) {
            keys.frame.keys[KEY_F5] = 0x80;
        } else if (pass == 6 && form) {
            // zenity's stand-in only for the dialog: the program runs headless.
            ZenityStandIn zenity;
            zenity.Answer("", 1);
            static_cast<UIButton*>(form->FindControl("bnOpen"))->Press();
            arguments = zenity.Arguments();
        } else if (pass == 8) {
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_NE(arguments.find("\n--filename=" + media.string() + "/\n"), std::string::npos) << arguments;
}

// While the game runs inside the editor, the level editor's failed save is
// said on the status line at the bottom of the view, there and then: two
// screenshots, before and after the save, differ where the line shows.
TEST(EditorProgram, TheLevelEditorsFailedSaveIsSaidOnTheStatusLineWhileTheGameRuns)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    // A file in no folder: no script can be written there.
    const std::string answer = (run.folder / "no such folder" / "Edited.txt").string();
    SetFileDialogHandler([&](const FileDialogRequest&, char* path) {
        std::snprintf(path, 260, "%s", answer.c_str());
        return 1;
    });
    HeldKeys keys;
    SetInputFeed(&keys);
    std::string status;
    bool testRunning = false;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6 && form) static_cast<UIButton*>(form->FindControl("bnScript"))->Press();
        if (pass == 8 || pass == 12) keys.frame.keys[KEY_PRINT_SCREEN] = 0x80;
        if (pass == 10) {
            std::filesystem::rename("ScreenShot.bmp", "before.bmp");
            if (form) static_cast<UIButton*>(form->FindControl("bnSaveAs"))->Press();
            status = host->GetEditor()->GetStatusText();
        }
        if (pass == 14) {
            testRunning = host->GetTest() != nullptr;
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(status, "Could not save " + answer);
    EXPECT_TRUE(testRunning);
    const auto read = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        DecodedImage image;
        EXPECT_TRUE(DecodeImage(bytes.data(), int(bytes.size()), image)) << name;
        return image;
    };
    const DecodedImage before = read("before.bmp"), after = read("ScreenShot.bmp");
    ASSERT_GT(before.width, 600);
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.rgba.size(), after.rgba.size());
    // The 3-D view ends 29 pixels above the window's bottom and 207 left of
    // its right edge. The status line's rows just above that bottom, right of
    // the level editor's form, change; the rest of the view stays as it was.
    const int width = before.width, bottom = before.height - 29, right = width - 207;
    const auto changed = [&](int top, int end) {
        int count = 0, all = 0;
        for (int y = top; y < end; ++y)
            for (int x = 240; x < right - 2; ++x, ++all) {
                const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
                int difference = 0;
                for (size_t c = 0; c < 3; ++c) difference += std::abs(int(before.rgba[i + c]) - int(after.rgba[i + c]));
                if (difference > 30) ++count;
            }
        return double(count) / double(all);
    };
    EXPECT_GT(changed(bottom - 9, bottom - 1), 0.5);
    EXPECT_LT(changed(bottom - 200, bottom - 150), 0.05);
}

// The recorder flies the camera with the walk-through's keys: the tool keys
// W and E do not take them first, and with the walk-through tool current the
// camera takes one walk step per update, not two.
class RecorderKeys : public EditorHost {
protected:
    void SetUp() override
    {
        EditorHost::SetUp();
        keyboard.emplace(g_Keyboard, false, false);
        mouse.emplace(g_Mouse, 800, 600);
        SetInputFeed(&keys);
    }
    void TearDown() override
    {
        SetInputFeed(nullptr);
        mouse.reset();
        keyboard.reset();
        EditorHost::TearDown();
    }
    // The camera's move in one host update with the key held.
    D3DXVECTOR3 StepWith(int key)
    {
        keys.frame = InputFrame();
        keys.frame.keys[key] = 0x80;
        PollInputDevices(true);
        const D3DXVECTOR3 before = mainCamera.GetPosition();
        host->Update(1.0f / 60);
        keys.frame = InputFrame();
        PollInputDevices(true);
        host->Update(1.0f / 60);
        return mainCamera.GetPosition() - before;
    }
    HeldKeys keys;
    std::optional<ScopedSingleton<Keyboard>> keyboard;
    std::optional<ScopedSingleton<Mouse>> mouse;
};

TEST_F(RecorderKeys, TheRecordersWalkKeysReachItAndTheWalkToolDoesNotStepTwice)
{
    // Without the recorder: the walk-through tool's own step, the length of one.
    editor->SetTool(kToolWalkThrough);
    const float step = VectorLength(StepWith(KEY_W));
    ASSERT_GT(step, 0.0f);

    host->GetCinematics()->Run("Activate");
    ASSERT_TRUE(host->GetCinematics()->FliesCamera());
    EXPECT_NEAR(VectorLength(StepWith(KEY_W)), step, step * 1e-3f) << "two walk steps in one update";

    // With the select tool the recorder's keys still move the camera, and
    // W and E leave the tool alone.
    editor->SetTool(kToolSelect);
    EXPECT_NEAR(VectorLength(StepWith(KEY_W)), step, step * 1e-3f);
    EXPECT_NEAR(VectorLength(StepWith(KEY_E)), step, step * 1e-3f);
    EXPECT_EQ(editor->GetTool(), kToolSelect);

    // Deactivated, W is the move tool's key again and moves no camera.
    host->GetCinematics()->Run("Deactivate");
    EXPECT_EQ(VectorLength(StepWith(KEY_W)), 0.0f);
}

// While the camera recorder flies the camera, Space starts and stops its
// recording and does nothing else: the panels' focused buttons (the file
// panel's "Open" from start-up) are not pressed, so no file dialog opens and
// takes the walk keys. With the recorder idle again Space is the focused
// button's once more.
TEST(EditorProgram, WhileTheRecorderFliesSpaceRecordsAndPressesNoButton)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    int dialogs = 0;
    SetFileDialogHandler([&](const FileDialogRequest&, char*) {
        ++dialogs;
        return 0;
    });
    HeldKeys keys;
    SetInputFeed(&keys);
    std::string focused;
    std::vector<int> states, dialogsSeen;  // three passes after each press
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        keys.frame = InputFrame();
        if (pass == 3) {
            const UIBaseControl* control = host->GetEditor()->GetEditorForm(kFormFiles)->GetFocusControl();
            focused = control ? control->GetName().CStr() : "";
            host->GetCinematics()->Run("Activate");
        }
        if (pass == 4 || pass == 8 || pass == 12) keys.frame.keys[KEY_SPACE] = 0x80;
        if (pass == 7 || pass == 11 || pass == 15) {
            states.push_back(host->GetCinematics()->GetRecorder()->GetState());
            dialogsSeen.push_back(dialogs);
        }
        if (pass == 15) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(focused, "bnOpenScene");
    EXPECT_EQ(states, (std::vector<int>{CameraRecorder::kRecording, CameraRecorder::kIdle, CameraRecorder::kIdle}));
    EXPECT_EQ(dialogsSeen, (std::vector<int>{0, 0, 1}));
}

// The editor program closed over a change not saved asks first, by the
// close button, by Alt+F4, and while the game runs in it (the question is
// about the edited scene): Cancel keeps it running on its scene, the game
// too. With the game ended and the change undone, the close button ends it
// without a question.
TEST(EditorProgram, ClosingOverAChangeNotSavedAsksFirstAndCancelKeepsItRunning)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    ProgramRun::promptAnswer = IDCANCEL;
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<int> prompts;  // questions asked by each close
    bool gameRan = false, gameKept = false, sceneBack = false;
    int lastPass = 0;
    const Scene* edited = nullptr;
    const RenderObject* light = nullptr;
    const auto close = [] { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        keys.frame = InputFrame();
        lastPass = pass;
        if (pass == 3) {
            light = editor->CreateLight();
            edited = host->GetScene();
            close();
        } else if (pass == 5) {
            prompts.push_back(ProgramRun::prompts);
            keys.frame.keys[KEY_LEFT_ALT] = 0x80;
            keys.frame.keys[KEY_F4] = 0x80;
        } else if (pass == 7) {
            prompts.push_back(ProgramRun::prompts);
            keys.frame.keys[KEY_F5] = 0x80;
        } else if (pass == 10) {
            gameRan = GetRunningGame() != nullptr;
            close();
        } else if (pass == 12) {
            prompts.push_back(ProgramRun::prompts);
            gameKept = host->GetTest() && GetRunningGame();
            sceneBack = host->GetEditedScene() == edited && edited->ContainsOpaque(light);
            keys.frame.keys[KEY_ESCAPE] = 0x80;
        } else if (pass == 14) {
            editor->GetUndoStack()->Undo();
            close();
        } else if (pass == 20) {
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_EQ(prompts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ProgramRun::prompts, 3);
    EXPECT_TRUE(gameRan);
    EXPECT_TRUE(gameKept);
    EXPECT_TRUE(sceneBack);
    EXPECT_EQ(lastPass, 14) << "the close button did not end the program";
}

// What the window showed when a question came, and how many came.
std::vector<uint8_t> g_frameBehindQuestion;
int g_questions = 0;
int CancelAfterLookingBehind(const char*, const char*, unsigned)
{
    ++g_questions;
    int width = 0, height = 0;
    g_GraphicsDevice->ReadBackBuffer(g_frameBehindQuestion, width, height);
    return IDCANCEL;
}

// A question asked from the File menu (Exit over a change not saved) shows
// over the editor as the question finds it: the frame behind it is drawn
// with the menu closed, not the last one shown, in which the menu was open.
TEST(EditorProgram, AQuestionFromTheFileMenuShowsOverTheEditorWithTheMenuClosed)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    g_questions = 0;
    g_frameBehindQuestion.clear();
    SetMessageBoxHandler(CancelAfterLookingBehind);
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<uint8_t> closed, open;
    IntRect items{};
    // The share of the menu's items' area that differs from the frame with
    // the menu closed.
    const auto differing = [&](const std::vector<uint8_t>& frame) {
        if (frame.size() != closed.size() || items.right <= items.left) return -1.0;
        int count = 0;
        for (int y = items.top; y < items.bottom; ++y)
            for (int x = items.left; x < items.right; ++x) {
                const size_t i = (size_t(y) * size_t(g_AppWindow.GetLayoutWidth()) + size_t(x)) * 4;
                count += std::abs(frame[i] - closed[i]) + std::abs(frame[i + 1] - closed[i + 1]) +
                        std::abs(frame[i + 2] - closed[i + 2]) >
                    24;
            }
        return double(count) / double((items.right - items.left) * (items.bottom - items.top));
    };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        FileMenu& bar = *editor->GetFileMenu();
        const FileMenuPopup* file = bar.GetMenu(0);
        const FileMenuItem* exit = bar.FindItem("Exit");
        ASSERT_TRUE(file && exit);
        // Each frame presented is kept for reading.
        g_GraphicsDevice->KeepNextPresentedFrame();
        const auto pointAt = [&](const IntRect& r, bool press) {
            keys.frame.cursorX = (r.left + r.right) / 2;
            keys.frame.cursorY = (r.top + r.bottom) / 2;
            keys.frame.mouse.buttons[0] = press ? 0x80 : 0;
        };
        int width = 0, height = 0;
        switch (pass) {
        case 3:
            editor->CreateLight();
            pointAt({500, 500, 500, 500}, false);
            break;
        case 5:
            g_GraphicsDevice->ReadBackBuffer(closed, width, height);
            items = {file->items.front().rect.left, file->items.front().rect.top, file->items.back().rect.right,
                     file->items.back().rect.bottom};
            pointAt(file->titleRect, true);
            break;
        case 6: pointAt(file->titleRect, false); break;
        case 7: pointAt(exit->rect, false); break;
        case 8:
            g_GraphicsDevice->ReadBackBuffer(open, width, height);
            pointAt(exit->rect, true);
            break;
        case 9: pointAt(exit->rect, false); break;
        case 12:
            editor->GetUndoStack()->Undo();
            RequestShutdown();
            break;
        default: break;
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(g_questions, 1);
    EXPECT_GT(differing(open), 0.3) << "the menu was not open in the last frame before the question";
    EXPECT_LT(differing(g_frameBehindQuestion), 0.02) << "the open menu is still shown behind the question";
}

// What the window got while a question stood.
std::function<void()> g_meanwhile;
int CancelAfterTheWindowGotInput(const char*, const char*, unsigned)
{
    if (g_meanwhile) g_meanwhile();
    return IDCANCEL;
}

// A click on an object, a right click in the view and a key, each pushed into
// the window while a question about a change not saved stands, are not acted
// on after the answer: no object is selected, no quad menu opens, the view
// stays. Pressed once the question is gone, the same click selects.
TEST(EditorProgram, WhatTheWindowGetsWhileAQuestionStandsIsNotActedOnAfterIt)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    SetMessageBoxHandler(CancelAfterTheWindowGotInput);
    // The window's own input, no feed.
    struct Case {
        const char* what;
        std::function<void(int x, int y)> push;
    };
    const Case cases[] = {
        {"a click on an object",
         [](int x, int y) {
             input_test::QueueButton(SDL_BUTTON_LEFT, true, x, y);
             input_test::QueueButton(SDL_BUTTON_LEFT, false, x, y);
         }},
        {"a right click in the view",
         [](int x, int y) {
             input_test::QueueButton(SDL_BUTTON_RIGHT, true, x, y);
             input_test::QueueButton(SDL_BUTTON_RIGHT, false, x, y);
         }},
        {"T, the top view's key",
         [](int, int) {
             input_test::QueueKey(SDL_SCANCODE_T, true);
             input_test::QueueKey(SDL_SCANCODE_T, false);
         }},
        {"a click on the object once the question is gone", nullptr},
    };
    std::vector<std::string> acted;
    int questions = 0;
    size_t next = 0;
    int step = 0;
    MeshKV* box = nullptr;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        if (!box) {
            MeshBuilder cube;
            for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
            box = cube.Build("box.kmf").release();
            host->GetScene()->AddRenderObject(box);
            editor->CreateLight();  // a change not saved
        }
        if (next == std::size(cases)) {
            editor->GetUndoStack()->Undo();
            RequestShutdown();
            return;
        }
        const Case& c = cases[next];
        switch (step++) {
        case 0:
            // The box where a click picks it, nothing selected, no menu.
            editor->Selection().ClearSelection(true);
            editor->CloseMenus();
            host->SetView(kViewPerspective);
            g_CurrentCamera->SetPosition({0, 0, -6});
            g_CurrentCamera->SetOrientation({0, 0, 0, 1});
            g_CurrentCamera->Update(0);
            break;
        case 1: {
            const D3DXVECTOR2 at = ProjectToScreen({0, 0, 0}, g_CurrentCamera->GetView(),
                                                   g_CurrentCamera->GetProjection(), host->GetLayoutSize());
            if (c.push) {
                g_meanwhile = [&, x = int(at.x), y = int(at.y)] { c.push(x, y); };
                EXPECT_FALSE(editor->MayLeaveScene("starting a new scene")) << c.what;
                ++questions;
            } else {
                cases[0].push(int(at.x), int(at.y));
            }
            break;
        }
        case 2:
        case 3: break;
        case 4: {
            std::string did;
            if (editor->Selection().GetSelectionCount() != 0) did += " selected";
            if (editor->GetQuadMenuWidget()->IsOpen()) did += " opened the quad menu";
            if (host->GetView() != kViewPerspective) did += " turned the view";
            acted.push_back(c.what + (did.empty() ? std::string(": nothing") : ":" + did));
            step = 0;
            ++next;
            break;
        }
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetMessageBoxHandler(nullptr);
    g_meanwhile = nullptr;
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(acted,
              (std::vector<std::string>{"a click on an object: nothing", "a right click in the view: nothing",
                                        "T, the top view's key: nothing",
                                        "a click on the object once the question is gone: selected"}));
}

// The game's own Quit, answered "Yes" while the game runs inside the editor
// over a change not saved, asks the editor's question about the edited scene
// first: Cancel keeps the editor running on its scene with its game, and
// "No" then lets the game's Quit end the program.
TEST(EditorProgram, TheGamesOwnQuitInsideItAsksAboutAChangeNotSavedFirst)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    ProgramRun::answerQuit = false;
    ProgramRun::promptAnswer = IDCANCEL;
    HeldKeys keys;
    SetInputFeed(&keys);
    // The game's quit question, shown and answered "Yes" by its button.
    const auto quitGame = [] {
        const TestDriftfold* game = GetRunningGame();
        UIForm* dialog = game && game->GetGame() ? game->GetGame()->GetForm(kFormDlgYesNo) : nullptr;
        if (!dialog) return false;
        ShowQuitPrompt(game->GetScreens());
        UIBaseControl* yes = dialog->FindControl("lbYes");
        if (!yes) return false;
        yes->RaiseCallback(kUIAction);
        return true;
    };
    std::vector<int> prompts;  // questions asked after each quit
    bool quits[2] = {};
    bool gameKept = false, sceneKept = false;
    int lastPass = 0;
    const Scene* edited = nullptr;
    const RenderObject* light = nullptr;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        keys.frame = InputFrame();
        lastPass = pass;
        if (pass == 3) {
            light = host->GetEditor()->CreateLight();
            edited = host->GetScene();
        }
        if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6) quits[0] = quitGame();
        if (pass == 8) {
            prompts.push_back(ProgramRun::prompts);
            gameKept = host->GetTest() && GetRunningGame();
            sceneKept = host->GetEditedScene() == edited && edited->ContainsOpaque(light);
        }
        if (pass == 13) {
            ProgramRun::promptAnswer = IDNO;
            quits[1] = quitGame();
        }
        if (pass == 15) prompts.push_back(ProgramRun::prompts);
        if (pass == 30) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    EXPECT_TRUE(quits[0] && quits[1]) << "the game did not run, or had no quit question";
    EXPECT_EQ(prompts, (std::vector<int>{1})) << "ended at pass " << lastPass;
    EXPECT_TRUE(gameKept);
    EXPECT_TRUE(sceneKept);
    EXPECT_EQ(ProgramRun::prompts, 2);
    EXPECT_LT(lastPass, 15) << "the game's Quit answered \"No\" to the editor did not end the program";
}

// A particle system written where a test's dialogs find it, then opened in
// the editor program through the file panel: the scene's object of that name.
void WriteParticleSystem(const std::filesystem::path& path)
{
    Particles written(nullptr, static_cast<RenderTexture*>(nullptr), "glow.kps");
    ASSERT_TRUE(written.SaveTo(path.string().c_str()));
}
Particles* OpenParticleSystem(EditorTools& editor, Scene& scene)
{
    editor.PressFormButton(kFormFiles, "bnOpenSystem");
    RenderObject* object = scene.FindRenderObject("glow.kps", -1);
    return object && object->GetType() == kTypeParticles ? static_cast<Particles*>(object) : nullptr;
}
// The "$max" line of a particle file: its record count.
std::string MaxLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("$max ", 0) == 0) return line;
    return "";
}

// An edit of a particle system's own file (its record count, as a particle
// editor sets it) makes no step in the history, yet Save would write it:
// closing the editor program over it asks, by the close button and while the
// game runs inside it (about the edited scene, waiting aside); Cancel keeps
// it running on its scene with its game, "No" lets it close.
TEST(EditorProgram, AnEditOfAnObjectsOwnFileOutsideTheHistoryAsksBeforeClosing)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const std::filesystem::path level = run.folder / "Level";
    std::filesystem::create_directories(level);
    WriteParticleSystem(level / "glow.kps");
    std::vector<std::string> answers = {(level / "glow.kps").string(), (level / "glow.ksf").string()};
    SetFileDialogHandler(AnswerInTurn(answers));
    ProgramRun::promptAnswer = IDCANCEL;
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<int> prompts;  // questions asked by each close
    bool savedClean = false, gameOwnScene = false, gameKept = false, sceneKept = false;
    int lastPass = 0;
    const Scene* edited = nullptr;
    const Particles* system = nullptr;
    const auto close = [] { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        keys.frame = InputFrame();
        lastPass = pass;
        if (pass == 3) {
            Particles* opened = OpenParticleSystem(*editor, *host->GetScene());
            editor->PressFormButton(kFormFiles, "bnSaveScene");
            savedClean = opened && !editor->HasUnsavedChanges();
            if (opened) opened->SetMax(32);
            system = opened;
            edited = host->GetScene();
            close();
        } else if (pass == 5) {
            prompts.push_back(ProgramRun::prompts);
            keys.frame.keys[KEY_F5] = 0x80;
        } else if (pass == 8) {
            // The game plays over a scene of its own, as it does once a
            // mission starts: the edited one waits aside.
            const TestDriftfold* game = GetRunningGame();
            Scene* own = game ? game->GetGame()->GetScene(0) : nullptr;
            gameOwnScene = own && own != edited;
            if (gameOwnScene) host->SetScene(own, false);
            close();
        } else if (pass == 10) {
            prompts.push_back(ProgramRun::prompts);
            gameKept = host->GetTest() && GetRunningGame();
            sceneKept = host->GetEditedScene() == edited && edited->ContainsTransparent(system) && system->IsModified();
            ProgramRun::promptAnswer = IDNO;
            close();
        } else if (pass == 20) {
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_TRUE(savedClean);
    EXPECT_EQ(prompts, (std::vector<int>{1, 2})) << "ended at pass " << lastPass;
    EXPECT_TRUE(gameOwnScene);
    EXPECT_TRUE(gameKept);
    EXPECT_TRUE(sceneKept);
    EXPECT_EQ(ProgramRun::prompts, 3);
    EXPECT_EQ(lastPass, 10) << "\"No\" did not end the program";
    EXPECT_EQ(MaxLine(level / "glow.kps"), "$max 64") << "\"No\" wrote the system";
}

// "Yes" to the question before closing saves the scene and every modified
// object; when an object's file cannot be written (its folder is a plain
// file, which stops root too), the editor program stays on its scene with
// the failure on the status line and the object still modified. With the
// folder back, the next close asks again and "Yes" saves it and closes.
TEST(EditorProgram, YesOverASaveThatFailsKeepsTheEditorOnItsSceneWithTheFailureSaid)
{
    namespace fs = std::filesystem;
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const fs::path systems = run.folder / "Systems", aside = run.folder / "Systems.aside";
    const fs::path level = run.folder / "Level";
    fs::create_directories(systems);
    fs::create_directories(level);
    WriteParticleSystem(systems / "glow.kps");
    std::vector<std::string> answers = {(systems / "glow.kps").string(), (level / "made.ksf").string()};
    SetFileDialogHandler(AnswerInTurn(answers));
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<int> prompts;  // questions asked by each close
    std::string status;
    bool stayed = false;
    int lastPass = 0;
    const Scene* edited = nullptr;
    const Particles* system = nullptr;
    const auto close = [] { PostMessage(g_AppWindow.GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        keys.frame = InputFrame();
        lastPass = pass;
        if (pass == 3) {
            Particles* opened = OpenParticleSystem(*editor, *host->GetScene());
            if (opened) opened->SetMax(32);
            editor->CreateLight();
            system = opened;
            edited = host->GetScene();
            fs::rename(systems, aside);
            std::ofstream(systems) << "not a folder";
            close();
        } else if (pass == 5) {
            prompts.push_back(ProgramRun::prompts);
            status = editor->GetStatusText();
            stayed =
                host->GetScene() == edited && system && edited->ContainsTransparent(system) && system->IsModified();
            fs::remove(systems);
            fs::rename(aside, systems);
            close();
        } else if (pass == 20) {
            RequestShutdown();
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(prompts, (std::vector<int>{1})) << "ended at pass " << lastPass;
    // The close names the file it could not write.
    EXPECT_EQ(status, "Could not save glow.kps");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ProgramRun::prompts, 2);
    EXPECT_EQ(lastPass, 5) << "the save with the folder back did not end the program";
    EXPECT_EQ(MaxLine(systems / "glow.kps"), "$max 32");
    EXPECT_TRUE(fs::exists(level / "made.ksf"));
}

// The tool and file panels stand inside the window, right of the 3-D view,
// at every layout the window offers, whichever the editor started with.
TEST(EditorProgram, ThePanelsLieInsideTheWindowAtEveryLayoutItOffers)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    std::vector<std::string> sizes, misplaced;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || !host->GetEditor() || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        const EditorShellHooks& hooks = editor->GetShellHooks();
        // From the largest down, then back up: each change moves the panels.
        std::vector<WindowLayout> layouts = hooks.windowLayouts();
        std::vector<WindowLayout> order(layouts.rbegin(), layouts.rend());
        order.insert(order.end(), layouts.begin() + (layouts.empty() ? 0 : 1), layouts.end());
        for (const WindowLayout& layout : order) {
            hooks.applyLayout(layout.index);
            const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
            sizes.push_back(size);
            const IntSize window = host->GetLayoutSize();
            const IntRect view = host->GetViewportRect();
            if (window.width != layout.width || window.height != layout.height)
                misplaced.push_back(size + ": the window did not take the layout");
            for (int index : {int(kFormTools), int(kFormFiles)}) {
                const UIForm* form = editor->GetEditorForm(index);
                const D3DXVECTOR2 at = form->GetPosition(), area = form->GetArea();
                if (at.x < float(view.right) || at.y < 0 || at.x + area.x > float(window.width) ||
                    at.y + area.y > float(window.height))
                    misplaced.push_back(size + ": form " + std::to_string(index) + " at " + std::to_string(at.x) +
                                        ", " + std::to_string(at.y));
            }
        }
        RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    EXPECT_TRUE(misplaced.empty()) << ::testing::PrintToString(misplaced);
    for (const char* size : {"640 x 480", "800 x 600", "1024 x 768"})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end()) << size << " was not offered";
}

// A scene made in the editor program as a designer makes it (a mesh, a
// particle system and a spline opened from files, a light, a camera and a
// sound created, parents and children), saved through the file panel under
// the name it asks for, then opened through the panel in the background and
// saved and opened again under a new name: every object comes back with its
// kind, name, pose and parent.
TEST(EditorProgram, ASceneMadeInTheEditorIsSavedAndOpenedAgainAsItWas)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const std::filesystem::path level = run.folder / "Level";
    std::filesystem::create_directories(level);
    std::filesystem::copy_file(ProgramRun::GeneratedRun() / "KVSounds/AmbientHum.wav", level / "AmbientHum.wav");
    std::vector<std::string> answers;  // the dialogs' answers in order; none left cancels
    std::vector<bool> saveDialogs;
    SetFileDialogHandler([&](const FileDialogRequest& request, char* path) {
        saveDialogs.push_back(request.save);
        if (answers.empty()) return 0;
        std::snprintf(path, 260, "%s", answers.front().c_str());
        answers.erase(answers.begin());
        return 1;
    });
    HeldKeys keys;
    SetInputFeed(&keys);
    std::vector<SceneObjectRecord> made, opened, reopened;
    bool progressShown = false, savedFirst = false, savedAgain = false;
    int missing = -1, phase = 0;
    const Scene* before = nullptr;
    const auto path = [&](const char* name) { return (level / name).string(); };
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        keys.frame = InputFrame();
        const bool loaded = host->GetScene() != before && !editor->GetEditorForm(kFormLoadProgress)->IsVisible();
        if (phase == 0) {
            MeshBuilder cube;
            for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
            cube.Save(path("box.kmf").c_str());
            auto* written = new Particles(nullptr, static_cast<RenderTexture*>(nullptr), "spark.kps");
            written->SaveTo(path("spark.kps").c_str());
            delete written;
            Spline(nullptr, std::vector<D3DXVECTOR3>{{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, 0)
                .WriteFile(path("path.kph").c_str());
            answers = {path("box.kmf"), path("spark.kps"), path("path.kph"), path("AmbientHum.wav"), path("made.ksf")};
            for (const char* button : {"bnOpenMesh", "bnOpenSystem", "bnOpenSpline"})
                editor->PressFormButton(kFormFiles, button);
            Scene* scene = host->GetScene();
            RenderObject* mesh = scene->FindRenderObject("box.kmf", -1);
            RenderObject* system = scene->FindRenderObject("spark.kps", -1);
            RenderObject* light = editor->CreateLight();
            RenderObject* camera = editor->CreateCameraNode();
            RenderObject* sound = editor->CreateSoundNode();
            ASSERT_TRUE(mesh && system && light && camera && sound);
            mesh->SetPosition({1, 2, 3});
            mesh->SetOrientation(QuaternionFromYawPitchRoll(0.5f, 0.25f, 0));
            AttachToParent(mesh, light);
            AttachToParent(light, camera);
            AttachToParent(mesh, system);
            light->SetPosition({0, 1.5f, 0});
            camera->SetPosition({0, 0, -2});
            made = DescribeSceneObjects(scene);
            editor->PressFormButton(kFormFiles, "bnSaveScene");
            savedFirst = std::filesystem::exists(path("made.ksf"));
            // Opened again over the scene it was made in.
            answers = {path("made.ksf")};
            before = host->GetScene();
            editor->PressFormButton(kFormFiles, "bnOpenScene");
            progressShown = editor->GetEditorForm(kFormLoadProgress)->IsVisible();
            phase = 1;
        } else if (phase == 1 && loaded) {
            opened = DescribeSceneObjects(host->GetScene());
            missing = ReportMissingFiles();
            answers = {path("again.ksf")};
            editor->PressFormButton(kFormFiles, "bnSaveAsScene");
            savedAgain = std::filesystem::exists(path("again.ksf"));
            answers = {path("again.ksf")};
            before = host->GetScene();
            editor->PressFormButton(kFormFiles, "bnOpenScene");
            phase = 2;
        } else if (phase == 2 && loaded) {
            reopened = DescribeSceneObjects(host->GetScene());
            RequestShutdown();
        }
        if (pass > 3000) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    ASSERT_EQ(made.size(), 6u);
    for (int type = kTypeMesh; type <= kTypeSoundNode; ++type)
        EXPECT_EQ(
            std::count_if(made.begin(), made.end(), [type](const SceneObjectRecord& r) { return r.type == type; }), 1)
            << "no object of type " << type;
    EXPECT_TRUE(savedFirst);
    // Four opens (the sound's too), the unsaved scene's Save asking for a
    // name, an open, the save-as and the last open.
    EXPECT_EQ(saveDialogs, (std::vector<bool>{false, false, false, false, true, false, true, false}));
    EXPECT_TRUE(progressShown);
    ExpectSameSceneObjects(made, opened);
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(savedAgain);
    ExpectSameSceneObjects(made, reopened);
}

// A particle system made new in the editor program, started from another
// folder than its own, is saved by the file panel into the particle folder
// of the program's media folder. A scene holding it, saved and opened again
// in the next session, finds it there by its name, as it was saved.
TEST(EditorProgram, ANewParticleSystemIsSavedWhereTheNextSessionFindsIt)
{
    namespace fs = std::filesystem;
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const fs::path startedIn = run.folder / "Elsewhere";
    fs::create_directories(startedIn);
    fs::create_directories(run.folder / "Level");
    fs::current_path(startedIn);
    const std::string scenePath = (run.folder / "Level" / "glow.ksf").string();
    // The dialog leaves the current folder where it browsed; the program
    // takes it back to the one it started in.
    SetFileDialogHandler([&](const FileDialogRequest&, char* path) {
        fs::current_path(run.folder / "Level");
        std::snprintf(path, 260, "%s", scenePath.c_str());
        return 1;
    });
    std::string systemSaved, sceneSaved;
    fs::path afterDialog;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass != 3) return;
        EditorTools* editor = host->GetEditor();
        auto* system = new Particles(host->GetScene(), static_cast<RenderTexture*>(nullptr), "glow.kps");
        system->GetSettings()->sysEnd = 7.5f;
        editor->AddCreatedObject(system, true, "", "Create Particle System");
        editor->PressFormButton(kFormFiles, "bnSaveSystem");
        systemSaved = editor->GetStatusText();
        editor->PressFormButton(kFormFiles, "bnSaveScene");
        sceneSaved = editor->GetStatusText();
        afterDialog = fs::current_path();
        RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    EXPECT_EQ(systemSaved, "saved particle system: glow.kps");
    EXPECT_EQ(sceneSaved, "saved scene: glow.ksf");
    EXPECT_EQ(afterDialog, startedIn);
    EXPECT_TRUE(fs::is_regular_file(run.folder / "KVParticles" / "glow.kps"));
    EXPECT_FALSE(fs::exists(startedIn / "KVParticles"));

    SceneOpening opening;
    bool found = false, loaded = false;
    float sysEnd = 0;
    int missing = -1;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3 || !opening.Opened(host)) return;
        RenderObject* object = host->GetScene()->FindRenderObject("glow.kps", -1);
        if (object && object->GetType() == kTypeParticles) {
            const auto* system = static_cast<Particles*>(object);
            found = true;
            loaded = system->GetAssetName().IsLoaded() != 0;
            sysEnd = system->HasSettings() ? system->GetSettings()->sysEnd : 0;
        }
        missing = ReportMissingFiles();
        RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetFileDialogHandler(nullptr);
    EXPECT_TRUE(found);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(sysEnd, 7.5f);
    EXPECT_EQ(missing, 0);
}

// Every entry of the menu bar and the quad menu chosen in turn in the editor
// program, then Escape: afterwards the editor still takes input, a click
// picks an object under it and the view keys turn the view. Exit is left
// out (it ends the program), file dialogs are cancelled.
TEST(EditorProgram, EveryMenuEntryThenEscapeLeavesTheEditorTakingInput)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    SetFileDialogHandler([](const FileDialogRequest&, char*) { return 0; });
    HeldKeys keys;
    SetInputFeed(&keys);
    struct Entry {
        std::string label;
        bool quad;
    };
    std::vector<Entry> entries;
    std::vector<std::string> stuck;
    size_t next = 0;
    int step = 0;
    MeshKV* box = nullptr;
    Scene* editorScene = nullptr;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        Scene* scene = host->GetScene();
        keys.frame = InputFrame();
        if (entries.empty()) {
            for (size_t m = 0; m < editor->GetFileMenu()->GetMenuCount(); ++m)
                for (const FileMenuItem& item : editor->GetFileMenu()->GetMenu(m)->items)
                    if (item.callback && std::string(item.label) != "Exit") entries.push_back({item.label, false});
            QuadMenu* quad = editor->GetQuadMenuWidget();
            for (int q = 0; q < 4; ++q)
                for (int i = 0; i < quad->GetItemCount(q); ++i)
                    if (quad->GetItem(q, i)->callback) entries.push_back({quad->GetItem(q, i)->label, true});
            MeshBuilder cube;
            for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
            box = cube.Build("box.kmf").release();
            scene->AddRenderObject(box);
            editorScene = scene;
        }
        if (next >= entries.size() || pass > 20000) {
            RequestShutdown();
            return;
        }
        const Entry& entry = entries[next];
        const auto fail = [&](const char* what) { stuck.push_back(entry.label + ": " + what); };
        const int now = step++;
        switch (now) {
        case 0:
            if (entry.quad) {
                QuadMenuItem* item = editor->GetQuadMenuWidget()->FindItem(entry.label.c_str());
                item->callback(item);
            } else {
                for (size_t m = 0; m < editor->GetFileMenu()->GetMenuCount(); ++m)
                    for (FileMenuItem& item : editor->GetFileMenu()->GetMenu(m)->items)
                        if (entry.label == item.label) {
                            item.callback(&item, 0);
                            if (item.IsEnabled()) item.callback(&item, 1);
                        }
            }
            break;
        case 1: keys.frame.keys[KEY_ESCAPE] = 0x80; break;
        case 2:
            // Back to the select tool as a designer would: a right click
            // leaves the walk-through, Q picks the select tool otherwise.
            if (editor->GetTool() == kToolWalkThrough)
                keys.frame.mouse.buttons[1] = 0x80;
            else
                keys.frame.keys[KEY_Q] = 0x80;
            break;
        case 3: {
            // The box where it can be picked: in the scene, shown, nothing
            // selected, framed in a perspective view.
            if (host->GetTest()) fail("the test mode is still running");
            if (scene != editorScene || !scene->ContainsOpaque(box)) fail("the scene changed");
            editor->UnhideAll(true);
            editor->Selection().ClearSelection(true);
            host->SetView(kViewPerspective);
            g_CurrentCamera->SetPosition({0, 0, -6});
            g_CurrentCamera->SetOrientation({0, 0, 0, 1});
            g_CurrentCamera->Update(0);
            break;
        }
        case 4:
        case 5: {
            const IntSize layout = host->GetLayoutSize();
            const D3DXVECTOR2 at =
                ProjectToScreen({0, 0, 0}, g_CurrentCamera->GetView(), g_CurrentCamera->GetProjection(), layout);
            keys.frame.cursorX = int(at.x);
            keys.frame.cursorY = int(at.y);
            keys.frame.mouse.buttons[0] = now == 4 ? 0x80 : 0;
            break;
        }
        case 6:
            if (editor->Selection().GetSelectionCount() != 1) fail("a click selected nothing");
            keys.frame.keys[KEY_T] = 0x80;
            break;
        case 7: break;
        case 8:
            if (host->GetView() != kViewTop) fail("T did not turn the view");
            editor->Selection().ClearSelection(true);
            step = 0;
            ++next;
            break;
        }
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_GT(entries.size(), 60u);
    EXPECT_EQ(next, entries.size());
    for (const std::string& s : stuck) ADD_FAILURE() << s;
}

}  // namespace
