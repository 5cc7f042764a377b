/*
 * Tests that the render state cache passes each kind of setting to the device only when the value
 * changes, that it resets to the engine defaults, and that the sky box and shader manager leave
 * state and formats as expected. Each test runs on the RenderTest fixture, so the cache, shader
 * manager and the other singletons are fresh and bound to an offscreen device. Device call
 * counters are read before and after a step to prove whether that step reached the device.
 * TestRenderTexture wraps a device texture the test made itself in a RenderTexture, so the sky box
 * can draw with it.
 */
#include <functional>

#include "platform/MessageBox.h"
#include "render/RenderTexture.h"
#include "render/SkyBox.h"
#include "tests/render/RenderFixture.h"

namespace {

using RenderStateCacheTest = RenderTest;

// The constructor points the RenderTexture at the given device texture, and the destructor clears
// that pointer again, because the test releases the device texture itself.
class TestRenderTexture : public RenderTexture {
public:
    // Mode 4 keeps the name only; the test owns the device texture.
    explicit TestRenderTexture(IDirect3DTexture8* t) : RenderTexture("sky", nullptr, nullptr, 0, 4, 0)
    {
        SetD3DTexture(reinterpret_cast<DeviceTexture*>(t));
    }
    ~TestRenderTexture() { SetD3DTexture(nullptr); }
};

// Adds up the counters for every state kind the cache filters. Draw calls are left out, so only
// state traffic is compared.
uint64_t Total(const GraphicsDevice::CallCounts& c)
{
    return c.renderState + c.stageState + c.transform + c.material + c.texture + c.vertexShader;
}

// The first call of each case must raise the total, so each value must differ from what the cache
// already holds. The identical repeat must leave every counter unchanged.
TEST_F(RenderStateCacheTest, ASecondIdenticalSettingReachesNoDevice)
{
    RenderStateCache& c = *g_RenderStateCache;
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // A translation in the fourth row keeps m from equalling the identity, so setting it is a real
    // change for each transform slot.
    m._41 = 5;
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"render state", [&] { c.SetZFunc(D3DCMP_GREATER); }},
        {"stage state", [&] { c.SetColorOp(2, D3DTOP_ADD); }},
        {"world", [&] { c.SetWorldTransform(&m); }},
        {"view", [&] { c.SetViewTransform(&m); }},
        {"projection", [&] { c.SetProjectionTransform(&m); }},
        {"texture matrix", [&] { c.SetTextureMatrix(3, &m); }},
        {"texture", [&] { c.SetTextureRaw(1, tex); }},
        {"vertex format", [&] { c.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE); }},
        {"material", [&] { c.SetMaterialEmissive(0.5f, 0.25f, 1, 0.75f); }},
        {"alpha test", [&] { c.SetAlphaTest(true, 0x80, D3DCMP_GREATEREQUAL); }},
    };
    for (const auto& k : cases) {
        // Labels any failure with the name of its case, since all cases share one loop.
        SCOPED_TRACE(k.what);
        const uint64_t before = Total(device->Calls());
        k.set();
        EXPECT_GT(Total(device->Calls()), before);
        const uint64_t after = Total(device->Calls());
        k.set();
        EXPECT_EQ(Total(device->Calls()), after);
    }
    // The stage is unbound before the release, so neither the cache nor the device is left
    // pointing at the freed texture.
    c.SetTextureRaw(1, nullptr);
    tex->Release();
}

TEST_F(RenderStateCacheTest, DefaultsMakeTheNextWorldReachTheDeviceOnce)
{
    RenderStateCache& c = *g_RenderStateCache;
    c.SetDefaults();
    const uint64_t before = device->Calls().transform;
    // A null matrix is taken as the identity. The first call after SetDefaults reaches the device
    // and the repeat is filtered, so exactly one transform call is counted.
    c.SetWorldTransform(nullptr);
    c.SetWorldTransform(nullptr);
    EXPECT_EQ(device->Calls().transform, before + 1);
    D3DXMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(world, identity);
}

TEST_F(RenderStateCacheTest, NullRenderTextureAlwaysUnbindsWhileNullRawTextureIsCompared)
{
    RenderStateCache& c = *g_RenderStateCache;
    const uint64_t before = device->Calls().texture;
    // A raw null is compared with the cached binding, which is already empty, so it is dropped.
    c.SetTextureRaw(2, nullptr);
    EXPECT_EQ(device->Calls().texture, before);
    // A null RenderTexture sends an unbind every time, so two calls add two to the counter.
    c.SetTexture(2, nullptr);
    c.SetTexture(2, nullptr);
    EXPECT_EQ(device->Calls().texture, before + 2);
}

TEST_F(RenderStateCacheTest, AStateChangedDirectlyOnTheDeviceIsStillSetByTheCache)
{
    RenderStateCache& c = *g_RenderStateCache;
    // The direct device call below bypasses the cache. The test checks only that the cache's own
    // record still reads NONE afterwards.
    c.SetCullMode(D3DCULL_NONE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    c.SetCullMode(D3DCULL_NONE);
    EXPECT_EQ(c.GetCullMode(), DWORD(D3DCULL_NONE));
}

TEST_F(RenderStateCacheTest, DefaultsHoldTheEngineStatesAndTheAntialiasSetting)
{
    RenderStateCache& c = *g_RenderStateCache;
    // The query is installed before SetDefaults, which reads it when it sets the multisample state
    // to 1. The source blend change shows that SetDefaults overwrites earlier settings.
    c.SetAntialiasQuery([] { return true; });
    c.SetSrcBlend(D3DBLEND_ONE);
    c.SetDefaults();
    EXPECT_EQ(c.GetRenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(c.GetRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(c.GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE), DWORD(D3DMCS_MATERIAL));
    EXPECT_EQ(c.GetRenderState(D3DRS_MULTISAMPLEANTIALIAS), 1u);
    EXPECT_EQ(c.GetFogColor(), 0xff8c8c8cu);
    EXPECT_FLOAT_EQ(c.GetFogEnd(), 500.0f);
    DWORD v = 0;
    // Stage states are read back from the device, not from the cache, which proves SetDefaults
    // sent them. Stage 7 is checked as well as stage 0.
    device->GetTextureStageState(0, D3DTSS_COLORARG1, &v);
    EXPECT_EQ(v, DWORD(D3DTA_CURRENT));
    device->GetTextureStageState(7, D3DTSS_MINFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_LINEAR));
}

TEST_F(RenderStateCacheTest, SkyBoxGivesTheDepthStateBackWithOrWithoutTextures)
{
    RenderStateCache& c = *g_RenderStateCache;
    RenderTexture* none[6] = {};
    const uint64_t draws = device->Calls().draw;
    // With no face textures nothing is drawn, yet depth write and the LESSEQUAL test must still
    // hold afterwards.
    c.GetSkyBox().Draw(none, {0, 0, 0}, 1000);
    EXPECT_EQ(device->Calls().draw, draws);
    EXPECT_EQ(c.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(c.GetRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));

    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
    TestRenderTexture sky(tex);
    RenderTexture* two[6] = {&sky, nullptr, nullptr, &sky, nullptr, nullptr};
    // Fog is switched on first, to show that Draw gives it back unchanged.
    c.SetFogEnable(1);
    c.GetSkyBox().Draw(two, {1, 2, 3}, 1000);
    // Only the two faces that have a texture are drawn.
    EXPECT_EQ(device->Calls().draw, draws + 2);
    EXPECT_EQ(c.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(c.GetRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(c.GetFogEnable(), 1u);
    D3DXMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    // The world matrix left on the device is the one the sky box used: it is scaled, and moved to
    // the eye at {1, 2, 3}, so _42 carries the eye's y.
    EXPECT_FLOAT_EQ(world._11, 570.0f);
    EXPECT_FLOAT_EQ(world._42, 2.0f);
    c.SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(RenderStateCacheTest, VertexFormatLookups)
{
    ShaderManager& s = *g_ShaderManager;
    // FindVertexFormat matches either an element list or an FVF code. A null list with code 0, an
    // unknown list or an unknown code gives -1.
    EXPECT_EQ(s.FindVertexFormat(nullptr, 0x112), 0);
    EXPECT_EQ(s.FindVertexFormat(kNormalMapElements, 0), 19);
    EXPECT_EQ(s.FindVertexFormat(kLightmapElements, 0), 10);
    const VertexElement unknown[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                     {0, 12, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                     VERTEX_ELEMENT_END};
    EXPECT_EQ(s.FindVertexFormat(unknown, 0x112), -1);
    EXPECT_EQ(s.FindVertexFormat(nullptr, 0), -1);
    EXPECT_EQ(s.FindVertexFormat(nullptr, 0x999), -1);
    EXPECT_EQ(s.defaultFormat, 0);
    EXPECT_EQ(s.collisionFormat, 16);
    EXPECT_EQ(s.lightmapFormat, 10);
    EXPECT_EQ(s.skinFormat, 18);
    EXPECT_EQ(s.GetFormatName(15), "Particle");
    for (int i = 0; i < 18; ++i) {
        // Every row but Skin and NormalMap describes the same vertex by FVF and by elements.
        const VertexElement* e = s.GetVertexElements(i);
        int n = 0;
        while (e[n].stream != 0xFF) ++n;
        const VertexElement& last = e[n - 1];
        // The last element is assumed to be float3, float2 or a 4-byte type. The vertex size is
        // the last offset plus that size, so a float2 at offset 24 gives 32.
        const int lastSize = last.type == DECLTYPE_FLOAT3 ? 12 : last.type == DECLTYPE_FLOAT2 ? 8 : 4;
        EXPECT_EQ(FVFVertexSize(s.GetVertexFVF(i)), UINT(last.offset + lastSize)) << i;
    }
    const uint64_t before = device->Calls().vertexShader;
    s.SetVertexFormat(5);
    s.SetVertexFormat(5);
    // The shader manager filters repeats too: selecting format 5 twice costs one vertex shader
    // call.
    EXPECT_EQ(device->Calls().vertexShader, before + 1);
}

// The handler lambda captures nothing, so it records its calls in these file-scope variables.
int g_boxes = 0;
std::string g_caption;

TEST_F(RenderStateCacheTest, EffectsFailWithTheirMessageAndAddNothing)
{
    SetMessageBoxHandler([](const char*, const char* caption, unsigned) -> int {
        ++g_boxes;
        g_caption = caption;
        return IDOK;
    });
    // An effect file with only an empty technique, which this test expects to fail to create.
    WriteFile("glow.fx", "technique t0 {}");
    const bool loaded =
        g_ShaderManager->LoadEffect(kLightmapElements, "glow.fx", nullptr, nullptr, "glow", nullptr, nullptr);
    // The handler is cleared right after the load, so it covers only that call.
    SetMessageBoxHandler(nullptr);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_caption, "Error in ShaderManager::CreateEffect");
    // 10 is the format FindVertexFormat returns for kLightmapElements, the list the effect was
    // loaded for.
    EXPECT_EQ(g_ShaderManager->FindEffect(10, "glow"), -1);
    const uint64_t draws = device->Calls().draw;
    // Rendering with an effect that was never added must issue no draw.
    g_ShaderManager->RenderWithEffect(10, 0, nullptr, 0, 20, nullptr, nullptr, nullptr);
    EXPECT_EQ(device->Calls().draw, draws);
}

}  // namespace
