#include "MeshTestSupport.h"
#include "core/D3DXMath.h"
#include "platform/OffscreenDevice.h"
#include "render/CubeTexture.h"
#include "render/RenderStateCache.h"
#include "render/ShaderManager.h"
#include "scene/CameraKV.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"

namespace {

struct Rgb {
    int r, g, b;
};

// A cube standing at the origin, turned 45 degrees, seen from (0, 0, -3),
// reflecting the scene's cube map over its green material.
class SceneReflectionTest : public LitViewFixture {
protected:
    Rgb At(int x, int y) const
    {
        const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::vector<uint8_t> pixels;
};

TEST_F(SceneReflectionTest, AMeshReflectsTheCubeSideItsSurfaceFaces)
{
    // +X red, -X cyan, +Y yellow, -Y magenta, +Z white, -Z grey.
    const uint32_t faces[6] = {0xFFFF0000, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080};
    CubeFileHeader h{4, 4, 21, 1, 0};
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (uint32_t colour : faces)
        for (int i = 0; i < 16; ++i) bytes.append(reinterpret_cast<const char*>(&colour), 4);
    std::ofstream(Path("env.cube"), std::ios::binary) << bytes;

    CameraKV camera(nullptr, 1.0f);
    Scene scene(&camera);
    scene.GetSettings()->reflectionTexture = new CubeTexture(Path("env.cube").c_str(), nullptr, nullptr);
    ASSERT_NE(scene.GetSettings()->reflectionTexture->GetTexture(), nullptr);
    MeshBuilder builder = Cube();
    builder.SetVertexColours(false);
    MeshMaterial green;
    green.SetDiffuseRGB(0, 1, 0);
    green.SetAmbientRGB(0, 0, 0);
    builder.EndMaterial(green);
    const std::string path = Path("cube.kmf");
    ASSERT_TRUE(builder.Save(path.c_str()));
    auto* cube = new MeshKV(&scene, path.c_str(), nullptr, nullptr, false);
    cube->GetMaterial(0).reflectionStrength = 1.0f;
    cube->GetMaterial(0).SetReflectionRGB(1, 1, 1);
    cube->SetOrientation(QuaternionFromYawPitchRoll(3.14159265f / 4, 0, 0));
    cube->UpdateWorldMatrix(nullptr);
    scene.AddRenderObject(cube);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    cube->Draw(0);
    device->EndScene();
    int w = 0, h2 = 0;
    ASSERT_TRUE(device->ReadBackBuffer(pixels, w, h2));

    // The face on the left looks toward -X and back at the eye: it mirrors
    // the -X side; the face on the right the +X side.
    const Rgb left = At(44, 64), right = At(84, 64);
    EXPECT_LT(left.r, 40);
    EXPECT_GT(left.g, 150);
    EXPECT_GT(left.b, 150);
    EXPECT_GT(right.r, 150);
    EXPECT_LT(right.g, 40);
    EXPECT_LT(right.b, 40);
}

}  // namespace
