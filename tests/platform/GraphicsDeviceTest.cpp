#include <gtest/gtest.h>
#include <link.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/DeviceThread.h"
#include "platform/GLBufferStore.h"
#include "platform/GLRenderTarget.h"
#include "platform/OffscreenDevice.h"

namespace {

struct Pixel {
    uint8_t r, g, b, a;
};

Pixel At(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    const size_t i = (size_t(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

struct XyzColor {
    float x, y, z;
    D3DCOLOR color;
};

class GraphicsDeviceTest : public ::testing::Test {
protected:
    OffscreenDevice screen{64, 48};
    GraphicsDevice* dev = screen.Device();

    void SetPixelProjection()
    {
        // Screen coordinates as on Direct3D, where pixel i spans i - 0.5 to i + 0.5.
        D3DXMATRIX p(2.0f / 64, 0, 0, 0, 0, -2.0f / 48, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
        dev->SetTransform(D3DTS_PROJECTION, &p);
    }
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(dev->ReadBackBuffer(rgba, w, h));
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        return rgba;
    }
};

TEST_F(GraphicsDeviceTest, UnlitColouredTriangleStripCoversExactlyItsPixels)
{
    ASSERT_NE(dev, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
    SetPixelProjection();
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Pixels 10..19 by 5..7; vertices on pixel edges (x - 0.5 in Direct3D terms).
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0);
    const XyzColor quad[4] = {
        {9.5f, 4.5f, 0.5f, red}, {19.5f, 4.5f, 0.5f, red}, {9.5f, 7.5f, 0.5f, red}, {19.5f, 7.5f, 0.5f, red}};
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzColor)), S_OK);
    const auto px = Read();
    for (int y = 3; y <= 8; ++y)
        for (int x = 8; x <= 21; ++x) {
            const bool inside = x >= 10 && x <= 19 && y >= 5 && y <= 7;
            const Pixel p = At(px, 64, x, y);
            EXPECT_EQ(p.r, inside ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p.b, inside ? 0 : 255) << x << "," << y;
        }
}

TEST_F(GraphicsDeviceTest, PretransformedVerticesAreBackBufferPixels)
{
    ASSERT_NE(dev, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    struct Xyzrhw {
        float x, y, z, rhw;
        D3DCOLOR c;
    };
    const D3DCOLOR green = D3DCOLOR_XRGB(0, 255, 0);
    // Lighting stays on: screen-space vertices are never lit.
    const Xyzrhw quad[4] = {{2.5f, 30.5f, 0.5f, 1, green},
                            {6.5f, 30.5f, 0.5f, 1, green},
                            {2.5f, 32.5f, 0.5f, 1, green},
                            {6.5f, 32.5f, 0.5f, 1, green}};
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Xyzrhw)), S_OK);
    const auto px = Read();
    for (int y = 29; y <= 33; ++y)
        for (int x = 1; x <= 8; ++x) {
            const bool inside = x >= 3 && x <= 6 && y >= 31 && y <= 32;
            EXPECT_EQ(At(px, 64, x, y).g, inside ? 255 : 0) << x << "," << y;
        }
}

TEST_F(GraphicsDeviceTest, StatesAreShadowedAndResetRestoresInitialValues)
{
    ASSERT_NE(dev, nullptr);
    DWORD v = 0;
    dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, DWORD(D3DBLEND_ONE));
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, DWORD(D3DBLEND_SRCALPHA));
    ASSERT_EQ(dev->Reset(screen.Parameters()), S_OK);
    dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, DWORD(D3DBLEND_ONE));
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
}

// The scissor rectangle counts rows from the top, clips draws but not clears,
// and is the caller's again after a clear, a render target and a present.
TEST_F(GraphicsDeviceTest, ScissorClipsDrawsNotClearsAndOutlivesClearPresentAndRenderTargets)
{
    ASSERT_NE(dev, nullptr);
    const D3DCOLOR blue = D3DCOLOR_XRGB(0, 0, 255), red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0);
    const auto fill = [&](D3DCOLOR c) {
        struct Xyzrhw {
            float x, y, z, rhw;
            D3DCOLOR c;
        };
        const Xyzrhw quad[4] = {{-0.5f, -0.5f, 0.5f, 1, c},
                                {63.5f, -0.5f, 0.5f, 1, c},
                                {-0.5f, 47.5f, 0.5f, 1, c},
                                {63.5f, 47.5f, 0.5f, 1, c}};
        dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Xyzrhw)), S_OK);
    };
    // Pixels 10..19 by 5..7 are the drawn colour, every other the cleared one.
    const auto expectClipped = [&](const char* after, D3DCOLOR drawn, D3DCOLOR cleared) {
        SCOPED_TRACE(after);
        const auto px = Read();
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= 10 && x < 20 && y >= 5 && y < 8;
                const Pixel p = At(px, 64, x, y);
                const D3DCOLOR want = inside ? drawn : cleared;
                ASSERT_EQ(D3DCOLOR_XRGB(p.r, p.g, p.b), want) << x << "," << y;
            }
    };
    const D3DRECT box{10, 5, 20, 8};
    dev->SetScissorRect(&box);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    D3DRECT held{};
    dev->GetScissorRect(&held);
    EXPECT_EQ(std::memcmp(&held, &box, sizeof box), 0);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, blue, 1, 0);
    fill(red);
    expectClipped("the first draw", red, blue);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, blue, 1, 0);  // the whole viewport, scissor or not
    fill(red);
    expectClipped("a clear", red, blue);

    std::unique_ptr<GLRenderTarget> target(GLRenderTarget::Create(dev, 16, false));
    ASSERT_NE(target, nullptr);
    GraphicsTexture* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), S_OK);
    target->Begin(texture);
    target->End();
    fill(green);
    expectClipped("a render target", green, blue);
    texture->Release();

    ASSERT_EQ(dev->Present(), S_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, blue, 1, 0);
    fill(red);
    expectClipped("a present", red, blue);

    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    fill(green);
    EXPECT_EQ(At(Read(), 64, 0, 0).g, 255);

    // A reset gives the whole back buffer, unclipped.
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    ASSERT_EQ(dev->Reset(screen.Parameters()), S_OK);
    DWORD on = 1;
    dev->GetRenderState(D3DRS_SCISSORTESTENABLE, &on);
    EXPECT_EQ(on, 0u);
    dev->GetScissorRect(&held);
    EXPECT_EQ(held.x2 - held.x1, 64);
    EXPECT_EQ(held.y2 - held.y1, 48);
}

// The stream ring in both its forms: mapped buffer storage, and orphaned
// storage where GL has no buffer storage.
class DeviceBufferTest : public GraphicsDeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { GLStreamRing::AllowBufferStorage(GetParam()); }
    void TearDown() override { GLStreamRing::AllowBufferStorage(true); }
};

// Buffers live in GL storage: what a draw shows is what was last written,
// whether a sub-range was rewritten, the buffer was drawn while locked and
// written again before its unlock, the buffer is dynamic, indices pick
// vertices past a base vertex, or user-memory draws outrun the stream ring,
// and a dynamic buffer drawn again after the ring went round shows what it
// holds, not what the ring got since.
TEST_P(DeviceBufferTest, DrawsShowTheBuffersAsLastWritten)
{
    ASSERT_NE(dev, nullptr);
    SetPixelProjection();
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0);
    // Two quads of four vertices: pixels 10..19 x 5..7, then 30..39 x 20..22.
    auto quad = [](float x, float y, D3DCOLOR c, XyzColor* out) {
        const XyzColor q[4] = {{x - 0.5f, y - 0.5f, 0.5f, c},
                               {x + 9.5f, y - 0.5f, 0.5f, c},
                               {x - 0.5f, y + 2.5f, 0.5f, c},
                               {x + 9.5f, y + 2.5f, 0.5f, c}};
        std::memcpy(out, q, sizeof q);
    };
    // A vertex buffer of some quads, and an index buffer of one quad's two triangles.
    auto makeBuffers = [&](DWORD usage, UINT quads, GraphicsVertexBuffer*& vb, GraphicsIndexBuffer*& ib) {
        ASSERT_EQ(dev->CreateVertexBuffer(quads * 4 * sizeof(XyzColor), usage, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                          D3DPOOL_MANAGED, &vb),
                  S_OK);
        ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, usage, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
        BYTE* p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p, 0), S_OK);
        const uint16_t strip[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, strip, sizeof strip);
        ib->Unlock();
    };
    for (const DWORD usage : {DWORD(0), DWORD(D3DUSAGE_DYNAMIC)}) {
        SCOPED_TRACE(usage);
        GraphicsVertexBuffer* vb = nullptr;
        GraphicsIndexBuffer* ib = nullptr;
        makeBuffers(usage, 2, vb, ib);
        ASSERT_TRUE(vb && ib);
        BYTE* p = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
        quad(10, 5, red, reinterpret_cast<XyzColor*>(p));
        quad(30, 20, red, reinterpret_cast<XyzColor*>(p) + 4);
        vb->Unlock();
        dev->SetStreamSource(0, vb, sizeof(XyzColor));
        dev->SetIndices(ib, 4);  // the second quad

        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
        auto px = Read();
        EXPECT_EQ(At(px, 64, 15, 6).r, 255);
        EXPECT_EQ(At(px, 64, 35, 21).r, 255);

        // Only the second quad's vertices are rewritten, in green.
        ASSERT_EQ(vb->Lock(4 * sizeof(XyzColor), 4 * sizeof(XyzColor), &p, 0), S_OK);
        quad(30, 20, green, reinterpret_cast<XyzColor*>(p));
        vb->Unlock();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
        px = Read();
        EXPECT_EQ(At(px, 64, 15, 6).r, 255);
        EXPECT_EQ(At(px, 64, 35, 21).g, 255);
        EXPECT_EQ(At(px, 64, 35, 21).r, 0);

        // Drawn while still locked, then written again before the unlock:
        // the next draw shows the last write.
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
        quad(10, 5, green, reinterpret_cast<XyzColor*>(p));
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        quad(10, 5, red, reinterpret_cast<XyzColor*>(p));
        vb->Unlock();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        px = Read();
        EXPECT_EQ(At(px, 64, 15, 6).r, 255);
        EXPECT_EQ(At(px, 64, 15, 6).g, 0);
        dev->SetIndices(nullptr, 0);
        dev->SetStreamSource(0, nullptr, 0);
        ib->Release();
        vb->Release();
    }

    // A dynamic quad in green, drawn once before the ring goes round.
    GraphicsVertexBuffer* kept = nullptr;
    GraphicsIndexBuffer* keptIndices = nullptr;
    makeBuffers(D3DUSAGE_DYNAMIC, 1, kept, keptIndices);
    ASSERT_TRUE(kept && keptIndices);
    BYTE* p = nullptr;
    ASSERT_EQ(kept->Lock(0, 0, &p, 0), S_OK);
    quad(30, 20, green, reinterpret_cast<XyzColor*>(p));
    kept->Unlock();
    const auto drawKept = [&] {
        dev->SetStreamSource(0, kept, sizeof(XyzColor));
        dev->SetIndices(keptIndices, 0);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
        const auto px = Read();
        EXPECT_EQ(At(px, 64, 35, 21).g, 255);
        EXPECT_EQ(At(px, 64, 35, 21).b, 0);
        dev->SetIndices(nullptr, 0);
        dev->SetStreamSource(0, nullptr, 0);
    };
    drawKept();

    // User-memory draws of up to a megabyte of vertices and some 100 kB of
    // indices each, of varying sizes: the stream ring wraps round many times,
    // between and inside draws. Every index names the last quad, in green.
    std::vector<XyzColor> big(size_t(1) << 16);
    for (size_t i = 0; i + 4 <= big.size(); i += 4) quad(10, 5, red, &big[i]);
    std::vector<uint16_t> indices;
    for (int round = 0; round < 40; ++round) {
        const UINT vertices = 4 * UINT(5000 + round * 7919 % 11000);
        const UINT triangles = 2 * UINT(1 + round * 104729 % 30000);
        quad(10, 5, green, &big[vertices - 4]);
        indices.clear();
        for (UINT t = 0; t < triangles / 2; ++t)
            for (const UINT k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(uint16_t(vertices - 4 + k));
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
        ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertices, triangles, indices.data(),
                                              D3DFMT_INDEX16, big.data(), sizeof(XyzColor)),
                  S_OK);
        quad(10, 5, red, &big[vertices - 4]);
        const auto px = Read();
        ASSERT_EQ(At(px, 64, 15, 6).g, 255) << round;
        ASSERT_EQ(At(px, 64, 15, 6).r, 0) << round;
    }
    drawKept();
    keptIndices->Release();
    kept->Release();
}

INSTANTIATE_TEST_SUITE_P(RingStorage, DeviceBufferTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "BufferStorage" : "Orphaning";
                         });

namespace {
// A write of a buffer on another thread (as the loader's worker writes one)
// that lands while the device thread uploads or copies that buffer: the
// store's upload probe starts the writer once the upload has read the bytes,
// and waits until it has written (and, where the unlock does not wait for
// the upload's end, unlocked).
class WriteDuringUpload {
public:
    WriteDuringUpload(GraphicsVertexBuffer* buffer, UINT offset, const XyzColor (&quad)[4], bool waitForUnlock_)
        : waitForUnlock(waitForUnlock_)
    {
        writer = std::thread([this, buffer, offset, quad] {
            stage.wait(kIdle);
            BYTE* p = nullptr;
            if (buffer->Lock(offset, sizeof quad, &p, 0) == S_OK) std::memcpy(p, quad, sizeof quad);
            Advance(kWritten);
            buffer->Unlock();
            Advance(kUnlocked);
        });
        current = this;
        GLBufferStore::uploadProbe = Probe;
    }
    ~WriteDuringUpload()
    {
        GLBufferStore::uploadProbe = nullptr;
        current = nullptr;
        Advance(kGo);
        writer.join();
    }
    // The writer wrote during an upload.
    bool Ran() const { return stage.load() >= kWritten; }

private:
    enum Stage : int { kIdle, kGo, kWritten, kUnlocked };
    static void Probe()
    {
        WriteDuringUpload* w = current;
        if (!w) return;
        current = nullptr;
        w->Advance(kGo);
        const int until = w->waitForUnlock ? kUnlocked : kWritten;
        for (int seen = w->stage.load(); seen < until; seen = w->stage.load()) w->stage.wait(seen);
    }
    void Advance(int to)
    {
        int seen = stage.load();
        while (seen < to && !stage.compare_exchange_weak(seen, to)) {
        }
        stage.notify_all();
    }
    static inline WriteDuringUpload* current = nullptr;
    bool waitForUnlock;
    std::atomic<int> stage{kIdle};
    std::thread writer;
};
}  // namespace

// A buffer written on another thread while the device thread uploads it,
// by the drain of the waiting resources or at a draw, or copies it into the
// stream ring at a draw: the part written during the upload is not lost,
// and the next draw shows it.
TEST_F(GraphicsDeviceTest, WritesMadeElsewhereDuringAnUploadReachTheNextDraw)
{
    ASSERT_NE(dev, nullptr);
    SetPixelProjection();
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const D3DCOLOR red = D3DCOLOR_XRGB(255, 0, 0), green = D3DCOLOR_XRGB(0, 255, 0), blue = D3DCOLOR_XRGB(0, 0, 255);
    // Pixels 10..19 x 5..7 for the first quad, 30..39 x 20..22 for the second.
    auto quad = [](float x, float y, D3DCOLOR c, XyzColor(&out)[4]) {
        const XyzColor q[4] = {{x - 0.5f, y - 0.5f, 0.5f, c},
                               {x + 9.5f, y - 0.5f, 0.5f, c},
                               {x - 0.5f, y + 2.5f, 0.5f, c},
                               {x + 9.5f, y + 2.5f, 0.5f, c}};
        std::memcpy(out, q, sizeof q);
    };
    auto write = [](GraphicsVertexBuffer* vb, UINT offset, const XyzColor(&q)[4]) {
        BYTE* p = nullptr;
        ASSERT_EQ(vb->Lock(offset, sizeof q, &p, 0), S_OK);
        std::memcpy(p, q, sizeof q);
        vb->Unlock();
    };
    // What the two quads show.
    auto draw = [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
        EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
        EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), S_OK);
        const auto px = Read();
        const Pixel a = At(px, 64, 15, 6), b = At(px, 64, 35, 21);
        return std::pair{D3DCOLOR_XRGB(a.r, a.g, a.b), D3DCOLOR_XRGB(b.r, b.g, b.b)};
    };
    struct Case {
        const char* what;
        DWORD usage;
        bool byTheDrain;
    };
    for (const Case c :
         {Case{"a static buffer uploaded by the drain", 0, true}, Case{"a static buffer uploaded at a draw", 0, false},
          Case{"a dynamic buffer copied at a draw", D3DUSAGE_DYNAMIC, false}}) {
        SCOPED_TRACE(c.what);
        GraphicsVertexBuffer* vb = nullptr;
        ASSERT_EQ(
            dev->CreateVertexBuffer(8 * sizeof(XyzColor), c.usage, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb),
            S_OK);
        dev->SetStreamSource(0, vb, sizeof(XyzColor));
        XyzColor first[4], second[4];
        quad(10, 5, red, first);
        quad(30, 20, red, second);
        write(vb, 0, first);
        write(vb, sizeof first, second);
        EXPECT_EQ(draw(), std::pair(red, red));
        // The first quad written elsewhere waits for the device thread; the
        // second is written while that upload runs.
        quad(10, 5, blue, first);
        std::thread([&] { write(vb, 0, first); }).join();
        quad(30, 20, green, second);
        {
            // The unlock after it waits for the drain's end (it lists the
            // buffer again), so only the write is waited for there.
            WriteDuringUpload during(vb, sizeof first, second, !c.byTheDrain);
            if (c.byTheDrain) {
                MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
            } else {
                draw();
            }
            EXPECT_TRUE(during.Ran());
        }
        MakeDeferredResourcesResident(std::chrono::steady_clock::duration::max());
        EXPECT_EQ(draw(), std::pair(blue, green));
        EXPECT_EQ(GetDeferredResourceCount(), 0);
        dev->SetStreamSource(0, nullptr, 0);
        vb->Release();
    }
}

TEST_F(GraphicsDeviceTest, VertexBufferDrawRejectsRangesPastTheBuffer)
{
    ASSERT_NE(dev, nullptr);
    GraphicsVertexBuffer* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(3 * 16, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb), S_OK);
    BYTE* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 64, &p, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(0, 48, &p, 0), S_OK);
    vb->Unlock();
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->SetStreamSource(0, vb, 16);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    GraphicsIndexBuffer* ib = nullptr;
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
    ASSERT_EQ(ib->Lock(0, 12, &p, 0), S_OK);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};  // 3 is past the buffer's three vertices
    std::memcpy(p, indices, sizeof(indices));
    dev->SetIndices(ib, 0);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), S_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 2), D3DERR_INVALIDCALL);
    const XyzColor tri[3] = {};
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, indices, D3DFMT_INDEX16, tri, 16),
              D3DERR_INVALIDCALL);
    dev->SetIndices(nullptr, 0);
    ib->Release();
    dev->SetStreamSource(0, nullptr, 0);
    vb->Release();
}

}  // namespace

namespace {
int AddLibraryName(dl_phdr_info* info, size_t, void* names)
{
    if (info->dlpi_name && info->dlpi_name[0]) static_cast<std::set<std::string>*>(names)->insert(info->dlpi_name);
    return 0;
}

std::set<std::string> LoadedLibraries()
{
    std::set<std::string> names;
    dl_iterate_phdr(AddLibraryName, &names);
    return names;
}
}  // namespace

// Whatever the GL dispatch loaded for a window (its vendor library and
// driver, from wherever the system keeps them) stays loaded after the window
// and the video subsystem are gone, so that a leak report can name it and a
// second window does not load the driver again.
TEST(GLDriverLibraries, WhatTheWindowLoadedStaysLoadedAfterIt)
{
    std::set<std::string> during;
    {
        OffscreenDevice screen{16, 16};
        ASSERT_NE(screen.Device(), nullptr);
        during = LoadedLibraries();
    }
    const std::set<std::string> after = LoadedLibraries();
    for (const std::string& name : during) EXPECT_TRUE(after.count(name)) << name << " was unloaded";
}
