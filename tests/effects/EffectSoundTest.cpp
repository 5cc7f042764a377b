/*
 * Runs effects against offline audio rendering. One test checks that a 2-D sound trigger in an
 * effect loaded from text sounds only once its time is reached. Another checks that a trigger
 * naming a missing sound keeps a silent spawned object. A third checks that volume and range
 * channels drive sound nodes. Each test adds the effect library and effects imports to the audio
 * fixture and writes a short tone file for effects and nodes to load.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../audio/AudioTestSupport.h"
#include "effects/Effect.h"
#include "effects/EffectInstance.h"
#include "effects/EffectLibrary.h"
#include "effects/EffectsExports.h"
#include "scene/SoundNode.h"
#include "tests/effects/EffectsTestImports.h"
#include "tests/effects/EffectsTestSupport.h"

using namespace audiotest;

namespace {

// Offline audio plus the effect library.
class EffectSoundTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        effectLibrary.emplace(g_EffectLibrary);
        FillEffectsTestImports();
        WriteFile(folder + "/tone.wav", WaveImage(Tone(440, 0.1), PcmFormat(1, 22050, 16)));
    }
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
};

}  // namespace

TEST_F(EffectSoundTest, AFlatSoundTriggerPlaysItsSoundOnceWhenItsTimeComes)
{
    const std::string body =
        "$end 1\n$flags 0\n"
        "$trig $type snd2d $time 0.5 $str1 \"tone.wav\" $str2 \"\" $link 0 $flags 1 }\n"
        "}\nend_file\n";
    std::ofstream(folder + "/beep.eff", std::ios::binary) << body;
    Effect* fx = g_EffectLibrary->GetEffect("beep.eff", folder.c_str(), nullptr);
    ASSERT_TRUE(fx->IsLoaded());
    ASSERT_EQ(fx->GetTriggerCount(), 1);
    std::unique_ptr<EffectInstance> in(fx->CreateInstance(nullptr));

    // At 0.25 s the trigger at 0.5 s has not been reached, so this block is silent; the next step,
    // to 0.55 s, crosses it.
    fx->Update(*in, 0.25f);
    EXPECT_LT(Rms(Render(2048), 0), 1e-6);
    fx->Update(*in, 0.3f);
    EXPECT_GT(Rms(Render(2048), 0), 0.05);
    // The 0.1 s tone runs out and the rest of the pass stays quiet.
    Render(4096);
    fx->Update(*in, 0.3f);
    // Later steps fire nothing more, so once the tone has ended the render stays silent.
    fx->Update(*in, 0.3f);
    EXPECT_LT(Rms(Render(2048), 0), 1e-6);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

TEST_F(EffectSoundTest, AFlatSoundTriggerWithAMissingFileStaysSilent)
{
    std::ofstream(folder + "/mute.eff", std::ios::binary)
        << "$end 1\n$trig $type snd2d $time 0 $str1 \"nothing.wav\" }\n}\n";
    Effect* fx = g_EffectLibrary->GetEffect("mute.eff", folder.c_str(), nullptr);
    ASSERT_TRUE(fx->IsLoaded());
    // The trigger is kept with a spawned object even though nothing.wav is missing.
    ASSERT_NE(fx->GetTrigger(0)->spawned, nullptr);  // kept, silent
    std::unique_ptr<EffectInstance> in(fx->CreateInstance(nullptr));
    fx->Update(*in, 0.1f);
    EXPECT_LT(Rms(Render(2048), 0), 1e-6);
}

TEST_F(EffectSoundTest, VolumeAndRangeChannelsGoThroughTheSoundNode)
{
    // A flat sound has no volume float: its base is 0 and the track value
    // itself becomes the volume. A 3-D sound's volume is its base.
    Effect fx(1.0f, "vol.eff");
    fx.SetTrackKeys(23, {fxtest::Key(0, 0.25f), fxtest::Key(1, 0.25f)});
    fx.SetTrackKeys(21, {fxtest::Key(0, 5), fxtest::Key(1, 5)});
    SoundNode flat(nullptr, "tone.wav", folder.c_str(), nullptr, SoundNode::kSound2D, 0.8f, 10);
    SoundNode spatial(nullptr, "tone.wav", folder.c_str(), nullptr, SoundNode::kSound3D, 0.5f, 10);
    ASSERT_TRUE(flat.IsSoundLoaded() && spatial.IsSoundLoaded());
    flat.SetEffect(fx.CreateInstance(&flat), true);
    spatial.SetEffect(fx.CreateInstance(&spatial), true);
    flat.Update(0.5f);
    spatial.Update(0.5f);
    // Each value is its base plus the track value: flat 0 + 0.25, spatial 0.5 + 0.25, and range 10
    // + 5 = 15.
    EXPECT_FLOAT_EQ(flat.GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(spatial.GetVolume(), 0.75f);
    EXPECT_FLOAT_EQ(flat.GetRange(), 15.0f);
    // Writing through the channels marks both volume and range dirty on the node.
    EXPECT_TRUE(flat.GetDirtyFlags() & kDirtyVolume);
    EXPECT_TRUE(flat.GetDirtyFlags() & kDirtyRange);
}
