/*
 * Checks how scene lights reach an offscreen device and how a scene draws its background and sky.
 * The fixture installs the render-state cache and shader manager on a 64 x 64 device and points
 * the global scene manager and light list at its own members. Lights made by AddLight join a
 * scene; LightList::ApplyScene gives enabled ones device slots. Later edits, deletions, device
 * resets and a drawn frame are then checked against the device's own light state or pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/Math.h"
#include "core/ScopedSingleton.h"
#include "platform/OffscreenDevice.h"
#include "render/RenderStateCache.h"
#include "render/RenderTexture.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/LightKV.h"
#include "scene/LightList.h"
#include "scene/Scene.h"
#include "scene/SceneManager.h"

namespace {

// A one-colour texture made in code.
class SolidTexture : public RenderTexture {
public:
    // Builds a 4 x 4 A8R8G8B8 managed texture and copies the colour into each texel, stepping rows
    // by the locked Pitch rather than width * 4, since rows may be padded.
    SolidTexture(IDirect3DDevice8* device, D3DCOLOR colour) : RenderTexture("solid", nullptr, nullptr, 0, 4, 0)
    {
        IDirect3DTexture8* t = nullptr;
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t);
        D3DLOCKED_RECT locked{};
        t->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &colour, 4);
        t->UnlockRect(0);
        SetD3DTexture(reinterpret_cast<DeviceTexture*>(t));
    }
    // Releases the device texture this class made and clears the base's pointer to it.
    ~SolidTexture()
    {
        if (auto* t = reinterpret_cast<IDirect3DTexture8*>(GetD3DTexture())) t->Release();
        SetD3DTexture(nullptr);
    }
};

class SceneDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(screen.Device(), nullptr);
        renderStateCache.emplace(g_RenderStateCache, screen.Device());
        shaderManager.emplace(g_ShaderManager);
        g_SceneManager = &scenes;
        g_LightList = &lights;
    }
    // Undoes SetUp in reverse: scenes and lights are deleted while the globals still point at
    // their lists, and only then are the singletons reset.
    void TearDown() override
    {
        scenes.DeleteAll();
        lights.DeleteAll();
        g_SceneManager = nullptr;
        g_LightList = nullptr;
        shaderManager.reset();
        renderStateCache.reset();
    }
    IDirect3DDevice8* Device() const { return screen.Device(); }
    LightKV* AddLight(Scene* scene, const char* name, bool on)
    {
        // Every light made here has the diffuse colour (1, 0.5, 0.25); the reset check later
        // relies on its green value of 0.5.
        auto* light = new LightKV(scene, name, 1, {0, 0, 0}, {0, 0, 0, 1}, {1, 0.5f, 0.25f}, on);
        scene->AddRenderObject(light);
        return light;
    }
    bool DeviceLightOn(DWORD i) const
    {
        // Reads the enable state from the device itself, not from the light list.
        BOOL on = 0;
        Device()->GetLightEnable(i, &on);
        return on != 0;
    }
    OffscreenDevice screen{64, 64};
    std::optional<ScopedSingleton<RenderStateCache>> renderStateCache;
    std::optional<ScopedSingleton<ShaderManager>> shaderManager;
    SceneManager scenes;
    LightList lights;
};

}  // namespace

TEST_F(SceneDeviceTest, EnabledLightsReachTheDeviceInOrder)
{
    Scene* scene = new Scene(nullptr);
    LightKV* first = AddLight(scene, "first", true);
    LightKV* middle = AddLight(scene, "middle", false);
    LightKV* third = AddLight(scene, "third", true);
    first->SetDiffuse(1, 0, 0);
    third->SetDiffuse(0, 0, 1);
    // Enabled lights take device slots in scene order: first goes to 0 and third to 1, while the
    // disabled middle light leaves slot 2 off.
    lights.ApplyScene(scene);
    D3DLIGHT8 light;
    ASSERT_TRUE(DeviceLightOn(0));
    Device()->GetLight(0, &light);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    ASSERT_TRUE(DeviceLightOn(1));
    Device()->GetLight(1, &light);
    EXPECT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_FALSE(DeviceLightOn(2));

    // Changes after a light went away reach the light's own device light.
    scene->RemoveRenderObject(first);
    delete first;
    // After first is gone, third keeps slot 1, so its range and its disabling show there; middle,
    // once enabled, takes slot 2.
    third->SetRange(10.0f);
    Device()->GetLight(1, &light);
    EXPECT_FLOAT_EQ(light.Range, 10.0f);
    third->SetEnabled(false);
    EXPECT_FALSE(DeviceLightOn(1));
    middle->SetEnabled(true);
    EXPECT_TRUE(DeviceLightOn(2));

    // A reset clears the device's lights; the list puts them back.
    Device()->Reset(screen.Parameters());
    // Reset turns off every device light; OnResetDevice re-applies the list, and with only middle
    // enabled it now lands in slot 0.
    EXPECT_FALSE(DeviceLightOn(0));
    lights.OnResetDevice();
    EXPECT_TRUE(DeviceLightOn(0));
    Device()->GetLight(0, &light);
    EXPECT_EQ(light.Diffuse.g, 0.5f);  // the middle light now comes first

    lights.ApplyScene(nullptr);
    // A null scene turns off every slot; 16 are checked.
    for (DWORD i = 0; i < 16; ++i) EXPECT_FALSE(DeviceLightOn(i)) << i;
}

TEST_F(SceneDeviceTest, NeverMoreLightsThanTheDeviceShows)
{
    Scene* scene = new Scene(nullptr);
    std::vector<LightKV*> made;
    // Ten enabled lights: slots 0 to 7 are filled, and the ninth gets index -1, so toggling it
    // never switches on a device light.
    for (int i = 0; i < 10; ++i) made.push_back(AddLight(scene, "l", true));
    lights.ApplyScene(scene);
    EXPECT_EQ(made[7]->GetDeviceIndex(), 7);
    EXPECT_EQ(made[8]->GetDeviceIndex(), -1);
    EXPECT_FALSE(DeviceLightOn(8));
    made[8]->SetEnabled(false);
    made[8]->SetEnabled(true);
    EXPECT_FALSE(DeviceLightOn(8));
}

TEST_F(SceneDeviceTest, BackgroundAndSkyFacesReachThePixels)
{
    Scene* scene = new Scene(nullptr);
    SceneSettings* settings = scene->GetSettings();
    settings->backgroundColor = 0xff204060;
    settings->skyTextures[0] = new SolidTexture(Device(), 0xffff0000);  // +z
    settings->skyTextures[4] = new SolidTexture(Device(), 0xff00ff00);  // +y
    AddLight(scene, "sun", true);
    CameraKV* camera = scene->GetCamera();
    // Aspect 1 matches the square 64 x 64 target.
    camera->SetAspect(1.0f);
    // Turned toward +x and up: the frame meets the +z face low on the left,
    // the untextured +x face low on the right and the +y face at the top.
    camera->SetOrientation(QuaternionFromYawPitchRoll(0.5f, -0.6f, 0));
    camera->SetPosition({0, 0, 0});

    // Clearing to the background colour makes any pixel no sky face covers read 0x204060.
    Device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, settings->backgroundColor, 1.0f, 0);
    Device()->BeginScene();
    scene->Render(0, nullptr, nullptr, nullptr);
    Device()->EndScene();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(Device()->ReadBackBuffer(rgba, width, height));
    auto pixel = [&](int x, int y) {
        // Back-buffer bytes are RGBA; this packs red, green and blue into 0xRRGGBB and drops
        // alpha.
        const uint8_t* p = &rgba[size_t((y * width + x) * 4)];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    // Lower left shows the red +z face, lower right shows the untextured +x face as background,
    // and the top centre shows the green +y face.
    EXPECT_EQ(pixel(2, 60), 0xff0000u);
    EXPECT_EQ(pixel(61, 60), 0x204060u);
    EXPECT_EQ(pixel(32, 2), 0x00ff00u);
}
