// The file panel's buttons as a designer presses them, with the file dialog
// answered by the test: opening a mesh, a particle system or a spline places
// it ahead of the camera in one undoable step; the save buttons write the
// selected object, or a copy under a name asked for; a scene never saved
// asks for its name before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileNames.h"
#include "platform/MessageBox.h"
#include "editor/EditorFiles.h"
#include "effects/Particles.h"
#include "render/RenderTexture.h"
#include "scene/LightKV.h"
#include "scene/MeshBuilder.h"
#include "core/MissingFileLog.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "scene/MissingNode.h"
#include "scene/Spline.h"
#include "tests/scene/SceneObjectRecords.h"
#include "ui/UIListBox.h"
#include "tests/editor/EditorFixture.h"
#include "tests/ui/ListBoxRows.h"

namespace editortest {
namespace {

// The editor's questions about changes not saved, and the answers they get
// in turn (none left: Cancel); other boxes are answered OK.
struct Questions {
    static inline std::vector<std::string> asked;
    static inline std::vector<int> answers;
    static int Answer(const char* text, const char*, unsigned type)
    {
        if ((type & 0xF) != MB_YESNOCANCEL) return IDOK;
        asked.emplace_back(text);
        if (answers.empty()) return IDCANCEL;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// The question before a save replaces a file read only in part (Yes or No),
// and the answers it gets in turn (none left: No); the other questions go
// to Questions.
struct ReplaceQuestions {
    static inline std::vector<std::string> asked;
    static inline std::vector<int> answers;
    static int Answer(const char* text, const char* caption, unsigned type)
    {
        if ((type & 0xF) != MB_YESNO) return Questions::Answer(text, caption, type);
        asked.emplace_back(text);
        if (answers.empty()) return IDNO;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
};

// Whether a message shows path as the path itself, or as "..." and the end
// of it from a separator on, in at most 160 characters, ending with the
// file's name.
bool ShowsPath(const std::string& shown, const std::string& path)
{
    if (shown == path) return true;
    const size_t name = path.find_last_of('/');
    return shown.size() <= 160 && shown.rfind(".../", 0) == 0 && path.size() > shown.size() - 3 &&
        path.compare(path.size() - (shown.size() - 3), std::string::npos, shown, 3) == 0 &&
        shown.size() - 3 >= path.size() - name;
}

// A path as the status line names it, in whatever temporary folder.
std::string InMessage(const std::string& path) { return ShortPathForMessage(path, 160); }

class FilePanel : public EditorTest {
public:
    void SetUp() override
    {
        EditorTest::SetUp();
        Questions::asked.clear();
        Questions::answers.clear();
        SetMessageBoxHandler(Questions::Answer);
        EditorShellHooks& hooks = editor->GetShellHooks();
        hooks.openFileDialog = [this](const char* filter, char* path, const char* folder) {
            asked.push_back({false, filter, folder});
            std::snprintf(path, 260, "%s", answer.c_str());
            return !answer.empty();
        };
        hooks.saveFileDialog = [this](const char* filter, char* path, const char* folder, const char* extension) {
            asked.push_back({true, filter, folder});
            suggested = path;
            lastExtension = extension ? extension : "";
            std::snprintf(path, 260, "%s", answer.c_str());
            return !answer.empty();
        };
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        EditorTest::TearDown();
    }
    void Press(const char* button) { editor->PressFormButton(kFormFiles, button); }
    // The editor's state dropped as a restart drops it: a new scene, nothing
    // loaded, and a log of its own.
    void DropEditorState()
    {
        host.SetScene(new Scene(camera.get()), true);
        ASSERT_EQ(g_MeshManager->GetCount(), 0);
        missing.reset();
        missing.emplace(g_MissingFileLog);
    }
    void OpenScene(const std::string& file)
    {
        answer = std::filesystem::absolute(file).string();
        Press("bnOpenScene");
    }
    std::vector<std::string> Rows(int form, const char* name) const
    {
        return ListRows(editor->GetEditorForm(form), name);
    }

    struct Asked {
        bool save;
        std::string filter;  // the first description
        std::string folder;
    };
    std::vector<Asked> asked;
    std::string answer;  // what the dialog answers; empty cancels
    std::string suggested;
    std::string lastExtension;

    // In folder: "glow.kps", a particle system whose texture is
    // "glowAtlas.tga", and "hull.kmf", a mesh whose texture is
    // "hullSkin.tga"; neither texture.
    static void WriteTexturedObjects(const std::string& folder);
};

void WriteMesh(const char* path)
{
    MeshBuilder cube;
    for (int f = 0; f < 6; ++f) cube.AddCubeFace(f);
    ASSERT_TRUE(cube.Save(path));
}

void FilePanel::WriteTexturedObjects(const std::string& folder)
{
    WriteFile(folder + "/glow.kps", "$tex \"glowAtlas.tga\"\n$texgrid 1\n$max 4\nend_file\n");
    const std::string hull = folder + "/hull.kmf";
    WriteMesh(hull.c_str());
    std::string mesh = ReadFile(hull);
    mesh.insert(mesh.find("vertex_data"), "texture_data 1 {\r\n\t0 0 \"hullSkin.tga\"\r\n}\r\n");
    WriteFile(hull, mesh);
}

void WriteParticles(const char* path)
{
    auto* system = new Particles(nullptr, static_cast<RenderTexture*>(nullptr), path);
    ASSERT_TRUE(system->SaveTo(path));
    delete system;
}

void WriteSpline(const char* path)
{
    Spline spline(nullptr, std::vector<D3DXVECTOR3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0);
    ASSERT_TRUE(spline.WriteFile(path));
}

TEST_F(FilePanel, EachKindOpensAheadOfTheCameraSelectedInOneUndoStep)
{
    struct Case {
        const char* button;
        const char* file;
        void (*write)(const char*);
        int type;
        const char* filter;
        const char* folder;
        const char* step;
        bool transparent;
    };
    const Case cases[] = {
        {"bnOpenMesh", "box.kmf", WriteMesh, kTypeMesh, "Mesh File (*.kmf)", "KVMeshes", "Open Mesh", false},
        {"bnOpenSystem", "spark.kps", WriteParticles, kTypeParticles, "Particle System (*.kps)", "KVParticles",
         "Open Particle System", true},
        {"bnOpenSpline", "path.kph", WriteSpline, kTypeSpline, "Spline File (*.kph)", "KVSplines", "Open Spline",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        c.write(c.file);
        answer = std::filesystem::absolute(c.file).string();
        asked.clear();
        const size_t steps = History().GetStepCount();
        const std::vector<RenderObject*> selectedBefore = editor->Selection().GetSelectionList();
        Press(c.button);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked[0].save);
        EXPECT_EQ(asked[0].filter, c.filter);
        EXPECT_EQ(asked[0].folder, c.folder);

        ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
        RenderObject* opened = editor->Selection().GetFirstSelected();
        EXPECT_EQ(opened->GetType(), c.type);
        EXPECT_STREQ(opened->GetName(), c.file);
        EXPECT_EQ(c.transparent ? GetScene()->ContainsTransparent(opened) : GetScene()->ContainsOpaque(opened), true);
        // On the camera's axis (from (0, 0, -10) along +Z), at least five
        // units ahead.
        const D3DXVECTOR3 at = opened->GetPositionValue(false);
        EXPECT_NEAR(at.x, 0.0f, 1e-4f);
        EXPECT_NEAR(at.y, 0.0f, 1e-4f);
        EXPECT_GE(at.z, -5.0f - 1e-4f);
        EXPECT_EQ(History().GetStepCount(), steps + 1);
        EXPECT_EQ(LastLabel(), c.step);

        History().Undo();
        EXPECT_FALSE(GetScene()->ContainsOpaque(opened) || GetScene()->ContainsTransparent(opened));
        EXPECT_EQ(editor->Selection().GetSelectionList(), selectedBefore);
        History().Redo();
        EXPECT_EQ(editor->Selection().GetFirstSelected(), opened);
    }
}

TEST_F(FilePanel, AFileThatDoesNotLoadOrACancelledDialogAddsNothing)
{
    const int objects = GetScene()->GetOpaqueCount() + GetScene()->GetTransparentCount();
    for (const char* button : {"bnOpenMesh", "bnOpenSystem", "bnOpenSpline", "bnOpenScene"}) {
        SCOPED_TRACE(button);
        answer.clear();
        Press(button);
        answer = std::filesystem::absolute("missing.bin").string();
        Press(button);
    }
    EXPECT_EQ(asked.size(), 8u);
    EXPECT_EQ(GetScene()->GetOpaqueCount() + GetScene()->GetTransparentCount(), objects);
    EXPECT_EQ(editor->Selection().GetSelectionCount(), 0);
    EXPECT_EQ(History().GetStepCount(), 0u);
}

TEST_F(FilePanel, SaveWritesTheSelectedObjectAndSaveAsACopyUnderTheNameAsked)
{
    WriteMesh("box.kmf");
    auto* mesh = new MeshKV(GetScene(), std::filesystem::absolute("box.kmf").string().c_str(), nullptr, nullptr, true);
    ASSERT_TRUE(mesh->GetAssetName().IsLoaded());
    GetScene()->AddRenderObject(mesh);
    auto* lamp = new LightKV(GetScene(), "Lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    GetScene()->AddRenderObject(lamp);

    // Nothing of the kind selected: nothing is written or asked.
    editor->Selection().SetSelection({lamp}, true);
    Press("bnSaveAsMesh");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(editor->GetStatusText(), "select one mesh to save it");

    editor->Selection().SetSelection({mesh}, true);
    answer = std::filesystem::absolute("copy.kmf").string();
    Press("bnSaveAsMesh");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(suggested, "box.kmf");
    EXPECT_EQ(lastExtension, "kmf");
    ASSERT_TRUE(std::filesystem::exists("copy.kmf"));
    // The copy is a mesh of the same geometry; the node keeps its own file.
    auto* copy = new MeshKV(GetScene(), answer.c_str(), nullptr, nullptr, true);
    ASSERT_TRUE(copy->GetAssetName().IsLoaded());
    EXPECT_EQ(copy->GetGeometry()->vertices.size(), mesh->GetGeometry()->vertices.size());
    delete copy;
    EXPECT_STREQ(mesh->GetName(), "box.kmf");

    std::filesystem::remove("box.kmf");
    Press("bnSaveMesh");
    EXPECT_EQ(asked.size(), 1u) << "saving under its own name asks nothing";
    EXPECT_TRUE(std::filesystem::exists("box.kmf"));
    EXPECT_EQ(editor->GetStatusText(), "saved mesh: box.kmf");
}

TEST_F(FilePanel, AnUnsavedSceneAsksForItsNameBeforeAnythingIsWritten)
{
    auto* lamp = new LightKV(GetScene(), "Lamp", 1, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}, true);
    GetScene()->AddRenderObject(lamp);
    ASSERT_EQ(GetScene()->GetFilePath().GetFullPath()[0], '\0');

    // Ctrl+S cancelled: nothing written, and no "(no file)" failure.
    answer.clear();
    Tick(0, 0, false, {KEY_LEFT_CTRL, KEY_S});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].folder, "KVScenes");
    EXPECT_EQ(lastExtension, "ksf");
    EXPECT_EQ(editor->GetStatusText(), "scene not saved: it has no file name yet");
    EXPECT_FALSE(std::filesystem::exists("first.ksf"));

    // "Save" on the panel with the light selected saves the scene, named now.
    editor->Selection().SetSelection({lamp}, true);
    answer = std::filesystem::absolute("first.ksf").string();
    Press("bnSaveScene");
    ASSERT_EQ(asked.size(), 2u);
    ASSERT_TRUE(std::filesystem::exists("first.ksf"));
    EXPECT_EQ(editor->GetStatusText(), "saved scene: first.ksf");
    Scene reread(nullptr);
    ASSERT_TRUE(reread.Load("first.ksf", nullptr, nullptr, nullptr, nullptr));
    const RenderObject* again = reread.FindRenderObject("Lamp", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));

    // Named now: saving again asks nothing.
    editor->Selection().SetSelection({}, true);
    editor->SaveAll();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(editor->GetStatusText(), "saved scene: first.ksf");
}

// Save As writes the modified objects with the scene as Save does: an
// object whose file cannot be written (its folder is a plain file now) is
// named on the status line and stays modified, so that the question before
// closing still asks about it; with its folder back, that question's "Yes"
// writes it.
TEST_F(FilePanel, SaveAsNamesAnObjectThatCouldNotBeWrittenAndKeepsItModified)
{
    namespace fs = std::filesystem;
    fs::create_directories("Systems");
    {
        Particles written(nullptr, static_cast<RenderTexture*>(nullptr), "glow.kps");
        ASSERT_TRUE(written.SaveTo("Systems/glow.kps"));
    }
    answer = fs::absolute("Systems/glow.kps").string();
    Press("bnOpenSystem");
    RenderObject* opened = GetScene()->FindRenderObject("glow.kps", -1);
    ASSERT_NE(opened, nullptr);
    auto* system = static_cast<Particles*>(opened);
    system->SetMax(32);
    fs::rename("Systems", "Systems.aside");
    std::ofstream("Systems") << "not a folder";

    answer = fs::absolute("renamed.ksf").string();
    Press("bnSaveAsScene");
    EXPECT_TRUE(fs::exists("renamed.ksf"));
    const std::string status = editor->GetStatusText();
    EXPECT_EQ(status.rfind("saved scene as: " + InMessage(answer) + "; could not save: glow.kps", 0), 0u) << status;
    EXPECT_TRUE(system->IsModified());
    EXPECT_TRUE(editor->HasUnsavedChanges());

    fs::remove("Systems");
    fs::rename("Systems.aside", "Systems");
    Questions::answers = {IDYES};
    EXPECT_TRUE(editor->MayCloseEditor());
    EXPECT_EQ(Questions::asked.back(), "Save the changes to \"renamed.ksf\" before closing the editor?");
    EXPECT_FALSE(system->IsModified());
}

// Without a background loader the scene opens at once, as one step.
TEST_F(FilePanel, OpenSceneReplacesTheSceneWithTheFileChosen)
{
    {
        Scene made(nullptr);
        made.AddRenderObject(new LightKV(&made, "Far", 1, {0, 0, 9}, {0, 0, 0, 1}, {1, 0, 0}, true));
        ASSERT_TRUE(SaveSceneAs(&made, "other.ksf"));
    }
    answer = std::filesystem::absolute("other.ksf").string();
    Press("bnOpenScene");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, "Scene File (*.ksf)");
    ASSERT_NE(GetScene()->FindRenderObject("Far", 0), nullptr);
    EXPECT_EQ(LastLabel(), "Open Scene");
    EXPECT_FALSE(editor->GetEditorForm(kFormLoadProgress)->IsVisible());
}

// A scene holding a mesh, a particle system and a spline opened from folders
// other than its own, and a mesh beside it, is saved, the editor's state
// dropped and the scene opened again: every object comes back. The files
// beside the scene keep their bare names; the others are named from the
// scene's folder. A file gone before the save is named on the status line.
TEST_F(FilePanel, ASceneWithObjectsFromOtherFoldersReopensWhole)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"Assets/Meshes", "Assets/Particles", "Assets/Splines", "Levels/First"})
        fs::create_directories(folder);
    WriteMesh("Assets/Meshes/box.kmf");
    WriteMesh("Assets/Meshes/gone.kmf");
    WriteParticles("Assets/Particles/spark.kps");
    WriteSpline("Assets/Splines/path.kph");
    WriteMesh("Levels/First/rock.kmf");
    const struct {
        const char* button;
        const char* file;
    } opens[] = {{"bnOpenMesh", "Assets/Meshes/box.kmf"},
                 {"bnOpenSystem", "Assets/Particles/spark.kps"},
                 {"bnOpenSpline", "Assets/Splines/path.kph"},
                 {"bnOpenMesh", "Levels/First/rock.kmf"},
                 {"bnOpenMesh", "Assets/Meshes/gone.kmf"}};
    for (const auto& open : opens) {
        answer = fs::absolute(open.file).string();
        Press(open.button);
    }
    ASSERT_EQ(GetScene()->GetOpaqueCount() + GetScene()->GetTransparentCount(), 5);
    fs::remove("Assets/Meshes/gone.kmf");

    answer = fs::absolute("Levels/First/level.ksf").string();
    Press("bnSaveAsScene");
    ASSERT_TRUE(fs::exists("Levels/First/level.ksf"));
    EXPECT_NE(editor->GetStatusText().find("; the scene will not find: gone.kmf"), std::string::npos)
        << editor->GetStatusText();
    std::ifstream in("Levels/First/level.ksf", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    for (const char* name : {"\"..\\..\\Assets\\Meshes\\box.kmf\"", "\"..\\..\\Assets\\Particles\\spark.kps\"",
                             "\"..\\..\\Assets\\Splines\\path.kph\"", "\"rock.kmf\"", "\"gone.kmf\""})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in\n" << text;

    DropEditorState();
    OpenScene("Levels/First/level.ksf");
    Scene* reopened = GetScene();
    ASSERT_NE(reopened, nullptr);
    for (const char* name : {"box.kmf", "spark.kps", "path.kph", "rock.kmf"}) {
        const RenderObject* object = reopened->FindRenderObject(name, -1);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_NE(object->GetType(), kTypeMissingNode) << name;
    }
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "gone.kmf");
}

// A file that does not read as a scene (random bytes, text with no section
// of a scene file) leaves the edited scene, its objects and its history in
// place, and the status line says the file could not be read.
TEST_F(FilePanel, AFileThatIsNoSceneLeavesTheEditedSceneAndItsHistory)
{
    std::string noise(4096, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    const std::string files[][2] = {{"noise.ksf", noise},
                                    {"letter.ksf", "Dear designer,\r\n{ 1 2 3 }\r\nend_file\r\n"}};
    Scene* edited = GetScene();
    RenderObject* light = editor->CreateLight();
    ASSERT_NE(light, nullptr);
    const size_t steps = History().GetStepCount();
    ASSERT_GT(steps, 0u);
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        std::ofstream(name, std::ios::binary) << text;
        // The light is a change not saved: the question before the open is
        // answered "drop it", and the edited scene stays all the same.
        Questions::answers = {IDNO};
        answer = std::filesystem::absolute(name).string();
        Press("bnOpenScene");
        EXPECT_EQ(GetScene(), edited);
        EXPECT_TRUE(edited->ContainsOpaque(light));
        EXPECT_EQ(edited->GetOpaqueCount() + edited->GetTransparentCount(), 1);
        EXPECT_EQ(History().GetStepCount(), steps);
        EXPECT_EQ(History().GetPosition(), steps);
        EXPECT_EQ(editor->GetStatusText(), "could not read the scene file: " + name);
        EXPECT_FALSE(editor->GetEditorForm(kFormLoadProgress)->IsVisible());
    }
    EXPECT_EQ(Questions::asked.size(), 2u);
    // The history still applies to the edited scene.
    History().Undo();
    EXPECT_FALSE(edited->ContainsOpaque(light));
    History().Redo();
    EXPECT_TRUE(edited->ContainsOpaque(light));
}

// A scene whose mesh (with a light under it), particle system and spline
// are missing when it is opened keeps them: the object list names them with
// their kind, a save writes them back and says the scene will not find
// their files, and opened again once the files are back the scene holds
// every object as it was made.
TEST_F(FilePanel, ObjectsWhoseFilesAreMissingAreSavedAndComeBackWithTheirFiles)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"Assets", "Levels"}) fs::create_directories(folder);
    WriteMesh("Assets/crate.kmf");
    WriteParticles("Assets/spark.kps");
    WriteSpline("Assets/path.kph");
    for (const auto& [button, file] :
         {std::pair{"bnOpenMesh", "Assets/crate.kmf"}, std::pair{"bnOpenSystem", "Assets/spark.kps"},
          std::pair{"bnOpenSpline", "Assets/path.kph"}}) {
        answer = fs::absolute(file).string();
        Press(button);
    }
    RenderObject* crate = GetScene()->FindRenderObject("crate.kmf", -1);
    ASSERT_NE(crate, nullptr);
    crate->SetPosition({1, 2, 3});
    RenderObject* light = editor->CreateLight();
    AttachToParent(crate, light);
    light->SetPosition({0, 1.5f, 0});
    answer = fs::absolute("Levels/level.ksf").string();
    Press("bnSaveAsScene");
    const std::vector<SceneObjectRecord> made = DescribeSceneObjects(GetScene());
    ASSERT_EQ(made.size(), 4u);

    fs::rename("Assets", "Stored");
    DropEditorState();
    OpenScene("Levels/level.ksf");
    // The particle system comes last: the transparent objects follow the others.
    const std::vector<std::string> missingFiles = {"..\\Assets\\crate.kmf", "..\\Assets\\path.kph",
                                                   "..\\Assets\\spark.kps"};
    EXPECT_TRUE(editor->GetEditorForm(kFormMissingFiles)->IsVisible());
    EXPECT_EQ(Rows(kFormMissingFiles, "lsFiles"), missingFiles);
    editor->GetEditorForm(kFormMissingFiles)->Show(false, false, false);
    editor->ShowEditorForm(kFormObjectList);
    const std::vector<std::string> listed = Rows(kFormObjectList, "lsObjects");
    for (const char* row : {"crate.kmf$lo186$Missing Mesh", "   Light01$lo186$Light",
                            "spark.kps$lo186$Missing Particles", "path.kph$lo186$Missing Spline"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), row), listed.end()) << row;
    editor->GetEditorForm(kFormObjectList)->Show(false, false, false);

    Press("bnSaveScene");
    EXPECT_EQ(editor->GetStatusText(),
              "saved scene: level.ksf; the scene will not find: " + missingFiles[0] + ", " + missingFiles[1] + ", " +
                  missingFiles[2]);
    fs::rename("Stored", "Assets");
    DropEditorState();
    OpenScene("Levels/level.ksf");
    ExpectSameSceneObjects(made, DescribeSceneObjects(GetScene()));
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
}

// The designer's round: a particle system and a mesh whose texture is
// missing are opened from the file panel (drawn without it) and saved from
// it; the file still names the texture as it did. With the texture put
// beside the file, the next opening draws with it.
TEST_F(FilePanel, AnObjectSavedWhileItsTextureIsMissingOpensWithItOnceItIsBesideIt)
{
    namespace fs = std::filesystem;
    fs::create_directories("Work");
    WriteTexturedObjects("Work");
    const struct {
        const char* open;
        const char* save;
        const char* file;
        const char* line;  // naming the texture, in the file
        const char* texture;  // put beside the file after the save
    } cases[] = {
        {"bnOpenSystem", "bnSaveSystem", "Work/glow.kps", "\n$tex \"glowAtlas.tga\"\n", "Work/glowAtlas.tga"},
        {"bnOpenMesh", "bnSaveMesh", "Work/hull.kmf", "\r\n\t0 0 \"hullSkin.tga\"\r\n", "Work/hullSkin.tga"},
    };
    auto textureOf = [](const RenderObject* object) -> const RenderTexture* {
        if (object->GetType() == kTypeParticles)
            return static_cast<const Particles*>(object)->GetSettings()->texture.get();
        return static_cast<const MeshKV*>(object)->GetTextureStage(0)->texture;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        answer = fs::absolute(c.file).string();
        Press(c.open);
        ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
        EXPECT_EQ(textureOf(editor->Selection().GetFirstSelected()), nullptr);
        Press(c.save);
        EXPECT_EQ(editor->GetStatusText().rfind("saved ", 0), 0u) << editor->GetStatusText();
        EXPECT_NE(ReadFile(c.file).find(c.line), std::string::npos) << ReadFile(c.file);

        WriteFile(c.texture, "the texture");
        DropEditorState();
        Press(c.open);
        ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
        const RenderTexture* texture = textureOf(editor->Selection().GetFirstSelected());
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(texture->GetFilePath().IsLoaded());
        EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
    }
}

// A mesh and a particle system opened from a folder of their own go into a
// scene saved in another folder, which names them by their paths from it.
// Opened again, each finds the files it names (the textures, the mesh's
// shadow volume) beside it first, then where the scene's own lookup looks:
// beside the scene. A file in both places is the one beside the object, and
// nothing is missing.
TEST_F(FilePanel, ObjectsFromAnotherFolderReopenWithTheTexturesBesideThem)
{
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::vector<const char*> folders;  // holding the files the objects name
        const char* readFrom;  // the folder they are read from
    } cases[] = {
        {"beside the objects", {"Assets"}, "Assets"},
        {"beside the scene", {"Levels"}, "Levels"},
        {"beside both", {"Levels", "Assets"}, "Assets"},
    };
    // The folder a file was read from, by its last name.
    const auto folderOf = [](const FilePath& read) {
        std::string path = read.GetFullPath();
        std::replace(path.begin(), path.end(), '\\', '/');
        return fs::path(path).parent_path().filename().string();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("Assets");
        fs::remove_all("Levels");
        fs::create_directories("Levels");
        WriteTexturedObjects("Assets");
        std::string mesh = ReadFile("Assets/hull.kmf");
        mesh.insert(mesh.rfind("end_file"), "shadow_vol_data {\r\n\t\"hullShadow.kmf\"\r\n}\r\n");
        WriteFile("Assets/hull.kmf", mesh);
        for (const std::string folder : c.folders) {
            WriteMesh((folder + "/hullShadow.kmf").c_str());
            for (const char* name : {"glowAtlas.tga", "hullSkin.tga"}) WriteFile(folder + "/" + name, "the texture");
        }
        DropEditorState();
        for (const auto& [button, file] :
             {std::pair{"bnOpenMesh", "Assets/hull.kmf"}, std::pair{"bnOpenSystem", "Assets/glow.kps"}}) {
            answer = fs::absolute(file).string();
            Press(button);
        }
        answer = fs::absolute("Levels/level.ksf").string();
        Press("bnSaveAsScene");
        EXPECT_EQ(editor->GetStatusText(), "saved scene as: " + InMessage(answer));
        const std::string text = ReadFile("Levels/level.ksf");
        EXPECT_NE(text.find("\"..\\Assets\\hull.kmf\""), std::string::npos) << text;

        DropEditorState();
        OpenScene("Levels/level.ksf");
        EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
        const auto* hull = static_cast<const MeshKV*>(GetScene()->FindRenderObject("hull.kmf", -1));
        const auto* glow = static_cast<const Particles*>(GetScene()->FindRenderObject("glow.kps", -1));
        ASSERT_TRUE(hull && hull->GetType() == kTypeMesh);
        ASSERT_TRUE(glow && glow->GetType() == kTypeParticles);
        const MeshKV* shadow = hull->GetShadowVolume();
        ASSERT_NE(shadow, nullptr);
        ASSERT_NE(hull->GetTextureStage(0)->texture, nullptr);
        ASSERT_NE(glow->GetSettings()->texture.get(), nullptr);
        for (const FilePath* read : {&shadow->GetAssetName(), &hull->GetTextureStage(0)->texture->GetFilePath(),
                                     &glow->GetSettings()->texture->GetFilePath()}) {
            EXPECT_TRUE(read->IsLoaded());
            EXPECT_EQ(folderOf(*read), c.readFrom) << read->GetFullPath();
        }
    }
}

// The missing-files form lists what the latest open missed, nothing an
// earlier one did: after a scene whose mesh is missing, a damaged file lists
// itself alone, and neither a text file nor the same scene with its mesh
// back shows the form; a scene missing another mesh lists that one alone.
TEST_F(FilePanel, TheMissingFilesFormListsOnlyWhatTheLatestOpenMissed)
{
    const auto sceneOf = [](const char* mesh) {
        return std::string("$render_objects 1 {\r\n\t0 $mesh \"") + mesh +
            "\" 0 1 0 0 0 0 0 0 1 0\r\n}\r\nend_file\r\n";
    };
    const std::string files[][2] = {{"one.ksf", sceneOf("first.kmf")},
                                    {"two.ksf", sceneOf("second.kmf")},
                                    {"noise.ksf", std::string(512, '\x9c')},
                                    {"letter.ksf", "Dear designer,\r\n{ 1 2 3 }\r\nend_file\r\n"}};
    for (const auto& [name, text] : files) std::ofstream(name, std::ios::binary) << text;
    UIForm* form = editor->GetEditorForm(kFormMissingFiles);

    OpenScene("one.ksf");
    EXPECT_TRUE(form->IsVisible());
    EXPECT_EQ(Rows(kFormMissingFiles, "lsFiles"), std::vector<std::string>{"first.kmf"});
    form->Show(false, false, false);
    WriteMesh("first.kmf");
    // A file that is no scene at all is itself what could not be loaded.
    OpenScene("noise.ksf");
    EXPECT_TRUE(form->IsVisible());
    EXPECT_EQ(Rows(kFormMissingFiles, "lsFiles"), std::vector<std::string>{"noise.ksf"});
    form->Show(false, false, false);
    for (const char* name : {"letter.ksf", "one.ksf"}) {
        OpenScene(name);
        EXPECT_FALSE(form->IsVisible()) << name;
    }
    OpenScene("two.ksf");
    EXPECT_TRUE(form->IsVisible());
    EXPECT_EQ(Rows(kFormMissingFiles, "lsFiles"), std::vector<std::string>{"second.kmf"});
}

// Closing the editor, or opening another scene, asks about the changes made
// since the scene was last saved or opened, and only then: choosing objects
// changes nothing, an undone change is none, and a save the history can no
// longer go back to counts as changed. Cancel, a question nobody saw, or a
// save that does not happen keep the scene; "No" lets it go unsaved.
TEST_F(FilePanel, ClosingOrOpeningAsksAboutChangesNotSavedAndOnlyThen)
{
    // Whether closing now asks; the question is cancelled.
    const auto closingAsks = [this] {
        const size_t before = Questions::asked.size();
        Questions::answers.clear();
        const bool mayClose = editor->MayCloseEditor();
        const bool asks = Questions::asked.size() > before;
        EXPECT_NE(mayClose, asks);
        return asks;
    };
    EXPECT_FALSE(closingAsks());
    RenderObject* light = editor->CreateLight();
    ASSERT_TRUE(closingAsks());
    EXPECT_EQ(Questions::asked.back(), "Save the changes to the new scene before closing the editor?");

    // Open cancelled at the question: no file is asked for.
    Press("bnOpenScene");
    EXPECT_EQ(Questions::asked.back(), "Save the changes to the new scene before opening another scene?");
    EXPECT_TRUE(asked.empty());
    // "Yes" with the name dialog cancelled: nothing saved, the editor stays.
    Questions::answers = {IDYES};
    answer.clear();
    EXPECT_FALSE(editor->MayCloseEditor());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    // "No" lets the scene go unsaved; "Yes" with a name saves it, after which
    // nothing asks.
    Questions::answers = {IDNO};
    EXPECT_TRUE(editor->MayCloseEditor());
    Questions::answers = {IDYES};
    answer = std::filesystem::absolute("kept.ksf").string();
    EXPECT_TRUE(editor->MayCloseEditor());
    EXPECT_TRUE(std::filesystem::exists("kept.ksf"));
    EXPECT_FALSE(closingAsks());

    // Choices of objects are no change.
    editor->ChooseSelection({light});
    editor->SelectAll();
    EXPECT_FALSE(closingAsks());
    // A change, undone, redone.
    editor->HideSelected(false);
    EXPECT_TRUE(closingAsks());
    History().Undo();
    EXPECT_FALSE(closingAsks());
    History().Redo();
    EXPECT_TRUE(closingAsks());
    // Saved hidden; the hide undone and another change made in its place:
    // as many steps as at the save, but not the scene saved.
    Questions::answers = {IDYES};
    EXPECT_TRUE(editor->MayCloseEditor());
    History().Undo();
    editor->CloneSelection();
    EXPECT_TRUE(closingAsks());
    // More changes than the history keeps: undoing all it can does not
    // reach the saved scene.
    Questions::answers = {IDYES};
    EXPECT_TRUE(editor->MayCloseEditor());
    for (uint32_t i = 0; i <= History().GetMaxSteps(); ++i) {
        editor->SelectAll();
        editor->HideSelected(false);
    }
    while (History().GetPosition() > 0) History().Undo();
    EXPECT_TRUE(closingAsks());

    // An opened scene has nothing to save until it changes.
    Questions::answers = {IDNO};
    OpenScene("kept.ksf");
    ASSERT_EQ(GetScene()->GetFilePath().GetFileName(), std::string("kept.ksf"));
    EXPECT_FALSE(closingAsks());
    History().Undo();  // the objects the open brought taken out again
    EXPECT_TRUE(closingAsks());
    EXPECT_EQ(Questions::asked.back(), "Save the changes to \"kept.ksf\" before closing the editor?");
}

// A close whose saves are settled tries every one of them, also after one
// failed: the editor stays open, and the status line names each file not
// written, the scene's and what was settled beside it.
TEST_F(FilePanel, AFailedSaveOfTheCloseLeavesTheOthersTriedAndNamesEveryFileNotWritten)
{
    editor->CreateLight();
    std::vector<std::string> tried;
    const auto beside = [&tried](const char* file, bool ok) {
        return [&tried, file, ok](std::vector<std::string>& notWritten) {
            tried.emplace_back(file);
            if (!ok) notWritten.emplace_back(file);
            return ok;
        };
    };
    host.besideScene = {beside("Level.lvl", false), beside("Script.txt", true), beside("Other.txt", false)};
    Questions::answers = {IDYES};
    const std::string scene = std::filesystem::absolute("no such folder/kept.ksf").string();
    answer = scene;
    EXPECT_FALSE(editor->MayCloseEditor());
    EXPECT_EQ(tried, (std::vector<std::string>{"Level.lvl", "Script.txt", "Other.txt"}));
    // The scene's path whole, or, in a long temporary folder, cut at its
    // folders in front of the two the message has room for.
    const std::string status = editor->GetStatusText();
    const std::string lead = "Could not save ", rest = ", Level.lvl, Other.txt";
    ASSERT_GT(status.size(), lead.size() + rest.size());
    EXPECT_EQ(status.substr(0, lead.size()), lead);
    EXPECT_EQ(status.substr(status.size() - rest.size()), rest);
    const std::string shown = status.substr(lead.size(), status.size() - lead.size() - rest.size());
    EXPECT_TRUE(ShowsPath(shown, scene)) << shown;
    EXPECT_EQ(shown.substr(shown.size() - std::strlen("/no such folder/kept.ksf")), "/no such folder/kept.ksf");
}

// A path too long for its message is cut at its folders, "..." standing for
// those in front: the file's own name and the folders just above it stay
// whole (the close's list, a scene saved as, a mesh saved as). A file's name
// is never cut, however long (an object that could not be saved).
TEST_F(FilePanel, APathTooLongForAMessageKeepsTheFilesNameAndCutsTheFoldersInFront)
{
    // Relative, so that the dialog's 260 characters hold it wherever the
    // temporary folder is; none of these folders exists.
    std::string folders;
    for (char c : {'d', 'e', 'f', 'g', 'h'}) folders += std::string(40, c) + "/";
    const std::string scene = folders.substr(41) + "kept.ksf";  // 4 folders: 172 characters
    const std::string mesh = folders + "copy.kmf";  // 5 folders: 213 characters

    editor->CreateLight();
    Questions::answers = {IDYES};
    answer = scene;
    EXPECT_FALSE(editor->MayCloseEditor());
    const std::string closing = editor->GetStatusText();
    ASSERT_EQ(closing.rfind("Could not save ", 0), 0u) << closing;
    EXPECT_TRUE(ShowsPath(closing.substr(15), scene)) << closing;
    EXPECT_EQ(closing,
              "Could not save .../" + std::string(40, 'f') + "/" + std::string(40, 'g') + "/" + std::string(40, 'h') +
                  "/kept.ksf");

    answer = scene;
    Press("bnSaveAsScene");
    const std::string savedAs = editor->GetStatusText();
    ASSERT_EQ(savedAs.rfind("could not save scene as: ", 0), 0u) << savedAs;
    EXPECT_TRUE(ShowsPath(savedAs.substr(25), scene)) << savedAs;

    WriteMesh("box.kmf");
    auto* box = new MeshKV(GetScene(), std::filesystem::absolute("box.kmf").string().c_str(), nullptr, nullptr, true);
    ASSERT_TRUE(box->GetAssetName().IsLoaded());
    GetScene()->AddRenderObject(box);
    editor->Selection().SetSelection({box}, true);
    answer = mesh;
    Press("bnSaveAsMesh");
    EXPECT_EQ(editor->GetStatusText(),
              "could not save mesh: .../" + std::string(40, 'e') + "/" + std::string(40, 'f') + "/" +
                  std::string(40, 'g') + "/" + std::string(40, 'h') + "/copy.kmf");

    // A mesh of a 70-character name whose folder is gone.
    const std::string name = std::string(66, 'm') + ".kmf";
    std::filesystem::create_directory("gone");
    WriteMesh(("gone/" + name).c_str());
    auto* longName =
        new MeshKV(GetScene(), std::filesystem::absolute("gone/" + name).string().c_str(), nullptr, nullptr, true);
    ASSERT_TRUE(longName->GetAssetName().IsLoaded());
    GetScene()->AddRenderObject(longName);
    std::filesystem::remove_all("gone");
    editor->Selection().SetSelection({longName}, true);
    editor->SaveAll();
    EXPECT_EQ(editor->GetStatusText(), "saved 0 of 1 selected objects; could not save: " + name);
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

// A scene file read only in part (the objects' brace of a shipped scene
// changed, a file cut short) opens as before, named on the status line. The
// first save over that very file asks before it replaces it: No writes
// nothing and says so, as does the close's save; Save As elsewhere writes
// without asking; Yes writes, and saves after it ask no more.
TEST_F(FilePanel, ASceneReadOnlyInPartIsNamedAndTheFirstSaveOverItAsksFirst)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/media/scenes/DFScene05.ksf", std::ios::binary);
    std::string damaged{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(damaged.find("$render_objects 3 {"), 0u);
    damaged[damaged.find('{')] = 'z';
    std::ofstream("DFScene05.ksf", std::ios::binary) << damaged;
    ReplaceQuestions::asked.clear();
    ReplaceQuestions::answers.clear();
    SetMessageBoxHandler(ReplaceQuestions::Answer);
    const std::string question = "DFScene05.ksf was read only in part. Replace the whole file with what was read?";

    OpenScene("DFScene05.ksf");
    EXPECT_STREQ(GetScene()->GetFilePath().GetFileName(), "DFScene05.ksf");
    EXPECT_EQ(GetScene()->GetOpaqueCount() + GetScene()->GetTransparentCount(), 0);
    EXPECT_EQ(editor->GetStatusText(), "DFScene05.ksf was read only in part: a save replaces it with what was read");

    Press("bnSaveScene");
    ASSERT_EQ(ReplaceQuestions::asked, std::vector<std::string>{question});
    EXPECT_EQ(editor->GetStatusText(), "scene not saved: DFScene05.ksf was read only in part and stays as it was");
    EXPECT_EQ(ReadFile("DFScene05.ksf"), damaged);
    // The close's save asks as it is settled, and No keeps the editor open.
    editor->CreateLight();
    Questions::answers = {IDYES};
    EXPECT_FALSE(editor->MayCloseEditor());
    EXPECT_EQ(ReplaceQuestions::asked.size(), 2u);
    EXPECT_EQ(ReadFile("DFScene05.ksf"), damaged);

    answer = std::filesystem::absolute("copy.ksf").string();
    Press("bnSaveAsScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists("copy.ksf"));
    answer = std::filesystem::absolute("DFScene05.ksf").string();
    Press("bnSaveAsScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 3u) << "the file read in part still asks";
    EXPECT_EQ(ReadFile("DFScene05.ksf"), damaged);
    ReplaceQuestions::answers = {IDYES};
    Press("bnSaveAsScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 4u);
    EXPECT_EQ(editor->GetStatusText(), "saved scene as: " + InMessage(answer));
    EXPECT_EQ(ReadFile("DFScene05.ksf"), ReadFile("copy.ksf"));
    Press("bnSaveScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 4u) << "written once, the file holds the scene";

    // Cut short, it is named alike.
    std::ofstream("cut.ksf", std::ios::binary) << damaged.substr(0, damaged.size() / 2);
    OpenScene("cut.ksf");
    EXPECT_STREQ(GetScene()->GetFilePath().GetFileName(), "cut.ksf");
    EXPECT_EQ(editor->GetStatusText(), "cut.ksf was read only in part: a save replaces it with what was read");
}

// A particle system whose file was read only in part (a word in it that is
// no key) opens as before, named on the status line. The first save over
// that very file, by Save, Save As, a save of the selection or a save of a
// mesh it hangs under, asks before it replaces it: No writes nothing and
// says so; Save As elsewhere writes without asking; Yes writes, and saves
// after it ask no more.
TEST_F(FilePanel, AParticleSystemReadOnlyInPartIsNamedAndTheFirstSaveOverItAsksFirst)
{
    const std::string damaged = "$max 4\n$alfa 0.5\n$texgrid 2\nend_file\n";
    WriteFile("part.kps", damaged);
    ReplaceQuestions::asked.clear();
    ReplaceQuestions::answers.clear();
    SetMessageBoxHandler(ReplaceQuestions::Answer);
    const std::string question = "part.kps was read only in part. Replace the whole file with what was read?";
    const std::string kept = "part.kps was read only in part and stays as it was";

    answer = std::filesystem::absolute("part.kps").string();
    Press("bnOpenSystem");
    ASSERT_EQ(editor->Selection().GetSelectionCount(), 1);
    auto* system = static_cast<Particles*>(editor->Selection().GetFirstSelected());
    EXPECT_EQ(system->GetRecordCount(), 4);
    EXPECT_EQ(system->GetSettings()->texGrid, 2);
    EXPECT_EQ(editor->GetStatusText(), "part.kps was read only in part: a save replaces it with what was read");

    Press("bnSaveSystem");
    ASSERT_EQ(ReplaceQuestions::asked, std::vector<std::string>{question});
    EXPECT_EQ(editor->GetStatusText(), "particle system not saved: " + kept);
    editor->SaveAll();
    EXPECT_EQ(ReplaceQuestions::asked.size(), 2u);
    EXPECT_EQ(editor->GetStatusText(), "objects not saved: " + kept);
    EXPECT_EQ(ReadFile("part.kps"), damaged);

    answer = std::filesystem::absolute("copy.kps").string();
    Press("bnSaveAsSystem");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists("copy.kps"));
    answer = std::filesystem::absolute("part.kps").string();
    Press("bnSaveAsSystem");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 3u) << "the file read in part still asks";
    EXPECT_EQ(ReadFile("part.kps"), damaged);
    ReplaceQuestions::answers = {IDYES};
    Press("bnSaveSystem");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 4u);
    EXPECT_EQ(editor->GetStatusText(), "saved particle system: part.kps");
    EXPECT_EQ(ReadFile("part.kps"), ReadFile("copy.kps"));
    Press("bnSaveSystem");
    editor->SaveAll();
    EXPECT_EQ(ReplaceQuestions::asked.size(), 4u) << "written once, the file holds the system";

    // A mesh's save writes its modified descendants: one read only in part
    // asks alike.
    WriteFile("child.kps", damaged);
    WriteMesh("hull.kmf");
    answer = std::filesystem::absolute("child.kps").string();
    Press("bnOpenSystem");
    auto* child = static_cast<Particles*>(editor->Selection().GetFirstSelected());
    answer = std::filesystem::absolute("hull.kmf").string();
    Press("bnOpenMesh");
    AttachToParent(editor->Selection().GetFirstSelected(), child);
    child->SetMax(6);
    Press("bnSaveMesh");
    ASSERT_EQ(ReplaceQuestions::asked.size(), 5u);
    EXPECT_EQ(ReplaceQuestions::asked.back(),
              "child.kps was read only in part. Replace the whole file with what was read?");
    EXPECT_EQ(editor->GetStatusText(), "mesh not saved: child.kps was read only in part and stays as it was");
    EXPECT_EQ(ReadFile("child.kps"), damaged);
}

// A scene whose particle system and that system's effect were read only in
// part names both as it opens. A save of the scene writes them only when
// the system is modified: then the first one asks about each file before
// anything is written, and an answer other than Yes leaves the scene and
// both files as they were, for the close's save too; Yes to both writes
// them, and later saves ask no more.
TEST_F(FilePanel, FilesReadInPartOfASceneAreNamedAsItOpensAndItsSavesAskBeforeReplacingThem)
{
    const std::string system = "$max 4\n$alfa 0.5\nend_file\n";
    const std::string effect = "$end 1.000000\n$flagz 0\n}\nend_file\n";
    WriteFile("part.kps", system);
    WriteFile("pulse.eff", effect);
    const std::string scene =
        "$render_objects 1 {\r\n"
        "\t0 $particles\t\"part.kps\"\t0 1 0 0 0 0 0 0 1 0\r\n"
        "}\r\n"
        "$effects 1 {\r\n"
        "\t\"pulse.eff\" \"part.kps\" 0 $play 1\r\n"
        "}\r\n"
        "end_file\r\n";
    WriteFile("fx.ksf", scene);
    ReplaceQuestions::asked.clear();
    ReplaceQuestions::answers.clear();
    SetMessageBoxHandler(ReplaceQuestions::Answer);

    OpenScene("fx.ksf");
    ASSERT_EQ(GetScene()->GetTransparentCount(), 1);
    auto* part = static_cast<Particles*>(GetScene()->GetTransparentObject(0));
    ASSERT_NE(part->GetEffect(), nullptr);
    EXPECT_EQ(editor->GetStatusText(),
              "part.kps and pulse.eff were read only in part: a save replaces them with what was read");

    // Neither file is written while the system is as it was read.
    Press("bnSaveScene");
    EXPECT_TRUE(ReplaceQuestions::asked.empty());
    EXPECT_EQ(editor->GetStatusText(), "saved scene: fx.ksf");
    const std::string saved = ReadFile("fx.ksf");

    part->SetMax(6);
    ReplaceQuestions::answers = {IDYES, IDNO};
    Press("bnSaveScene");
    EXPECT_EQ(
        ReplaceQuestions::asked,
        (std::vector<std::string>{"part.kps was read only in part. Replace the whole file with what was read?",
                                  "pulse.eff was read only in part. Replace the whole file with what was read?"}));
    EXPECT_EQ(editor->GetStatusText(), "scene not saved: pulse.eff was read only in part and stays as it was");
    EXPECT_EQ(ReadFile("part.kps"), system);
    EXPECT_EQ(ReadFile("pulse.eff"), effect);
    // The close's save asks as it is settled, and No keeps the editor open.
    Questions::answers = {IDYES};
    EXPECT_FALSE(editor->MayCloseEditor());
    EXPECT_EQ(ReplaceQuestions::asked.size(), 3u);
    EXPECT_EQ(ReadFile("part.kps"), system);
    EXPECT_EQ(ReadFile("fx.ksf"), saved);
    answer = std::filesystem::absolute("copy.ksf").string();
    Press("bnSaveAsScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 4u) << "the scene's Save As writes the system's own file";
    EXPECT_FALSE(std::filesystem::exists("copy.ksf"));

    ReplaceQuestions::answers = {IDYES, IDYES};
    Press("bnSaveScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 6u);
    EXPECT_EQ(editor->GetStatusText(), "saved 1 dirty object(s) and scene: fx.ksf");
    EXPECT_NE(ReadFile("part.kps").find("$max 6\n"), std::string::npos);
    EXPECT_NE(ReadFile("pulse.eff").find("$flags 0\n"), std::string::npos);
    part->SetMax(7);
    Press("bnSaveScene");
    EXPECT_EQ(ReplaceQuestions::asked.size(), 6u) << "written once, the files hold what was read";
    EXPECT_NE(ReadFile("part.kps").find("$max 7\n"), std::string::npos);
}

// What the status line says as an open ends (a scene read only in part, a
// particle system of a scene read only in part) lasts as long as any other
// message, counted from when the forms the open puts up are closed: the
// missing-files form of a file cut short, or of a file found nowhere.
TEST_F(FilePanel, WhatTheStatusLineSaysAsAnOpenEndsLastsItsTimeOnceTheOpensFormsAreClosed)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/media/scenes/DFScene05.ksf", std::ios::binary);
    const std::string shipped{std::istreambuf_iterator<char>(in), {}};
    WriteFile("cut.ksf", shipped.substr(0, shipped.size() / 2));
    WriteFile("part.kps", "$max 4\n$alfa 0.5\nend_file\n");
    WriteFile("fx.ksf",
              "$render_objects 2 {\r\n"
              "\t0 $particles\t\"part.kps\"\t0 1 0 0 0 0 0 0 1 0\r\n"
              "\t1 $mesh \"gone.kmf\" 0 1 5 0 0 0 0 0 1 0\r\n"
              "}\r\n"
              "end_file\r\n");
    const struct {
        const char* scene;
        const char* status;
    } cases[] = {
        {"cut.ksf", "cut.ksf was read only in part: a save replaces it with what was read"},
        {"fx.ksf", "part.kps was read only in part: a save replaces it with what was read"},
    };
    UIForm* missing = editor->GetEditorForm(kFormMissingFiles);
    ASSERT_NE(missing, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        DropEditorState();
        OpenScene(c.scene);
        ASSERT_EQ(editor->GetStatusText(), c.status);
        ASSERT_TRUE(missing->IsVisible());
        for (int tick = 0; tick < 600; ++tick) editor->UpdateIdle(kTick);
        EXPECT_GT(editor->GetStatusTime(), 0.0f) << "said while the missing files are listed";
        editor->PressFormButton(kFormMissingFiles, "bnClose");
        ASSERT_FALSE(missing->IsVisible());
        for (int tick = 0; tick < 170; ++tick) editor->UpdateIdle(kTick);
        EXPECT_GT(editor->GetStatusTime(), 0.0f) << "said for its time once the form is closed";
        for (int tick = 0; tick < 20; ++tick) editor->UpdateIdle(kTick);
        EXPECT_EQ(editor->GetStatusTime(), 0.0f);
    }
    // As any other message, with no form up.
    editor->ShowStatus("a message");
    for (int tick = 0; tick < 170; ++tick) editor->UpdateIdle(kTick);
    EXPECT_GT(editor->GetStatusTime(), 0.0f);
    for (int tick = 0; tick < 20; ++tick) editor->UpdateIdle(kTick);
    EXPECT_EQ(editor->GetStatusTime(), 0.0f);
}

}  // namespace
}  // namespace editortest
