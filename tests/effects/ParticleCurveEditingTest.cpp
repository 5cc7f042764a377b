// Editing a particle system's curves and settings as the particle tool does.
#include "tests/effects/ParticleTestSupport.h"

namespace {

// Particles made here are shared with their clones through GetGroup, so curve and settings edits
// on one member show up on every other member.
class ParticleCurveEditingTest : public ParticleTest {
protected:
    // A new system whose scale-X curve (7) holds the given keys.
    Particles* WithCurve(const std::vector<ParticleKey>& keys)
    {
        auto* p = new Particles(nullptr, static_cast<RenderTexture*>(nullptr), "edit.kps");
        p->SetParticleCurve(kCurve, keys, 10, 0);
        return p;
    }
    static const std::vector<ParticleKey>& Keys(const Particles& p)
    {
        return p.GetGroup()->particleCurves[kCurve]->keys;
    }
    static constexpr int kCurve = 7;
};

ParticleKey Key(float time, float value, float leftDt = 0, float rightDt = 0, int mode = 2)
{
    // Each key gets a band one above and one below its value, handle heights of 0.5 and, by
    // default, mode 2; mode 1 is the smooth mode in the tests below.
    return {time, value, value + 1, value - 1, {leftDt, 0.5f}, {rightDt, 0.5f}, mode};
}

TEST_F(ParticleCurveEditingTest, ANewParticleEndScalesInnerTimesAndHandles)
{
    Particles* p = WithCurve(
        {Key(0, 1, -0.2f, 0.2f), Key(1, 2, -0.3f, 0.4f), Key(2.9995f, 3, -0.1f, 0.1f), Key(3, 4, -0.5f, 0.5f)});
    // The end goes from 3 to 6, a factor of 2: key 1 moves from 1 to 2, its handle times double
    // from -0.3 and 0.4 to -0.6 and 0.8, and the handle heights stay at 0.5.
    p->SetParticleEnd(6);
    const auto& k = Keys(*p);
    EXPECT_FLOAT_EQ(k[0].time, 0.0f);
    EXPECT_FLOAT_EQ(k[1].time, 2.0f);
    // 2.9995 doubled would be 5.999 anyway, which is the 0.001 margin kept before the end.
    EXPECT_FLOAT_EQ(k[2].time, 5.999f);  // held off the end
    EXPECT_FLOAT_EQ(k[3].time, 6.0f);
    EXPECT_FLOAT_EQ(k[1].leftTangent[0], -0.6f);
    EXPECT_FLOAT_EQ(k[1].rightTangent[0], 0.8f);
    EXPECT_FLOAT_EQ(k[1].rightTangent[1], 0.5f);
    EXPECT_FLOAT_EQ(k[3].leftTangent[0], -1.0f);
    EXPECT_FLOAT_EQ(p->GetSettings()->partEnd, 6.0f);
    // The curve's table is baked again and now ends at the new end.
    EXPECT_FLOAT_EQ(p->GetGroup()->curveTables[kCurve]->samples.back().time, 6.0f);

    // No life at all leaves no room for the keys: refused.
    p->SetParticleEnd(0);
    EXPECT_FLOAT_EQ(p->GetSettings()->partEnd, 6.0f);
    EXPECT_FLOAT_EQ(k[1].time, 2.0f);
}

TEST_F(ParticleCurveEditingTest, AShortSystemEndUsesTheSmallestFactorAndKeepsInnerKeysInside)
{
    Particles* p = WithCurve(StraightParticleKeys(0, 1, 3));
    p->SetSystemCurve(1, {{0, 1}, {0.05f, 2}, {1.5f, 3}, {3, 4}});
    // Traced: inner times scale by 0.01 (0.05 to 0.0005, 1.5 to 0.015), are then held 0.001 inside
    // each end, and the last key lands on the new end of 0.01.
    p->SetSystemEnd(0.01f);
    const auto& k = p->GetGroup()->systemCurves[1]->keys;
    EXPECT_FLOAT_EQ(k[1].time, 0.001f);  // 0.0005 raised
    EXPECT_FLOAT_EQ(k[2].time, 0.009f);  // 0.015 lowered
    EXPECT_FLOAT_EQ(k[3].time, 0.01f);
    EXPECT_FLOAT_EQ(k[3].value, 4.0f);
}

TEST_F(ParticleCurveEditingTest, ASmoothRightHandleMirrorsShortenedToThePreviousKey)
{
    Particles* p = WithCurve({Key(0, 0), Key(1, 0), Key(1.25f, 0, 0, 0, 1), Key(3, 0)});
    // Kind 4 sets key 2's right handle to (0.5, 0.2); the smooth key mirrors it on the left,
    // scaled so it reaches only as far back as key 1, 0.25 away: (-0.25, -0.1).
    p->MoveParticleKeys(kCurve, {2}, {{0.5f, 0.2f}}, 4);
    const ParticleKey& k = Keys(*p)[2];
    EXPECT_FLOAT_EQ(k.rightTangent[0], 0.5f);
    EXPECT_FLOAT_EQ(k.rightTangent[1], 0.2f);
    EXPECT_FLOAT_EQ(k.leftTangent[0], -0.25f);
    EXPECT_FLOAT_EQ(k.leftTangent[1], -0.1f);

    // A free key keeps its other handle.
    p->MoveParticleKeys(kCurve, {1}, {{0.1f, 0.3f}}, 4);
    EXPECT_FLOAT_EQ(Keys(*p)[1].leftTangent[0], 0.0f);
}

TEST_F(ParticleCurveEditingTest, TheFirstAndLastKeysAreNeverDeleted)
{
    Particles* p = WithCurve({Key(0, 0), Key(1, 5), Key(3, 0)});
    // Key 0 is the first key and stays, key 1 goes, and the count left, 2, is returned; the second
    // call has only the two ends left, so nothing is deleted.
    EXPECT_EQ(p->DeleteParticleKeys(kCurve, {0, 1}), 2);
    EXPECT_FLOAT_EQ(Keys(*p)[1].time, 3.0f);
    EXPECT_EQ(p->DeleteParticleKeys(kCurve, {0, 1}), 2);

    p->SetSystemCurve(0, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    // Index 3 is the last key and stays, so only key 1 goes, leaving 3 keys with the old key 2
    // (value 3) at index 1.
    EXPECT_EQ(p->DeleteSystemKeys(0, {1, 3}), 3);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[0]->keys[1].value, 3.0f);
}

TEST_F(ParticleCurveEditingTest, AnInsertedKeyIsSmoothAndTakesTheBandOfItsPlace)
{
    // The band is +-1 at the first key and +2/-0 at the last.
    Particles* p = WithCurve({{0, 0, 1, -1, {0, 0}, {0, 0}, 0}, {2, 4, 6, 4, {0, 0}, {0, 0}, 0}});
    p->SetParticleEnd(2);
    // Time 0.5 is a quarter of the way to the end at 2: the upper offset goes from 1 toward 2,
    // giving 1.25, and the lower offset goes from 1 toward 0, giving 0.75.
    const int k = p->InsertParticleKey(kCurve, 0.5f, 3);
    ASSERT_EQ(k, 1);
    const ParticleKey& key = Keys(*p)[1];
    EXPECT_FLOAT_EQ(key.upper, 3 + 1.25f);
    EXPECT_FLOAT_EQ(key.lower, 3 - 0.75f);
    EXPECT_EQ(key.tangentMode, 1);
    // (next - previous) / 8 on the (time, value) points.
    EXPECT_FLOAT_EQ(key.rightTangent[0], 0.25f);
    EXPECT_FLOAT_EQ(key.rightTangent[1], 0.5f);
    EXPECT_FLOAT_EQ(key.leftTangent[0], -0.25f);

    // Times outside 0 to the end and a curve index past the last curve are refused with -1.
    EXPECT_EQ(p->InsertParticleKey(kCurve, 2.5f, 0), -1);
    EXPECT_EQ(p->InsertParticleKey(kCurve, -0.1f, 0), -1);
    EXPECT_EQ(p->InsertParticleKey(kParticleCurveCount, 1, 0), -1);
    // At the end time the curve still ends on its own last key.
    EXPECT_EQ(p->InsertParticleKey(kCurve, 2, 1), 2);
    const auto& keys = Keys(*p);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_FLOAT_EQ(keys[3].time, 2.0f);
    EXPECT_FLOAT_EQ(keys[3].value, 4.0f);
    EXPECT_LT(keys[2].time, keys[3].time);

    p->SetSystemCurve(2, StraightSystemKeys(1, 1, 3));
    EXPECT_EQ(p->InsertSystemKey(2, 1.5f, 7), 1);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[2]->keys[1].value, 7.0f);
    // 5 lies past the last system curve index used here, so it is refused.
    EXPECT_EQ(p->InsertSystemKey(5, 1, 0), -1);
}

TEST_F(ParticleCurveEditingTest, MovedKeysStopAtTheirNeighboursAndCarryTheirBand)
{
    Particles* p = WithCurve({Key(0, 0), Key(1, 2), Key(1.5f, 3), Key(2, 4), Key(3, 0)});
    // Keys 1 and 2 move together; key 2 stops short of key 3.
    p->MoveParticleKeys(kCurve, {1, 2}, {{1.6f, 5}, {2.1f, 6}}, 0);
    const auto& k = Keys(*p);
    // Key 2 asked for 2.1 but is held at 1.999 before key 3, a shift of 0.499 instead of 0.6, and
    // key 1 shifts the same, to 1.499.
    EXPECT_FLOAT_EQ(k[2].time, 1.999f);
    EXPECT_NEAR(k[1].time, 1.499f, 1e-5f);
    EXPECT_FLOAT_EQ(k[1].value, 5.0f);
    // The band keeps its offsets of plus and minus 1 around the new value of 5.
    EXPECT_FLOAT_EQ(k[1].upper, 6.0f);
    EXPECT_FLOAT_EQ(k[1].lower, 4.0f);

    // The ends take values only; the bounds move alone.
    p->MoveParticleKeys(kCurve, {0, 4}, {{0.5f, 7}, {2.5f, 8}}, 0);
    EXPECT_FLOAT_EQ(k[0].time, 0.0f);
    EXPECT_FLOAT_EQ(k[4].time, 3.0f);
    EXPECT_FLOAT_EQ(k[4].value, 8.0f);
    // Kind 1 sets only the upper bound and kind 2 only the lower; the value stays at 4.
    p->MoveParticleKeys(kCurve, {3}, {{2, 9}}, 1);
    p->MoveParticleKeys(kCurve, {3}, {{2, -9}}, 2);
    EXPECT_FLOAT_EQ(k[3].upper, 9.0f);
    EXPECT_FLOAT_EQ(k[3].lower, -9.0f);
    EXPECT_FLOAT_EQ(k[3].value, 4.0f);
    // Lists of different lengths move nothing.
    p->MoveParticleKeys(kCurve, {3}, {}, 0);
    EXPECT_FLOAT_EQ(k[3].value, 4.0f);

    p->SetSystemCurve(0, {{0, 1}, {1, 2}, {2, 3}});
    p->MoveSystemKeys(0, {1}, {{2.5f, 4}});
    // 2.5 would pass the key at 2, so the time is held at 1.999.
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[0]->keys[1].time, 1.999f);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[0]->keys[1].value, 4.0f);
}

TEST_F(ParticleCurveEditingTest, DefaultCurvesReachEveryClone)
{
    Particles* p = WithCurve(StraightParticleKeys(0, 1, 3));
    auto* clone = new Particles(*p);
    struct Case {
        int curve;
        float value;
    };
    for (const auto& [curve, value] : {Case{0, 0.0f}, Case{3, 1.0f}, Case{8, 1.0f}, Case{9, 0.0f}}) {
        // The reset is made on the clone and read back through the original, which shows the
        // change reaches the whole group.
        clone->ResetParticleCurve(curve);
        const auto& keys = p->GetGroup()->particleCurves[curve]->keys;
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_FLOAT_EQ(keys[1].time, 3.0f);
        EXPECT_FLOAT_EQ(keys[0].value, value);
        EXPECT_FLOAT_EQ(keys[1].upper, value);
        // Each default curve spans the 3-second end, with handle times of 0.25 and mode 2.
        EXPECT_FLOAT_EQ(keys[0].rightTangent[0], 0.25f);
        EXPECT_EQ(keys[0].tangentMode, 2);
        EXPECT_FALSE(p->GetGroup()->curveTables[curve]->samples.empty());
    }
    clone->ResetSystemCurve(0);
    clone->ResetSystemCurve(4);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[0]->keys[1].value, 2.0f);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[4]->keys[0].value, 1.0f);
    EXPECT_FLOAT_EQ(p->GetGroup()->systemCurves[4]->keys[1].time, 3.0f);
}

TEST_F(ParticleCurveEditingTest, CurveRatesAndKeyLookup)
{
    Particles* p = WithCurve({Key(0, 0), Key(1, 2), Key(2, 3), Key(3, 0)});
    // Curve 0 does not exist in this system, and it still reports a rate of 10.
    EXPECT_EQ(p->GetCurveRate(0), 10);  // absent
    const size_t samples = p->GetGroup()->curveTables[kCurve]->samples.size();
    p->SetCurveRate(kCurve, 20);
    EXPECT_EQ(p->GetCurveRate(kCurve), 20);
    // Doubling the rate from 10 to 20 gives more than one and a half times as many samples.
    EXPECT_GT(p->GetGroup()->curveTables[kCurve]->samples.size(), samples + samples / 2);
    p->SetCurveRate(0, 5);  // absent: nothing
    EXPECT_EQ(p->GetCurveRate(0), 10);

    struct Case {
        float time;
        int key;
    };
    // Traced: a time gives the index of the first key after it; the last key's own time gives 0,
    // and times outside 0 to 3 give -1.
    for (const Case& c :
         {Case{0, 1}, Case{0.5f, 1}, Case{1, 2}, Case{2.5f, 3}, Case{3, 0}, Case{3.1f, -1}, Case{-0.1f, -1}})
        EXPECT_EQ(p->FindParticleKey(kCurve, c.time), c.key) << c.time;
    EXPECT_EQ(p->FindParticleKey(10, 1), -1);
}

TEST_F(ParticleCurveEditingTest, SettingsEditsAndRenamesMarkTheSystemModified)
{
    Particles* p = WithCurve(StraightParticleKeys(0, 1, 3));
    auto* clone = new Particles(*p);
    // After this, curve edits such as a new end or an inserted key leave the system unmarked.
    p->SetModified(false, true);
    p->SetParticleEnd(4);
    p->InsertParticleKey(kCurve, 1, 1);
    EXPECT_FALSE(p->IsModified());

    // Setting texGrid to its current value, 0, does not mark the system.
    p->SetTexGrid(0);  // unchanged: nothing
    EXPECT_FALSE(p->IsModified());
    p->SetTexGrid(2);
    EXPECT_TRUE(p->IsModified());
    // The new grid is read through the clone, because settings live in the group.
    EXPECT_EQ(clone->GetSettings()->texGrid, 2);

    p->SetModified(false, true);
    p->SetMax(5);
    EXPECT_TRUE(p->IsModified());

    clone->SetModified(false, true);
    // With false only this member is renamed, and the clone keeps its name and stays unmodified;
    // with true the clone is renamed and marked modified as well.
    p->Rename("other.kps", false);
    EXPECT_STREQ(p->GetName(), "other.kps");
    EXPECT_STREQ(clone->GetName(), "edit.kps");
    EXPECT_FALSE(clone->IsModified());
    p->Rename("third.kps", true);
    EXPECT_STREQ(clone->GetName(), "third.kps");
    EXPECT_TRUE(clone->IsModified());
}

}  // namespace
