#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "platform/DeviceThread.h"
#include "platform/OffscreenDevice.h"

namespace {

// Left-handed perspective as Direct3D builds it: depth 0 at the near plane, 1 at the far plane.
D3DXMATRIX PerspectiveLH(float fovY, float aspect, float zn, float zf)
{
    const float h = 1.0f / std::tan(fovY / 2), w = h / aspect;
    return D3DXMATRIX(w, 0, 0, 0, 0, h, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
}

struct PosNormal {
    float x, y, z, nx, ny, nz;
};
struct PosColour {
    float x, y, z;
    D3DCOLOR c;
};

class GraphicsDevice3DTest : public ::testing::Test {
protected:
    OffscreenDevice screen{64, 64};
    GraphicsDevice* dev = screen.Device();

    void SetUp() override
    {
        ASSERT_NE(dev, nullptr);
        const D3DXMATRIX p = PerspectiveLH(1.0f, 1.0f, 1.0f, 100.0f);
        dev->SetTransform(D3DTS_PROJECTION, &p);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    }
    std::vector<uint8_t> px;
    const uint8_t* At(int x, int y)
    {
        int w, h;
        if (px.empty()) dev->ReadBackBuffer(px, w, h);
        return &px[(size_t(y) * 64 + x) * 4];
    }
    // A 2 x 1 texture, red | green, in stage 0 shown as it is, unlit.
    GraphicsTexture* RedGreenTexture()
    {
        GraphicsTexture* tex = nullptr;
        if (dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex) != S_OK) return nullptr;
        D3DLOCKED_RECT r;
        tex->LockRect(0, &r, nullptr, 0);
        const uint8_t bgra[8] = {0, 0, 255, 255, 0, 255, 0, 255};
        std::copy(bgra, bgra + 8, static_cast<uint8_t*>(r.pBits));
        tex->UnlockRect(0);
        dev->SetTexture(0, tex);
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        return tex;
    }
    // A screen-filling square at depth z facing the camera.
    void DrawColourSquare(float z, D3DCOLOR c)
    {
        const PosColour q[4] = {{-50, 50, z, c}, {50, 50, z, c}, {-50, -50, z, c}, {50, -50, z, c}};
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(PosColour)), S_OK);
    }
};

TEST_F(GraphicsDevice3DTest, NearerGeometryWinsWhateverTheDrawOrder)
{
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    DrawColourSquare(20, D3DCOLOR_XRGB(0, 255, 0));
    DrawColourSquare(50, D3DCOLOR_XRGB(255, 0, 0));  // behind: hidden
    DrawColourSquare(99, D3DCOLOR_XRGB(0, 0, 255));  // behind too, still inside the far plane
    EXPECT_EQ(At(32, 32)[1], 255);
    EXPECT_EQ(At(32, 32)[0], 0);
    px.clear();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    DrawColourSquare(101, D3DCOLOR_XRGB(255, 255, 255));  // beyond the far plane: clipped
    DrawColourSquare(0.5f, D3DCOLOR_XRGB(255, 255, 255));  // before the near plane: clipped
    EXPECT_EQ(At(32, 32)[0], 0);
}

TEST_F(GraphicsDevice3DTest, CullModesRemoveFacesByTheirWindingOnScreen)
{
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    const D3DCOLOR w = D3DCOLOR_XRGB(255, 255, 255);
    // Left triangle clockwise on screen, right one counter-clockwise.
    const PosColour cw[3] = {{-8, 5, 20, w}, {-2, -5, 20, w}, {-8, -5, 20, w}};
    const PosColour ccw[3] = {{2, 5, 20, w}, {2, -5, 20, w}, {8, -5, 20, w}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const struct {
        DWORD mode;
        bool left, right;
    } cases[] = {{D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}, {D3DCULL_NONE, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        dev->SetRenderState(D3DRS_CULLMODE, c.mode);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(PosColour));
        dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(PosColour));
        px.clear();
        EXPECT_EQ(At(20, 40)[0], c.left ? 255 : 0);
        EXPECT_EQ(At(40, 40)[0], c.right ? 255 : 0);
    }
}

TEST_F(GraphicsDevice3DTest, DirectionalLightStaysInWorldSpaceWhenTheViewTurns)
{
    D3DMATERIAL8 m;
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    D3DLIGHT8 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 0.5f, 0, 1};
    light.Direction = {0, 0, 1};  // shining along +z, onto a square facing -z
    dev->SetLight(3, &light);
    dev->LightEnable(3, 1);
    const PosNormal q[4] = {
        {-50, 50, 20, 0, 0, -1}, {50, 50, 20, 0, 0, -1}, {-50, -50, 20, 0, 0, -1}, {50, -50, 20, 0, 0, -1}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(PosNormal));
    EXPECT_NEAR(At(32, 32)[0], 255, 1);
    EXPECT_NEAR(At(32, 32)[1], 128, 1);
    EXPECT_EQ(At(32, 32)[2], 0);

    // Turn the camera half round and put the square behind it, turned to face it:
    // the square now faces away from the light, whose direction stays in the world.
    px.clear();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    const D3DXMATRIX turned(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    dev->SetTransform(D3DTS_VIEW, &turned);
    const PosNormal back[4] = {
        {50, 50, -20, 0, 0, 1}, {-50, 50, -20, 0, 0, 1}, {50, -50, -20, 0, 0, 1}, {-50, -50, -20, 0, 0, 1}};
    D3DMATERIAL8 glow = m;
    glow.Emissive = {0, 0, 1, 1};  // shows the square is drawn
    dev->SetMaterial(&glow);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, back, sizeof(PosNormal));
    EXPECT_EQ(At(32, 32)[0], 0);
    EXPECT_EQ(At(32, 32)[2], 255);
}

TEST_F(GraphicsDevice3DTest, TextureStagesCombineAsDirect3DDoes)
{
    GraphicsTexture* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
    D3DLOCKED_RECT r;
    tex->LockRect(0, &r, nullptr, 0);
    const uint8_t bgra[4] = {0, 128, 255, 255};  // orange (255, 128, 0)
    std::copy(bgra, bgra + 4, static_cast<uint8_t*>(r.pBits));
    tex->UnlockRect(0);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    struct V {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    };
    const D3DCOLOR grey = D3DCOLOR_XRGB(128, 128, 128);
    const V q[4] = {
        {-50, 50, 20, grey, 0, 0}, {50, 50, 20, grey, 1, 0}, {-50, -50, 20, grey, 0, 1}, {50, -50, 20, grey, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const struct {
        DWORD op, arg1, arg2;
        int r, g, b;
    } cases[] = {
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 128, 64, 0},
        {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 255, 255, 128},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 128, 128, 128},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0, 127, 255},
        {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 127, 0, 0},
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 10, 20, 30},
        // Beyond GL_COMBINE: a generated program.
        {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, 255, 192, 128},
        {D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_DIFFUSE, D3DTA_TEXTURE, 128, 128, 128},
        {D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 138, 84, 30},  // TFACTOR + texture * diffuse
        {D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, 133, 128, 113},  // mix(diffuse, texture, TFACTOR)
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 128, 64, 0},  // and back to GL_COMBINE
    };
    dev->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(10, 20, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
        px.clear();
        EXPECT_NEAR(At(32, 32)[0], c.r, 1);
        EXPECT_NEAR(At(32, 32)[1], c.g, 1);
        EXPECT_NEAR(At(32, 32)[2], c.b, 1);
    }
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GraphicsDevice3DTest, TwoComponentTextureMatrixTakesItsTranslationFromTheThirdRow)
{
    GraphicsTexture* tex = RedGreenTexture();
    ASSERT_NE(tex, nullptr);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    struct V {
        float x, y, z, u, v;
    };
    const V q[4] = {{-50, 50, 20, 0, 0}, {50, 50, 20, 1, 0}, {-50, -50, 20, 0, 1}, {50, -50, 20, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    D3DXMATRIX shift;
    D3DXMatrixIdentity(&shift);
    shift._31 = 0.5f;  // (u, v, 1): a shift of half the texture
    dev->SetTransform(D3DTS_TEXTURE0, &shift);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
    EXPECT_EQ(At(10, 32)[1], 255);  // left of the screen now samples the green half
    EXPECT_EQ(At(54, 32)[0], 255);
    px.clear();
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
    EXPECT_EQ(At(10, 32)[0], 255);
    EXPECT_EQ(At(54, 32)[1], 255);
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GraphicsDevice3DTest, LinearVertexFogBlendsByDepth)
{
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_FOGENABLE, 1);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    dev->SetRenderState(D3DRS_FOGSTART, FloatToBits(10.0f));
    dev->SetRenderState(D3DRS_FOGEND, FloatToBits(30.0f));
    DrawColourSquare(20, D3DCOLOR_XRGB(255, 0, 0));
    EXPECT_NEAR(At(32, 32)[0], 128, 2);
    EXPECT_NEAR(At(32, 32)[2], 128, 2);
}

}  // namespace

// Projectors give camera-space positions through a matrix whose third output
// divides the first two (a projection without a fourth output).
TEST_F(GraphicsDevice3DTest, ProjectedThreeComponentCoordinatesDivideByTheThirdOutputOfTheCameraSpacePosition)
{
    GraphicsTexture* tex = RedGreenTexture();
    ASSERT_NE(tex, nullptr);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    // The square lies at z 10 and is moved 10 further: the camera sees it at z 20.
    D3DXMATRIX world(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1);
    dev->SetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX m(0.05f, 0, 0, 0, 0, 0, 0, 0, 0.05f, 0.05f, 0.1f, 0, 0, 0, 0, 1);
    dev->SetTransform(D3DTS_TEXTURE0, &m);
    // u = (x / 20 + 1) / 2 across the screen; dividing by the fourth output
    // (1) would give x / 20 + 1, green over the whole left half.
    for (DWORD flags : {DWORD(D3DTTFF_COUNT3 | D3DTTFF_PROJECTED), DWORD(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED)}) {
        SCOPED_TRACE(flags);
        if (flags & D3DTTFF_COUNT4) {
            // The same projection through the fourth output.
            m._14 = m._13;
            m._24 = m._23;
            m._34 = m._33;
            m._44 = m._43;
            m._13 = m._23 = m._33 = m._43 = 0;
            dev->SetTransform(D3DTS_TEXTURE0, &m);
        }
        dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
        const PosColour q[4] = {{-50, 50, 10, 0}, {50, 50, 10, 0}, {-50, -50, 10, 0}, {50, -50, 10, 0}};
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(PosColour));
        px.clear();
        EXPECT_GT(At(6, 32)[0], 200);
        EXPECT_LT(At(6, 32)[1], 60);
        EXPECT_GT(At(58, 32)[1], 200);
        EXPECT_LT(At(58, 32)[0], 60);
    }
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GraphicsDevice3DTest, WriteMasksSetBeforeAClearHoldForTheDrawsAfterIt)
{
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    // Colour writes off, drawn once with, then a clear (which writes colour
    // whatever the mask): the draw after it leaves the cleared colour.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawColourSquare(20, D3DCOLOR_XRGB(255, 255, 255));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1, 0);
    DrawColourSquare(20, D3DCOLOR_XRGB(0, 255, 0));
    px.clear();
    EXPECT_EQ(At(32, 32)[0], 255);
    EXPECT_EQ(At(32, 32)[1], 0);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // Depth writes off likewise: the near square drawn after the clear writes
    // no depth, so the far one drawn next still shows.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    DrawColourSquare(20, D3DCOLOR_XRGB(0, 255, 0));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    DrawColourSquare(20, D3DCOLOR_XRGB(0, 255, 0));
    DrawColourSquare(50, D3DCOLOR_XRGB(0, 0, 255));
    px.clear();
    EXPECT_EQ(At(32, 32)[2], 255);
    EXPECT_EQ(At(32, 32)[1], 0);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

TEST_F(GraphicsDevice3DTest, AProjectionHoldsUntilChangedWhateverIsDrawnBetween)
{
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    // A square 4 wide at z 20: about 12 pixels across through the fixture's
    // wide projection, nearly the whole screen through a narrow one.
    const auto square = [&](D3DCOLOR c) {
        const PosColour q[4] = {{-2, 2, 20, c}, {2, 2, 20, c}, {-2, -2, 20, c}, {2, -2, 20, c}};
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(PosColour)), S_OK);
    };
    const auto clearAndDraw = [&](D3DCOLOR c) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
        square(c);
        px.clear();
    };
    clearAndDraw(D3DCOLOR_XRGB(255, 0, 0));
    EXPECT_EQ(At(32, 32)[0], 255);
    EXPECT_EQ(At(48, 32)[0], 0);
    const D3DXMATRIX narrow = PerspectiveLH(0.2f, 1.0f, 1.0f, 100.0f);
    dev->SetTransform(D3DTS_PROJECTION, &narrow);
    clearAndDraw(D3DCOLOR_XRGB(255, 0, 0));
    EXPECT_EQ(At(48, 32)[0], 255);
    // Only the world changes (to the same place): the narrow projection stays.
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    dev->SetTransform(D3DTS_WORLD, &identity);
    clearAndDraw(D3DCOLOR_XRGB(0, 255, 0));
    EXPECT_EQ(At(48, 32)[1], 255);
    // Screen-space vertices bring their own projection: the next 3-D draw
    // goes through the narrow one again.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR c;
    };
    const D3DCOLOR blue = D3DCOLOR_XRGB(0, 0, 255);
    const ScreenVertex corner[4] = {
        {0, 0, 0.5f, 1, blue}, {8, 0, 0.5f, 1, blue}, {0, 8, 0.5f, 1, blue}, {8, 8, 0.5f, 1, blue}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corner, sizeof(ScreenVertex)), S_OK);
    square(D3DCOLOR_XRGB(255, 255, 0));
    px.clear();
    EXPECT_EQ(At(2, 2)[2], 255);
    EXPECT_EQ(At(48, 32)[0], 255);
    EXPECT_EQ(At(48, 32)[1], 255);
}

// Textures and buffers made and written on another thread, where no GL
// context is current (the background loader's worker), wait for the
// device's thread: made resident there, by the drain or at their first draw,
// they draw what was written.
TEST_F(GraphicsDevice3DTest, ResourcesMadeOnAnotherThreadDrawOnceTheDeviceThreadMakesThemResident)
{
    struct V {
        float x, y, z, u, v;
    };
    const V q[4] = {{-50, 50, 20, 0, 0}, {50, 50, 20, 1, 0}, {-50, -50, 20, 0, 1}, {50, -50, 20, 1, 1}};
    GraphicsTexture* drained = nullptr;  // made resident by the drain
    GraphicsTexture* lazy = nullptr;  // by its first draw
    GraphicsVertexBuffer* quad = nullptr;
    const int waitingBefore = GetDeferredResourceCount();
    std::thread worker([&] {
        const auto make = [&](const uint8_t(&bgra)[8]) {
            GraphicsTexture* tex = nullptr;
            if (dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex) != S_OK) return tex;
            D3DLOCKED_RECT r;
            tex->LockRect(0, &r, nullptr, 0);
            std::memcpy(r.pBits, bgra, sizeof bgra);
            tex->UnlockRect(0);
            return tex;
        };
        drained = make({0, 0, 255, 255, 0, 255, 0, 255});  // red | green
        lazy = make({255, 0, 0, 255, 255, 0, 0, 255});  // blue
        if (dev->CreateVertexBuffer(sizeof q, 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &quad) != S_OK) return;
        BYTE* data = nullptr;
        quad->Lock(0, 0, &data, 0);
        std::memcpy(data, q, sizeof q);
        quad->Unlock();
    });
    worker.join();
    ASSERT_TRUE(drained && lazy && quad);
    EXPECT_EQ(GetDeferredResourceCount(), waitingBefore + 3);
    // A drain with no time left still makes one.
    EXPECT_FALSE(MakeDeferredResourcesResident(std::chrono::nanoseconds(0)));
    EXPECT_EQ(GetDeferredResourceCount(), waitingBefore + 2);

    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->SetStreamSource(0, quad, sizeof(V));
    dev->SetTexture(0, drained);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    EXPECT_EQ(At(10, 32)[0], 255);
    EXPECT_EQ(At(54, 32)[1], 255);
    px.clear();
    dev->SetTexture(0, lazy);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    EXPECT_EQ(At(10, 32)[2], 255);
    EXPECT_EQ(At(10, 32)[0], 0);
    EXPECT_TRUE(MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max()));
    EXPECT_EQ(GetDeferredResourceCount(), 0);

    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    drained->Release();
    lazy->Release();
    quad->Release();
}
