/*
 * Checks g_SoundManager across 2D effects, 3D effects and scene sound nodes. It covers pausing and
 * resuming everything, dropping the pause records of sounds deleted while paused, and distance
 * attenuation of 3D sounds as the camera pose passed to Update moves the listener. It also covers
 * lookup by name within each kind, and node handling through callbacks installed in
 * g_AudioImports. The node test casts FakeNode structs to SoundNode pointers, so these nodes are
 * reached only through those callbacks.
 */
#include "audio/SoundManager.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioImports.h"
#include "audio/SoundDevice.h"
#include "audio/SoundEffect.h"

using namespace audiotest;

namespace {

class SoundManagerTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        WriteFile(folder + "/a.wav", WaveImage(Tone(1000, 1.0), PcmFormat(1, 22050, 16)));
        WriteFile(folder + "/b.wav", WaveImage(Tone(500, 1.0), PcmFormat(1, 22050, 16)));
    }
};

// Every sound in these tests has a single voice, so voice 0's cursor stands for the whole sound.
DWORD Cursor(CSound* sound) { return PlayCursor(sound->GetVoice(0)); }

}  // namespace

TEST_F(SoundManagerTest, PauseStopsEverythingAndResumeRestartsOrContinues)
{
    SoundEffect loop2d("a.wav", folder.c_str(), nullptr, 1);
    SoundEffect3D once3d("b.wav", folder.c_str(), nullptr, 1.0f, 1);
    SoundEffect idle("b.wav", folder.c_str(), nullptr, 1);
    loop2d.Play(true, nullptr);
    once3d.Play(false);
    // The render moves the one-shot 3D sound off cursor 0, so resuming from its old cursor can be
    // told apart from a rewind.
    Render(4000);
    DWORD at3d = Cursor(once3d.GetSound());
    ASSERT_GT(at3d, 0u);

    g_SoundManager->PauseAll(true);
    EXPECT_TRUE(g_SoundManager->IsPaused());
    EXPECT_FALSE(loop2d.IsPlaying());
    EXPECT_FALSE(once3d.IsPlaying());
    EXPECT_EQ(Rms(Render(2048), 0), 0.0);
    // A second pause (focus lost, then minimised) keeps what the first paused.
    g_SoundManager->PauseAll(true);

    // Only sounds that were playing at the pause resume; the never-played idle effect stays
    // stopped.
    g_SoundManager->PauseAll(false);
    EXPECT_TRUE(loop2d.IsPlaying());
    EXPECT_TRUE(loop2d.IsLooping());
    EXPECT_TRUE(once3d.IsPlaying());
    EXPECT_FALSE(idle.IsPlaying());
    EXPECT_EQ(Cursor(loop2d.GetSound()), 0u);  // rewound
    EXPECT_EQ(Cursor(once3d.GetSound()), at3d);  // from where it stopped
    EXPECT_GT(Rms(Render(2048), 0), 0.01);
}

TEST_F(SoundManagerTest, ASoundDeletedWhilePausedIsNotResumed)
{
    auto* doomed = new SoundEffect("a.wav", folder.c_str(), nullptr, 1);
    auto* doomed3d = new SoundEffect3D("b.wav", folder.c_str(), nullptr, 1.0f, 1);
    SoundEffect kept("b.wav", folder.c_str(), nullptr, 1);
    doomed->Play(true, nullptr);
    doomed3d->Play(true);
    kept.Play(true, nullptr);
    g_SoundManager->PauseAll(true);
    // There is one record per playing sound; deleting a sound must remove its record, leaving only
    // the kept one's.
    ASSERT_EQ(g_SoundManager->GetPauseRecords().size(), 3u);
    delete doomed;
    delete doomed3d;
    ASSERT_EQ(g_SoundManager->GetPauseRecords().size(), 1u);
    g_SoundManager->PauseAll(false);  // under the sanitizer a stale record would fault here
    EXPECT_TRUE(kept.IsPlaying());
}

TEST_F(SoundManagerTest, ThreeDSoundIsSilentBeyondMaxDistanceAndTheListenerFollowsTheCamera)
{
    // The frame's camera, as the caller hands it down.
    ListenerPose camera;

    SoundEffect3D s("a.wav", folder.c_str(), nullptr, 1.0f, 2);
    ASSERT_NE(g_SoundManager->GetListener(), nullptr);
    EXPECT_EQ(s.Get3DVoiceCount(), 2);
    // With min 10 and max 500, the source at z 600 is expected to be silent at the first tick
    // under the default pose.
    s.SetMinDistance(10.0f, true);
    s.SetMaxDistance(500.0f, true);
    EXPECT_FLOAT_EQ(s.GetMaxDistance(), 500.0f);
    s.SetPositionXYZ(0, 0, 600);
    EXPECT_EQ(s.GetPosition(), D3DXVECTOR3(0, 0, 600));
    s.Play(true);

    // Each tick passes the current camera pose to Update, then sums the levels of both channels.
    auto levelAfterTick = [&] {
        g_SoundManager->Update(1 / 60.0f, camera);
        std::vector<float> out = Render(4096);
        return Rms(out, 0, 2048) + Rms(out, 1, 2048);
    };
    EXPECT_EQ(levelAfterTick(), 0.0);
    camera.position = D3DXVECTOR3(0, 0, 150);  // 450 away: inside the range
    double near = levelAfterTick();
    EXPECT_GT(near, 0.0);
    camera.position = D3DXVECTOR3(0, 0, 450);  // 150 away: louder
    // Moving from 450 away to 150 away is expected to more than double the level.
    EXPECT_GT(levelAfterTick(), near * 2);
    camera.position = D3DXVECTOR3(0, 0, -100);  // 700 away
    // At 700, past the 500 maximum, the source is cut to exact silence rather than only fading.
    EXPECT_EQ(levelAfterTick(), 0.0);
}

TEST_F(SoundManagerTest, FindsByNameOnlyWithinItsKind)
{
    SoundEffect3D s3("a.wav", folder.c_str(), nullptr, 1.0f, 1);
    SoundEffect s2("b.wav", folder.c_str(), nullptr, 1);
    // The lookup ignores case, and a 3D sound is found only among 3D sounds.
    EXPECT_EQ(g_SoundManager->FindSoundEffect3D("A.WAV"), &s3);
    EXPECT_EQ(g_SoundManager->FindSoundEffect("a.wav"), nullptr);
    EXPECT_EQ(g_SoundManager->FindSoundEffect("B.wav"), &s2);
    SoundEffect3D copy(s3);  // a node's copy: shares, not registered
    EXPECT_EQ(copy.GetSharedCount(), 1);
    // The copy does not raise the 3D registration count.
    EXPECT_EQ(g_SoundManager->GetSoundEffect3DCount(), 1);
}

namespace {

// Stands in for the scene's sound node: only what the manager reaches.
struct FakeNode {
    bool playing = false;
    bool looping = false;
    // Nodes pointing at the same counter are clones of one another; cloneCounter hands this
    // pointer to the manager.
    const int* counter = nullptr;
    // Counts play callbacks, so a resume that should skip a node can be checked.
    int plays = 0;
};

FakeNode* Fake(const SoundNode* n) { return reinterpret_cast<FakeNode*>(const_cast<SoundNode*>(n)); }

SoundNode* Node(FakeNode& f) { return reinterpret_cast<SoundNode*>(&f); }

}  // namespace

TEST_F(SoundManagerTest, SoundNodesPauseResumeAndFindTheirClones)
{
    SoundNodeCalls calls;
    calls.isPlaying = [](const SoundNode* n) { return Fake(n)->playing; };
    calls.isLooping = [](const SoundNode* n) { return Fake(n)->looping; };
    calls.stop = [](SoundNode* n) { Fake(n)->playing = false; };
    calls.play = [](SoundNode* n, bool loop) {
        Fake(n)->playing = true;
        Fake(n)->looping = loop;
        ++Fake(n)->plays;
    };
    calls.cloneCounter = [](const SoundNode* n) { return static_cast<const void*>(Fake(n)->counter); };
    g_AudioImports.soundNodes = calls;

    int sharedA = 0, sharedB = 0;
    FakeNode a{true, true, &sharedA}, aClone{false, false, &sharedA}, b{true, false, &sharedB},
        gone{true, false, &sharedB};
    for (FakeNode* f : {&a, &b, &aClone, &gone}) g_SoundManager->AddSoundNode(Node(*f));

    std::vector<SoundNode*> clones;
    // The clones of a are every registered node sharing its counter, a included; b and gone share
    // another counter, so they are left out.
    g_SoundManager->CollectSoundNodeClones(Node(a), clones, true);
    EXPECT_EQ(clones, (std::vector<SoundNode*>{Node(a), Node(aClone)}));

    g_SoundManager->PauseAll(true);
    EXPECT_FALSE(a.playing || b.playing || gone.playing);
    // gone is removed while paused, so resuming must not restart it even though it was playing at
    // the pause.
    g_SoundManager->RemoveSoundNode(Node(gone), false);
    EXPECT_EQ(g_SoundManager->GetSoundNodeCount(), 3);
    g_SoundManager->PauseAll(false);
    // Each node resumes with the looping flag it had at the pause; aClone was not playing then, so
    // it is never played.
    EXPECT_TRUE(a.playing && a.looping);
    EXPECT_TRUE(b.playing && !b.looping);
    EXPECT_EQ(aClone.plays, 0);
    EXPECT_EQ(gone.plays, 0);
    // Clearing the callbacks keeps later tests from reaching these stack-held fakes through them.
    g_AudioImports.soundNodes = {};
}
