#include "audio/MusicPlayer.h"

#include <gtest/gtest.h>

#include <set>

#include "AudioTestSupport.h"
#include "audio/SoundDevice.h"
#include "audio/StreamingSound.h"
#include "core/MissingFileLog.h"
#include "core/Random.h"

using namespace audiotest;

namespace {

constexpr float kTick = 1.0f / 60.0f;

class MusicPlayerTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        const char* names[] = {"A.ogg", "B.ogg", "C.ogg", "D.ogg"};
        for (int i = 0; i < 4; ++i) WriteFile(folder + "/" + names[i], OggTone(1.0, 22050, 300 + 100 * i));
    }
    // A in group 0; B, C, D in group 1.
    void AddFour(MusicPlayer& p)
    {
        ASSERT_TRUE(p.AddTrack("A.ogg", folder.c_str(), nullptr, 0));
        for (const char* n : {"B.ogg", "C.ogg", "D.ogg"}) ASSERT_TRUE(p.AddTrack(n, folder.c_str(), nullptr, 1));
    }
};

// The stream with the end-of-stream flag taken off its last page, whose
// checksum is made again: as a recorder that stops without the flag writes.
std::vector<uint8_t> WithoutEndFlag(std::vector<uint8_t> ogg)
{
    size_t last = 0, length = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); at += length) {
        last = at;
        length = 27 + ogg[at + 26];
        for (int i = 0; i < ogg[at + 26]; ++i) length += ogg[at + 27 + size_t(i)];
    }
    ogg[last + 5] &= uint8_t(~4);
    const long header = 27 + ogg[last + 26];
    ogg_page page{&ogg[last], header, &ogg[last] + header, long(ogg.size() - last) - header};
    ogg_page_checksum_set(&page);
    return ogg;
}

}  // namespace

// A track whose last page lacks the end-of-stream flag, every page whole,
// plays from its first sample to its last as the library decodes it, and is
// not listed as missing.
TEST_F(MusicPlayerTest, ATrackWithoutTheEndFlagOnItsLastPagePlaysAllOfIt)
{
    const double seconds = 1.5;
    WriteFile(folder + "/open.ogg", WithoutEndFlag(OggTone(seconds, 22050, 350)));
    const std::vector<int16_t> reference = DecodeOgg(folder + "/open.ogg");
    const size_t samples = size_t(seconds * 22050) * 2;
    ASSERT_GE(reference.size(), samples);
    MusicPlayer p;
    ASSERT_TRUE(p.AddTrack("open.ogg", folder.c_str(), nullptr, 0));
    EXPECT_EQ(p.PlayIndex(0), S_OK);
    ASSERT_NE(p.GetStream()->GetBuffer(), nullptr);
    std::vector<float> out;
    for (int tick = 0; tick < 60 * 3; ++tick) {
        p.Update(kTick);
        std::vector<float> chunk = Render(368);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    ASSERT_GE(out.size(), samples);
    size_t mismatches = 0;
    for (size_t i = 0; i < samples; ++i) mismatches += std::lrint(out[i] * 32768.0f) != reference[i];
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(g_MissingFileLog->GetCount(), 0);
}

TEST_F(MusicPlayerTest, NextAndPreviousFollowTheGroupWithOrWithoutWrap)
{
    MusicPlayer p;
    EXPECT_EQ(p.Next(0), E_FAIL);
    EXPECT_EQ(p.PlayIndex(0), E_FAIL);
    AddFour(p);
    p.SetGroup(1);
    struct Step {
        bool next, wrap;
        int expected;
    } steps[] = {
        {true, true, 2},   {true, true, 3},  {true, true, 1},  // C, D, then B again
        {false, true, 3},  {false, true, 2}, {false, true, 1},  // backwards, wrapping
        {false, false, 3},  // no group track before B: the last of the list
        {true, false, 3},  // no wrap after D: D again
    };
    ASSERT_EQ(p.PlayIndex(1), S_OK);
    for (const Step& s : steps) {
        p.SetWrap(s.wrap);
        ASSERT_EQ(s.next ? p.Next(0) : p.Previous(0), S_OK);
        EXPECT_EQ(p.GetCurrentIndex(), s.expected) << (s.next ? "next" : "previous") << " wrap " << s.wrap;
        EXPECT_EQ(p.GetState(), MusicPlayer::kPlaying);
        ASSERT_NE(p.GetStream(), nullptr);
        EXPECT_NE(p.GetStream()->GetBuffer(), nullptr);
    }
    EXPECT_EQ(p.PlayIndex(99), S_OK);
    EXPECT_EQ(p.GetCurrentIndex(), 3);
}

TEST_F(MusicPlayerTest, ShuffleNeverRepeatsATrackTwiceInARow)
{
    MusicPlayer p;
    AddFour(p);
    p.SetGroup(1);
    p.SetShuffle(true);
    AudioRandom().Seed(5);
    p.PlayIndex(1);
    std::set<int> seen;
    int last = 1;
    for (int i = 0; i < 40; ++i) {
        p.Next(0);
        int now = p.GetCurrentIndex();
        EXPECT_NE(now, last);
        EXPECT_EQ(p.GetTrackGroup(now), 1);
        seen.insert(now);
        last = now;
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    // A group of one track starts it again.
    p.SetGroup(0);
    p.PlayIndex(0);
    p.Next(0);
    EXPECT_EQ(p.GetCurrentIndex(), 0);
}

TEST_F(MusicPlayerTest, FiveSecondFadeFallsLinearlyOverThreeHundredTicks)
{
    MusicPlayer p;
    AddFour(p);
    p.SetGroup(1);
    p.PlayIndex(1);
    p.SetVolume(0.8f);
    StreamingSound* fading = p.GetStream();
    ASSERT_EQ(p.Next(5.0f), S_OK);
    EXPECT_EQ(p.GetCurrentIndex(), 1);
    int ticks = 0;
    while (p.IsFading() && ticks < 400) {
        p.Update(kTick);
        ++ticks;
        if (p.IsFading()) {
            ASSERT_EQ(p.GetStream(), fading);
            EXPECT_NEAR(fading->GetVolume(), 0.8f * (1.0f - float(ticks) / 300.0f), 1e-3f) << ticks;
        }
    }
    EXPECT_NEAR(ticks, 300, 1);
    EXPECT_EQ(p.GetCurrentIndex(), 2);
    EXPECT_FLOAT_EQ(p.GetStream()->GetVolume(), 0.8f);
    EXPECT_FLOAT_EQ(p.GetVolume(), 0.8f);
}

TEST_F(MusicPlayerTest, PauseAndResumeKeepThePosition)
{
    MusicPlayer p;
    AddFour(p);
    std::vector<int16_t> reference = DecodeOgg(folder + "/B.ogg");
    p.PlayIndex(1);
    std::vector<float> before = Render(8000);
    p.Pause(true);
    EXPECT_EQ(p.GetState(), MusicPlayer::kPaused);
    p.Update(kTick);  // a paused track has not ended
    EXPECT_EQ(p.GetCurrentIndex(), 1);
    EXPECT_EQ(Rms(Render(4000), 0), 0.0);
    p.Pause(true);
    p.Pause(false);
    EXPECT_EQ(p.GetState(), MusicPlayer::kPlaying);
    std::vector<float> after = Render(8000);
    before.insert(before.end(), after.begin(), after.end());
    ASSERT_GE(reference.size(), before.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < before.size(); ++i) mismatches += std::lrint(before[i] * 32768.0f) != reference[i];
    EXPECT_EQ(mismatches, 0u);
}

// Every track the player starts, whether for the first time, again after
// another, or again straight after itself (a group of one), plays from its
// first sample to its last exactly as a direct decode of the whole file, then
// silence until the next starts; the tracks follow in the group's order.
TEST_F(MusicPlayerTest, EveryPlayOfATrackSoundsAsADirectDecode)
{
    // Longer than a stream's ring, so that refills and restarts meet.
    const char* names[] = {"long1.ogg", "long2.ogg", "loop.ogg"};
    const double seconds[] = {4.0, 3.5, 3.2};
    std::vector<std::vector<int16_t>> references;
    MusicPlayer p;
    for (int i = 0; i < 3; ++i) {
        WriteFile(folder + "/" + names[i], OggTone(seconds[i], 22050, 250 + 120 * i));
        references.push_back(DecodeOgg(folder + "/" + names[i]));
        ASSERT_TRUE(p.AddTrack(names[i], folder.c_str(), nullptr, i < 2 ? 1 : 0));
    }
    p.SetGroup(1);
    ASSERT_EQ(p.PlayIndex(0), S_OK);
    struct Started {
        int track;
        size_t at;  // in the output's samples
    };
    std::vector<Started> started{{0, 0}};
    std::vector<float> out;
    for (int tick = 0; tick < 60 * 40 && started.size() < 7; ++tick) {
        const bool ended = !p.GetStream()->IsPlaying();
        if (ended && started.size() == 4) p.SetGroup(0);
        p.Update(kTick);
        if (ended) started.push_back({p.GetCurrentIndex(), out.size()});
        std::vector<float> chunk = Render(368);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    // The last start plays on to its end.
    for (int tick = 0; tick < 60 * 4; ++tick) {
        std::vector<float> chunk = Render(368);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    std::vector<int> order;
    for (const Started& s : started) order.push_back(s.track);
    ASSERT_EQ(order, (std::vector<int>{0, 1, 0, 1, 2, 2, 2}));
    for (size_t n = 0; n < started.size(); ++n) {
        const std::vector<int16_t>& reference = references[size_t(started[n].track)];
        const size_t begin = started[n].at, end = n + 1 < started.size() ? started[n + 1].at : out.size();
        ASSERT_GE(end - begin, reference.size()) << "play " << n;
        size_t mismatches = 0, after = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            mismatches += std::lrint(out[begin + i] * 32768.0f) != reference[i];
        for (size_t i = begin + reference.size(); i < end; ++i) after += out[i] != 0.0f;
        EXPECT_EQ(mismatches, 0u) << "play " << n;
        EXPECT_EQ(after, 0u) << "play " << n << ": samples after the end";
    }
}

TEST_F(MusicPlayerTest, AnEndedOrUnplayableTrackMovesOn)
{
    std::vector<uint8_t> garbled = OggTone(1.0);
    garbled.resize(60);
    WriteFile(folder + "/bad.ogg", garbled);
    MusicPlayer p;
    ASSERT_TRUE(p.AddTrack("bad.ogg", folder.c_str(), nullptr, 1));
    AddFour(p);
    p.SetGroup(1);
    p.PlayIndex(0);
    ASSERT_EQ(p.GetStream()->GetBuffer(), nullptr);
    p.Update(kTick);
    EXPECT_EQ(p.GetCurrentIndex(), 2);  // B
    ASSERT_NE(p.GetStream()->GetBuffer(), nullptr);

    int ticks = 0;
    while (p.GetCurrentIndex() == 2 && ticks < 400) {
        Render(368);  // a tick's worth
        p.Update(kTick);
        ++ticks;
    }
    EXPECT_EQ(p.GetCurrentIndex(), 3);  // C, once B has played its second
    EXPECT_GE(ticks, 59);
    EXPECT_LE(ticks, 60 + 15);
}

// Tracks that cannot play on a working device are passed over once round
// the group; a group of nothing else then stays on its track instead of
// opening a new one every tick.
TEST_F(MusicPlayerTest, AGroupOfUnplayableTracksIsPassedOverOnceThenKept)
{
    std::vector<uint8_t> garbled = OggTone(1.0);
    garbled.resize(60);
    MusicPlayer p;
    for (const char* name : {"x.ogg", "y.ogg", "z.ogg"}) {
        WriteFile(folder + "/" + name, garbled);
        ASSERT_TRUE(p.AddTrack(name, folder.c_str(), nullptr, 2));
    }
    AddFour(p);
    p.SetGroup(2);
    p.PlayIndex(0);
    std::vector<int> played{p.GetCurrentIndex()};
    for (int tick = 0; tick < 120; ++tick) {
        p.Update(kTick);
        if (p.GetCurrentIndex() != played.back()) played.push_back(p.GetCurrentIndex());
    }
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(p.GetState(), MusicPlayer::kPlaying);
    // A playable group moves on as before.
    p.SetGroup(1);
    p.Next(0);
    EXPECT_EQ(p.GetCurrentIndex(), 4);
    ASSERT_NE(p.GetStream()->GetBuffer(), nullptr);
}

// Without a sound device no track can play: the player stays on the track it
// took, through fades and group changes, and moves only when asked.
TEST(MusicPlayerWithoutDevice, StaysOnItsTrackUntilAskedToMove)
{
    ChooseAudioOutput(AudioOpenMode::Fail);
    ScopedSingleton<SoundManager> soundManager(g_SoundManager);
    ScopedSingleton<MissingFileLog> missingFileLog(g_MissingFileLog);
    const std::string folder = MakeTempFolder();
    MusicPlayer p;
    for (const char* name : {"A.ogg", "B.ogg", "C.ogg", "D.ogg"}) {
        WriteFile(folder + "/" + name, OggTone(1.0));
        ASSERT_TRUE(p.AddTrack(name, folder.c_str(), nullptr, 1));
    }
    p.SetGroup(1);
    p.SetShuffle(true);
    ASSERT_EQ(p.Next(5.0f), S_OK);
    int opened = -1;
    for (int tick = 0; tick < 10 * 60; ++tick) {
        p.Update(kTick);
        if (tick < 5 * 60 + 5) continue;  // the fade brings the first track in
        if (opened < 0) opened = p.GetCurrentIndex();
        ASSERT_EQ(p.GetCurrentIndex(), opened) << tick;
        ASSERT_EQ(p.GetState(), MusicPlayer::kPlaying);
        ASSERT_EQ(p.GetStream()->GetBuffer(), nullptr);
    }
    EXPECT_EQ(g_AudioDevice, nullptr);
    p.Next(0.0f);
    EXPECT_NE(p.GetCurrentIndex(), opened);
    std::filesystem::remove_all(folder);
}

TEST_F(MusicPlayerTest, TracksAreRecordedWithThePathThatWorks)
{
    std::string bare = "bare_" + std::to_string(getpid()) + ".ogg";
    WriteFile(bare, OggTone(0.5));
    MusicPlayer p;
    EXPECT_TRUE(p.AddTrack(bare.c_str(), "NoSuchFolder", nullptr, 0));
    EXPECT_TRUE(p.AddTrack("C.ogg", folder.c_str(), nullptr, 0));
    EXPECT_STREQ(p.GetTrack(0)->GetFullPath(), bare.c_str());
    EXPECT_EQ(std::string(p.GetTrack(1)->GetFullPath()), folder + "\\C.ogg");
    p.PlayIndex(0);
    EXPECT_NE(p.GetStream()->GetBuffer(), nullptr);
    p.PlayIndex(1);
    EXPECT_NE(p.GetStream()->GetBuffer(), nullptr);

    EXPECT_FALSE(p.AddTrack("gone.ogg", folder.c_str(), nullptr, 0));
    EXPECT_EQ(p.GetTrackCount(), 2);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, 7);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "gone.ogg");
    std::filesystem::remove(bare);
}

TEST_F(MusicPlayerTest, AddFolderTakesMatchingFilesInOrder)
{
    MusicPlayer p;
    WriteFile(folder + "/notes.txt", {1, 2, 3});
    EXPECT_TRUE(p.AddFolder(folder.c_str(), "*.OGG", 4));
    ASSERT_EQ(p.GetTrackCount(), 4);
    EXPECT_EQ(std::string(p.GetTrack(2)->GetFileName()), "C.ogg");
    EXPECT_EQ(p.GetTrackGroup(3), 4);
    EXPECT_FALSE(p.AddFolder(folder.c_str(), "*.mp3", 4));
}
