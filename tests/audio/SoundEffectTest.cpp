/*
 * Checks SoundEffect by writing WAV images into the fixture's temporary folder, building effects
 * from them and driving Play, Stop, SetVolume, SetPan and SetPitch. Results are then measured in
 * the rendered output with Rms or read from voice play cursors. The fixture's SetUp runs the base
 * SetUp first, because the files go into its folder, then writes two mono 16-bit tones: one at
 * 22050 Hz and one at 11025 Hz. Other tests cover sharing by name through g_SoundManager, voice
 * choice when every voice is busy, the missing-file log, and sounds created with no audio device.
 */
#include "audio/SoundEffect.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/SoundDevice.h"
#include "audio/SoundManager.h"
#include "core/MissingFileLog.h"
#include "core/Random.h"

using namespace audiotest;

namespace {

class SoundEffectTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        WriteFile(folder + "/tone.wav", WaveImage(Tone(1000, 1.0), PcmFormat(1, 22050, 16)));
        WriteFile(folder + "/tone11k.wav", WaveImage(Tone(1000, 1.0, 11025), PcmFormat(1, 11025, 16)));
    }
};

}  // namespace

TEST(SoundVolume, CurveInHundredthsOfADecibel)
{
    struct Case {
        float volume, master;
        long expected;
    } cases[] = {{1, 1, 0}, {0.25f, 1, -5000}, {1, 0, -10000}, {0, 1, -10000}, {0.5f, 0.5f, -5000}, {0.01f, 1, -9000}};
    for (const Case& c : cases)
        EXPECT_EQ(VolumeToAttenuation(c.volume, c.master), c.expected) << c.volume << " x " << c.master;
}

TEST_F(SoundEffectTest, RenderedLevelFollowsTheVolumeCurve)
{
    SoundEffect s("tone.wav", folder.c_str(), nullptr, 1);
    ASSERT_TRUE(s.GetFilePath().IsLoaded());
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);

    // Each measurement stops the voice first, so Play starts it from the beginning instead of only
    // changing a busy voice, as PlayOnAPlayingVoiceDoesNotRestartIt shows; channel 0 of the render
    // is then measured.
    auto level = [&](float volume) {
        s.Stop(-1, true);
        s.SetVolume(volume, 1.0f);
        s.Play(false, nullptr);
        return Rms(Render(8192), 0, 2048);
    };
    double full = level(1.0f);
    EXPECT_GT(full, 0.05);
    // -5000 hundredths of a decibel: 10^(-2.5) of the level.
    EXPECT_NEAR(level(0.25f) / full, std::pow(10.0, -2.5), 0.02 * std::pow(10.0, -2.5));
    // Volume 0 maps to -10000 in the table above, and the render must be exactly silent, not
    // merely quiet.
    EXPECT_EQ(level(0.0f), 0.0);
    EXPECT_FLOAT_EQ(s.GetVolume(), 0.0f);
}

TEST_F(SoundEffectTest, FullPanIsOneSided)
{
    SoundEffect s("tone.wav", folder.c_str(), nullptr, 1);
    // -2 lies outside the pan range and must act like -1, loud on the left; the final check shows
    // it is also stored clamped to -1.
    for (float pan : {-1.0f, 1.0f, -2.0f}) {
        s.Stop(-1, true);
        s.SetPan(pan, 0);
        s.Play(false, nullptr);
        std::vector<float> out = Render(4096);
        double left = Rms(out, 0, 1024), right = Rms(out, 1, 1024);
        double loud = pan < 0 ? left : right, quiet = pan < 0 ? right : left;
        EXPECT_GT(loud, 0.05) << pan;
        // A ratio of 1e-4 means the quiet side is at least 80 dB below the loud side.
        EXPECT_LT(quiet, loud * 1e-4) << pan;
    }
    EXPECT_FLOAT_EQ(s.GetPan(0), -1.0f);
}

TEST_F(SoundEffectTest, PlayOnAPlayingVoiceDoesNotRestartIt)
{
    SoundEffect s("tone.wav", folder.c_str(), nullptr, 1);
    AudioBuffer* voice = s.GetSound()->GetVoice(0);
    DWORD index = 99;
    ASSERT_EQ(s.Play(false, &index), S_OK);
    EXPECT_EQ(index, 0u);
    Render(5000);
    DWORD before = PlayCursor(voice);
    // The bound treats the cursor as bytes, two per mono 16-bit frame: 5000 frames put it near
    // 10000, and 2 x 4900 leaves 100 frames of slack.
    EXPECT_GE(before, 2 * 4900u);
    s.Play(true, &index);  // same busy voice: only its looping changes
    EXPECT_EQ(index, 0u);
    // The second Play must not rewind the cursor, and the later render shows the voice still
    // advances.
    EXPECT_GE(PlayCursor(voice), before);
    EXPECT_TRUE(s.IsLooping());
    Render(100);
    EXPECT_GT(PlayCursor(voice), before);
}

TEST_F(SoundEffectTest, BusyVoicesTakeFreeOnesFirstThenARandomOne)
{
    SoundEffect s("tone.wav", folder.c_str(), nullptr, 3);
    ASSERT_EQ(s.GetSound()->GetVoiceCount(), 3u);
    DWORD a = 9, b = 9, c = 9;
    // A render follows each Play so the earlier voice is busy; free voices are handed out in index
    // order, 0, 1, then 2.
    s.Play(false, &a);
    Render(1000);
    s.Play(false, &b);
    Render(1000);
    s.Play(false, &c);
    Render(1000);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 2u);
    DWORD cursors[3];
    for (DWORD i = 0; i < 3; ++i) cursors[i] = PlayCursor(s.GetSound()->GetVoice(i));

    // All busy: the audio generator's next value picks the voice, which
    // goes on; the game's generator draws nothing.
    AudioRandom().Seed(77);
    int expected = AudioRandom().Next() % 3;
    AudioRandom().Seed(77);
    // The game generator is seeded, drawn and reseeded, so the later check can tell whether Play
    // consumed a value from it.
    SetRandomSeed(5);
    const int gameDraw = RandomNext();
    SetRandomSeed(5);
    DWORD d = 9;
    s.Play(false, &d);
    EXPECT_EQ(int(d), expected);
    EXPECT_EQ(RandomNext(), gameDraw);
    // No cursor goes backwards, so the chosen voice is not rewound.
    for (DWORD i = 0; i < 3; ++i) EXPECT_GE(PlayCursor(s.GetSound()->GetVoice(i)), cursors[i]) << i;

    // A voice that finished is free again and takes the next request.
    s.Stop(1, true);
    // Voices 0 and 2 are still busy here, so only the stopped voice 1 is free.
    s.Play(false, &d);
    EXPECT_EQ(d, 1u);
}

TEST_F(SoundEffectTest, SharedByNameInAnyCaseAndPlayableAfterEitherIsDeleted)
{
    auto* first = new SoundEffect("tone.wav", folder.c_str(), nullptr, 2);
    // A different case, no folder and 5 voices still yield the first effect's sound with its 2
    // voices: the lookup ignores case, and the existing sound's voice count wins.
    SoundEffect second("TONE.WAV", nullptr, nullptr, 5);
    EXPECT_EQ(second.GetSound()->GetVoiceCount(), 2u);
    EXPECT_EQ(second.GetSharedCount(), 1);
    EXPECT_EQ(g_SoundManager->GetSoundEffectCount(), 2);
    // A 2D effect is not found by the 3D lookup.
    EXPECT_EQ(g_SoundManager->FindSoundEffect3D("tone.wav"), nullptr);
    // Deleting the first owner must leave the shared sound playable through the second, and the
    // registered count drops from 2 to 1.
    delete first;
    second.Play(false, nullptr);
    EXPECT_GT(Rms(Render(4096), 0, 1024), 0.05);
    EXPECT_EQ(g_SoundManager->GetSoundEffectCount(), 1);
}

TEST_F(SoundEffectTest, MissingOrDamagedFilesGiveSilentUnregisteredSounds)
{
    SoundEffect missing("nothere.wav", folder.c_str(), nullptr, 1);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, 8);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "nothere.wav");
    EXPECT_FALSE(missing.IsPlaying());
    // Calls on a sound that failed to load do nothing and start nothing.
    missing.Play(true, nullptr);
    missing.SetVolume(1, 1);
    EXPECT_FALSE(missing.IsPlaying());

    std::vector<uint8_t> bad = WaveImage(Tone(1000, 0.1), PcmFormat(1, 22050, 16));
    // Offset 16 is the fmt chunk's size field (12 bytes of RIFF header plus the 4-byte id), and 14
    // is below the 16 that PCM needs.
    bad[16] = 14;  // "fmt " too short
    WriteFile(folder + "/shortfmt.wav", bad);
    bad = WaveImage(Tone(1000, 0.1), PcmFormat(1, 22050, 16));
    // The data size sits at offsets 52 to 55, after RIFF(12), fmt(24) and fact(12) plus the data
    // id; setting the high byte to 0x7F makes the size exceed 2^30.
    bad[55] = 0x7F;  // "data" far larger than the file
    WriteFile(folder + "/bigdata.wav", bad);
    for (const char* name : {"shortfmt.wav", "bigdata.wav"}) {
        SoundEffect s(name, folder.c_str(), nullptr, 1);
        EXPECT_FALSE(s.GetFilePath().IsLoaded()) << name;
        s.Play(false, nullptr);
        EXPECT_FALSE(s.IsPlaying()) << name;
    }
    // A sound that failed to load is never registered with the manager.
    EXPECT_EQ(g_SoundManager->GetSoundEffectCount(), 0);
    EXPECT_EQ(Rms(Render(1024), 0), 0.0);
}

TEST_F(SoundEffectTest, PitchIsRelativeToTheSoundsOwnRate)
{
    SoundEffect s("tone11k.wav", folder.c_str(), nullptr, 1);
    ASSERT_TRUE(s.GetFilePath().IsLoaded());
    s.SetPitch(0.0f, 0);
    EXPECT_FLOAT_EQ(s.GetPitch(0), 0.0f);
    DWORD frequency = 0;
    s.GetSound()->GetVoice(0)->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 11025u);
    s.SetPitch(0.5f, 0);
    s.GetSound()->GetVoice(0)->GetFrequency(&frequency);
    // 16025 is 11025 + 5000, so on this file pitch 0.5 adds 5000 Hz; scaling the rate by 1.5 would
    // have given 16537.
    EXPECT_EQ(frequency, 16025u);
    EXPECT_NEAR(s.GetPitch(0), 0.5f, 1e-4);
}

// With AudioOpenMode::Fail no audio device opens, yet g_SoundDevice still exists. Both effect
// kinds are then constructed but unloaded, every call is a no-op, and a 3D position set on them
// stays at the origin.
TEST(SoundWithoutDevice, EverySoundExistsSilently)
{
    ChooseAudioOutput(AudioOpenMode::Fail);
    ScopedSingleton<SoundManager> soundManager(g_SoundManager);
    std::string folder = MakeTempFolder();
    WriteFile(folder + "/tone.wav", WaveImage(Tone(1000, 0.1), PcmFormat(1, 22050, 16)));
    {
        SoundEffect s("tone.wav", folder.c_str(), nullptr, 2);
        SoundEffect3D s3("tone.wav", folder.c_str(), nullptr, 1.0f, 1);
        EXPECT_NE(g_SoundDevice, nullptr);
        EXPECT_EQ(g_AudioDevice, nullptr);
        EXPECT_FALSE(s.GetFilePath().IsLoaded());
        s.Play(true, nullptr);
        s3.Play(true);
        s3.SetPositionXYZ(1, 2, 3);
        EXPECT_EQ(s3.GetPosition(), D3DXVECTOR3(0, 0, 0));
        g_SoundManager->PauseAll(true);
        g_SoundManager->Update(1 / 60.0f);
        g_SoundManager->PauseAll(false);
        EXPECT_FALSE(s.IsPlaying());
        EXPECT_FALSE(s3.IsPlaying());
    }
    soundManager.Reset();
    std::filesystem::remove_all(folder);
}

TEST_F(SoundEffectTest, DataWithAPartialLastFramePlays)
{
    std::vector<uint8_t> pcm = Tone(1000, 0.5);
    // One extra byte leaves a partial 16-bit frame at the end of the data, and the file must still
    // load and play.
    pcm.push_back(0x12);  // half a 16-bit frame at the end
    WriteFile(folder + "/odd.wav", WaveImage(pcm, PcmFormat(1, 22050, 16)));
    SoundEffect s("odd.wav", folder.c_str(), nullptr, 1);
    ASSERT_TRUE(s.GetFilePath().IsLoaded());
    s.Play(false, nullptr);
    EXPECT_GT(Rms(Render(4096), 0, 1024), 0.05);
}
