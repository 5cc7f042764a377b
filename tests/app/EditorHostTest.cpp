// The scene host in editor mode with its editing tools: replacing the scene
// clears the history before the old scene goes, and a test run leaves the
// editor's scene, tool and camera as they were. Then the editor program
// itself, on the generated media.
#include <gtest/gtest.h>

#include <memory>

#include "HostFixture.h"
#include "ProgramHarness.h"
#include "app/AppWindow.h"
#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/Messages.h"
#include "core/MissingFileLog.h"
#include "editor/commands/UndoStack.h"
#include "editor/menus/QuadMenu.h"
#include "editor/recorder/CinematicsCommands.h"
#include "game/TestDriftfold.h"
#include "game/leveleditor/LevelEditor.h"
#include "ui/UIButton.h"
#include "physics/PhysicsWorld.h"
#include "scene/CameraKV.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"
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
    editor->SetSelection({deleted}, true);
    editor->DeleteSelected();  // the history owns it now
    editor->SetSelection({kept}, false);

    auto* opened = new Scene(nullptr);
    Node* fresh = AddNode(opened, "fresh");
    editor->OnSceneLoaded(opened);
    EXPECT_EQ(host->GetScene(), opened);
    EXPECT_EQ(editor->GetSelectionCount(), 0);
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

TEST_F(EditorHost, ATestRunLeavesTheEditorsSceneToolAndCameraAsTheyWere)
{
    Scene* scene = host->GetScene();
    Node* node = AddNode(scene, "node");
    editor->SetTool(kToolRotate);
    editor->SetSelection({node}, false);
    host->SetView(1);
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

// A feed that hands the program the same frame until the test changes it.
struct HeldKeys : InputFeed {
    InputFrame frame;
    bool Read(InputFrame& out) override
    {
        out = frame;
        return true;
    }
};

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
            shownWithGame = form && form->GetState() == 2 && form->GetControlCount() > 0;
            if (form) {
                static_cast<UIButton*>(form->FindControl("bnScript"))->Press();
                scriptPanel = GetLevelEditorMode() == 2 && form->FindControl("lsKeys")->IsVisible();
                static_cast<UIButton*>(form->FindControl("bnClose"))->Press();
            }
        } else if (pass == 8) {
            closed = form && form->GetState() != 2;
            keys.frame.keys[KEY_F2] = 0x80;
        } else if (pass == 10) {
            shownAgain = form && form->GetState() == 2;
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

}  // namespace
