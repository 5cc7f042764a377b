/*
 * Tests lights against the two global registries, which the fixture points at its own SceneManager
 * and LightList. Each LightKV, with or without a scene, is counted by the light list, which hands
 * out device light indices for the scene last applied, numbers clones by name and deletes lights
 * left over. A light's direction and position reach the device light and the scene's settings only
 * when the light is rendered.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Math.h"
#include "scene/LightKV.h"
#include "scene/LightRegistry.h"
#include "scene/Scene.h"
#include "scene/SceneRegistry.h"

namespace {

class LightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_SceneManager = &manager;
        g_LightList = &lights;
        scene = new Scene(nullptr);
    }
    void TearDown() override
    {
        // Both registries are emptied while the globals still point at them; only then are the
        // globals cleared.
        manager.DeleteAll();
        lights.DeleteAll();
        g_SceneManager = nullptr;
        g_LightList = nullptr;
    }
    LightKV* AddLight(const char* name, int type, bool on, Scene* in = nullptr)
    {
        Scene* target = in ? in : scene;
        // Each light stands at the origin with the identity orientation and colour (1, 0.5, 0.25).
        auto* light = new LightKV(target, name, type, {0, 0, 0}, {0, 0, 0, 1}, {1, 0.5f, 0.25f}, on);
        target->AddRenderObject(light);
        return light;
    }
    SceneManager manager;
    LightList lights;
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(LightTest, NewLightDefaults)
{
    LightKV* point = AddLight("p", 1, true);
    EXPECT_EQ(point->GetLightType(), int(D3DLIGHT_POINT));
    EXPECT_FLOAT_EQ(point->GetRange(), 500.0f);
    EXPECT_FLOAT_EQ(point->GetLight().Attenuation0, 1.0f);
    // The quadratic term is 19 / range²: 19 / 250000 = 0.95 / 12500 for the default 500, and 19 /
    // 100 = 0.19 for range 10.
    EXPECT_FLOAT_EQ(point->GetLight().Attenuation2, 0.95f / 12500.0f);
    point->SetRange(10);
    EXPECT_FLOAT_EQ(point->GetLight().Attenuation2, 0.19f);
    // Only type 1 makes a point light; 0, 2, 3 and 9 all give a directional one.
    for (int type : {0, 2, 3, 9}) EXPECT_EQ(AddLight("d", type, true)->GetLightType(), int(D3DLIGHT_DIRECTIONAL));
}

TEST_F(LightTest, DeviceIndicesFollowTheEnabledLightsOfTheDrawnScene)
{
    LightKV* first = AddLight("first", 1, true);
    LightKV* middle = AddLight("middle", 1, false);
    LightKV* third = AddLight("third", 1, true);
    // ApplyScene numbers the scene's enabled lights in the order they were added; a disabled light
    // gets -1.
    lights.ApplyScene(scene);
    EXPECT_EQ(first->GetDeviceIndex(), 0);
    EXPECT_EQ(middle->GetDeviceIndex(), -1);
    EXPECT_EQ(third->GetDeviceIndex(), 1);

    // Switching the middle one on takes the next free device light.
    middle->SetEnabled(true);
    // Enabling takes index 2, after the ones in use, rather than renumbering the others.
    EXPECT_EQ(middle->GetDeviceIndex(), 2);
    // Lights of a scene that is not on the device take none.
    Scene other(nullptr);
    LightKV* elsewhere = AddLight("elsewhere", 1, true, &other);
    EXPECT_EQ(elsewhere->GetDeviceIndex(), -1);

    scene->RemoveRenderObject(first);
    delete first;
    // Applying the scene again after a light is deleted closes the gap: middle 0, third 1.
    lights.ApplyScene(scene);
    EXPECT_EQ(middle->GetDeviceIndex(), 0);
    EXPECT_EQ(third->GetDeviceIndex(), 1);
    // Applying no scene takes every index back.
    lights.ApplyScene(nullptr);
    EXPECT_EQ(third->GetDeviceIndex(), -1);
    EXPECT_EQ(lights.GetAppliedScene(), nullptr);
    other.RemoveRenderObject(elsewhere);
    delete elsewhere;
}

TEST_F(LightTest, ClonesShareTheCounterAndFillGaps)
{
    LightKV* original = AddLight("lamp", 1, true);
    auto c1 = std::make_unique<LightKV>(*original);
    auto c2 = std::make_unique<LightKV>(*original);
    // Each copy takes the lowest clone number not in use, counting from 1, so the freed 1 goes to
    // c3.
    EXPECT_EQ(c1->GetCloneIndex(), 1);
    EXPECT_EQ(c2->GetCloneIndex(), 2);
    c1.reset();
    LightKV c3(*original);
    EXPECT_EQ(c3.GetCloneIndex(), 1);
    // Name lookup ignores case and returns the original; CountInScene counts the original and the
    // two live copies.
    EXPECT_EQ(lights.FindByName("LAMP"), original);
    EXPECT_EQ(lights.CountInScene(scene), 3);
}

TEST_F(LightTest, DirectionalLightsSteerTheScenesLightDirection)
{
    LightKV* sun = AddLight("sun", 0, true);
    sun->SetOrientation(QuaternionFromYawPitchRoll(0, kPi / 2, 0));
    // Nothing changes until the next world update.
    EXPECT_NEAR(scene->GetSettings()->lightDirection.y, -0.57735f, 1e-4f);
    sun->Render(0);
    // Render copies the pitched-down direction to both the scene settings and the device light.
    EXPECT_NEAR(scene->GetSettings()->lightDirection.y, -1.0f, 1e-5f);
    EXPECT_NEAR(sun->GetLight().Direction.y, -1.0f, 1e-5f);

    LightKV* bulb = AddLight("bulb", 1, true);
    bulb->SetPosition({1, 2, 3});
    // Before Render the stored position is still the origin.
    EXPECT_EQ(bulb->GetPositionValue(true), (D3DXVECTOR3{0, 0, 0}));
    bulb->Render(0);
    EXPECT_EQ(bulb->GetLight().Position, (D3DXVECTOR3{1, 2, 3}));
}

TEST_F(LightTest, LightsAreDeletedOnceAtShutdown)
{
    // Lights left outside any scene list: the list deletes them once.
    new LightKV(nullptr, "stray", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    // Each light made with no scene is still counted by the list.
    new LightKV(nullptr, "stray2", 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}, true);
    EXPECT_EQ(lights.GetCount(), 2);
    // DeleteAll frees them, so TearDown's own DeleteAll finds the list empty.
    lights.DeleteAll();
    EXPECT_EQ(lights.GetCount(), 0);
}
