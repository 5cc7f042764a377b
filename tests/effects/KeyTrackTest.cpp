/*
 * Exercises KeyTrack on its own: flat tracks built from a value and an end, baking keys into timed
 * samples at a rate, evaluation with a caller-held cursor, the text form written and read back,
 * and key insertion, deletion and movement. Most tracks are made straight from keys built by
 * fxtest::Key. FileOf wraps text in a MemoryFile so Read can parse it the way it would parse an
 * effect file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryFile.h"
#include "effects/KeyTrack.h"
#include "tests/effects/EffectsTestSupport.h"

using fxtest::Key;

namespace {

// A reader over a copy of the bytes.
MemoryFile FileOf(const std::string& bytes)
{
    auto* data = new uint8_t[bytes.size() + 1];
    std::memcpy(data, bytes.data(), bytes.size());
    return MemoryFile(data, int(bytes.size()));
}

}  // namespace

TEST(KeyTrack, FlatTrackBakesConstantSamplesUpToTheEnd)
{
    // Channel 6, value 5, end 2: two keys whose handles reach 0.5 to either side.
    KeyTrack t(6, 5.0f, 2.0f);
    ASSERT_EQ(t.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(t.GetKeys()[0].leftDt, -0.5f);
    EXPECT_FLOAT_EQ(t.GetKeys()[1].rightDt, 0.5f);
    EXPECT_EQ(t.GetKeys()[1].mode, kTangentSmooth);
    const auto& s = t.GetSamples();
    ASSERT_GE(s.size(), 20u);
    EXPECT_EQ(s.front().time, 0.0f);
    EXPECT_EQ(s.back().time, 2.0f);
    // The last sample sits exactly on the end, and the one before it falls short, so the end is
    // added as its own sample rather than reached by stepping.
    EXPECT_LT(s[s.size() - 2].time, 2.0f);
    for (const KeyTrackSample& x : s) EXPECT_NEAR(x.value, 5.0f, 1e-4f);
    // Flatness asks the handle heights to lie near the value too.
    EXPECT_TRUE(KeyTrack(6, 0.0f, 2.0f).IsFlat(0.0f, 0.0f));
    // A track at 0.02 is more than the 0.01 tolerance away from 0.
    EXPECT_FALSE(KeyTrack(6, 0.02f, 2.0f).IsFlat(0.0f, 0.01f));
}

TEST(KeyTrack, BakingFollowsTheCurveAndRateZeroCopiesKeys)
{
    // A straight line: free keys at (0, 0) and (1, 2) with handles on the line.
    KeyTrackKey a = Key(0, 0), b = Key(1, 2);
    a.rightDt = 0.25f, a.rightDv = 0.5f;
    b.leftDt = -0.25f, b.leftDv = -0.5f;
    KeyTrack t(0, {a, b}, 10, 1.0f);
    const auto& s = t.GetSamples();
    // Rate 10 over one second gives samples at 0, 0.1, … 1.0, which is 11.
    ASSERT_EQ(s.size(), 11u);
    for (const KeyTrackSample& x : s) EXPECT_NEAR(x.value, 2.0f * x.time, 0.03f) << x.time;

    // With rate 0 nothing is baked: the samples are the two keys as they stand.
    t.SetRate(0, 1.0f);
    ASSERT_EQ(t.GetSampleCount(), 2);
    EXPECT_EQ(t.GetSamples()[1].value, 2.0f);
    EXPECT_EQ(t.GetSamples()[1].time, 1.0f);
}

TEST(KeyTrack, OneKeyOrCoincidentKeysBakeWithoutReadingPastTheKeys)
{
    KeyTrack one(0, {Key(0, 3)}, 10, 0.5f);
    // Rate 10 over 0.5 seconds gives 6 samples, all taking the single key's value.
    ASSERT_EQ(one.GetSampleCount(), 6);
    for (const KeyTrackSample& x : one.GetSamples()) EXPECT_EQ(x.value, 3.0f);
    // The two keys at time 0 must not give values outside the range the keys span.
    KeyTrack same(0, {Key(0, 1), Key(0, 2), Key(1, 4)}, 10, 1.0f);
    EXPECT_EQ(same.GetSamples().back().value, 4.0f);
    for (const KeyTrackSample& x : same.GetSamples()) EXPECT_TRUE(x.value >= 1.0f && x.value <= 4.0f);
}

TEST(KeyTrack, EvaluateInterpolatesAndRestartsWhenTimeGoesBack)
{
    // Rate 0 keeps the three keys as the samples, so evaluation is linear between them.
    KeyTrack t(0, {Key(0, 0), Key(0.1f, 1), Key(0.2f, 3)}, 0, 0.2f);
    uint32_t index = 0;
    float fraction = 0, out = -1;
    t.Evaluate(0.05f, index, fraction, out);
    // 0.05 lies halfway from (0, 0) to (0.1, 1), so the result is 0.5 and the cursor stays on
    // sample 0.
    EXPECT_NEAR(out, 0.5f, 1e-6f);
    EXPECT_EQ(index, 0u);
    // The cursor moves on to sample 1, and halfway between 1 and 3 gives 2.
    t.Evaluate(0.15f, index, fraction, out);
    EXPECT_EQ(index, 1u);
    EXPECT_NEAR(out, 2.0f, 1e-5f);
    // A time before the cursor's sample makes the search start again from sample 0: 0.01 gives
    // 0.1.
    t.Evaluate(0.01f, index, fraction, out);
    EXPECT_EQ(index, 0u);
    EXPECT_NEAR(out, 0.1f, 1e-5f);
}

TEST(KeyTrack, EvaluateAtOrPastTheEndGivesTheLastSample)
{
    // A fade 1 -> 0 over one second: the end must reach 0 exactly, not the
    // value of the last step inside the track.
    KeyTrack fade(9, {Key(0, 1), Key(1, 0)}, 10, 1.0f);
    uint32_t index = 0;
    float fraction = 0, out = 0;
    fade.Evaluate(0.95f, index, fraction, out);
    EXPECT_GT(out, 0.0f);
    fade.Evaluate(1.0f, index, fraction, out);
    EXPECT_EQ(out, 0.0f);
    // Setting out to 7 first shows the clamped value really is written.
    out = 7;
    fade.Evaluate(3.0f, index, fraction, out);
    EXPECT_EQ(out, 0.0f);

    KeyTrack empty;
    out = 7;
    empty.Evaluate(0.5f, index, fraction, out);
    // A track with no samples leaves out untouched.
    EXPECT_EQ(out, 7.0f);
}

TEST(KeyTrack, KeysBlockRoundTripsByteForByte)
{
    KeyTrackKey a = Key(0, 1.5f, kTangentSmooth), b = Key(2, -3, kTangentSmooth);
    a.rightDt = 0.5f, a.leftDt = -0.5f, b.leftDt = -0.5f, b.leftDv = 0.25f;
    KeyTrack t(12, {a, b}, 10, 2.0f);
    std::string first;
    t.Write(first);
    // The header gives the channel, the rate and then the key count in spline form.
    ASSERT_EQ(first.rfind("$keys $type 12 $rate 10 $spline 2 ", 0), 0u);
    ASSERT_EQ(first.back(), '\n');

    // Dropping the six bytes of "$keys " leaves Read at the first tag, and the trailing "after"
    // shows where reading stops.
    MemoryFile f = FileOf(first.substr(6) + "after");
    KeyTrack r;
    ASSERT_TRUE(r.Read(f));
    std::string second;
    r.Write(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(r.GetChannel(), 12);
    EXPECT_EQ(r.GetRate(), 10);
    // An equal sample count shows that the track read back is baked again.
    EXPECT_EQ(r.GetSampleCount(), t.GetSampleCount());
    // The line feed after "}" is consumed, nothing more.
    char rest[16] = {};
    f.ReadToken(rest, sizeof rest);
    EXPECT_STREQ(rest, "after");
}

TEST(KeyTrack, ReadDefaultsAndRejectsCountsPastTheData)
{
    {
        MemoryFile f = FileOf("$odd 3 $linear 0 }\n");
        KeyTrack r(3, 1.0f, 1.0f);
        // Read clears what the track held before, here a flat track with two keys, and an unknown
        // tag is passed over together with its value.
        ASSERT_TRUE(r.Read(f));
        EXPECT_EQ(r.GetChannel(), 0);
        EXPECT_EQ(r.GetRate(), 0);
        EXPECT_EQ(r.GetKeyCount(), 0);
    }
    // Cases: a spline count of 2 over text too short for it, a count far past the remaining bytes,
    // a negative count, and 4294967297, which would read as 1 if cut to 32 bits.
    const char* bad[] = {"$spline 2 short}\n", "$linear 99999999 \x01\x02", "$spline -1 }\n",
                         "$linear 4294967297 abcdefgh}\n"};
    for (const char* text : bad) {
        MemoryFile f = FileOf(text);
        KeyTrack r;
        EXPECT_FALSE(r.Read(f)) << text;
        // A failed read leaves the track empty rather than half filled.
        EXPECT_EQ(r.GetKeyCount(), 0);
        EXPECT_EQ(r.GetSampleCount(), 0);
    }
}

TEST(KeyTrack, InsertAndDeleteKeepTheEnds)
{
    KeyTrack t(0, 0.0f, 1.0f);
    // Times outside 0 to the end are refused with -1 and add no key.
    EXPECT_EQ(t.InsertKey(1.5f, 1, 1.0f), -1);
    EXPECT_EQ(t.InsertKey(-0.1f, 1, 1.0f), -1);
    EXPECT_EQ(t.GetKeyCount(), 2);
    EXPECT_EQ(t.InsertKey(0.5f, 2, 1.0f), 1);
    EXPECT_EQ(t.InsertKey(1.0f, 3, 1.0f), 3);  // after the key at the same time
    ASSERT_EQ(t.GetKeyCount(), 4);
    EXPECT_EQ(t.GetKeys()[3].value, 3.0f);
    EXPECT_EQ(t.GetKeys()[1].mode, kTangentSmooth);
    // The smooth key's handles mirror each other and stay inside its neighbours.
    const KeyTrackKey& mid = t.GetKeys()[1];
    EXPECT_GT(mid.rightDt, 0.0f);
    EXPECT_FLOAT_EQ(mid.leftDt, -mid.rightDt);
    EXPECT_FLOAT_EQ(mid.leftDv, -mid.rightDv);

    // Keys 0 and 3 are the ends, so nothing is deleted and the four remaining keys are returned.
    EXPECT_EQ(t.DeleteKeys({0, 3}), 4);
    // Keys 1 and 2 go, index 7 is ignored, and the two end keys remain.
    EXPECT_EQ(t.DeleteKeys({1, 2, 7}), 2);
    EXPECT_EQ(t.GetKeys()[1].value, 3.0f);
    // An empty selection returns 0, not the key count.
    EXPECT_EQ(t.DeleteKeys({}), 0);
}

TEST(KeyTrack, MovingKeysStopsTheWholeSelectionAtTheLimits)
{
    KeyTrack t(0, {Key(0, 0), Key(0.3f, 1), Key(0.6f, 2), Key(1, 3)}, 10, 1.0f);
    // Moving both interior keys by +0.5 would push the second past the last
    // key: the selection stops together, keeping their spacing.
    t.MoveKeys({1, 2}, {{0.8f, 5}, {1.1f, 6}}, kMoveKeyPoints, 1.0f);
    // Key 2 is held at 0.999, just short of the key at 1, so it moves by 0.399 rather than 0.5,
    // and key 1 moves by the same 0.399 to 0.699.
    EXPECT_NEAR(t.GetKeys()[1].time, 0.699f, 1e-5f);
    EXPECT_NEAR(t.GetKeys()[2].time, 0.999f, 1e-5f);
    EXPECT_EQ(t.GetKeys()[1].value, 5.0f);
    // Other kinds only check.
    t.MoveKeys({1}, {{0.5f, 9}}, 7, 1.0f);
    EXPECT_EQ(t.GetKeys()[1].value, 5.0f);
    // A right tangent past the end is shortened to it.
    t.MoveKeys({0}, {{2.0f, 1.0f}}, kMoveRightTangents, 1.0f);
    // 0.699 is key 1's time, so the handle stops at the next key.
    EXPECT_NEAR(t.GetKeys()[0].rightDt, 0.699f, 1e-5f);
    t.SetTangentMode({0}, kTangentFree, 1.0f);
    // Switching key 0 to free sets its right handle's time to 0.
    EXPECT_EQ(t.GetKeys()[0].rightDt, 0.0f);
}
