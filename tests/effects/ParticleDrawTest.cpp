// Particle quads drawn by the real device on an offscreen back buffer.
#include <cstdlib>
#include <functional>

#include "core/D3DXMath.h"
#include "tests/effects/ParticleTestSupport.h"
#include "render/RenderTexture.h"
#include "render/TextureEffectsManager.h"
#include "scene/MeshBuilder.h"
#include "scene/MeshDraw.h"
#include "scene/MeshKV.h"
#include "scene/MeshManager.h"
#include "tests/render/RenderFixture.h"

namespace {

constexpr D3DCOLOR kBackground = 0xFF204060;
// One world unit is 20 pixels; y runs up from the bottom of the 256 x 128 frame.
constexpr float kPixelsPerUnit = 20.0f;

// The atlas's four cells (2 x 2), top-left first.
const Rgba kCells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

class ParticleDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textureEffectsManager.emplace(g_TextureEffectsManager, false);
        meshManager.emplace(g_MeshManager);
        particlesManager.emplace(g_ParticlesManager);
        std::vector<Rgba> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = kCells[(y / 32) * 2 + x / 32];
        WriteFile("atlas.tga", MakeTga(64, 64, px));
        WriteFile("cells.kps", "$tex \"atlas.tga\"\n$texgrid 1\n$space 1\n$emit 2\n$max 4\nend_file\n");
    }
    std::optional<ScopedSingleton<TextureEffectsManager>> textureEffectsManager;
    std::optional<ScopedSingleton<MeshManager>> meshManager;
    std::optional<ScopedSingleton<ParticlesManager>> particlesManager;

    // Four particles in a row, one per cell, stepped once so they are live.
    Particles* MakeRow()
    {
        auto* p = new Particles(nullptr, "cells.kps", nullptr, nullptr, true);
        for (int i = 0; i < 4; ++i) {
            const D3DXVECTOR3 at{1.6f + 3.2f * float(i), 3.2f, 0.0f};
            p->Emit(&at, nullptr, nullptr, nullptr, i, nullptr);
        }
        p->Update(1.0f / 60.0f);
        return p;
    }

    void Frame(const std::function<void()>& draw)
    {
        frame.clear();
        ClearTo(kBackground);
        device->BeginScene();
        D3DXMATRIX projection;
        D3DXMatrixOrthoOffCenterLH(&projection, 0, 256 / kPixelsPerUnit, 0, 128 / kPixelsPerUnit, -1, 1);
        g_RenderStateCache->SetViewTransform(nullptr);
        g_RenderStateCache->SetProjectionTransform(&projection);
        draw();
        device->EndScene();
        Grab();
    }

    // The frame the row should give: each 40 x 40 quad its cell's colour at
    // the given opacity over the background. Pixels within two of a quad's
    // edge (filtering and rasterisation) are not compared. Returns the
    // number of pixels off by more than the tolerance.
    int Mismatches(float opacity, int tolerance)
    {
        const int bgR = (kBackground >> 16) & 0xFF, bgG = (kBackground >> 8) & 0xFF, bgB = kBackground & 0xFF;
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int r = bgR, g = bgG, b = bgB;
                bool edge = false;
                for (int i = 0; i < 4; ++i) {
                    const int left = 12 + 64 * i, right = left + 40, top = 44, bottom = 84;
                    const bool nearX = x >= left - 2 && x < right + 2, nearY = y >= top - 2 && y < bottom + 2;
                    const bool inX = x >= left + 2 && x < right - 2, inY = y >= top + 2 && y < bottom - 2;
                    if (nearX && nearY && !(inX && inY)) edge = true;
                    if (inX && inY) {
                        r = int(kCells[i].r * opacity + bgR * (1 - opacity) + 0.5f);
                        g = int(kCells[i].g * opacity + bgG * (1 - opacity) + 0.5f);
                        b = int(kCells[i].b * opacity + bgB * (1 - opacity) + 0.5f);
                    }
                }
                if (edge) continue;
                const Rgba p = Pixel(x, y);
                if (std::abs(p.r - r) > tolerance || std::abs(p.g - g) > tolerance || std::abs(p.b - b) > tolerance)
                    ++bad;
            }
        return bad;
    }
};

TEST_F(ParticleDrawTest, AtlasCellsDrawAsCameraFacingQuads)
{
    Particles* p = MakeRow();
    ASSERT_NE(p->GetSettings()->texture, nullptr);
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(p->GetDrawnCount(), 4);
    EXPECT_EQ(Mismatches(1.0f, 3), 0);

    // Half the system alpha blends half the background in; so does half the
    // settings' alpha, through the texture factor.
    p->SetSystemAlpha(0.5f);
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(Mismatches(127.0f / 255.0f, 3), 0);
    p->SetSystemAlpha(1.0f);
    p->GetSettings()->alpha = 0.5f;
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(Mismatches(127.0f / 255.0f, 3), 0);

    // An alpha of 0 hides the system.
    p->GetSettings()->alpha = 0.0f;
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(Mismatches(0.0f, 0), 0);
}

TEST_F(ParticleDrawTest, TheSameFrameComesBackAfterADeviceReset)
{
    g_FrameControl->SetDeviceOwner(
        FrameControl::kParticles, [] { g_ParticlesManager->OnLostDevice(); },
        [] { g_ParticlesManager->OnResetDevice(); });
    Particles* p = MakeRow();
    Frame([&] { p->Render(kRenderNoCull); });
    ASSERT_EQ(Mismatches(1.0f, 3), 0);
    const std::vector<uint8_t> before = frame;

    // While lost only the dynamic vertex buffer is gone, and nothing is drawn.
    IDirect3DIndexBuffer8* indices = p->GetIndexBuffer();
    g_ParticlesManager->OnLostDevice();
    EXPECT_EQ(p->GetVertexBuffer(), nullptr);
    EXPECT_EQ(p->GetIndexBuffer(), indices);
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(Mismatches(0.0f, 0), 0);
    g_ParticlesManager->OnResetDevice();

    device->SimulateCooperativeLevel(D3DERR_DEVICENOTRESET);
    g_FrameControl->CheckDevice();
    ASSERT_EQ(device->TestCooperativeLevel(), S_OK);
    ASSERT_NE(p->GetVertexBuffer(), nullptr);
    Frame([&] { p->Render(kRenderNoCull); });
    EXPECT_EQ(frame, before);
}

// A new record count reaches every member of the clone group: each draws
// the new number of quads from buffers of the new size, whether the count
// grew or shrank.
TEST_F(ParticleDrawTest, SetMaxOnOneCloneResizesEveryMember)
{
    Particles* members[3] = {MakeRow(), MakeRow(), MakeRow()};
    ASSERT_EQ(members[0]->GetGroup(), members[2]->GetGroup());
    for (const int max : {8, 2}) {
        members[1]->SetMax(max);
        for (Particles* p : members) {
            ASSERT_EQ(p->GetRecordCount(), max);
            // Twice round the row: the second pass lies on the first.
            for (int i = 0; i < 8; ++i) {
                const D3DXVECTOR3 at{1.6f + 3.2f * float(i % 4), 3.2f, 0.0f};
                p->Emit(&at, nullptr, nullptr, nullptr, i % 4, nullptr);
            }
            p->Update(1.0f / 60.0f);
            Frame([&] { p->Render(kRenderNoCull); });
            EXPECT_EQ(p->GetDrawnCount(), max);
            if (max == 8) {
                EXPECT_EQ(Mismatches(1.0f, 3), 0);
            }
        }
    }
}

// A member made after another went takes over its buffers (a ship's flame
// made anew at every respawn allocates nothing) and draws from them as from
// new ones; the vertex buffers kept so go with a lost device, and buffers of
// an old record count are never taken.
TEST_F(ParticleDrawTest, ANewMemberDrawsFromTheBuffersOfOneThatWent)
{
    g_FrameControl->SetDeviceOwner(
        FrameControl::kParticles, [] { g_ParticlesManager->OnLostDevice(); },
        [] { g_ParticlesManager->OnResetDevice(); });
    // The pixels a member's row of particles draws that differ from the expected.
    const auto rowMismatches = [&](Particles* member) {
        Frame([&] { member->Render(kRenderNoCull); });
        return Mismatches(1.0f, 3);
    };
    Particles* kept = MakeRow();
    Particles* gone = MakeRow();
    IDirect3DVertexBuffer8* vertices = gone->GetVertexBuffer();
    IDirect3DIndexBuffer8* indices = gone->GetIndexBuffer();
    delete gone;
    Particles* next = MakeRow();
    EXPECT_EQ(next->GetVertexBuffer(), vertices);
    EXPECT_EQ(next->GetIndexBuffer(), indices);
    EXPECT_EQ(rowMismatches(next), 0);

    delete next;
    g_ParticlesManager->OnLostDevice();
    g_ParticlesManager->OnResetDevice();
    Particles* afterReset = MakeRow();
    ASSERT_NE(afterReset->GetVertexBuffer(), nullptr);
    EXPECT_EQ(afterReset->GetIndexBuffer(), indices);
    EXPECT_EQ(rowMismatches(afterReset), 0);

    delete afterReset;
    kept->SetMax(8);
    Particles* larger = MakeRow();
    ASSERT_EQ(larger->GetRecordCount(), 8);
    EXPECT_EQ(larger->GetVertexBuffer()->GetSize(), kept->GetVertexBuffer()->GetSize());
    EXPECT_EQ(larger->GetIndexBuffer()->GetSize(), kept->GetIndexBuffer()->GetSize());
    EXPECT_EQ(rowMismatches(larger), 0);
}

struct MeshDraw {
    D3DXVECTOR3 at;
    D3DXVECTOR3 diffuse;
    float alpha;
};
std::vector<MeshDraw> g_meshDraws;

TEST_F(ParticleDrawTest, MeshParticlesDrawTheirMeshOncePerParticle)
{
    MeshBuilder b;
    const D3DXVECTOR3 n{0, 0, -1};
    b.AddTriangle(b.AddVertex({0, 0, 0}, n), b.AddVertex({0, 1, 0}, n), b.AddVertex({1, 0, 0}, n));
    b.EndMaterial(MeshMaterial());
    ASSERT_TRUE(b.Save("rock.kmf"));
    WriteFile("rocks.kps", "$mesh \"rock.kmf\"\n$emit 2\n$space 1\n$max 3\nend_file\n");
    auto* p = new Particles(nullptr, "rocks.kps", nullptr, nullptr, true);
    ASSERT_NE(p->GetSettings()->mesh, nullptr);
    EXPECT_EQ(p->GetSettings()->kind, 1);

    const D3DXVECTOR3 tint{1.0f, 0.5f, 0.25f};
    for (const D3DXVECTOR3& at : {D3DXVECTOR3{1, 0, 0}, D3DXVECTOR3{0, 0, 5}})
        p->Emit(&at, nullptr, &tint, nullptr, -1, nullptr);
    p->Update(1.0f / 60.0f);
    p->SetSystemAlpha(0.5f);
    const auto previous = g_MeshDrawer;
    g_meshDraws.clear();
    g_MeshDrawer = [](MeshKV* m, uint32_t) {
        const D3DXMATRIX w = m->GetWorldMatrix();
        const D3DCOLORVALUE d = m->GetMaterial(0).material.Diffuse;
        g_meshDraws.push_back({{w._41, w._42, w._43}, {d.r, d.g, d.b}, m->GetAlpha()});
    };
    Frame([&] { p->Render(kRenderNoCull); });
    g_MeshDrawer = previous;
    ASSERT_EQ(g_meshDraws.size(), 2u);
    EXPECT_EQ(g_meshDraws[0].at, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(g_meshDraws[1].at, D3DXVECTOR3(0, 0, 5));
    EXPECT_EQ(g_meshDraws[0].diffuse, tint);
    EXPECT_FLOAT_EQ(g_meshDraws[1].alpha, 0.5f);
}

}  // namespace
