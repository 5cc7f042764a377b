/*
 * Exercises the 2-D renderer against the test device: sprites, solid rectangles and nine-slice
 * frames must land on exactly the expected pixels. In screen mode, queued quads must keep the
 * scissor they were queued under, batch by texture and tint, and reach the device before any later
 * device work. Further checks cover 2-D drawing leaving the 3-D camera as found and screenshots
 * matching the drawn frame. They also cover how FrameControl orders the lost and reset callbacks
 * and hooks around a device reset. Each test draws through the globals, then reads pixels back or
 * counts device calls.
 */
#include <memory>

#include "platform/ImageFile.h"
#include "render/Texture.h"
#include "tests/render/RenderFixture.h"

namespace {

using Render2DTest = RenderTest;

// The clear colour that blending and clipping are judged against.
const D3DCOLOR kBlue = D3DCOLOR_XRGB(0, 0, 255);

TEST_F(Render2DTest, HalfTransparentSpriteBlendsOverTheClearColourAtItsPosition)
{
    // 3 x 2 red image: a 4 x 2 texture whose padding column is transparent.
    WriteFile("red.tga", MakeTga(3, 2, std::vector<Rgba>(6, {255, 0, 0, 255})));
    Texture t("red.tga", nullptr, nullptr, 1, 0);
    ASSERT_NE(t.GetD3DTexture(), nullptr);
    // The 3-pixel width is padded to 4 in the texture; the padding column must be transparent, or
    // pixel 13 would not stay blue.
    EXPECT_EQ(t.GetTextureSize(), D3DXVECTOR2(4, 2));
    t.SetPosition(10, 10);
    t.SetAlpha(0.5f);
    ClearTo(kBlue);
    g_Render2D->DrawSprite(&t);
    for (int y = 8; y <= 13; ++y)
        for (int x = 8; x <= 14; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Half alpha over blue: 255 red times 0.5 and 255 blue times 0.5 both come to about
            // 128.
            if (x >= 10 && x <= 12 && y >= 10 && y <= 11)
                EXPECT_RGB_NEAR(Pixel(x, y), 128, 0, 128);
            else
                EXPECT_RGB_NEAR(Pixel(x, y), 0, 0, 255);
        }
}

TEST_F(Render2DTest, SolidRectFillsExactlyItsPixelsAndLeavesTheCameraAsFound)
{
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    // The view matrix is translated 7 along x. The rectangle must still land on its screen pixels,
    // and the matrix must be unchanged afterwards.
    view._41 = 7;
    g_RenderStateCache->SetViewTransform(&view);
    ClearTo(kBlue);
    g_Render2D->DrawSolidRect({20, 30, 25, 33}, {0, 1, 0}, 1.0f);
    for (int y = 28; y <= 34; ++y)
        for (int x = 18; x <= 26; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Right and bottom are exclusive: {20, 30, 25, 33} covers x 20 to 24 and y 30 to 32.
            const bool inside = x >= 20 && x < 25 && y >= 30 && y < 33;
            EXPECT_RGB_NEAR(Pixel(x, y), 0, inside ? 255 : 0, inside ? 0 : 255);
        }
    EXPECT_EQ(g_RenderStateCache->GetViewMatrix(), view);
}

TEST_F(Render2DTest, NineSliceFrameMapsBordersAndStretchesTheMiddle)
{
    // Columns: 0-7 red, 8-55 green, 56 yellow, 57-63 blue; same pattern on every row.
    std::vector<Rgba> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px.push_back(x < 8         ? Rgba{255, 0, 0, 255}
                             : x < 56  ? Rgba{0, 255, 0, 255}
                             : x == 56 ? Rgba{255, 255, 0, 255}
                                       : Rgba{0, 0, 255, 255});
    WriteFile("frame.tga", MakeTga(64, 64, px));
    Sprite frameImage("frame.tga", nullptr, nullptr, 1, 0, 0);
    frameImage.SetPosition(0, 0);
    // Point filtering keeps texel boundaries sharp, so each column maps to a single colour with no
    // blended edge.
    g_RenderStateCache->SetMinFilter(0, D3DTEXF_POINT);
    g_RenderStateCache->SetMagFilter(0, D3DTEXF_POINT);
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    // Hollow: the source's top edge (x 8 to 57, 49 texels) fills x 8 to 192.
    g_Render2D->DrawFrame(&frameImage, {0, 0, 64, 64}, {0, 0, 200, 100}, 8, true);
    // Packs each channel above half into a bit: red 1, green 2, blue 4. Yellow is then 3 and black
    // 0.
    auto colourAt = [&](int x, int y) {
        const Rgba p = Pixel(x, y);
        return (p.r > 128 ? 1 : 0) | (p.g > 128 ? 2 : 0) | (p.b > 128 ? 4 : 0);
    };
    enum { kNone = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlueC = 4 };
    for (int x = 0; x <= 200; ++x) {
        SCOPED_TRACE(x);
        // The bands along x are the red left border at 0 to 7, the stretched green middle to 187,
        // and the widened yellow column at 188 to 192. Then come the blue right border at 193 to
        // 199 and nothing at 200, past the exclusive right edge.
        const int expected = x < 8 ? kRed : x < 188 ? kGreen : x < 193 ? kYellow : x < 200 ? kBlueC : kNone;
        EXPECT_EQ(colourAt(x, 2), expected);  // top edge and corners
        EXPECT_EQ(colourAt(x, 96), expected);  // bottom edge and corners
    }
    EXPECT_EQ(colourAt(3, 50), kRed);  // left edge
    EXPECT_EQ(colourAt(100, 50), kNone);  // hollow centre
    EXPECT_EQ(colourAt(196, 50), kBlueC);  // right edge
    // Row 100 lies past the exclusive bottom edge.
    EXPECT_EQ(colourAt(100, 100), kNone);
    // Drops the pixels captured from the hollow draw before the filled draw is checked.
    frame.clear();
    // With hollow false, the stretched middle also fills the centre, so (100, 50) turns green.
    g_Render2D->DrawFrame(&frameImage, {0, 0, 64, 64}, {0, 0, 200, 100}, 8, false);
    EXPECT_EQ(colourAt(100, 50), kGreen);
}

// Quads queued before a scissor change are drawn with the clip they were
// queued under.
TEST_F(Render2DTest, AScissorChangeDrawsTheQuadsQueuedBeforeIt)
{
    WriteFile("red.tga", MakeTga(8, 8, std::vector<Rgba>(64, {255, 0, 0, 255})));
    Sprite sprite("red.tga", nullptr, nullptr, 1, 0, 0);
    const auto queueAt = [&](float x, float y) {
        sprite.SetPosition(x, y);
        g_Render2D->QueueSpriteSourceTransformed(&sprite, {0, 0, 8, 8});
    };
    RenderStateCache& cache = *g_RenderStateCache;
    ClearTo(kBlue);
    const IntRect left{0, 0, 64, 128}, right{96, 0, 256, 128};
    // The rectangle is set while scissoring is off, so the next quad is queued unclipped and shows
    // at (100, 10).
    cache.SetScissorRect(&left);
    queueAt(100, 10);  // queued unclipped
    cache.EnableScissor(true);
    EXPECT_TRUE(cache.IsScissorEnabled());
    queueAt(100, 50);  // queued under the left clip, which hides it
    // The quad at (100, 50) also lies inside right. It stays blue only if changing the rectangle
    // leaves it with the left clip it was queued under.
    cache.SetScissorRect(&right);
    IntRect held;
    cache.GetScissorRect(&held);
    EXPECT_EQ(held, right);
    queueAt(150, 90);
    // One flush draws all three quads; the third lies inside right and shows.
    g_Render2D->FlushQuads();
    cache.EnableScissor(false);
    EXPECT_FALSE(cache.IsScissorEnabled());
    EXPECT_RGB_NEAR(Pixel(104, 14), 255, 0, 0);
    EXPECT_RGB_NEAR(Pixel(104, 54), 0, 0, 255);
    EXPECT_RGB_NEAR(Pixel(154, 94), 255, 0, 0);
}

// In screen mode the items of a run sharing a texture and tint go out as one
// draw; the pixels are those of drawing the items one by one.
TEST_F(Render2DTest, ScreenModeDrawsARunOfSpritesAsOneDrawWithTheSamePixels)
{
    // Half-transparent texels, so that any change of order or coverage shows.
    std::vector<Rgba> warm, cool;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Colours and alphas vary from texel to texel, so each texel blends differently over
            // what lies below.
            warm.push_back({uint8_t(16 * x), uint8_t(255 - 12 * y), 40, uint8_t(60 + 12 * y)});
            cool.push_back({30, uint8_t(10 * y), uint8_t(255 - 9 * x), uint8_t(200 - 8 * x)});
        }
    WriteFile("warm.tga", MakeTga(16, 16, warm));
    WriteFile("cool.tga", MakeTga(16, 16, cool));
    Sprite warmSprite("warm.tga", nullptr, nullptr, 1, 0, 0), coolSprite("cool.tga", nullptr, nullptr, 1, 0, 0);
    warmSprite.SetCentre(8, 8);
    const int kQueue = Render2D::kQueueQuads;
    // Items by texture (w, c) or tint (W: warm at full alpha); the draws a
    // screen-mode run makes of them.
    struct Case {
        const char* name;
        std::string items;
        int batchedDraws;
    };
    // Expected screen-mode draws: "wwwccwwc" splits into www, cc, ww and c for 4. "wwWWw" splits
    // into ww, WW and w for 3, because the tint differs by alpha. kQueue + 9 items fill the queue
    // once and then flush the 9 left over, for 2.
    const Case cases[] = {
        {"one texture, overlapping", std::string(40, 'w'), 1},
        {"broken by another texture", "wwwccwwc", 4},
        {"broken by another tint", "wwWWw", 3},
        {"longer than the queue", std::string(size_t(kQueue) + 9, 'w'), 2},
    };
    const auto drawItems = [&](const std::string& items) {
        for (size_t i = 0; i < items.size(); ++i) {
            Sprite& s = items[i] == 'c' ? coolSprite : warmSprite;
            // Only 'w' is drawn at 0.6 alpha, while 'W' and 'c' use full alpha; that difference
            // separates the two warm tints.
            s.SetAlpha(items[i] == 'w' ? 0.6f : 1.0f);
            // Multiplying the index and wrapping spreads the items so they overlap, so any change
            // of order alters the pixels.
            s.SetPosition(float(3 + i * 37 % 200), float(2 + i * 23 % 100));
            s.SetRotation(float(i % 4) * 0.3f);
            s.SetScale(1.0f + float(i % 3) * 0.5f, 1.0f + float(i % 2) * 0.25f);
            g_Render2D->DrawSpriteTransformed(&s);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearTo(kBlue);
        uint64_t draws = device->Calls().draw;
        drawItems(c.items);
        // Outside screen mode, each item is a draw of its own.
        EXPECT_EQ(device->Calls().draw - draws, c.items.size());
        Grab();
        const std::vector<uint8_t> oneByOne = frame;

        ClearTo(kBlue);
        draws = device->Calls().draw;
        g_Render2D->SetScreenMode(true);
        drawItems(c.items);
        g_Render2D->SetScreenMode(false);
        EXPECT_EQ(device->Calls().draw - draws, uint64_t(c.batchedDraws));
        Grab();
        // The frame must equal the one-by-one picture byte for byte, so batching may not change
        // order, blending or coverage.
        EXPECT_TRUE(frame == oneByOne);
    }
}

// Whatever else reaches the device in screen mode (a state change, a
// screenshot, a clear) comes after the quads queued before it.
TEST_F(Render2DTest, QueuedQuadsAreDrawnBeforeTheNextDeviceWork)
{
    WriteFile("red.tga", MakeTga(8, 8, std::vector<Rgba>(64, {255, 0, 0, 255})));
    Texture red("red.tga", nullptr, nullptr, 1, 0);
    RenderStateCache& cache = *g_RenderStateCache;
    const auto queueAt = [&](float x, float y) {
        red.SetPosition(x, y);
        g_Render2D->DrawSprite(&red);
    };
    const auto loadShot = [](DecodedImage& shot) {
        std::ifstream in("shot.bmp", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return DecodeImage(bytes.data(), int(bytes.size()), shot);
    };
    ClearTo(kBlue);
    g_Render2D->SetScreenMode(true);
    queueAt(10, 10);
    // Outlines only, which the 2-D states leave as found: the quad queued
    // before is filled, the one after outlined.
    cache.SetFillMode(D3DFILL_WIREFRAME);
    // The quad at (10, 10) was queued before both the fill-mode change and InvalidateStates, and
    // must still come out filled.
    g_Render2D->InvalidateStates();
    queueAt(30, 10);
    // The screenshot holds the filled quad at (10, 10) and the outlined one at (30, 10), so both
    // reached the device before it.
    g_FrameControl->SaveScreenshot("", "shot.bmp", D3DXIFF_BMP);
    cache.SetFillMode(D3DFILL_SOLID);
    queueAt(50, 10);
    // The clear must follow the quad queued at (50, 10), so all three places end up green.
    cache.ClearTarget(D3DCOLOR_XRGB(0, 255, 0));
    g_Render2D->SetScreenMode(false);

    DecodedImage shot;
    ASSERT_TRUE(loadShot(shot));
    const auto shotPixel = [&](int x, int y) {
        // Decoded pixels are RGBA at four bytes each, row by row from the top.
        const size_t i = (size_t(y) * size_t(shot.width) + size_t(x)) * 4;
        return Rgba{shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2], 255};
    };
    EXPECT_RGB_NEAR(shotPixel(12, 12), 255, 0, 0);
    int outline = 0;  // red pixels across the outlined quad
    // The 8 x 8 quad covers x 30 to 37; scanning 26 to 41 on row 14 catches its outline wherever
    // the edge columns fall.
    for (int x = 26; x < 42; ++x) outline += shotPixel(x, 14).r > 128 ? 1 : 0;
    EXPECT_GE(outline, 1);
    // The blue clear shows inside the outline, which proves the second quad was not filled.
    EXPECT_RGB_NEAR(shotPixel(33, 13), 0, 0, 255);
    for (int x : {12, 32, 52}) EXPECT_RGB_NEAR(Pixel(x, 12), 0, 255, 0);
}

TEST_F(Render2DTest, SkippedAndUnconditionalDrawsFollowTheItemsAlpha)
{
    WriteFile("red.tga", MakeTga(2, 2, std::vector<Rgba>(4, {255, 0, 0, 255})));
    Sprite s("red.tga", nullptr, nullptr, 1, 0, 0);
    s.SetAlpha(0);
    // At alpha 0, DrawSprite and DrawSpriteTransformed skip the item with no draw call.
    // DrawSpriteRect draws anyway and adds exactly one.
    const uint64_t before = device->Calls().draw;
    g_Render2D->DrawSprite(&s);
    g_Render2D->DrawSpriteTransformed(&s);
    EXPECT_EQ(device->Calls().draw, before);
    g_Render2D->DrawSpriteRect(&s, {0, 0, 2, 2}, {5, 5});
    EXPECT_EQ(device->Calls().draw, before + 1);
}

TEST_F(Render2DTest, ScreenModeAppliesTheStateBlockOnceAndRestoresThe3DCamera)
{
    D3DXMATRIX projection;
    D3DXMatrixIdentity(&projection);
    // A non-identity projection, so that its restoration on leaving screen mode can be seen.
    projection._11 = 3;
    g_RenderStateCache->SetProjectionTransform(&projection);
    g_Render2D->SetScreenMode(true);
    g_Render2D->DrawSolidRect({0, 0, 4, 4}, {1, 0, 0}, 1);
    g_Render2D->FlushQuads();  // screen mode holds quads back to draw runs together
    // Call counts after the first flush, which set up the 2-D state.
    const auto afterFirst = device->Calls();
    g_Render2D->DrawSolidRect({8, 0, 12, 4}, {0, 1, 0}, 1);
    g_Render2D->FlushQuads();
    // The second rectangle sets no render, stage or transform state again; only one more material
    // call is added.
    EXPECT_EQ(device->Calls().renderState, afterFirst.renderState);
    EXPECT_EQ(device->Calls().stageState, afterFirst.stageState);
    EXPECT_EQ(device->Calls().transform, afterFirst.transform);
    EXPECT_EQ(device->Calls().material, afterFirst.material + 1);
    g_Render2D->SetScreenMode(false);
    EXPECT_EQ(g_RenderStateCache->GetProjectionMatrix(), projection);
    // The second rectangle covers x 8 to 11, so (9, 1) is green.
    EXPECT_RGB_NEAR(Pixel(9, 1), 0, 255, 0);
}

TEST_F(Render2DTest, ScreenshotHoldsTheDrawnPixelsTopRowFirst)
{
    ClearTo(kBlue);
    g_Render2D->DrawSolidRect({0, 0, 6, 2}, {1, 0, 0}, 1);
    std::filesystem::create_directories("shots");
    // The folder is given once with its trailing slash and once without; both files are then found
    // under shots/.
    g_FrameControl->SaveScreenshot("shots/", "ScreenShot.bmp", D3DXIFF_BMP);
    g_FrameControl->SaveScreenshot("shots", "ScreenShot.jpg", D3DXIFF_JPG);
    auto load = [](const char* path, DecodedImage& img) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return DecodeImage(bytes.data(), int(bytes.size()), img);
    };
    DecodedImage bmp, jpg;
    ASSERT_TRUE(load("shots/ScreenShot.bmp", bmp));
    EXPECT_EQ(bmp.format, D3DXIFF_BMP);
    ASSERT_EQ(bmp.width, kWidth);
    ASSERT_EQ(bmp.height, kHeight);
    Grab();
    // Samples the red band's edges, x 5 and 6 and rows 1 and 2, and the far corners.
    for (int y : {0, 1, 2, kHeight - 1})
        for (int x : {0, 5, 6, kWidth - 1}) {
            const size_t i = (size_t(y) * kWidth + x) * 4;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(bmp.rgba[i], frame[i]);
            EXPECT_EQ(bmp.rgba[i + 1], frame[i + 1]);
            EXPECT_EQ(bmp.rgba[i + 2], frame[i + 2]);
        }
    // The first decoded pixel is red, so the file's top row is the screen's top row.
    EXPECT_EQ(bmp.rgba[0], 255);  // the red band is at the top
    // The lossy JPEG is checked only for its format and width.
    ASSERT_TRUE(load("shots/ScreenShot.jpg", jpg));
    EXPECT_EQ(jpg.format, D3DXIFF_JPG);
    EXPECT_EQ(jpg.width, kWidth);
}

TEST_F(Render2DTest, DeviceResetRunsOwnersInOrderAndReappliesDefaults)
{
    std::vector<std::string> log;
    const char* names[] = {"effects", "cubes", "movies", "meshes", "particles", "envmap"};
    // Each owner logs its name on lost and on reset, so the log shows the order of the calls.
    for (int i = 0; i < FrameControl::kDeviceOwnerCount; ++i)
        g_FrameControl->SetDeviceOwner(
            FrameControl::DeviceOwner(i), [&log, n = names[i]] { log.push_back(std::string("lost ") + n); },
            [&log, n = names[i]] { log.push_back(std::string("reset ") + n); });
    FrameControl::ResetHooks hooks;
    D3DPRESENT_PARAMETERS pp = screen.Parameters();
    pp.BackBufferWidth = 200;
    pp.BackBufferHeight = 100;
    // The reset asks for a 200 x 100 back buffer, so the stored size, the mouse clamp and the
    // projection all reflect it.
    hooks.presentParameters = [&] { return pp; };
    hooks.storePresentParameters = [&](const D3DPRESENT_PARAMETERS& p) {
        log.push_back("store " + std::to_string(p.BackBufferWidth));
    };
    hooks.mouseClampSize = [&](int w, int h) { log.push_back("mouse " + std::to_string(w) + "x" + std::to_string(h)); };
    hooks.resetLights = [&] { log.push_back("lights"); };
    g_FrameControl->SetResetHooks(hooks);
    g_RenderStateCache->SetDefaultsHook([&] { log.push_back("defaults"); });
    // A non-default z function shows whether the defaults were reapplied.
    g_RenderStateCache->SetZFunc(D3DCMP_ALWAYS);

    // A reset that fails recreates nothing and tries again next frame.
    device->SimulateCooperativeLevel(D3DERR_DEVICENOTRESET, true);
    // Only the lost callbacks run, in owner order, and the z function stays ALWAYS.
    g_FrameControl->CheckDevice();
    const std::vector<std::string> lostOnly = {"lost effects", "lost cubes",     "lost movies",
                                               "lost meshes",  "lost particles", "lost envmap"};
    EXPECT_EQ(log, lostOnly);
    EXPECT_EQ(g_RenderStateCache->GetRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_ALWAYS));

    log.clear();
    // The retry runs the lost callbacks again, then stores the parameters, clamps the mouse,
    // reapplies the defaults and resets the lights. Last, it resets each owner in the same order.
    g_FrameControl->CheckDevice();
    std::vector<std::string> expected = lostOnly;
    for (const char* s : {"store 200", "mouse 200x100", "defaults", "lights", "reset effects", "reset cubes",
                          "reset movies", "reset meshes", "reset particles", "reset envmap"})
        expected.push_back(s);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
    // The defaults hold again: z function LESSEQUAL and source blend SRCALPHA.
    EXPECT_EQ(g_RenderStateCache->GetRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(g_RenderStateCache->GetRenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    // The quad projection now covers the new back buffer: x = 200.5 maps to the right edge.
    const D3DXMATRIX& p = g_Render2D->GetProjection();
    EXPECT_FLOAT_EQ(200.5f * p._11 + p._41, 1.0f);
    // Likewise y 100.5, the half-pixel past the last row, maps to -1, the bottom edge.
    EXPECT_FLOAT_EQ(100.5f * p._22 + p._42, -1.0f);
}

TEST_F(Render2DTest, PresentResetsOnlyAfterADriverInternalError)
{
    int stored = 0;
    FrameControl::ResetHooks hooks;
    hooks.storePresentParameters = [&](const D3DPRESENT_PARAMETERS&) { ++stored; };
    g_FrameControl->SetResetHooks(hooks);
    // A lost device on present does not reset, so no present parameters are stored.
    device->SimulatePresentResult(D3DERR_DEVICELOST);
    g_FrameControl->Present();
    EXPECT_EQ(stored, 0);
    device->SimulatePresentResult(D3DERR_DRIVERINTERNALERROR);
    // An internal driver error resets the device at once, which stores the parameters exactly
    // once.
    g_FrameControl->Present();
    EXPECT_EQ(stored, 1);
}

}  // namespace
