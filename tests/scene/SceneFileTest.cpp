#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/AsyncLoader.h"
#include "core/MemoryFile.h"
#include "render/CubeTexture.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/CameraNode.h"
#include "scene/CameraNodeList.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneAssetNames.h"
#include "scene/SceneFile.h"
#include "scene/SceneLoadRequest.h"
#include "scene/SceneManager.h"
#include "scene/Spline.h"
#include "scene/SplineList.h"
#include "tests/scene/SceneFileFixture.h"

namespace {

class SceneFileTest : public SceneFileFixture {
protected:
    void SetUp() override
    {
        SceneFileFixture::SetUp();
        Spline line(nullptr, {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 1}}, 0);
        line.SaveAs(Path("path.kph").c_str());
    }
    static int CountNodes(const Scene* s) { return s->GetOpaqueCount() + s->GetTransparentCount(); }
};

// Every node kind in one file, a missing mesh with a child, and lines after
// the kinds that are read but not built.
const char* const kMixedScene =
    "$render_objects 8 {\r\n"
    "\t0 $mesh \"hull.kmf\" 0 1 1 2 3 0 0 0 1 0\r\n"
    "\t1 $mesh \"gone.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n"
    "\t2 $light\t\"Lamp\"\t0 1 0 1 0 0 0 0 1 1 1 0.5 0.25 1 20 1 \"gone.kmf\" 0\r\n"
    "\t3 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "\t4 $sound\t\"hum.wav\"\t0 1 0 0 0 0 0 0 1 0 1 0.5 100 0\r\n"
    "\t5 $particles\t\"smoke.kps\"\t0 1 0 0 0 0 0 0 1 0\r\n"
    "\t6 $spline\t\"path.kph\"\t2 0 5 0 0 0 0 0 1 1 \"hull.kmf\" 0\r\n"
    "\t7 $camera\t\"Cam\"\t1 1 0 5 -10 0 0 0 1 0.8 0\r\n"
    "}\r\n"
    "$view {\r\n\t$pos 0 40 -1\r\n\t$dir 0 -1 0\r\n\t$proj perspective 0.9\r\n\t$znear 2\r\n\t$zfar 500\r\n}\r\n"
    "$scene {\r\n\t$backcolor 0 0 0.5\r\n\t$globamb 0.25 0.25 0.25\r\n\t$fog 1\r\n\t$fognear 10\r\n}\r\n"
    "end_file\r\n";

TEST_F(SceneFileTest, EveryKindLoadsAndAMissingMeshLeavesItsChildAtTopLevel)
{
    Scene* scene = Load(WriteText("mixed.ksf", kMixedScene));

    auto* mesh = scene->FindRenderObject("hull.kmf", 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(scene->FindRenderObject("gone.kmf", -1), nullptr);
    // The mesh and the sound the file names are both missing (the sound
    // device opens on the null driver the tests run with).
    ASSERT_EQ(g_MissingFileLog->GetCount(), 2);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingMesh);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "gone.kmf");
    EXPECT_EQ(g_MissingFileLog->GetRecord(1).kind, kMissingSound);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(1).name, "hum.wav");

    auto* lamp = static_cast<LightKV*>(scene->FindRenderObject("Lamp", 0));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetParent(), nullptr);
    EXPECT_EQ(lamp->GetLightType(), D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(lamp->GetRange(), 20.0f);
    EXPECT_FLOAT_EQ(lamp->GetDiffuseColor().y, 0.5f);
    EXPECT_FLOAT_EQ(lamp->GetDiffuseColor().z, 0.25f);

    // The lines after the sound and particle lines are read in step.
    auto* sun = static_cast<LightKV*>(scene->FindRenderObject("Sun", 0));
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->IsOn());
    EXPECT_NE(sun->GetLightType(), D3DLIGHT_POINT);
    EXPECT_EQ(sun->GetPositionValue(false), D3DXVECTOR3(0, 10, 0));
    RenderObject* spline = scene->FindRenderObject("path.kph", 2);
    ASSERT_NE(spline, nullptr);
    EXPECT_FALSE(spline->IsVisible());
    EXPECT_EQ(spline->GetParent(), mesh);
    auto* cam = static_cast<CameraNode*>(scene->FindRenderObject("Cam", 1));
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->GetFOV(), 0.8f);
    EXPECT_EQ(CountNodes(scene), 5);

    EXPECT_EQ(scene->GetSettings()->backgroundColor, 0xff00007fu);
    EXPECT_EQ(scene->GetSettings()->fog.enabled, 1);
    EXPECT_FLOAT_EQ(scene->GetSettings()->fog.nearDistance, 10.0f);
    EXPECT_EQ(scene->GetCamera()->GetPosition(), D3DXVECTOR3(0, 40, -1));
    EXPECT_NEAR(scene->GetCamera()->GetLook().y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(scene->GetCamera()->GetFOV(), 0.9f);
    EXPECT_FLOAT_EQ(scene->GetCamera()->GetFar(), 500.0f);
}

// Some editors save a UTF-8 byte-order mark in front of the text: the file
// still reads whole, its first section included, and equals the one without.
TEST_F(SceneFileTest, AByteOrderMarkInFrontReadsAsTheSameScene)
{
    Scene* plain = Load(WriteText("plain.ksf", kMixedScene));
    const std::string expected = WriteSceneText(plain);
    Scene* marked = Load(WriteText("marked.ksf", std::string("\xEF\xBB\xBF") + kMixedScene));
    EXPECT_EQ(CountNodes(marked), CountNodes(plain));
    EXPECT_NE(marked->FindRenderObject("hull.kmf", 0), nullptr);
    EXPECT_NE(marked->FindRenderObject("Lamp", 0), nullptr);
    EXPECT_EQ(WriteSceneText(marked), expected);
}

TEST_F(SceneFileTest, TheBackgroundLoaderBuildsTheSceneAndCountsItsObjects)
{
    WriteText("mixed.ksf", kMixedScene);
    LoadNode request;
    std::strcpy(request.name, "mixed.ksf");
    std::strcpy(request.folder, dir.string().c_str());
    AsyncLoader::LoadNow(request);
    ASSERT_NE(request.result, nullptr);
    ASSERT_NE(request.request, nullptr);
    EXPECT_EQ(request.request->GetObjectCount(), 8);
    EXPECT_EQ(request.request->GetObjectsRead(), 8);
    auto* scene = static_cast<Scene*>(request.result);
    EXPECT_NE(scene->FindRenderObject("Sun", 0), nullptr);
}

// The worker's reading fetches every file the scene needs: with the folder
// emptied after it, the scene is still built whole and misses nothing. The
// counters follow the building, not the reading.
TEST_F(SceneFileTest, TheBackgroundLoadersWorkerReadsEveryFileTheSceneNeeds)
{
    WriteText("tex.tga", std::string(18, '\0'));
    std::unique_ptr<MeshKV> textured = Cube().Build("textured.kmf");
    textured->SetStageTexture(0, new RenderTexture("tex.tga", dir.string().c_str(), nullptr, 0, 0, 0), true);
    ASSERT_TRUE(textured->WriteFile(Path("textured.kmf").c_str()));
    textured.reset();
    WriteText("worker.ksf",
              "$render_objects 2 {\r\n"
              "\t0 $mesh \"textured.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n"
              "\t1 $spline\t\"path.kph\"\t0 1 0 0 0 0 0 0 1 0\r\n"
              "}\r\nend_file\r\n");
    const int missingBefore = g_MissingFileLog->GetCount();
    std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("worker.ksf", dir.string().c_str());
    while (!request->ReadStep()) {
    }
    EXPECT_EQ(request->GetObjectCount(), 2);
    EXPECT_EQ(request->GetObjectsRead(), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());

    ASSERT_TRUE(request->BuildsOnWorker());
    while (!request->BuildStep(std::chrono::steady_clock::duration::max())) {
    }
    EXPECT_EQ(request->GetObjectsRead(), 2);
    std::unique_ptr<Scene> scene(static_cast<Scene*>(request->Complete()));
    ASSERT_EQ(CountNodes(scene.get()), 2);
    auto* mesh = static_cast<MeshKV*>(scene->FindRenderObject("textured.kmf", 0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetTextureStage(0)->texture, nullptr);
    EXPECT_TRUE(mesh->GetTextureStage(0)->texture->GetFilePath().IsLoaded());
    EXPECT_NE(scene->FindRenderObject("path.kph", 0), nullptr);
    EXPECT_EQ(g_MissingFileLog->GetCount(), missingBefore) << g_MissingFileLog->ToText();
}

// The node lines of a scene file's text, each as its tokens after the index.
std::vector<std::vector<std::string>> NodeLines(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    const size_t start = text.find("$render_objects");
    const size_t end = text.find("}", start);
    if (start == std::string::npos || end == std::string::npos) return lines;
    std::istringstream section(text.substr(start, end - start));
    std::string line;
    std::getline(section, line);
    while (std::getline(section, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
        if (!tokens.empty()) tokens.erase(tokens.begin());
        lines.push_back(tokens);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The editor's loader keeps a node whose file is missing (a mesh with a
// child, a particle system, a sound) in its place: a save writes every line
// back as it was read, and with the mesh's file back the saved scene loads
// it under its child.
TEST_F(SceneFileTest, TheBackgroundLoaderKeepsNodesWhoseFilesAreMissingForTheSaveToWriteBack)
{
    WriteText("mixed.ksf", kMixedScene);
    std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("mixed.ksf", dir.string().c_str());
    while (!request->ReadStep()) {
    }
    std::unique_ptr<Scene> scene(static_cast<Scene*>(request->Complete()));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(CountNodes(scene.get()), 8);
    RenderObject* gone = scene->FindRenderObject("gone.kmf", 0);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetType(), kTypeMissingNode);
    EXPECT_EQ(scene->FindRenderObject("Lamp", 0)->GetParent(), gone);

    const std::string saved = WriteSceneText(scene.get());
    const auto read = NodeLines(kMixedScene), written = NodeLines(saved);
    for (const char* file : {"\"gone.kmf\"", "\"hum.wav\"", "\"smoke.kps\""}) {
        const auto line = [file](const std::vector<std::string>& tokens) {
            return tokens.size() > 1 && tokens[1] == file;
        };
        const auto was = std::find_if(read.begin(), read.end(), line);
        const auto is = std::find_if(written.begin(), written.end(), line);
        ASSERT_NE(is, written.end()) << file << " not written in\n" << saved;
        EXPECT_EQ(*is, *was) << file;
    }
    EXPECT_NE(saved.find("\"Lamp\"\t0 1 0 1 0 0 0 0 1"), std::string::npos) << saved;
    EXPECT_NE(saved.find(" 1 \"gone.kmf\" 0\r\n"), std::string::npos) << saved;

    SaveCube("gone.kmf");
    Scene* again = Load(WriteText("saved.ksf", saved));
    RenderObject* mesh = again->FindRenderObject("gone.kmf", 0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetType(), kTypeMesh);
    EXPECT_EQ(again->FindRenderObject("Lamp", 0)->GetParent(), mesh);
}

// A file in a folder whose name the reader would not read back between
// quotes (a quote in it; a leading blank) is listed as one the scene will
// not find, and the line naming it stays readable: the node after it reads
// back with its own values.
TEST_F(SceneFileTest, ANameTheReaderWouldNotReadBackIsListedAsNotFound)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"We\"ird", " Lead"}) fs::create_directories(dir / folder);
    SaveCube("We\"ird/odd.kmf");
    SaveCube(" Lead/lead.kmf");
    auto* scene = new Scene(nullptr);
    for (const char* file : {"We\"ird/odd.kmf", " Lead/lead.kmf"}) {
        auto* mesh = new MeshKV(scene, Path(file).c_str(), nullptr, nullptr, false);
        ASSERT_TRUE(mesh->GetAssetName().IsLoaded()) << file;
        scene->AddRenderObject(mesh);
    }
    scene->AddRenderObject(new LightKV(scene, "After", 0, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}, true));

    SceneAssetNames names(Path("level.ksf").c_str());
    const std::string text = WriteSceneText(scene, &names);
    EXPECT_EQ(names.NotFound(), (std::vector<std::string>{"odd.kmf", "lead.kmf"})) << text;
    Scene* again = Load(WriteText("level.ksf", text));
    const RenderObject* after = again->FindRenderObject("After", 0);
    ASSERT_NE(after, nullptr) << text;
    EXPECT_EQ(after->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
}

TEST_F(SceneFileTest, SaveAndReloadKeepTheSceneAndASecondSaveEqualsTheFirst)
{
    Scene* scene = Load(WriteText("mixed.ksf", kMixedScene));
    auto* child = new LightKV(scene, "Child", 1, {0.123456789f, -7, 1e-7f}, {0, 0.6f, 0, 0.8f}, {0, 1, 0}, false);
    child->SetRange(3.5f);
    child->SetCloneIndex(4);
    AttachToParent(scene->FindRenderObject("Sun", 0), child);
    scene->AddRenderObject(child);
    WriteText("env.cube", "not a cube, but found");
    WriteText("env.ksf",
              "$scene {\r\n\t$reflect \"env.cube\"\r\n"
              "\t$fog 1\r\n\t$fogrange 1\r\n\t$fogfar 321.5\r\n\t$fogcolor 1 0 0.5\r\n}\r\nend_file");
    ASSERT_TRUE(scene->Load("env.ksf", dir.string().c_str(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(SaveSceneAs(scene, Path("saved.ksf").c_str()));

    Scene* again = Load("saved.ksf");
    ASSERT_TRUE(SaveSceneAs(again, Path("again.ksf").c_str()));
    const auto first = ReadBytes(Path("saved.ksf"));
    EXPECT_EQ(first, ReadBytes(Path("again.ksf")));
    ASSERT_FALSE(first.empty());
    // Every line ends with CR LF.
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] == '\n') {
            ASSERT_GT(i, 0u);
            ASSERT_EQ(first[i - 1], '\r') << "line end at " << i;
        }
    }

    EXPECT_EQ(CountNodes(again), CountNodes(scene));
    auto* back = static_cast<LightKV*>(again->FindRenderObject("Child", 4));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetParent(), nullptr);
    EXPECT_STREQ(back->GetParent()->GetName(), "Sun");
    EXPECT_FALSE(back->IsOn());
    EXPECT_FLOAT_EQ(back->GetRange(), 3.5f);
    const D3DXVECTOR3 p = back->GetPositionValue(false);
    EXPECT_NEAR(p.x, 0.123457f, 1e-6f);
    EXPECT_FLOAT_EQ(p.z, 1e-7f);
    EXPECT_NEAR(back->GetOrientationValue(false).y, 0.6f, 1e-6f);
    EXPECT_EQ(again->FindRenderObject("path.kph", 2)->GetParent(), again->FindRenderObject("hull.kmf", 0));
    EXPECT_EQ(again->GetSettings()->backgroundColor, scene->GetSettings()->backgroundColor);
    EXPECT_EQ(again->GetSettings()->ambientColor, scene->GetSettings()->ambientColor);
    EXPECT_EQ(again->GetCamera()->GetPosition(), scene->GetCamera()->GetPosition());
    EXPECT_FLOAT_EQ(again->GetCamera()->GetNear(), 2.0f);
    const SceneSettings& env = *again->GetSettings();
    EXPECT_EQ(env.fog.enabled, 1);
    EXPECT_EQ(env.fog.rangeFog, 1);
    EXPECT_FLOAT_EQ(env.fog.farDistance, 321.5f);
    EXPECT_EQ(env.fog.colour, 0xffff007fu);
    ASSERT_NE(env.reflectionTexture, nullptr);
    EXPECT_STREQ(env.reflectionTexture->GetFilePath().GetFileName(), "env.cube");
}

TEST_F(SceneFileTest, AFailedSaveKeepsTheSceneModifiedUnderItsOldName)
{
    Scene* scene = Load(WriteText("kept.ksf", kMixedScene));
    const std::string before = scene->GetFilePath().GetFullPath();
    scene->SetModified(true, false);
    // A folder stands where the file would go: the write cannot replace it.
    std::filesystem::create_directories(Path("blocked.ksf") + "/inside");
    EXPECT_FALSE(SaveSceneAs(scene, Path("blocked.ksf").c_str()));
    EXPECT_EQ(std::string(scene->GetFilePath().GetFullPath()), before);
    EXPECT_TRUE(scene->GetFilePath().IsModified());
    EXPECT_FALSE(SaveSceneAs(scene, Path("no-such-folder/new.ksf").c_str()));
    EXPECT_EQ(std::string(scene->GetFilePath().GetFullPath()), before);
    // A save that works renames and clears the mark.
    ASSERT_TRUE(SaveSceneAs(scene, Path("fine.ksf").c_str()));
    EXPECT_EQ(std::string(scene->GetFilePath().GetFullPath()), Path("fine.ksf"));
    EXPECT_FALSE(scene->GetFilePath().IsModified());
}

// A view's direction reads back as written, whichever of the view's lines
// comes first, and a save writes it so that it reads back the same again: a
// camera straight down (the mission scenes') stays straight down.
TEST_F(SceneFileTest, AViewsDirectionReadsBackAsWrittenWhicheverLineComesFirst)
{
    for (const char* lines :
         {"\t$dir 0 -1 0\r\n\t$proj perspective 0.9\r\n", "\t$proj perspective 0.9\r\n\t$dir 0 -1 0\r\n"}) {
        SCOPED_TRACE(lines);
        Scene* scene =
            Load(WriteText("view.ksf", "$view {\r\n\t$pos 0 60 0\r\n" + std::string(lines) + "}\r\nend_file"));
        const D3DXVECTOR3 look = scene->GetCamera()->GetLook();
        EXPECT_NEAR(look.x, 0.0f, 1e-6f);
        EXPECT_NEAR(look.y, -1.0f, 1e-6f);
        EXPECT_NEAR(look.z, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(scene->GetCamera()->GetFOV(), 0.9f);
        const std::string saved = WriteSceneText(scene);
        EXPECT_EQ(WriteSceneText(Load(WriteText("again.ksf", saved))), saved);
    }
}

TEST_F(SceneFileTest, AnOrthogonalViewIsAtLeastAsWideAsTheAspectAsks)
{
    for (const auto& [aspect, width] : {std::pair{1.6f, 10.0f}, std::pair{2.5f, 12.5f}}) {
        auto* scene = new Scene(nullptr);
        scene->GetCamera()->SetAspect(aspect);
        const std::string text = "$view {\r\n\t$proj orthogonal 0 10 5\r\n}\r\nend_file";
        auto* bytes = new uint8_t[text.size()];
        std::memcpy(bytes, text.data(), text.size());
        MemoryFile data(bytes, int(text.size()));
        ReadSceneData(scene, data, nullptr, nullptr, nullptr);
        EXPECT_TRUE(scene->GetCamera()->IsOrthographic());
        EXPECT_FLOAT_EQ(scene->GetCamera()->GetOrthoSize().x, width) << aspect;
        EXPECT_EQ(g_SceneViewState.view, 1);
        EXPECT_NE(WriteSceneText(scene).find("$proj orthogonal 0 " + FormatSceneFloat(width) + " 5\r\n"),
                  std::string::npos);
    }
}

TEST_F(SceneFileTest, ANodeWhoseParentIsOutsideTheSceneIsWrittenAtTopLevel)
{
    auto* other = new Scene(nullptr);
    auto* outside = new LightKV(other, "Outside", 0, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    other->AddRenderObject(outside);
    auto* scene = new Scene(nullptr);
    auto* node = new LightKV(scene, "Orphan", 0, {1, 2, 3}, {0, 0, 0, 1}, {1, 1, 1}, true);
    AttachToParent(outside, node);
    scene->AddRenderObject(node);

    const std::string text = WriteSceneText(scene);
    EXPECT_NE(text.find("\"Orphan\"\t0 1 1 2 3 0 0 0 1 1 1 1 1 0 0\r\n"), std::string::npos) << text;
    node->RemoveFromParent();
}

TEST_F(SceneFileTest, ASecondLoadAddsNodesWhoseParentsMayBeInTheFirst)
{
    Scene* scene = Load(WriteText("a.ksf",
                                  "$render_objects 1 {\r\n\t0 $mesh \"hull.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n}\r\n"
                                  "$scene {\r\n\t$tex1 \"sky1.tga\"\r\n}\r\nend_file"));
    WriteText("b.ksf",
              "$render_objects 1 {\r\n\t0 $light\t\"L\"\t0 1 0 0 0 0 0 0 1 1 1 1 1 0 1 \"hull.kmf\" 0\r\n}\r\n"
              "$scene {\r\n\t$tex2 \"sky2.tga\"\r\n}\r\nend_file");
    ASSERT_TRUE(scene->Load("b.ksf", dir.string().c_str(), nullptr, nullptr, nullptr));
    RenderObject* light = scene->FindRenderObject("L", 0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetParent(), scene->FindRenderObject("hull.kmf", 0));
    // The first file's sky texture went with the slots the second emptied.
    EXPECT_EQ(scene->GetSettings()->skyTextures[0], nullptr);
    EXPECT_NE(scene->GetSettings()->skyTextures[1], nullptr);
    EXPECT_FALSE(scene->Load("nothing.ksf", dir.string().c_str(), nullptr, nullptr, nullptr));
    EXPECT_EQ(CountNodes(scene), 2);
}

TEST_F(SceneFileTest, SelectionSetsNameLiveNodesOfTheSavedSceneOnly)
{
    Scene* scene = Load(WriteText("sel.ksf",
                                  "$render_objects 1 {\r\n\t0 $light\t\"Sun\"\t0 1 0 0 0 0 0 0 1 1 1 1 1 0 0\r\n}\r\n"
                                  "$selections 1 {\r\n\t\"Set\" 2 \"Sun\" \"Nobody\"\r\n}\r\nend_file"));
    EXPECT_NE(WriteSceneText(scene).find("\t\"Set\" 1 \"Sun\"\r\n"), std::string::npos);
    delete scene;
    // The set outlives its scene; a later scene's file must not read its nodes.
    auto* other = new Scene(nullptr);
    EXPECT_NE(WriteSceneText(other).find("\t\"Set\" 0\r\n"), std::string::npos);
}

// A scene file found nowhere is logged by the media lookup, once per load,
// and leaves the scene empty.
TEST_F(SceneFileTest, AMissingSceneFileIsLogged)
{
    Scene* scene = Load("nowhere.ksf");
    EXPECT_EQ(CountNodes(scene), 0);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingScene);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "nowhere.ksf");
}

TEST_F(SceneFileTest, GarbledLinesTakeTheFailurePath)
{
    const char* const cases[] = {
        "$render_objects 2000000000 {\r\n\t0 $light\t\"A\"\t0 1",
        "$render_objects 1 {\r\n\t0 $mesh \"hull.kmf",
        "$render_objects 1 {\r\n\t0 $light\t\"B\"\tx y z w q r s t u v w x y z",
        "$render_objects -5 {\r\n}\r\n$effects 3 {\r\n\t\"e.kfx\" \"nobody\" 0 $play 1\n\t\"f\"",
        "$view {\r\n\t$proj orthogonal 7 1e39 nan\r\n\t$pos 1",
        "$scene {\r\n\t$tex9 \"a\"\r\n\t$backcolor 1",
        "$selections 9 {\r\n\t\"set\" 99999999 \"a\"",
        "$cutscene \"c",
        "\"unterminated",
    };
    for (const char* text : cases) {
        Scene* scene = Load(WriteText("bad.ksf", text));
        for (int i = 0; i < scene->GetOpaqueCount(); ++i) EXPECT_NE(scene->GetOpaqueObject(i), nullptr) << text;
        EXPECT_LE(CountNodes(scene), 1) << text;
    }
}

// A scene file cut short (its end marker gone, as a copy broken off leaves
// it) gives what came before the cut, nothing of the line or value the cut
// went through, and is logged as damaged media are, once per load, under the
// file's name; its scene does not count as read whole. So is one cut inside
// its first key or inside the byte-order mark before it, and an empty one
// (it gives nothing). The same file whole is not logged. The plain load and
// the background loader's (the editor's) alike.
TEST_F(SceneFileTest, ASceneFileCutShortGivesWhatCameBeforeTheCutAndIsLogged)
{
    const std::string whole =
        "$render_objects 2 {\r\n"
        "\t0 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
        "\t1 $light\t\"Lamp\"\t0 1 1 2 3 0 0 0 1 1 1 0.5 0.25 1 20 0\r\n"
        "}\r\n"
        "$view {\r\n\t$pos 0 40 -1\r\n\t$proj perspective 0.75\r\n\t$zfar 500\r\n}\r\n"
        "$scene {\r\n\t$fognear 10\r\n}\r\n"
        "end_file\r\n";
    // What a scene holds before any file is read.
    const std::unique_ptr<Scene> fresh = std::make_unique<Scene>(nullptr);
    const D3DXVECTOR3 startPos = fresh->GetCamera()->GetPosition();
    const float startFov = fresh->GetCamera()->GetFOV();
    const float startFogNear = fresh->GetSettings()->fog.nearDistance;
    ASSERT_NE(startPos, D3DXVECTOR3(0, 40, -1));
    ASSERT_NE(startFov, 0.75f);
    ASSERT_NE(startFogNear, 10.0f);
    struct Case {
        std::string text;  // the file
        bool sun, lamp;  // the nodes are built, the second with its position
        bool pos, fov, fogNear;  // the values the file names are set
    };
    // The file ending where this text began.
    const auto cutBefore = [&whole](const char* at) {
        const size_t cut = whole.find(at);
        EXPECT_NE(cut, std::string::npos) << at;
        return whole.substr(0, cut);
    };
    std::vector<Case> cases = {
        {whole, true, true, true, true, true},
        {cutBefore("file\r\n"), true, true, true, true, true},  // inside the end marker
        {cutBefore("2 3 0 0 0 1 1 1 0.5"), true, false, false, false, false},  // inside a node's position
        {cutBefore(" 0\r\n}\r\n$view"), true, false, false, false, false},  // before the node's last value
        {cutBefore("5\r\n\t$zfar"), true, true, true, false, false},  // "0.75" cut to "0.7"
        {cutBefore("\t$proj"), true, true, true, false, false},  // after a whole line
        {"", false, false, false, false, false},
    };
    // Inside the first key, after the mark some editors put in front or a
    // blank line, inside the mark; the first key of a scene without nodes.
    const std::string key = "$render_objects";
    for (size_t n = 1; n <= key.size(); ++n) cases.push_back({whole.substr(0, n), false, false, false, false, false});
    for (const std::string text : {"\xEF\xBB\xBF$rend", "\r\n$rend", "\xEF", "\xEF\xBB", "\xEF\xBB\xBF", "$vie"})
        cases.push_back({text, false, false, false, false, false});
    for (const Case& c : cases) {
        const bool cut = c.text != whole;
        WriteText("cut.ksf", c.text);
        std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("cut.ksf", dir.string().c_str());
        while (!request->ReadStep()) {
        }
        std::unique_ptr<Scene> opened(static_cast<Scene*>(request->Complete()));
        ASSERT_NE(opened, nullptr);
        // The editor opens what came before the cut, as it opens any scene;
        // an empty file is one it could not read.
        EXPECT_EQ(opened->GetFilePath().GetFullPath()[0] != '\0', !c.text.empty()) << c.text;
        for (Scene* scene : {Load("cut.ksf"), opened.get()}) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(scene->FindRenderObject("Sun", 0) != nullptr, c.sun);
            RenderObject* lamp = scene->FindRenderObject("Lamp", 0);
            EXPECT_EQ(lamp != nullptr, c.lamp);
            if (lamp) {
                EXPECT_EQ(lamp->GetPositionValue(false), D3DXVECTOR3(1, 2, 3));
            }
            EXPECT_EQ(CountNodes(scene), int(c.sun) + int(c.lamp));
            EXPECT_EQ(scene->GetCamera()->GetPosition(), c.pos ? D3DXVECTOR3(0, 40, -1) : startPos);
            EXPECT_FLOAT_EQ(scene->GetCamera()->GetFOV(), c.fov ? 0.75f : startFov);
            EXPECT_FLOAT_EQ(scene->GetSettings()->fog.nearDistance, c.fogNear ? 10.0f : startFogNear);
            EXPECT_EQ(scene->GetFilePath().IsLoaded() != 0, !cut);
        }
        // Once by each load.
        std::vector<std::string> logged;
        for (int i = 0; i < g_MissingFileLog->GetCount(); ++i) {
            EXPECT_EQ(g_MissingFileLog->GetRecord(i).kind, kMissingScene);
            logged.push_back(g_MissingFileLog->GetRecord(i).name);
        }
        EXPECT_EQ(logged, std::vector<std::string>(cut ? 2 : 0, "cut.ksf")) << c.text;
        *g_MissingFileLog = MissingFileLog();
    }
}

// A scene file read whole is one whose every section is as its key, count
// and braces say, with no token that is no key, up to its end marker;
// damage inside (a brace changed, entries short of their count or beyond
// it, a kind or key the file does not have, a name without its closing
// quote) leaves it not read whole, as a file cut short is. What is built of
// it, and what is logged, stay as they were: only a cut is logged. The
// writer's text reads whole.
TEST_F(SceneFileTest, DamageInsideAFileLeavesItNotReadWhole)
{
    const std::string lit =
        "$render_objects 2 {\r\n"
        "\t0 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
        "\t1 $light\t\"Lamp\"\t0 1 1 2 3 0 0 0 1 1 1 0.5 0.25 1 20 0\r\n"
        "}\r\n"
        "$effects 1 {\r\n\t\"glow.kfx\" \"Sun\" 0 $play 1\r\n}\r\n"
        "$view {\r\n\t$pos 0 40 -1\r\n\t$proj perspective 0.75\r\n}\r\n"
        "$scene {\r\n\t$fognear 10\r\n}\r\n"
        "$selections 1 {\r\n\t\"both\" 2 \"Sun\" \"Lamp\"\r\n}\r\n"
        "end_file\r\n";
    const auto with = [&lit](const std::string& from, const std::string& to) {
        std::string text = lit;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    std::string lf = lit;
    std::erase(lf, '\r');
    std::ifstream shippedFile(std::string(VANTREL_SOURCE_DIR) + "/media/scenes/DFScene05.ksf", std::ios::binary);
    const std::string shipped{std::istreambuf_iterator<char>(shippedFile), {}};
    ASSERT_NE(shipped.find("$render_objects 3 {"), std::string::npos);
    std::string shippedDamaged = shipped;
    shippedDamaged[shipped.find('{')] = 'z';
    const std::string written = WriteSceneText(Load(WriteText("lit.ksf", lit)));
    struct Case {
        const char* what;
        std::string text;
        bool whole;
        int nodes;  // built by the plain load all the same
    };
    const Case cases[] = {
        {"whole", lit, true, 2},
        {"LF line ends", lf, true, 2},
        {"a byte-order mark in front", "\xEF\xBB\xBF" + lit, true, 2},
        {"as the writer writes it", written, true, 2},
        {"DFScene05.ksf as shipped", shipped, true, 2},
        {"DFScene05.ksf with its first brace changed", shippedDamaged, false, 0},
        {"the objects' brace changed", with("$render_objects 2 {", "$render_objects 2 z"), false, 0},
        {"the objects' closing brace missing", with("}\r\n$effects", "$effects"), false, 2},
        {"the view's brace missing", with("$view {", "$view"), false, 2},
        {"more objects counted than there are", with("$render_objects 2", "$render_objects 3"), false, 2},
        {"fewer objects counted than there are", with("$render_objects 2", "$render_objects 1"), false, 1},
        {"a kind of node the file does not have", with("$light\t\"Lamp\"", "$lamp\t\"Lamp\""), false, 1},
        {"a name without its closing quote", with("\"Sun\"\t0", "\"Sun\t0"), false, 2},
        {"an effect's time, which the format passes over", with("$play 1", "$play 1 $time 2.5"), true, 2},
        {"an effect's time without its value", with("$play 1", "$play 1 $time"), false, 2},
        {"an effect's word that is no key", with("$play 1", "$loop 1"), false, 2},
        {"a key the scene section does not have", with("$fognear 10", "$fogdensity 10"), false, 2},
        {"a selection short of its count", with("\"both\" 2", "\"both\" 3"), false, 2},
        {"a token that is no key", with("end_file", "junk\r\nend_file"), false, 2},
        {"cut short", lit.substr(0, lit.find("end_file")), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("read.ksf", c.text);
        std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("read.ksf", dir.string().c_str());
        while (!request->ReadStep()) {
        }
        std::unique_ptr<Scene> opened(static_cast<Scene*>(request->Complete()));
        ASSERT_NE(opened, nullptr);
        // The background loader (the editor's) keeps the node whose mesh is
        // missing; the plain load leaves it out.
        const Scene* loaded = Load("read.ksf");
        EXPECT_EQ(CountNodes(loaded), c.nodes);
        EXPECT_EQ(loaded->GetFilePath().IsLoaded() != 0, c.whole);
        EXPECT_EQ(opened->GetFilePath().IsLoaded() != 0, c.whole);
        // The mesh of the shipped scene is not here; a scene file is logged
        // only when cut short, once by each load.
        int scenesLogged = 0;
        for (int i = 0; i < g_MissingFileLog->GetCount(); ++i)
            scenesLogged += g_MissingFileLog->GetRecord(i).kind == kMissingScene;
        EXPECT_EQ(scenesLogged, c.text.find("end_file") == std::string::npos ? 2 : 0);
        *g_MissingFileLog = MissingFileLog();
    }
}

// A file that is no scene file at all (bytes of no text, or text with no section and
// no end marker) gives an empty scene and is logged as damaged media are;
// text ending in the end marker reads as the empty scene the format allows.
TEST_F(SceneFileTest, AFileThatIsNoSceneAtAllIsLogged)
{
    const struct {
        std::string text;
        bool logged;
    } cases[] = {{std::string(512, '\x9c'), true},
                 {"Dear designer,\r\n{ 1 2 3 }\r\n", true},
                 {"Dear designer,\r\nend_file\r\n", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        WriteText("odd.ksf", c.text);
        const Scene* scene = Load("odd.ksf");
        EXPECT_EQ(CountNodes(scene), 0);
        ASSERT_EQ(g_MissingFileLog->GetCount(), c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_EQ(g_MissingFileLog->GetRecord(0).name, std::string("odd.ksf"));
        }
        *g_MissingFileLog = MissingFileLog();
    }
}

}  // namespace
