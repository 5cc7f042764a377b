/*
 * Tests MeshSkin playback on the two-bone arm built by the skintest helpers. SetUp builds a fresh
 * arm mesh and attaches its skin. Skinned reads positions and normals straight from the skin's
 * dynamic buffer, which is filled at draw time, so checks follow DrawOnce. Blend, loop and stop
 * behaviour is read through ArmAngle and the skin's state after fixed Tick steps.
 */
#include <cstring>
#include <memory>
#include <string>

#include "MeshTestSupport.h"
#include "SkinTestSupport.h"
#include "scene/MeshSkin.h"

using namespace skintest;

namespace {

class SkinPlaybackTest : public LitViewFixture {
protected:
    void SetUp() override
    {
        LitViewFixture::SetUp();
        // skin points at the skin attached to this mesh, so the two are always rebuilt together,
        // as the blend test does.
        mesh = ArmBuilder().Build("arm.kmf");
        skin = AddArmSkin(*mesh);
    }

    // Vertex i of the skin's buffer: position, then normal.
    D3DXVECTOR3 Skinned(int i, int part = 0) const
    {
        D3DXVECTOR3 v;
        const size_t stride = size_t(mesh->GetGeometry()->GetVertexStride());
        // Each vertex begins with a position at offset 0 and a normal at offset 12, three floats
        // each. part picks which one to read.
        std::memcpy(&v, skin->GetDynamicBuffer()->Data() + size_t(i) * stride + size_t(part) * 12, 12);
        return v;
    }
    static void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what)
    {
        EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    }
    void DrawOnce()
    {
        device->BeginScene();
        mesh->Draw(0);
        device->EndScene();
    }
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i) skin->Update(Tick());
    }

    std::unique_ptr<MeshKV> mesh;
    MeshSkin* skin = nullptr;
};

TEST_F(SkinPlaybackTest, CpuSkinningPutsVerticesWhereTheBonesTakeThem)
{
    ASSERT_NE(skin->GetDynamicBuffer(), nullptr);
    EXPECT_FALSE(skin->IsEffectPath());
    skin->PlayAnimation(1, false, nullptr);
    skin->Update(Tick());
    // The draw is what fills the buffer. Before it, the vertices are not skinned.
    DrawOnce();
    // Half still, half turned a quarter about the joint at (1, 0, 0).
    ExpectNear(Skinned(0), {1.5f, 0, -0.5f}, "blended position");
    // Tracing vertex 0: the quarter turn about y takes (2, 0, 0) round the joint to (1, 0, -1),
    // and half of each gives (1.5, 0, -0.5). The normal (1, 0, 0) turns to (0, 0, -1) and averages
    // to (0.5, 0, -0.5).
    ExpectNear(Skinned(0, 1), {0.5f, 0, -0.5f}, "blended normal, not renormalised");
    ExpectNear(Skinned(1), {2, 0, 0}, "arm only");
    ExpectNear(Skinned(1, 1), {1, 0, 0}, "arm normal");
    ExpectNear(Skinned(2), {0, 1, 0}, "one influence ignores its weight");
    ExpectNear(Skinned(3), {0, 0, 1}, "no influence keeps the bind vertex");
}

TEST_F(SkinPlaybackTest, TheBufferIsRefilledWhenDrawnOnlyAfterThePoseChanged)
{
    skin->PlayAnimation(1, false, nullptr);
    skin->Update(Tick());
    EXPECT_TRUE(skin->IsPoseChanged());
    DrawOnce();
    // Update marks the pose as changed and the draw clears the mark.
    EXPECT_FALSE(skin->IsPoseChanged());
    // Mark the buffer: a draw without a new pose leaves the mark.
    const float mark[3] = {9, 9, 9};
    BYTE* data = nullptr;
    // Locking 0, 0 covers the whole buffer. The mark overwrites vertex 0's position.
    ASSERT_EQ(skin->GetDynamicBuffer()->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, mark, 12);
    skin->GetDynamicBuffer()->Unlock();
    DrawOnce();
    ExpectNear(Skinned(0), {9, 9, 9}, "not refilled");
    // Any new Update marks the pose again, even when the pose is the same, so the next draw
    // refills the buffer.
    skin->Update(Tick());
    DrawOnce();
    ExpectNear(Skinned(0), {1.5f, 0, -0.5f}, "refilled");
}

struct BlendCase {
    float speed;
    int ticks;
};

TEST_F(SkinPlaybackTest, AHalfSecondBlendTakesThirtyTicksAtSpeedOneAndFifteenAtTwo)
{
    // Speed -2 takes the same 15 ticks as 2, so the blend time scales with the speed's size.
    for (const BlendCase c : {BlendCase{1, 30}, BlendCase{2, 15}, BlendCase{-2, 15}}) {
        mesh = ArmBuilder().Build("arm.kmf");
        skin = AddArmSkin(*mesh);
        // Starting from "still" makes the blend begin with the arm at angle 0.
        skin->PlayAnimation(0, false, nullptr);
        skin->Update(Tick());
        skin->GetAnimation(1).speed = c.speed;
        skin->PlayAnimation(1, true, nullptr);
        ASSERT_TRUE(skin->IsBlending());
        skin->Update(Tick());
        EXPECT_NEAR(ArmAngle(*skin), 0, 1e-5f) << c.speed;
        Run(c.ticks - 1);
        EXPECT_TRUE(skin->IsBlending()) << c.speed;
        // The first update after the blend starts shows weight 0, and each later one adds 1/ticks.
        // At speed 2, after 1 + 14 updates the arm is 14/15 of a quarter turn round, and the 16th
        // update completes the blend.
        EXPECT_NEAR(ArmAngle(*skin), kQuarterTurn * float(c.ticks - 1) / float(c.ticks), 1e-3f) << c.speed;
        skin->Update(Tick());
        EXPECT_NEAR(ArmAngle(*skin), kQuarterTurn, 1e-4f) << c.speed;
        EXPECT_FALSE(skin->IsBlending()) << c.speed;
    }
}

TEST_F(SkinPlaybackTest, WithoutLoopTheAnimationStopsAtItsEndKeepingTheLastPose)
{
    skin->SetLooping(false);
    skin->PlayAnimation(2, false, nullptr);
    int updates = 0;
    float last = 0;
    // The limit of 200 ends the loop if playing never stops.
    while (skin->IsPlaying() && updates < 200) {
        last = ArmAngle(*skin);
        skin->Update(Tick());
        ++updates;
    }
    // Sixty ticks stay just short of the one-second length; the next passes it.
    EXPECT_EQ(updates, 61);
    // A stopped skin reports time 0 but keeps its last pose.
    EXPECT_EQ(skin->GetState().time, 0.0);
    EXPECT_FLOAT_EQ(ArmAngle(*skin), last);
    EXPECT_NEAR(last, kQuarterTurn * 60 * Tick(), 1e-4f);
    // A stopped skin shows a time set on it at its next update.
    skin->SetTime(1.0);
    // Setting a time past the stopped animation's length still reads back as 0.
    EXPECT_EQ(skin->GetState().time, 0.0);
    skin->SetTime(0.5);
    skin->Update(Tick());
    // Time 0.5 in the one-second swing is half the quarter turn.
    EXPECT_NEAR(ArmAngle(*skin), kQuarterTurn / 2, 1e-5f);
}

TEST_F(SkinPlaybackTest, LoopingWrapsBothWaysAndStartsTheQueuedAnimationAtTheWrap)
{
    skin->PlayAnimation(2, false, nullptr);
    skin->QueueAnimation(1);
    Run(60);
    // After 60 ticks the swing has not wrapped yet. The 61st tick wraps it and starts the queued
    // "turn", blending because "turn" has a blend time.
    EXPECT_EQ(skin->GetState().animation, 2);
    skin->Update(Tick());
    EXPECT_EQ(skin->GetState().animation, 1);
    EXPECT_TRUE(skin->IsBlending());

    skin->GetAnimation(2).speed = -1;
    skin->PlayAnimation(2, false, nullptr);
    // With a negative speed, playback starts at the animation's end, time 1.0.
    EXPECT_EQ(skin->GetState().time, 1.0);
    Run(61);
    // Going backwards past 0 adds the length of 1: 1 - 61·Tick + 1. With nothing queued, animation
    // 2 keeps playing.
    EXPECT_NEAR(skin->GetState().time, 2.0 - 61 * double(Tick()), 1e-9);
    EXPECT_EQ(skin->GetState().animation, 2);
}

TEST_F(SkinPlaybackTest, TimeModeZeroStartsTheNextAnimationAtTheSameFraction)
{
    // "slow" becomes animation 3, two seconds long, with time mode 0.
    ASSERT_TRUE(skin->AddAnimation(Record("slow", 1, 0, 0), ArmKeys(0, kQuarterTurn, 2.0f)));
    skin->PlayAnimation(2, false, nullptr);
    Run(30);
    const double fraction = skin->GetState().time / skin->GetState().length;
    skin->PlayAnimation(3, false, nullptr);
    // The swing's fraction carries over to the new length. A fraction of f starts "slow" at 2f.
    EXPECT_NEAR(skin->GetState().time, fraction * 2.0, 1e-9);
    // A huge speed wraps in one step instead of looping without end.
    skin->SetSpeed(1e30f);
    skin->Update(Tick());
    // However large the step, the time stays within the animation's length.
    EXPECT_GE(skin->GetState().time, 0.0);
    EXPECT_LE(skin->GetState().time, 2.0);
}

}  // namespace
