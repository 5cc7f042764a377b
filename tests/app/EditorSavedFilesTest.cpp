// Files the editor program saves open again as they were saved: a shipped
// scene changed and saved in a folder of the designer's own keeps its
// backdrop in the next session (and a scene naming its backdrop in a folder
// of its own finds the picture beside the scene), and the level editor's
// level names a script from another folder so that opening the level finds
// it, saying on the status line which scripts it will not find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EditorProgramHands.h"
#include "ProgramHarness.h"
#include "app/Dialogs.h"
#include "app/SceneEditor.h"
#include "core/InputFeed.h"
#include "core/Keyboard.h"
#include "core/MissingFileLog.h"
#include "editor/EditorForms.h"
#include "editor/EditorTools.h"
#include "render/RenderTexture.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "ui/UIButton.h"
#include "ui/UIForm.h"
#include "ui/UIListBox.h"

namespace {

namespace fs = std::filesystem;

// What the editor showed once the scene the file dialog gives had opened:
// the missing files, and whether its backdrop "back.kmf" has its picture and
// where it stands.
struct OpenedBackdrop {
    int missing = -1;
    std::string missingText;
    bool pictured = false;
    D3DXVECTOR3 at{0, 0, 0};
};
OpenedBackdrop OpenBackdropScene(ProgramRun& run)
{
    OpenedBackdrop seen;
    SceneOpening opening;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3) return;
        if (opening.Opened(host)) {
            seen.missing = g_MissingFileLog ? g_MissingFileLog->GetCount() : -1;
            seen.missingText = g_MissingFileLog ? g_MissingFileLog->ToText() : "";
            const RenderObject* back = host->GetScene()->FindRenderObject("back.kmf", -1);
            if (back && back->GetType() == kTypeMesh) {
                const RenderTexture* picture = static_cast<const MeshKV*>(back)->GetTextureStage(0)->texture;
                seen.pictured = picture && picture->GetFilePath().IsLoaded();
                seen.at = back->GetPositionValue(false);
            }
            RequestShutdown();
        }
        if (pass > 3000) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    ProgramRun::onPass = nullptr;
    return seen;
}

// The designer's round with a shipped scene: DFScene05 opened from the
// game's scene folder, its backdrop moved, saved into a folder of the
// designer's own. In the next session the saved scene opens with nothing
// missing and the backdrop's picture on it, where it was moved to.
TEST(EditorProgram, AShippedSceneSavedInAFolderOfOneOwnOpensWithItsBackdrop)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const fs::path scenes = run.folder / "Testing/Vantrel/Media/Scenes";
    fs::create_directories(scenes);
    for (const char* name : {"DFScene05.ksf", "back.kmf", "background1.jpg"})
        fs::copy_file(ProgramRun::GeneratedRun() / "Testing/Vantrel/Media/Scenes" / name, scenes / name);
    fs::create_directories(run.folder / "Mine");
    const std::string saved = (run.folder / "Mine" / "Moved05.ksf").string();
    std::vector<std::string> answers = {(scenes / "DFScene05.ksf").string(), saved};
    SetFileDialogHandler(AnswerInTurn(answers));
    const D3DXVECTOR3 moved(3, -40, 2);
    SceneOpening opening;
    std::string status;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host || pass < 3) return;
        EditorTools* editor = host->GetEditor();
        if (opening.Opened(host)) {
            if (RenderObject* back = host->GetScene()->FindRenderObject("back.kmf", -1)) back->SetPosition(moved);
            editor->PressFormButton(kFormFiles, "bnSaveAsScene");
            status = editor->GetStatusText();
            RequestShutdown();
        }
        if (pass > 3000) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    EXPECT_EQ(status.rfind("saved scene as: ", 0), 0u) << status;
    EXPECT_EQ(status.find("will not find"), std::string::npos) << status;

    answers = {saved};
    const OpenedBackdrop seen = OpenBackdropScene(run);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(seen.missing, 0) << seen.missingText;
    EXPECT_TRUE(seen.pictured);
    EXPECT_EQ(seen.at, moved);
}

// A shipped scene whose backdrop is named by its path from the scene's
// folder ("sub\back.kmf"), its picture left beside the scene and not beside
// the backdrop's mesh: the editor opens it (through the background loader,
// which reads the files ahead) with the picture on the backdrop, and the
// missing-file list has nothing.
TEST(EditorProgram, ABackdropInAFolderOfItsOwnFindsThePictureBesideTheScene)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    const fs::path shipped = ProgramRun::GeneratedRun() / "Testing/Vantrel/Media/Scenes";
    const fs::path scenes = run.folder / "Testing/Vantrel/Media/Scenes";
    fs::create_directories(scenes / "sub");
    fs::copy_file(shipped / "back.kmf", scenes / "sub" / "back.kmf");
    fs::copy_file(shipped / "background1.jpg", scenes / "background1.jpg");
    std::string text = ReadText(shipped / "DFScene05.ksf");
    const size_t named = text.find("\"back.kmf\"");
    ASSERT_NE(named, std::string::npos) << text;
    text.replace(named, 10, "\"sub\\back.kmf\"");
    std::ofstream(scenes / "DFScene05.ksf", std::ios::binary) << text;
    std::vector<std::string> answers = {(scenes / "DFScene05.ksf").string()};
    SetFileDialogHandler(AnswerInTurn(answers));
    const OpenedBackdrop seen = OpenBackdropScene(run);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(seen.missing, 0) << seen.missingText;
    EXPECT_TRUE(seen.pictured);
    EXPECT_FALSE(fs::exists(run.folder / "data/Vantrel/MissingFiles.txt"))
        << ReadText(run.folder / "data/Vantrel/MissingFiles.txt");
}

// The level editor's level, opened from a folder of the designer's own
// (naming a shipped script and one whose file is gone), with a script of
// that folder added, saved there as another level: the status line names
// the script that opening the level will not find, and the level opened
// again plays the added script for its whole length, not "0m 0s".
TEST(EditorProgram, TheLevelEditorsSaveNamesScriptsSoTheyAreFoundAndSaysWhichAreNot)
{
    ProgramRun run;
    ASSERT_TRUE(run.CopyPackedMedia());
    ASSERT_TRUE(run.CopyEditorMedia());
    ScopedMediaRoot root(run.folder.string());
    fs::create_directories(run.folder / "Testing/Vantrel/Media");
    const fs::path mine = run.folder / "Mine";
    fs::create_directories(mine);
    std::ofstream(mine / "Start.lvl", std::ios::binary) << "$bg 1\r\n$sn \"Mine\"\r\n$hi 100\r\n$dur 0\r\n$scripts 2 "
                                                           "{\r\n\t\"DFScript01_1.txt\"\r\n\t\"Gone.txt\"\r\n}\r\n";
    std::ofstream(mine / "Wave.txt", std::ios::binary) << "$df 1\r\n$dur 71.000000\r\n";
    const std::string level = (mine / "Mine.lvl").string();
    std::vector<std::string> answers = {(mine / "Start.lvl").string(), (mine / "Wave.txt").string(), level, level};
    SetFileDialogHandler(AnswerInTurn(answers));
    HeldKeys keys;
    SetInputFeed(&keys);
    std::string status;
    std::vector<std::string> rows;
    ProgramRun::onPass = [&](int pass) {
        SceneEditor* host = g_SceneEditor;
        if (!host) return;
        keys.frame = InputFrame();
        UIForm* form = host->GetLevelEditorForm();
        if (pass == 3) keys.frame.keys[KEY_F5] = 0x80;
        if (pass == 6) {
            PressIn(form, "bnOpen");
            PressIn(form, "bnAdd");
            PressIn(form, "bnSaveAs");
            status = host->GetEditor()->GetStatusText();
            PressIn(form, "bnOpen");
            rows = ListRows(form, "lsScripts");
        }
        if (pass == 8) RequestShutdown();
    };
    EXPECT_EQ(run.RunEditor(), 0);
    SetInputFeed(nullptr);
    SetFileDialogHandler(nullptr);
    EXPECT_EQ(status, "Saved " + level + "; the level will not find: Gone.txt");
    EXPECT_NE(ReadText(level).find("\t\"DFScript01_1.txt\"\r\n\t\"Gone.txt\"\r\n\t\"..\\..\\..\\Mine\\Wave.txt\"\r\n"),
              std::string::npos)
        << ReadText(level);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "Wave.txt   $lo130$1m 11s $lo190$1");
}

}  // namespace
