// The scenes and backdrops as the build generated them: the thirty mission
// scenes (the thirtieth also loaded under the start scene's name) and the
// fail scene all leave the shared camera at one pose, straight down on the
// play plane, from which the world takes an 80 x 60 play area; each shows
// the backdrop node the world puts the level's picture into; everything the
// shell and the world load comes from the packed archive alone.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/EngineServices.h"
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
