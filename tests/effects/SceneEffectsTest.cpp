#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/AsyncLoader.h"
#include "core/PathResolver.h"
#include "effects/CutScene.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "render/CubeTexture.h"
#include "render/RenderTexture.h"
#include "effects/EffectsExports.h"
#include "scene/LightKV.h"
#include "scene/SceneAssetNames.h"
#include "scene/SceneLoadRequest.h"
#include "scene/UndoRecord.h"
#include "tests/effects/EffectsTestSupport.h"
#include "tests/effects/EffectSceneFixture.h"

namespace {

// Scene files with effects: the scene registries and mesh files, and the
// effect library with two effects.
class SceneEffectsTest : public EffectSceneFixture {
protected:
    void SetUp() override
    {
        EffectSceneFixture::SetUp();
        // A pulse of the scale over one second, a dimming of the red over half.
        WriteText("pulse.eff", fxtest::EffectText(1.0f, {fxtest::Ramp(6, 0, 1, 1.0f)}));
        WriteText("dim.eff", fxtest::EffectText(0.5f, {fxtest::Ramp(10, 0, -0.5f, 0.5f)}));
    }
};

const char* const kScene =
    "$render_objects 2 {\r\n"
    "\t0 $mesh \"hull.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n"
    "\t1 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "}\r\n"
    "$effects 4 {\r\n"
    "\t\"pulse.eff\" \"hull.kmf\" 0 $play 1\r\n"
    "\t\"pulse.eff\" \"Nobody\" 0 $play 1\r\n"
    "\t\"gone.eff\" \"Sun\" 0 $time 3 $play 1\n"
    "\t\"dim.eff\" \"Sun\" 0 $play 0\r\n"
    "}\r\n"
    "end_file\r\n";

// Effects whose file is missing, on a light, on a mesh whose own file is
// missing and on a light the designer deletes, and a cut scene, in a folder
// of its own, whose file is missing.
const char* const kSceneMissingFiles =
    "$render_objects 4 {\r\n"
    "\t0 $mesh \"hull.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n"
    "\t1 $mesh \"gone.kmf\" 0 1 5 0 0 0 0 0 1 0\r\n"
    "\t2 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "\t3 $light\t\"Moon\"\t0 1 0 -10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "}\r\n"
    "$effects 4 {\r\n"
    "\t\"pulse.eff\" \"hull.kmf\" 0 $play 1\r\n"
    "\t\"late.eff\" \"Sun\" 0 $play 1\r\n"
    "\t\"late.eff\" \"gone.kmf\" 0 $play 0\r\n"
    "\t\"late.eff\" \"Moon\" 0 $play 1\r\n"
    "}\r\n"
    "$cutscene \"Cuts\\fly.cut\" 1\r\n"
    "end_file\r\n";

// A scene whose effect, cut scene and textures sit in subfolders of the
// scene's folder.
const char* const kSceneWithSubfolders =
    "$render_objects 2 {\r\n"
    "\t0 $mesh \"hull.kmf\" 0 1 0 0 0 0 0 0 1 0\r\n"
    "\t1 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "}\r\n"
    "$effects 2 {\r\n"
    "\t\"FX\\spin.eff\" \"hull.kmf\" 0 $play 1\r\n"
    "\t\"FX\\spin.eff\" \"Sun\" 0 $play 0\r\n"
    "}\r\n"
    "$scene {\r\n"
    "\t$tex1 \"Sky\\up.tga\"\r\n"
    "\t$spec \"Sky\\shine.tga\"\r\n"
    "\t$reflect \"Sky\\env.cube\"\r\n"
    "}\r\n"
    "$cutscene \"Cuts\\fly.cut\" 1\r\n"
    "end_file\r\n";

// Sky textures (two slots naming one file), a specular texture and a
// reflection cube whose files are missing.
const char* const kSceneMissingTextures =
    "$render_objects 1 {\r\n"
    "\t0 $light\t\"Sun\"\t0 1 0 10 0 0 0 0 1 1 1 1 1 0 0\r\n"
    "}\r\n"
    "$scene {\r\n"
    "\t$tex1 \"Sky\\up.tga\"\r\n"
    "\t$tex2 \"Sky\\up.tga\"\r\n"
    "\t$spec \"Sky\\shine.tga\"\r\n"
    "\t$reflect \"Sky\\env.cube\"\r\n"
    "}\r\n"
    "end_file\r\n";

}  // namespace

TEST_F(SceneEffectsTest, EffectsPlayAsWrittenAndSaveBackTheSame)
{
    WriteText("fx.ksf", kScene);
    Scene* scene = Load("fx.ksf");
    auto* mesh = static_cast<MeshKV*>(scene->FindRenderObject("hull.kmf", 0));
    auto* sun = static_cast<LightKV*>(scene->FindRenderObject("Sun", 0));
    ASSERT_TRUE(mesh && sun);
    ASSERT_TRUE(mesh->GetEffect() && sun->GetEffect());
    EXPECT_EQ(mesh->GetEffect()->GetLoopMode(), 1);
    EXPECT_EQ(sun->GetEffect()->GetLoopMode(), 0);
    EXPECT_STREQ(sun->GetEffect()->GetEffect()->GetFileName(), "dim.eff");

    for (int i = 0; i < 3; ++i) scene->Update(0.5f);
    EXPECT_TRUE(mesh->GetEffect()->IsPlaying());
    EXPECT_NEAR(mesh->GetEffect()->GetTime(), 0.5f, 1e-5f);
    EXPECT_NEAR(mesh->GetScale().x, 1.5f, 1e-5f);
    EXPECT_FALSE(sun->GetEffect()->IsPlaying());
    EXPECT_FLOAT_EQ(sun->GetDiffuseColor().x, 0.5f);

    ASSERT_TRUE(SaveSceneAs(scene, Path("saved.ksf").c_str()));
    const std::string saved = Bytes(Path("saved.ksf"));
    EXPECT_NE(saved.find("$effects 2 {\r\n\t\"pulse.eff\" \"hull.kmf\" 0 $play 1\r\n"
                         "\t\"dim.eff\" \"Sun\" 0 $play 0\r\n}\r\n"),
              std::string::npos)
        << saved;

    Scene* again = Load("saved.ksf");
    auto* mesh2 = static_cast<MeshKV*>(again->FindRenderObject("hull.kmf", 0));
    auto* sun2 = static_cast<LightKV*>(again->FindRenderObject("Sun", 0));
    ASSERT_TRUE(mesh2 && sun2 && mesh2->GetEffect() && sun2->GetEffect());
    EXPECT_EQ(mesh2->GetEffect()->GetLoopMode(), 1);
    EXPECT_EQ(sun2->GetEffect()->GetLoopMode(), 0);
    ASSERT_TRUE(SaveSceneAs(again, Path("again.ksf").c_str()));
    EXPECT_EQ(Bytes(Path("again.ksf")), saved);
}

TEST_F(SceneEffectsTest, ACopiedSceneAnimatesItsOwnNodes)
{
    WriteText("fx.ksf", kScene);
    Scene* scene = Load("fx.ksf");
    scene->Update(0.25f);
    Scene* copy = new Scene(*scene);
    auto* original = static_cast<MeshKV*>(scene->FindRenderObject("hull.kmf", 0));
    MeshKV* cloned = nullptr;
    for (int i = 0; i < copy->GetOpaqueCount() + copy->GetTransparentCount(); ++i) {
        RenderObject* node = i < copy->GetOpaqueCount() ? copy->GetOpaqueObject(i)
                                                        : copy->GetTransparentObject(i - copy->GetOpaqueCount());
        if (node && node->GetType() == kTypeMesh) cloned = static_cast<MeshKV*>(node);
    }
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned->GetEffect(), nullptr);
    const float before = original->GetScale().x;
    copy->Update(0.25f);
    EXPECT_NEAR(cloned->GetScale().x, 1.5f, 1e-5f);
    EXPECT_EQ(original->GetScale().x, before);
    scenes.DeleteAll();  // the template's scene first, then the copy, in one sweep
}

// The editor opens a scene whose effect and cut-scene files are missing and
// saves it: the save writes their lines back as they were read (but the
// effect of the light deleted meanwhile) and says the scene will not find
// their files. With the files back, the saved scene plays the effects on
// their nodes and has the cut scene, looping. The game's load keeps nothing
// of such lines.
TEST_F(SceneEffectsTest, TheEditorsLoadKeepsEffectAndCutSceneLinesWhoseFilesAreMissing)
{
    WriteText("fx.ksf", kSceneMissingFiles);
    const std::string gameSaved = WriteSceneText(Load("fx.ksf"));
    EXPECT_EQ(gameSaved.find("late.eff"), std::string::npos) << gameSaved;

    std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("fx.ksf", dir.string().c_str());
    while (!request->ReadStep()) {
    }
    std::unique_ptr<Scene> edited(static_cast<Scene*>(request->Complete()));
    ASSERT_NE(edited, nullptr);
    RenderObject* moon = edited->FindRenderObject("Moon", 0);
    ASSERT_NE(moon, nullptr);
    edited->RemoveRenderObject(moon);
    delete moon;
    SceneAssetNames names(Path("saved.ksf").c_str());
    ASSERT_TRUE(SaveSceneAs(edited.get(), Path("saved.ksf").c_str(), &names));
    const std::string saved = Bytes(Path("saved.ksf"));
    EXPECT_NE(saved.find("$effects 3 {\r\n\t\"pulse.eff\" \"hull.kmf\" 0 $play 1\r\n"
                         "\t\"late.eff\" \"Sun\" 0 $play 1\r\n\t\"late.eff\" \"gone.kmf\" 0 $play 0\r\n}\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("$cutscene \"Cuts\\fly.cut\" 1\r\n"), std::string::npos) << saved;
    EXPECT_EQ(names.NotFound(), (std::vector<std::string>{"gone.kmf", "late.eff", "Cuts\\fly.cut"}));

    // The files come back; the next session's effect library reads them.
    edited.reset();
    scenes.DeleteAll();
    effectLibrary.reset();
    effectLibrary.emplace(g_EffectLibrary);
    WriteText("late.eff", fxtest::EffectText(0.5f, {fxtest::Ramp(10, 0, -0.5f, 0.5f)}));
    SaveCube("gone.kmf");
    std::filesystem::create_directories(dir / "Cuts");
    auto* set = new CutSceneSet("fly");
    set->AddCutScene(new CutScene(1.0f, "only"));
    ASSERT_TRUE(set->SaveAs(Path("Cuts/fly.cut").c_str()));
    delete set;

    Scene* again = Load("saved.ksf");
    for (const auto& [name, file, loop] : {std::tuple{"hull.kmf", "pulse.eff", 1}, std::tuple{"Sun", "late.eff", 1},
                                           std::tuple{"gone.kmf", "late.eff", 0}}) {
        SCOPED_TRACE(name);
        const RenderObject* node = again->FindRenderObject(name, 0);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetEffect(), nullptr);
        EXPECT_STREQ(node->GetEffect()->GetEffect()->GetFileName(), file);
        EXPECT_EQ(node->GetEffect()->GetLoopMode(), loop);
    }
    EXPECT_EQ(again->FindRenderObject("gone.kmf", 0)->GetType(), kTypeMesh);
    EXPECT_EQ(again->FindRenderObject("Moon", -1), nullptr);
    const CutSceneSet* cut = again->GetCutScene();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetCutSceneCount(), 1);
    EXPECT_TRUE(cut->GetLoop());
}

// The editor opens a scene whose sky, specular and reflection textures are
// missing and saves it: each texture line keeps the name it was read with,
// each file listed once as not found. A loaded texture the designer sets in a
// slot is saved in the kept name's place until the step is undone. With the
// files back, the saved scene loads every texture.
TEST_F(SceneEffectsTest, TheEditorsLoadKeepsTheSceneTexturesWhoseFilesAreMissing)
{
    WriteText("sky.ksf", kSceneMissingTextures);
    std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("sky.ksf", dir.string().c_str());
    while (!request->ReadStep()) {
    }
    std::unique_ptr<Scene> edited(static_cast<Scene*>(request->Complete()));
    ASSERT_NE(edited, nullptr);
    const std::string keptLines =
        "\t$tex1 \"Sky\\up.tga\"\r\n\t$tex2 \"Sky\\up.tga\"\r\n"
        "\t$spec \"Sky\\shine.tga\"\r\n\t$reflect \"Sky\\env.cube\"\r\n";
    SceneAssetNames names(Path("saved.ksf").c_str());
    ASSERT_TRUE(SaveSceneAs(edited.get(), Path("saved.ksf").c_str(), &names));
    std::string saved = Bytes(Path("saved.ksf"));
    EXPECT_NE(saved.find(keptLines), std::string::npos) << saved;
    EXPECT_EQ(names.NotFound(), (std::vector<std::string>{"Sky\\up.tga", "Sky\\shine.tga", "Sky\\env.cube"}));

    // The designer sets a specular texture, then undoes it.
    WriteText("glow.tga", "glow");
    auto glow = std::make_unique<RenderTexture>("glow.tga", dir.string().c_str(), nullptr, 0, 0, 0);
    UndoRecord set;
    set.target = edited.get();
    set.handlerKind = kUndoSceneSettings;
    set.code = 56;
    set.beforeData = edited->GetSettings()->specularTexture;
    set.afterData = glow.get();
    edited->ApplyUndoAction(&set, true);
    SceneAssetNames again(Path("saved.ksf").c_str());
    saved = WriteSceneText(edited.get(), &again);
    EXPECT_NE(saved.find("\t$tex2 \"Sky\\up.tga\"\r\n\t$spec \"glow.tga\"\r\n"), std::string::npos) << saved;
    EXPECT_EQ(again.NotFound(), (std::vector<std::string>{"Sky\\up.tga", "Sky\\env.cube"}));
    edited->ApplyUndoAction(&set, false);
    ASSERT_TRUE(SaveSceneAs(edited.get(), Path("saved.ksf").c_str()));
    saved = Bytes(Path("saved.ksf"));
    EXPECT_NE(saved.find(keptLines), std::string::npos) << saved;
    edited.reset();
    glow.reset();

    // The files come back; the next session's load of the saved scene reads them.
    scenes.DeleteAll();
    std::filesystem::create_directories(dir / "Sky");
    WriteText("Sky/up.tga", "sky");
    WriteText("Sky/shine.tga", "shine");
    const CubeFileHeader cube{1, 1, 21, 0, 0};
    WriteText("Sky/env.cube", std::string(reinterpret_cast<const char*>(&cube), sizeof cube) + std::string(24, '\x7f'));
    const int missing = g_MissingFileLog->GetCount();
    const SceneSettings& settings = *Load("saved.ksf")->GetSettings();
    EXPECT_EQ(g_MissingFileLog->GetCount(), missing) << g_MissingFileLog->GetRecord(missing).name;
    ASSERT_TRUE(settings.skyTextures[0] && settings.skyTextures[1] && settings.specularTexture &&
                settings.reflectionTexture);
    for (const auto& [texture, name] : {std::pair{&settings.skyTextures[0]->GetFilePath(), "up.tga"},
                                        std::pair{&settings.skyTextures[1]->GetFilePath(), "up.tga"},
                                        std::pair{&settings.specularTexture->GetFilePath(), "shine.tga"},
                                        std::pair{&settings.reflectionTexture->GetFilePath(), "env.cube"}})
        EXPECT_TRUE(std::filesystem::equivalent(ResolvePathForReading(texture->GetFullPath()), dir / "Sky" / name))
            << name << ": " << texture->GetFullPath();
}

// The editor opens a scene whose effect, cut scene and textures sit in
// subfolders of its folder and saves it, in its folder and in a folder of
// its own: each save names every file by its path from the scene's folder,
// and the next session's load of either scene finds them all. An effect
// whose file is gone by the save is written by its bare name and listed
// once, however many lines name it.
TEST_F(SceneEffectsTest, ASavedSceneNamesEveryFileSoThatItsNextLoadFindsIt)
{
    namespace fs = std::filesystem;
    for (const char* folder : {"FX", "Sky", "Cuts", "Other"}) fs::create_directories(dir / folder);
    WriteText("FX/spin.eff", fxtest::EffectText(1.0f, {fxtest::Ramp(6, 0, 1, 1.0f)}));
    // No device here: any bytes read as a texture; a cube file must be whole.
    WriteText("Sky/up.tga", "sky");
    WriteText("Sky/shine.tga", "shine");
    const CubeFileHeader cube{1, 1, 21, 0, 0};
    WriteText("Sky/env.cube", std::string(reinterpret_cast<const char*>(&cube), sizeof cube) + std::string(24, '\x7f'));
    auto* set = new CutSceneSet("fly");
    set->AddCutScene(new CutScene(1.0f, "only"));
    ASSERT_TRUE(set->SaveAs(Path("Cuts/fly.cut").c_str()));
    delete set;
    WriteText("fx.ksf", kSceneWithSubfolders);

    std::unique_ptr<LoadRequest> request = MakeSceneLoadRequest("fx.ksf", dir.string().c_str());
    while (!request->ReadStep()) {
    }
    std::unique_ptr<Scene> edited(static_cast<Scene*>(request->Complete()));
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 0);
    const struct {
        const char* file;
        const char* prefix;  // the way from the saved scene's folder to the scene's
    } saves[] = {{"saved.ksf", ""}, {"Other/moved.ksf", "..\\"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        SceneAssetNames names(Path(save.file).c_str());
        ASSERT_TRUE(SaveSceneAs(edited.get(), Path(save.file).c_str(), &names));
        EXPECT_TRUE(names.NotFound().empty()) << names.NotFound().front();
        const std::string text = Bytes(Path(save.file));
        const std::string p = save.prefix;
        for (const std::string& line :
             {"\t\"" + p + "FX\\spin.eff\" \"hull.kmf\" 0 $play 1\r\n",
              "\t\"" + p + "FX\\spin.eff\" \"Sun\" 0 $play 0\r\n", "\t$tex1 \"" + p + "Sky\\up.tga\"\r\n",
              "\t$spec \"" + p + "Sky\\shine.tga\"\r\n", "\t$reflect \"" + p + "Sky\\env.cube\"\r\n",
              "$cutscene \"" + p + "Cuts\\fly.cut\" 1\r\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }

    // The effect's file goes: its lines keep the bare name, listed once.
    fs::rename(dir / "FX" / "spin.eff", dir / "spin.bak");
    SceneAssetNames names(Path("saved.ksf").c_str());
    const std::string text = WriteSceneText(edited.get(), &names);
    EXPECT_NE(text.find("\t\"spin.eff\" \"Sun\" 0 $play 0\r\n"), std::string::npos) << text;
    EXPECT_EQ(names.NotFound(), std::vector<std::string>{"spin.eff"});
    fs::rename(dir / "spin.bak", dir / "FX" / "spin.eff");
    edited.reset();

    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        // A new session: nothing of the first load is held to be shared.
        scenes.DeleteAll();
        effectLibrary.reset();
        effectLibrary.emplace(g_EffectLibrary);
        auto* again = new Scene(nullptr);
        const fs::path file = dir / save.file;
        ASSERT_TRUE(again->Load(file.filename().string().c_str(), file.parent_path().string().c_str(), nullptr, nullptr,
                                nullptr));
        EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->GetRecord(0).name;
        for (const char* name : {"hull.kmf", "Sun"}) {
            const RenderObject* node = again->FindRenderObject(name, 0);
            ASSERT_NE(node, nullptr) << name;
            ASSERT_NE(node->GetEffect(), nullptr) << name;
            EXPECT_STREQ(node->GetEffect()->GetEffect()->GetFileName(), "spin.eff");
        }
        const SceneSettings& settings = *again->GetSettings();
        ASSERT_TRUE(settings.skyTextures[0] && settings.specularTexture && settings.reflectionTexture);
        for (const FilePath* texture :
             {&settings.skyTextures[0]->GetFilePath(), &settings.specularTexture->GetFilePath(),
              &settings.reflectionTexture->GetFilePath()})
            EXPECT_TRUE(
                fs::equivalent(ResolvePathForReading(texture->GetFullPath()), dir / "Sky" / texture->GetFileName()))
                << texture->GetFullPath();
        const CutSceneSet* cut = again->GetCutScene();
        ASSERT_NE(cut, nullptr);
        EXPECT_TRUE(cut->GetFilePath().IsLoaded());
        EXPECT_EQ(cut->GetCutSceneCount(), 1);
        EXPECT_TRUE(cut->GetLoop());
    }
}
