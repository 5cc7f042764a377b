#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/Math.h"
#include "core/MemoryFile.h"
#include "effects/AnimatedChannels.h"
#include "scene/CameraNode.h"
#include "scene/LightKV.h"
#include "scene/MeshKV.h"
#include "scene/Scene.h"
#include "tests/effects/EffectsTestSupport.h"
#include "tests/scene/TestNode.h"

using namespace fxtest;

namespace {

// A default mesh node with one material, its world matrix clean.
std::unique_ptr<MeshKV> Mesh()
{
    auto mesh = std::make_unique<MeshKV>();
    mesh->GetMaterials().push_back(MeshMaterial());
    mesh->SetScale({2, 2, 2});
    mesh->UpdateWorldMatrix(nullptr);
    return mesh;
}

// An effect of the given end with one ramp track per (channel, from, to).
struct RampSpec {
    int channel;
    float from, to;
};
std::unique_ptr<Effect> RampEffect(float end, std::initializer_list<RampSpec> ramps)
{
    auto e = std::make_unique<Effect>(end, "ramps.eff");
    for (const RampSpec& r : ramps) {
        KeyTrack* t = e->SetTrackKeys(r.channel, {Key(0, r.from), Key(end, r.to)});
        t->SetRate(0, end);
    }
    return e;
}

// A "snd2d" trigger whose sound file is missing: every firing tries again
// and records the name, so the log counts the firings.
Trigger* CountingTrigger(float time, const char* name)
{
    auto* t = new Trigger();
    t->type = kTriggerSound2D;
    t->time = time;
    t->first = name;
    return t;
}

class EffectInstanceTest : public EffectsFixture {
protected:
    int Fired(const char* name) const
    {
        int n = 0;
        for (int i = 0; i < g_MissingFileLog->GetCount(); ++i)
            n += std::string(g_MissingFileLog->GetRecord(i).name) == name;
        return n;
    }
};

}  // namespace

TEST_F(EffectInstanceTest, ScaleChannelAddsToTheBaseAndRaisesTheScaleBit)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{6, 0, 1}});
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    for (float t : {0.25f, 0.5f}) {
        mesh->UpdateWorldMatrix(nullptr);
        ASSERT_EQ(mesh->GetDirtyFlags(), 0u);
        mesh->Update(0.25f);
        EXPECT_FLOAT_EQ(mesh->GetScale().x, 2.0f + t);
        EXPECT_EQ(mesh->GetScale().y, 2.0f);
        EXPECT_EQ(mesh->GetDirtyFlags(), uint32_t(kDirtyScale));
    }
}

TEST_F(EffectInstanceTest, PitchComposesWithTheOrientationAtCreation)
{
    auto mesh = Mesh();
    const D3DXQUATERNION q0 = QuaternionFromAngles({0.3f, 0, 0});
    mesh->SetOrientation(q0);
    auto fx = RampEffect(1.0f, {{4, 0.5f, 0.5f}});
    mesh->SetEffect(fx->CreateInstance(mesh.get()), true);
    mesh->Update(0.5f);
    D3DXQUATERNION expected, pitch = QuaternionFromAngles({0, 0.5f, 0});
    D3DXQuaternionMultiply(&expected, &q0, &pitch);
    const D3DXQUATERNION got = mesh->GetOrientationValue(false);
    EXPECT_NEAR(got.x, expected.x, 1e-5f);
    EXPECT_NEAR(got.y, expected.y, 1e-5f);
    EXPECT_NEAR(got.z, expected.z, 1e-5f);
    EXPECT_NEAR(got.w, expected.w, 1e-5f);
    EXPECT_TRUE(mesh->GetDirtyFlags() & kDirtyOrientation);
    EXPECT_EQ(mesh->GetEffect()->GetChannelFlags() & kChannelFlagRotation, kChannelFlagRotation);
}

TEST_F(EffectInstanceTest, RestoreTargetsPutsEveryDrivenValueBack)
{
    auto mesh = Mesh();
    const D3DXQUATERNION q0 = QuaternionFromAngles({0.2f, 0.1f, 0});
    mesh->SetOrientation(q0);
    auto fx = RampEffect(1.0f, {{6, 0, 3}, {9, 0, -0.5f}, {5, 0, 1}, {1, 0, 4}});
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    mesh->Update(0.5f);
    ASSERT_NE(mesh->GetScale().x, 2.0f);
    in->RestoreTargets();
    EXPECT_EQ(mesh->GetScale().x, 2.0f);
    EXPECT_EQ(mesh->GetAlpha(), 1.0f);
    EXPECT_EQ(mesh->GetPositionValue(false).y, 0.0f);
    const D3DXQUATERNION q = mesh->GetOrientationValue(false);
    EXPECT_NEAR(q.x, q0.x, 1e-6f);
    EXPECT_NEAR(q.w, q0.w, 1e-6f);
    for (int i = 0; i < in->GetPlayerCount(); ++i) EXPECT_EQ(in->GetPlayer(i)->value, 0.0f);
}

TEST_F(EffectInstanceTest, ChannelsReachTheFloatsOfEachKind)
{
    struct Case {
        int channel;
        float from, to;
    };
    // A light: colour with its bit, range through its setter.
    LightKV light(nullptr, "Lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f}, true);
    light.SetRange(10);
    light.UpdateWorldMatrix(nullptr);
    auto lightFx = RampEffect(1.0f, {{10, 0, 0.5f}, {21, 0, 10}});
    light.SetEffect(lightFx->CreateInstance(&light), true);
    light.Update(1.0f);
    EXPECT_FLOAT_EQ(light.GetDiffuseColor().x, 1.0f);
    EXPECT_FLOAT_EQ(light.GetRange(), 20.0f);
    EXPECT_EQ(light.GetDirtyFlags() & (kDirtyLightColour | kDirtyRange), uint32_t(kDirtyLightColour | kDirtyRange));

    // A camera node's field of view; the same channel on a mesh finds nothing.
    CameraNode cam(nullptr, {0, 0, 0}, {0, 0, 0, 1}, 0.8f, "Cam");
    auto fovFx = RampEffect(1.0f, {{22, 0, 0.2f}});
    cam.SetEffect(fovFx->CreateInstance(&cam), true);
    cam.Update(1.0f);
    EXPECT_FLOAT_EQ(cam.GetFOV(), 1.0f);
    auto mesh = Mesh();
    EXPECT_EQ(GetAnimatedChannel(mesh.get(), 22), nullptr);
    EXPECT_EQ(GetAnimatedChannel(mesh.get(), 24), nullptr);
    EXPECT_EQ(GetAnimatedChannel(nullptr, 0), nullptr);
    mesh->SetEffect(fovFx->CreateInstance(mesh.get()), true);
    mesh->Update(0.5f);
    EXPECT_EQ(mesh->GetDirtyFlags(), 0u);
}

// Camera nodes and lights have their effects advanced by the scene's update
// pass without a call to their Update: clones included, by the scaled step,
// and a node without an effect is passed over.
TEST_F(EffectInstanceTest, TheScenesUpdateAdvancesTheEffectsOfCameraNodesAndLights)
{
    Scene scene(nullptr);
    scene.GetSettings()->SetTimeScale(0.5f);
    auto fovFx = RampEffect(1.0f, {{22, 0, 0.2f}});
    auto* cam = new CameraNode(&scene, {0, 0, 0}, {0, 0, 0, 1}, 0.8f, "Cam");
    cam->SetEffect(fovFx->CreateInstance(cam), true);
    auto* clone = new CameraNode(*cam);
    auto* plain = new CameraNode(&scene, {0, 0, 0}, {0, 0, 0, 1}, 0.7f, "Plain");
    auto* light = new LightKV(&scene, "Lamp", 1, {0, 0, 0}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f}, true);
    auto lightFx = RampEffect(1.0f, {{10, 0, 0.5f}});
    light->SetEffect(lightFx->CreateInstance(light), true);
    scene.AddRenderObject(cam);
    scene.AddTransparentObject(clone);
    scene.AddRenderObject(plain);
    scene.AddRenderObject(light);

    scene.Update(1.0f);
    EXPECT_NEAR(cam->GetEffect()->GetTime(), 0.5f, 1e-6f);
    EXPECT_NEAR(cam->GetFOV(), 0.9f, 1e-6f);
    ASSERT_NE(clone->GetEffect(), nullptr);
    EXPECT_NEAR(clone->GetFOV(), 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(plain->GetFOV(), 0.7f);
    EXPECT_NEAR(light->GetDiffuseColor().x, 0.75f, 1e-6f);
    scene.Update(1.0f);
    EXPECT_NEAR(cam->GetFOV(), 1.0f, 1e-6f);
}

// The update pass visits only the nodes it has seen with work, while nothing
// changed: an effect attached between passes, or by an earlier node's update
// within a pass, is still advanced in that pass; a removed one no longer is.
TEST_F(EffectInstanceTest, EffectsAttachedAfterAPassSawTheNodeIdleAreAdvanced)
{
    // A node that runs an action in its update.
    class Acting : public TestNode {
    public:
        using TestNode::TestNode;
        void Update(float) override
        {
            if (action) action();
        }
        std::function<void()> action;
    };
    Scene scene(nullptr);
    auto* actor = new Acting(&scene, "actor");
    auto* early = new CameraNode(&scene, {0, 0, 0}, {0, 0, 0, 1}, 0.5f, "Early");
    auto* late = new CameraNode(&scene, {0, 0, 0}, {0, 0, 0, 1}, 0.5f, "Late");
    scene.AddRenderObject(early);
    scene.AddRenderObject(actor);
    scene.AddRenderObject(late);
    auto fx = RampEffect(1.0f, {{22, 0, 0.5f}});
    scene.Update(0.25f);
    scene.Update(0.25f);

    late->SetEffect(fx->CreateInstance(late), true);
    scene.Update(0.25f);
    EXPECT_NEAR(late->GetEffect()->GetTime(), 0.25f, 1e-6f);

    actor->action = [&] { early->SetEffect(fx->CreateInstance(early), true); };
    scene.Update(0.25f);
    // Early came before the actor: its effect starts with the next pass.
    EXPECT_NEAR(early->GetEffect()->GetTime(), 0.0f, 1e-6f);
    EXPECT_NEAR(late->GetEffect()->GetTime(), 0.5f, 1e-6f);

    EffectInstance* removed = late->GetEffect();
    actor->action = [&] {
        late->SetEffect(nullptr, false);
        actor->action = nullptr;
    };
    scene.Update(0.25f);
    scene.Update(0.25f);
    EXPECT_NEAR(early->GetEffect()->GetTime(), 0.5f, 1e-6f);
    EXPECT_NEAR(removed->GetTime(), 0.5f, 1e-6f);
    EXPECT_NEAR(late->GetFOV(), 0.75f, 1e-6f);
    late->SetEffect(removed, true);

    // Added by the actor's update to a node the pass reaches after it.
    auto* third = new CameraNode(&scene, {0, 0, 0}, {0, 0, 0, 1}, 0.5f, "Third");
    scene.AddRenderObject(third);
    scene.Update(0.25f);
    scene.Update(0.25f);
    actor->action = [&] {
        third->SetEffect(fx->CreateInstance(third), true);
        actor->action = nullptr;
    };
    scene.Update(0.25f);
    EXPECT_NEAR(third->GetEffect()->GetTime(), 0.25f, 1e-6f);
}

TEST_F(EffectInstanceTest, LoopingWrapsFiringTheRestOfThePassOnce)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{6, 0, 1}});
    fx->AddTrigger(CountingTrigger(0.9f, "late.wav"));
    EffectInstance* in = fx->CreateInstance(mesh.get());
    in->SetLoopMode(EffectInstance::kLoop);
    mesh->SetEffect(in, true);
    for (int i = 0; i < 3; ++i) mesh->Update(0.4f);
    EXPECT_NEAR(in->GetTime(), 0.2f, 1e-5f);
    EXPECT_EQ(in->GetNextTrigger(), 0);
    EXPECT_TRUE(in->IsPlaying());
    EXPECT_EQ(Fired("late.wav"), 1);
    EXPECT_NEAR(mesh->GetScale().x, 2.2f, 1e-5f);
    // A step far longer than the effect still ends, inside the pass.
    mesh->Update(1e30f);
    EXPECT_GE(in->GetTime(), 0.0f);
    EXPECT_LT(in->GetTime(), 1.0f);
}

TEST_F(EffectInstanceTest, PlayingOnceStopsAtTheEndWithTheLastValue)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{9, 0, -1}});  // a fade out
    fx->AddTrigger(CountingTrigger(0.0f, "start.wav"));
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    mesh->Update(0.0f);
    EXPECT_EQ(Fired("start.wav"), 1);  // a trigger at 0 fires in a step of 0
    for (int i = 0; i < 4; ++i) mesh->Update(0.3f);
    EXPECT_EQ(in->GetTime(), 1.0f);
    EXPECT_FALSE(in->IsPlaying());
    // The end reaches the last key exactly, not the last step before it.
    EXPECT_EQ(mesh->GetAlpha(), 0.0f);
    mesh->Update(0.3f);
    EXPECT_EQ(in->GetTime(), 1.0f);
    EXPECT_EQ(Fired("start.wav"), 1);
}

TEST_F(EffectInstanceTest, RestartPlaysThePassAgainAndReapplyPlaysAroundAMovedNode)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{1, 0, 4}});
    fx->AddTrigger(CountingTrigger(0.0f, "again.wav"));
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    for (int i = 0; i < 5; ++i) mesh->Update(0.25f);
    ASSERT_FALSE(in->IsPlaying());
    EXPECT_EQ(mesh->GetPositionValue(false).y, 4.0f);

    in->Restart();
    EXPECT_TRUE(in->IsPlaying());
    EXPECT_EQ(in->GetTime(), 0.0f);
    EXPECT_EQ(in->GetNextTrigger(), 0);
    mesh->Update(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetPositionValue(false).y, 1.0f);
    EXPECT_EQ(Fired("again.wav"), 2);  // the pass's triggers fire again

    // Moved by hand (the editor), the node keeps the effect's offset there.
    mesh->SetPosition({0, 10, 0});
    in->Reapply();
    EXPECT_FLOAT_EQ(mesh->GetPositionValue(false).y, 11.0f);
    mesh->Update(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetPositionValue(false).y, 12.0f);
    in->RestoreTargets();
    EXPECT_EQ(mesh->GetPositionValue(false).y, 10.0f);
}

TEST_F(EffectInstanceTest, ALoopWithoutLengthPlaysOnceInsteadOfSpinning)
{
    auto mesh = Mesh();
    auto fx = RampEffect(0.0f, {{6, 1, 1}});
    EffectInstance* in = fx->CreateInstance(mesh.get());
    in->SetLoopMode(EffectInstance::kLoop);
    mesh->SetEffect(in, true);
    mesh->Update(0.1f);
    EXPECT_FALSE(in->IsPlaying());
    EXPECT_EQ(in->GetTime(), 0.0f);
    EXPECT_FLOAT_EQ(mesh->GetScale().x, 3.0f);
}

TEST_F(EffectInstanceTest, ACloneAnimatesItselfEvenAfterItsTemplateIsGone)
{
    auto source = Mesh();
    auto fx = RampEffect(1.0f, {{6, 0, 1}, {10, 0, -1}});
    EffectInstance* in = fx->CreateInstance(source.get());
    in->SetLoopMode(EffectInstance::kLoop);
    source->SetEffect(in, true);
    source->Update(0.5f);
    ASSERT_FLOAT_EQ(source->GetScale().x, 2.5f);

    auto clone = std::make_unique<MeshKV>(*source);
    ASSERT_NE(clone->GetEffect(), nullptr);
    ASSERT_NE(clone->GetEffect(), source->GetEffect());
    EXPECT_EQ(clone->GetScale().x, 2.0f);  // the template's un-animated pose
    const float sourceScale = source->GetScale().x;
    clone->Update(0.25f);
    EXPECT_FLOAT_EQ(clone->GetScale().x, 2.75f);
    EXPECT_FLOAT_EQ(clone->GetMaterial(0).GetDiffuse().r, 0.25f);
    EXPECT_EQ(source->GetScale().x, sourceScale);
    EXPECT_EQ(source->GetMaterial(0).GetDiffuse().r, 1.0f);

    source.reset();  // the template dies first
    clone->Update(0.25f);
    EXPECT_NEAR(clone->GetScale().x, 2.0f, 1e-5f);  // wrapped to 0
    EXPECT_EQ(g_EffectLibrary->GetInstances().size(), 1u);
    clone.reset();
    EXPECT_TRUE(g_EffectLibrary->GetInstances().empty());
    EXPECT_TRUE(g_EffectLibrary->GetPlayers().empty());
}

TEST_F(EffectInstanceTest, RemovingATrackDetachesItsPlayersEverywhere)
{
    auto a = Mesh(), b = Mesh();
    auto fx = RampEffect(1.0f, {{6, 0, 1}, {7, 0, 1}});
    a->SetEffect(fx->CreateInstance(a.get()), true);
    b->SetEffect(fx->CreateInstance(b.get()), true);
    a->Update(0.5f);
    fx->RemoveTrack(0, true);
    EXPECT_EQ(a->GetScale().x, 2.0f);  // restored
    EXPECT_EQ(a->GetEffect()->GetPlayerCount(), 1);
    EXPECT_EQ(b->GetEffect()->GetPlayerCount(), 1);
    EXPECT_EQ(g_EffectLibrary->GetPlayers().size(), 2u);
    a->Update(0.25f);
    EXPECT_FLOAT_EQ(a->GetScale().y, 2.75f);
    // Replacing a channel's keys deletes its old track: the players of that
    // track go with it, so no instance evaluates freed memory.
    fx->SetTrackKeys(7, {Key(0, 0), Key(1, 0.5f)});
    EXPECT_EQ(a->GetEffect()->GetPlayerCount(), 0);
    a->Update(0.25f);
    b->Update(0.25f);
    EXPECT_TRUE(g_EffectLibrary->GetPlayers().empty());
}

TEST_F(EffectInstanceTest, PlayersAddedOrRetargetedLaterDriveTheirNewFloats)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{4, 0, 0.5f}, {6, 0, 1}, {7, 0, 1}});
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    mesh->Update(0.5f);  // the pitch player is now the instance's pitch angle
    // A player added while playing (the players' array grows) and a player
    // pointed at another float both take effect at the next step.
    float offset = 10.0f, other = 3.0f;
    ASSERT_EQ(in->AddPlayer(fx.get(), 7, &offset, ApplyRelativeChannelValue), 3);
    in->GetPlayer(1)->SetTarget(&other, true);
    mesh->Update(0.25f);
    EXPECT_FLOAT_EQ(offset, 10.75f);
    EXPECT_FLOAT_EQ(other, 3.75f);
    EXPECT_FLOAT_EQ(mesh->GetScale().x, 2.5f);  // left where the player was moved away
    EXPECT_FLOAT_EQ(mesh->GetScale().y, 2.75f);
    const D3DXQUATERNION pitched = mesh->GetOrientationValue(false);
    const D3DXQUATERNION expected = QuaternionFromAngles({0, 0.375f, 0});
    EXPECT_NEAR(pitched.x, expected.x, 1e-5f);
    EXPECT_NEAR(pitched.w, expected.w, 1e-5f);
    EXPECT_EQ(g_EffectLibrary->GetPlayers().size(), 4u);

    in->RestoreTargets();
    EXPECT_EQ(offset, 10.0f);
    EXPECT_EQ(other, 3.0f);
    EXPECT_EQ(mesh->GetScale().y, 2.0f);
    const D3DXQUATERNION q = mesh->GetOrientationValue(false);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
}

TEST_F(EffectInstanceTest, PlayersFollowTheirTrackWhenItsSamplesChange)
{
    // Each change makes the 0 -> 1 scale ramp a 0 -> 3 one (end 1) after the
    // players have stepped on the old samples, which are freed by then.
    struct Change {
        const char* what;
        bool libraryGoesFirst;
        void (*apply)(KeyTrack& track);
    };
    const Change changes[] = {
        {"baked again", false, [](KeyTrack& t) { t.GetKeys().back().value = 3, t.Bake(1); }},
        {"assigned", false,
         [](KeyTrack& t) {
             std::unique_ptr<KeyTrack> steeper(Ramp(6, 0, 3, 1));
             t = *steeper;
         }},
        {"read from a block", false,
         [](KeyTrack& t) {
             std::string block;
             std::unique_ptr<KeyTrack>(Ramp(6, 0, 3, 1))->Write(block);
             block.erase(0, 6);  // the reader starts after "$keys "
             auto* bytes = new uint8_t[block.size()];
             std::memcpy(bytes, block.data(), block.size());
             MemoryFile f(bytes, int(block.size()));
             ASSERT_TRUE(t.Read(f));
         }},
        // Players left over after the library read their track directly.
        {"baked after the library went", true, [](KeyTrack& t) { t.GetKeys().back().value = 3, t.Bake(1); }},
    };
    for (const Change& c : changes) {
        auto mesh = Mesh();
        auto fx = RampEffect(1.0f, {{6, 0, 1}});
        mesh->SetEffect(fx->CreateInstance(mesh.get()), true);
        mesh->Update(0.25f);
        ASSERT_FLOAT_EQ(mesh->GetScale().x, 2.25f) << c.what;
        if (c.libraryGoesFirst) {
            effectLibrary.reset();
            effectLibrary.emplace(g_EffectLibrary);
        }
        c.apply(*fx->GetTrack(0));
        mesh->Update(0.25f);
        EXPECT_FLOAT_EQ(mesh->GetScale().x, 3.5f) << c.what;
        mesh->Update(0.25f);  // and onwards from the new cached place
        EXPECT_FLOAT_EQ(mesh->GetScale().x, 4.25f) << c.what;
        mesh->SetEffect(nullptr, true);
    }
}

TEST_F(EffectInstanceTest, APlayerWithoutATargetWritesAndMarksNothing)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{0, 0, 1}, {6, 0, 1}});
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    mesh->Update(0.25f);
    const float x0 = mesh->GetPositionValue(false).x;
    in->GetPlayer(0)->SetTarget(nullptr, false);
    mesh->UpdateWorldMatrix(nullptr);
    mesh->Update(0.25f);
    EXPECT_EQ(mesh->GetPositionValue(false).x, x0);
    EXPECT_EQ(mesh->GetDirtyFlags(), uint32_t(kDirtyScale));
    // Pointed at a float again, it drives it and marks the position.
    float x = 1.0f;
    in->GetPlayer(0)->SetTarget(&x, true);
    mesh->UpdateWorldMatrix(nullptr);
    mesh->Update(0.25f);
    EXPECT_FLOAT_EQ(x, 1.75f);
    EXPECT_EQ(mesh->GetDirtyFlags(), uint32_t(kDirtyPosition | kDirtyScale));
}

TEST_F(EffectInstanceTest, ATimeSetBackReachesEveryPlayerWithItsBits)
{
    auto mesh = Mesh();
    auto fx = RampEffect(1.0f, {{0, 0, 1}, {6, 0, 1}, {7, 0, 1}});
    fx->GetTrack(1)->SetRate(10, 1.0f);  // only the middle player has passed many samples
    EffectInstance* in = fx->CreateInstance(mesh.get());
    mesh->SetEffect(in, true);
    mesh->Update(0.75f);
    in->SetTime(0.0f);
    mesh->UpdateWorldMatrix(nullptr);
    mesh->Update(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetPositionValue(false).x, 0.25f);
    EXPECT_NEAR(mesh->GetScale().x, 2.25f, 0.02f);
    EXPECT_FLOAT_EQ(mesh->GetScale().y, 2.25f);
    EXPECT_EQ(mesh->GetDirtyFlags(), uint32_t(kDirtyPosition | kDirtyScale));
}
