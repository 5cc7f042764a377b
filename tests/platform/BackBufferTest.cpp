// A back buffer shown in a window of another size (desktop full screen): the
// picture is scaled to fit with bars, screenshots and render targets still see
// the back buffer, and the cursor maps back onto its pixels.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <memory>

#include "platform/GLRenderTarget.h"
#include "platform/Input.h"
#include "platform/OffscreenDevice.h"
#include "platform/Window.h"

namespace {

constexpr int kWindowW = 1600, kWindowH = 900, kBackW = 800, kBackH = 600;
constexpr D3DCOLOR kRed = D3DCOLOR_XRGB(255, 0, 0), kGreen = D3DCOLOR_XRGB(0, 255, 0), kBlue = D3DCOLOR_XRGB(0, 0, 255),
                   kBlack = D3DCOLOR_XRGB(0, 0, 0);

struct Xyzrhw {
    float x, y, z, rhw;
    D3DCOLOR c;
};

D3DCOLOR ColourAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return D3DCOLOR_XRGB(rgba[i], rgba[i + 1], rgba[i + 2]);
}

class BackBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CreateGLWindow("Vantrel", kWindowW, kWindowH);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        dev = GraphicsDevice::Create(window, Parameters(kBackW, kBackH));
        ASSERT_NE(dev, nullptr);
    }
    void TearDown() override
    {
        delete dev;
        DestroyGLWindow(window);
    }
    D3DPRESENT_PARAMETERS Parameters(int w, int h) const
    {
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = UINT(w);
        pp.BackBufferHeight = UINT(h);
        pp.hDeviceWindow = window;
        pp.EnableAutoDepthStencil = 1;
        return pp;
    }
    // Red with a green top-left quarter, so scaling and orientation both show.
    void DrawQuarters()
    {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1, 0);
        const Xyzrhw quad[4] = {{-0.5f, -0.5f, 0.5f, 1, kGreen},
                                {399.5f, -0.5f, 0.5f, 1, kGreen},
                                {-0.5f, 299.5f, 0.5f, 1, kGreen},
                                {399.5f, 299.5f, 0.5f, 1, kGreen}};
        dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Xyzrhw)), S_OK);
    }
    // The window's own pixels, top row first.
    std::vector<uint8_t> ReadWindow()
    {
        std::vector<uint8_t> bottomUp(size_t(kWindowW) * kWindowH * 4), rgba(bottomUp.size());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWindowW, kWindowH, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, dev->BackBufferFramebuffer());
        const size_t stride = size_t(kWindowW) * 4;
        for (int y = 0; y < kWindowH; ++y)
            std::copy_n(bottomUp.data() + size_t(kWindowH - 1 - y) * stride, stride, rgba.data() + size_t(y) * stride);
        return rgba;
    }
    SDL_Window* window = nullptr;
    GraphicsDevice* dev = nullptr;
};

TEST_F(BackBufferTest, PresentScalesTheBackBufferIntoACentredRectangleWithBars)
{
    DrawQuarters();
    ASSERT_EQ(dev->Present(), S_OK);
    const auto px = ReadWindow();
    // 800x600 fits 1600x900 as 1200x900 from x = 200; the green quarter is 600x450.
    const struct {
        int x, y;
        D3DCOLOR expected;
    } cases[] = {{0, 450, kBlack},    {198, 0, kBlack}, {198, 899, kBlack}, {1401, 450, kBlack},
                 {1599, 899, kBlack}, {202, 2, kGreen}, {797, 447, kGreen}, {803, 453, kRed},
                 {202, 897, kRed},    {1397, 2, kRed},  {1397, 897, kRed},  {500, 600, kRed}};
    for (const auto& c : cases) EXPECT_EQ(ColourAt(px, kWindowW, c.x, c.y), c.expected) << c.x << "," << c.y;

    // A back buffer of the window's size draws straight into the window; back
    // to the layout size, the picture is scaled again.
    ASSERT_EQ(dev->Reset(Parameters(kWindowW, kWindowH)), S_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
    ASSERT_EQ(dev->Present(), S_OK);
    auto full = ReadWindow();
    EXPECT_EQ(ColourAt(full, kWindowW, 0, 0), kBlue);
    EXPECT_EQ(ColourAt(full, kWindowW, 1599, 899), kBlue);
    ASSERT_EQ(dev->Reset(Parameters(kBackW, kBackH)), S_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1, 0);
    ASSERT_EQ(dev->Present(), S_OK);
    full = ReadWindow();
    EXPECT_EQ(ColourAt(full, kWindowW, 100, 450), kBlack);
    EXPECT_EQ(ColourAt(full, kWindowW, 800, 450), kGreen);
}

// The scaled present draws with GL states of its own: the device's states
// must hold as they were. The same frame (a texture modulated by the vertex
// colour on stage 0, added to by stage 1's colour, blended over the clear,
// placed by a projection, clipped by a scissor) drawn before and after a
// present comes out the same.
TEST_F(BackBufferTest, AFrameDrawnAfterAScaledPresentIsTheSameAsBefore)
{
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFC0C0C0;
    texture->UnlockRect(0);
    struct XyzColourUv {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    };
    const D3DCOLOR colour = D3DCOLOR_ARGB(128, 255, 0, 0);
    const XyzColourUv quad[4] = {{-1, -1, 0.5f, colour, 0, 1},
                                 {1, -1, 0.5f, colour, 1, 1},
                                 {-1, 1, 0.5f, colour, 0, 0},
                                 {1, 1, 0.5f, colour, 1, 0}};
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const D3DXMATRIX half(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1);
    const D3DRECT scissor{100, 100, 700, 500};
    auto drawFrame = [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1, 0);
        dev->SetTransform(D3DTS_WORLD, &identity);
        dev->SetTransform(D3DTS_VIEW, &identity);
        dev->SetTransform(D3DTS_PROJECTION, &half);
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
        dev->SetScissorRect(&scissor);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(0, 0, 64));
        dev->SetTexture(0, texture);
        dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
        dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColourUv)), S_OK);
    };
    std::vector<uint8_t> before, after;
    int w = 0, h = 0;
    drawFrame();
    ASSERT_TRUE(dev->ReadBackBuffer(before, w, h));
    // The quad covers the middle of the projection's half-size, shifted
    // square, inside the scissor: blended over green, neither green nor red.
    const D3DCOLOR middle = ColourAt(before, w, 500, 300);
    EXPECT_NE(middle, kGreen);
    EXPECT_NE(middle & 0xFF, 0u) << "stage 1 adds blue";
    EXPECT_EQ(ColourAt(before, w, 120, 300), kGreen) << "left of the projected quad";
    for (int present = 0; present < 2; ++present) {
        ASSERT_EQ(dev->Present(), S_OK);
        drawFrame();
        ASSERT_TRUE(dev->ReadBackBuffer(after, w, h));
        EXPECT_TRUE(after == before) << "after present " << present;
    }
    texture->Release();
}

TEST_F(BackBufferTest, ScreenshotHoldsTheBackBufferAtItsOwnSize)
{
    DrawQuarters();
    for (bool presented : {false, true}) {
        if (presented) {
            ASSERT_EQ(dev->Present(), S_OK);
        }
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(dev->ReadBackBuffer(rgba, w, h));
        ASSERT_EQ(w, kBackW);
        ASSERT_EQ(h, kBackH);
        EXPECT_EQ(ColourAt(rgba, w, 0, 0), kGreen) << presented;
        EXPECT_EQ(ColourAt(rgba, w, 399, 299), kGreen) << presented;
        EXPECT_EQ(ColourAt(rgba, w, 400, 300), kRed) << presented;
        EXPECT_EQ(ColourAt(rgba, w, 0, 599), kRed) << presented;
        EXPECT_EQ(ColourAt(rgba, w, 799, 599), kRed) << presented;
    }
}

TEST_F(BackBufferTest, AFrameKeptBeforePresentIsWhatAScreenshotReadsAfterIt)
{
    // Back buffer the window's size: frames draw straight into the window,
    // whose back buffer holds anything after the swap (here: blue).
    ASSERT_EQ(dev->Reset(Parameters(kWindowW, kWindowH)), S_OK);
    ASSERT_EQ(dev->BackBufferFramebuffer(), 0u);
    DrawQuarters();
    dev->KeepNextPresentedFrame();
    ASSERT_EQ(dev->Present(), S_OK);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(dev->ReadBackBuffer(rgba, w, h));
    ASSERT_EQ(w, kWindowW);
    EXPECT_EQ(ColourAt(rgba, w, 10, 10), kGreen);
    EXPECT_EQ(ColourAt(rgba, w, 1000, 800), kRed);

    // The next frame forgets the kept one.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
    ASSERT_TRUE(dev->ReadBackBuffer(rgba, w, h));
    EXPECT_EQ(ColourAt(rgba, w, 10, 10), kBlue);
}

TEST_F(BackBufferTest, RenderTargetDrawnDuringTheFrameStaysOutOfTheWindow)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRed, 1, 0);
    std::unique_ptr<GLRenderTarget> target(GLRenderTarget::Create(dev, 64, true));
    ASSERT_NE(target, nullptr);
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), S_OK);
    target->Begin(texture);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGreen, 1, 0);
    target->End();
    // Drawing after the target ends goes to the back buffer again.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1, 0);
    ASSERT_EQ(dev->Present(), S_OK);

    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(GLRenderTarget::ReadTexture(texture, rgba, w, h));
    EXPECT_EQ(ColourAt(rgba, w, 10, 10), kGreen);
    const auto px = ReadWindow();
    EXPECT_EQ(ColourAt(px, kWindowW, 800, 450), kBlue);
    EXPECT_EQ(ColourAt(px, kWindowW, 202, 897), kBlue);
    EXPECT_EQ(ColourAt(px, kWindowW, 100, 450), kBlack);
    int green = 0;
    for (int y = 0; y < kWindowH; y += 3)
        for (int x = 0; x < kWindowW; x += 3) green += ColourAt(px, kWindowW, x, y) == kGreen;
    EXPECT_EQ(green, 0);
    texture->Release();
}

TEST(BackBufferMouseTest, WindowPositionsMapThroughThePictureAndClampOverTheBars)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    const struct {
        int windowW, windowH, mouseX, mouseY, expectedX, expectedY;
    } cases[] = {
        {1600, 900, 800, 450, 400, 300},  // centre
        {1600, 900, 200, 0, 0, 0},  // the picture's top-left corner
        {1600, 900, 50, 450, 0, 300},  // over the left bar
        {1600, 900, 1550, 899, 800, 599},  // over the right bar, bottom row
        {800, 900, 400, 60, 400, 0},  // over the top bar of a tall window
        {800, 900, 400, 870, 400, 600},  // over the bottom bar
        {800, 900, 400, 450, 400, 300},
    };
    for (const auto& c : cases) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, c.windowW, c.windowH, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        PlatformSetMainWindow(window);
        PlatformResetInput();
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = c.mouseX;
        e.motion.y = c.mouseY;
        PlatformInputEvent(e);
        int x = -1, y = -1;
        EXPECT_TRUE(PlatformGetCursorPosition(kBackW, kBackH, x, y));
        EXPECT_EQ(x, c.expectedX) << c.windowW << "x" << c.windowH << " at " << c.mouseX << "," << c.mouseY;
        EXPECT_EQ(y, c.expectedY) << c.windowW << "x" << c.windowH << " at " << c.mouseX << "," << c.mouseY;
        PlatformSetMainWindow(nullptr);
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
}

}  // namespace
