// The scenes and backdrops as the build generated them: the thirty mission
// scenes (the thirtieth also loaded under the start scene's name) and the
// fail scene all leave the shared camera at one pose, straight down on the
// play plane, from which the world takes an 80 x 60 play area; each shows
// the backdrop node the world puts the level's picture into; everything the
// shell and the world load comes from the packed archive alone. Every
// shipped scene opens and saves in the editor to the text it was shipped
// with.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/EngineServices.h"
#include "core/AsyncLoader.h"
#include "core/Math.h"
#include "core/MediaArchive.h"
#include "core/MissingFileLog.h"
#include "effects/CutScene.h"
#include "effects/Particles.h"
#include "game/entities/WorldTemplates.h"
#include "render/RenderTexture.h"
#include "scene/CameraKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "scene/SceneAssetNames.h"
#include "scene/SceneFile.h"

namespace {

const std::string kRun = std::string(VANTREL_BINARY_DIR) + "/run";
const std::string kMedia = kRun + "/Testing/Vantrel/Media";

// The scene files the shell loads into its list, then the start scene.
std::vector<std::string> SceneNames()
{
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DFScene%.2d.ksf", i);
        names.push_back(name);
    }
    names.push_back("DFSceneFail.ksf");
    names.push_back("DFScene30.KSF");
    return names;
}

struct Pose {
    D3DXVECTOR3 position;
    D3DXQUATERNION orientation;
    float fov;
};

Pose PoseOf(const CameraKV& camera)
{
    return {camera.GetPositionValue(false), camera.GetOrientationValue(false), camera.GetFOV()};
}

class SceneAudit : public ::testing::Test {
protected:
    EngineServices services;
    // The camera every mission scene is loaded with, at 4:3.
    CameraKV shared{nullptr, 4.0f / 3.0f};
};

}  // namespace

TEST_F(SceneAudit, EveryMissionSceneLeavesTheSharedCameraAtOnePoseLookingStraightDown)
{
    std::vector<std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Pose> first;
    for (const std::string& name : SceneNames()) {
        SCOPED_TRACE(name);
        // Moved away between loads: every scene sets the whole pose.
        shared.SetPosition({5, 5, 5});
        shared.SetOrientation({0, 0, 0, 1});
        shared.SetFOV(1.2f);
        scenes.push_back(
            std::make_unique<Scene>(name.c_str(), (kMedia + "/Scenes").c_str(), &shared, nullptr, nullptr));
        shared.Update(0);
        const Pose pose = PoseOf(shared);
        if (!first) first = std::make_unique<Pose>(pose);
        EXPECT_EQ(pose.position, first->position);
        EXPECT_EQ(pose.orientation, first->orientation);
        EXPECT_EQ(pose.fov, first->fov);

        // The backdrop, whose stage 0 the world gives each level's picture.
        auto* back = static_cast<MeshKV*>(scenes.back()->FindRenderObject("back.kmf", -1));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetType(), kTypeMesh);
        ASSERT_NE(back->GetTextureStage(0)->texture, nullptr);
        EXPECT_TRUE(std::regex_match(back->GetTextureStage(0)->texture->GetFilePath().GetFileName(),
                                     std::regex("background([1-9]|10)\\.jpg")));
    }
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);

    // Straight down from above the origin, +z up the screen and +x to the right.
    EXPECT_EQ(first->position, D3DXVECTOR3(0, 60, 0));
    const D3DXVECTOR3 look = RotateVectorByQuaternion({0, 0, 1}, first->orientation);
    const D3DXVECTOR3 up = RotateVectorByQuaternion({0, 1, 0}, first->orientation);
    EXPECT_NEAR(look.y, -1.0f, 1e-6f);
    EXPECT_NEAR(up.z, 1.0f, 1e-6f);
    // The world's play area: the plane's points under two screen corners.
    PickCamera pick;
    pick.position = shared.GetPositionValue(false);
    pick.view = *shared.GetViewMatrix();
    pick.projection = *shared.GetProjectionMatrix();
    const D3DXVECTOR3 topLeft = PickOnPlane({0, 0}, {0, 0, 0}, {0, 1, 0}, pick, {800, 600});
    const D3DXVECTOR3 bottomRight = PickOnPlane({800, 600}, {0, 0, 0}, {0, 1, 0}, pick, {800, 600});
    EXPECT_NEAR(topLeft.x, -40, 0.1f);
    EXPECT_NEAR(topLeft.z, 30, 0.1f);
    EXPECT_NEAR(bottomRight.x, 40, 0.1f);
    EXPECT_NEAR(bottomRight.z, -30, 0.1f);
    // Asteroids spawn 55 units out and bosses 60, beyond the view's corners
    // by more than their size.
    EXPECT_LT(std::hypot(topLeft.x, topLeft.z) + 3.5f, 55.0f);
    EXPECT_LT(std::hypot(topLeft.x, topLeft.z) + 9.8f, 60.0f);
}

// Dark and of low contrast, so the game reads over them; one tint each.
TEST_F(SceneAudit, TheTenBackdropsAreDarkQuietAndEachOfItsOwnTint)
{
    std::vector<std::array<double, 3>> tints;
    for (int i = 1; i <= 10; ++i) {
        const std::string file = kMedia + "/background" + std::to_string(i) + ".jpg";
        SCOPED_TRACE(file);
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load(file.c_str(), &w, &h, &channels, 3), stbi_image_free);
        ASSERT_TRUE(px);
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
        std::array<double, 3> mean{};
        std::vector<int> levels;
        for (size_t p = 0; p < size_t(w) * size_t(h); ++p) {
            const stbi_uc* c = px.get() + p * 3;
            for (int k = 0; k < 3; ++k) mean[size_t(k)] += c[k];
            levels.push_back(std::max({c[0], c[1], c[2]}));
        }
        for (double& m : mean) m /= double(w) * double(h);
        std::nth_element(levels.begin(), levels.begin() + std::ptrdiff_t(levels.size() * 99 / 100), levels.end());
        EXPECT_LT(mean[0] + mean[1] + mean[2], 3 * 0.1 * 255);
        EXPECT_LT(levels[levels.size() * 99 / 100], 110) << "all but the stars stay dim";
        for (const std::array<double, 3>& other : tints) {
            const double a = mean[0] + mean[1] + mean[2], b = other[0] + other[1] + other[2];
            double apart = 0;
            for (int k = 0; k < 3; ++k) apart += std::fabs(mean[size_t(k)] / a - other[size_t(k)] / b);
            EXPECT_GT(apart, 0.04) << "two backdrops of one tint";
        }
        tints.push_back(mean);
    }
}

// The packed archive alone (no folders) holds every scene, template,
// particle system and backdrop the shell and the world load.
TEST_F(SceneAudit, EverythingTheWorldLoadsComesFromThePackedArchiveAlone)
{
    auto* archive = new MediaArchive((kRun + "/VTMedia.kzf").c_str());
    ASSERT_GT(archive->GetEntryCount(), 0);
    const char* nowhere = "no such folder";
    std::vector<std::unique_ptr<Scene>> scenes;
    for (const std::string& name : SceneNames())
        scenes.push_back(std::make_unique<Scene>(name.c_str(), nowhere, &shared, archive, nullptr));
    auto warp = std::make_unique<Scene>("ship_warp.ksf", nowhere, nullptr, archive, nullptr);
    ASSERT_NE(warp->GetCutScene(), nullptr);
    EXPECT_GE(warp->GetCutScene()->GetCutSceneCount(), 1);
    EXPECT_NE(warp->GetCamera(), &shared);
    std::vector<std::unique_ptr<MeshKV>> meshes;
    for (const char* name : kMeshTemplateNames)
        meshes.push_back(
            std::make_unique<MeshKV>(nullptr, (std::string(name) + ".kmf").c_str(), nowhere, archive, false));
    Scene play(&shared);
    for (const ParticleTemplateEntry& entry : kParticleTemplates) {
        auto* system = new Particles(&play, (std::string(entry.name) + ".kps").c_str(), nowhere, archive, false);
        play.AddTransparentObject(system);
        EXPECT_NE(system->GetSettings()->texture, nullptr) << entry.name;
    }
    for (int i = 1; i <= 10; ++i) {
        RenderTexture picture(("background" + std::to_string(i) + ".jpg").c_str(), nowhere, archive, 0, 0, 0);
        EXPECT_TRUE(picture.GetFilePath().IsLoaded()) << i;
    }
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

namespace {

namespace fs = std::filesystem;

// The scene files the game ships: every ".ksf" of the media sources' scene
// folder, which the build copies into the media kit as they are.
std::vector<fs::path> ShippedScenes()
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(VANTREL_SOURCE_DIR) / "media/scenes", ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file() && ext == ".ksf") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the build put the file in the media kit; empty when it is not there.
fs::path InTheKit(const fs::path& source)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kMedia, ec))
        if (e.path().filename() == source.filename()) return e.path();
    return {};
}

// The text's lines, each without its CR LF (text after the last one is a
// line of its own), the "$view" section's in the order of their keys: a save
// writes the camera's view, every entry, in an order of its own.
std::vector<std::string> SceneLines(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    const auto view = std::find(lines.begin(), lines.end(), "$view {");
    if (view != lines.end()) std::sort(view + 1, std::find(view, lines.end(), "}"));
    return lines;
}

// A hand-written line as a save writes it again: the same text, but for a
// colour, which the scene keeps as bytes (written byte / 255), and the view's
// direction, written as the camera's look (to within float rounding).
bool SavedAs(const std::string& saved, const std::string& written)
{
    if (saved == written) return true;
    std::istringstream a(saved), b(written);
    std::string key, writtenKey;
    a >> key;
    b >> writtenKey;
    const float within = key == "$backcolor" || key == "$globamb" || key == "$fogcolor" ? 1.0f / 255.0f
        : key == "$dir"                                                                 ? 1e-6f
                                                                                        : 0.0f;
    if (key != writtenKey || within == 0.0f) return false;
    for (;;) {
        float x = 0, y = 0;
        const bool more = bool(a >> x), writtenMore = bool(b >> y);
        if (more != writtenMore) return false;
        if (!more) return a.eof() && b.eof();
        if (!(std::fabs(x - y) < within)) return false;
    }
}

// The scene file opened as the editor opens it: in the background loader,
// by its name in the folder chosen.
std::unique_ptr<Scene> OpenAsTheEditorDoes(const std::string& name, const fs::path& folder)
{
    LoadNode node;
    std::snprintf(node.name, sizeof node.name, "%s", name.c_str());
    std::snprintf(node.folder, sizeof node.folder, "%s", folder.string().c_str());
    AsyncLoader::LoadNow(node);
    return std::unique_ptr<Scene>(static_cast<Scene*>(node.result));
}

class ShippedScene : public SceneAudit, public ::testing::WithParamInterface<fs::path> {};

}  // namespace

TEST(ShippedScenes, TheScenesFolderHoldsScenes) { EXPECT_FALSE(ShippedScenes().empty()); }

// Every scene file of the media kit (the mission scenes, the fail scene, the
// ship-warp scene) reads whole, opened as the editor opens it; the same text
// with its first brace changed does not.
TEST_F(SceneAudit, EverySceneFileOfTheKitReadsWhole)
{
    int files = 0;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kMedia, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (!e.is_regular_file() || ext != ".ksf") continue;
        ++files;
        SCOPED_TRACE(e.path().string());
        const std::unique_ptr<Scene> scene = OpenAsTheEditorDoes(e.path().filename().string(), e.path().parent_path());
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(scene->GetFilePath().IsLoaded());
        std::string damaged = ReadWhole(e.path());
        ASSERT_NE(damaged.find('{'), std::string::npos);
        damaged[damaged.find('{')] = 'z';
        std::ofstream("damaged.ksf", std::ios::binary) << damaged;
        const std::unique_ptr<Scene> read =
            OpenAsTheEditorDoes(fs::absolute("damaged.ksf").string(), e.path().parent_path());
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(read->GetFilePath().IsLoaded());
    }
    EXPECT_EQ(files, int(ShippedScenes().size()));
}

// Each shipped scene opened in the editor and saved where it lies gives the
// text it was shipped with, line for line, but for what a save writes anew
// (the view's order, colours as bytes, the direction's rounding), every file
// it names found under its name; opened and saved again, the saved text
// stays as it is, byte for byte. Nothing the reader reads is lost, and
// nothing is written back otherwise than it reads.
TEST_P(ShippedScene, OpensAndSavesInTheEditorToTheTextItWasShippedWith)
{
    const fs::path file = InTheKit(GetParam());
    ASSERT_FALSE(file.empty()) << "the build copies " << GetParam() << " into " << kMedia;
    const std::string shipped = ReadWhole(file);
    ASSERT_EQ(shipped, ReadWhole(GetParam()));
    const std::string name = file.filename().string();
    const std::unique_ptr<Scene> scene = OpenAsTheEditorDoes(name, file.parent_path());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->GetFilePath().IsLoaded());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
    SceneAssetNames names(file.string().c_str());
    const std::string saved = WriteSceneText(scene.get(), &names);
    EXPECT_TRUE(names.NotFound().empty());
    const std::vector<std::string> savedLines = SceneLines(saved), shippedLines = SceneLines(shipped);
    ASSERT_EQ(savedLines.size(), shippedLines.size()) << saved;
    for (size_t i = 0; i < savedLines.size(); ++i)
        EXPECT_TRUE(SavedAs(savedLines[i], shippedLines[i])) << savedLines[i] << "\nsaved for\n" << shippedLines[i];

    // The saved file beside the test, its media still in the kit's folder.
    std::ofstream(name, std::ios::binary) << saved;
    const std::unique_ptr<Scene> again = OpenAsTheEditorDoes(fs::absolute(name).string(), file.parent_path());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetFilePath().IsLoaded()) << "the saved text reads whole";
    SceneAssetNames againNames(file.string().c_str());
    EXPECT_EQ(WriteSceneText(again.get(), &againNames), saved);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0) << g_MissingFileLog->ToText();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedScene, ::testing::ValuesIn(ShippedScenes()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                             std::string name = info.param.filename().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
