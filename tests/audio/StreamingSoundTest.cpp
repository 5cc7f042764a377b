#include "audio/StreamingSound.h"

#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"
#include "audio/SoundDevice.h"

using namespace audiotest;

namespace {

class StreamingSoundTest : public AudioFixture {
protected:
    std::string Make(const char* name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(folder + "/" + name, bytes);
        return folder + "/" + name;
    }

    // Frames rendered until the stream stops by itself (bounded).
    static int RenderUntilStopped(StreamingSound& s, int limitFrames, std::vector<float>* out = nullptr)
    {
        int frames = 0;
        while (s.IsPlaying() && frames < limitFrames) {
            std::vector<float> chunk = Render(1024);
            if (out) out->insert(out->end(), chunk.begin(), chunk.end());
            frames += 1024;
        }
        return frames;
    }
};

}  // namespace

TEST_F(StreamingSoundTest, StreamsSampleEqualToADirectDecodeAcrossManyWrapsThenStops)
{
    std::string path = Make("song.ogg", OggTone(20.0));  // the ring wraps six times
    std::vector<int16_t> reference = DecodeOgg(path);
    ASSERT_GT(reference.size(), size_t(2 * 22050 * 19));

    StreamingSound s("song.ogg", folder.c_str(), nullptr);
    ASSERT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetBlockSize(), 16536u);
    EXPECT_EQ(s.GetBufferSize(), 264576u);
    EXPECT_EQ(s.GetTotalBytes(), reference.size() * 2);
    EXPECT_NEAR(s.GetLength(), 20.0, 0.05);
    ASSERT_EQ(s.Play(0, DSBPLAY_LOOPING), S_OK);

    std::vector<float> out;
    int frames = RenderUntilStopped(s, 22050 * 30, &out);
    EXPECT_FALSE(s.IsPlaying());
    // It stops within a block and a bit of its last sample.
    EXPECT_GE(frames, int(reference.size() / 2));
    EXPECT_LE(frames, int(reference.size() / 2) + 4134 + 2048);

    ASSERT_GE(out.size(), reference.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < reference.size(); ++i)
        if (std::lrint(out[i] * 32768.0f) != reference[i]) ++mismatches;
    EXPECT_EQ(mismatches, 0u);
    for (size_t i = reference.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "after the end, at " << i;
}

// A restarted stream plays its file again from the first sample, sample for
// sample as a direct decode of the whole file, however it stood before: ended,
// stopped partway (after refills), only prepared, or ended at a hole in its
// data (it plays up to the hole again, then stops).
TEST_F(StreamingSoundTest, RestartPlaysTheFileAgainFromItsFirstSample)
{
    Make("song.ogg", OggTone(7.0, 22050, 330));  // more than two rings
    std::vector<uint8_t> broken = OggTone(12.0);
    broken.erase(broken.begin() + long(broken.size() / 2), broken.begin() + long(broken.size() / 2 + 3000));
    Make("broken.ogg", broken);
    using Start = StreamingSound::Start;
    constexpr int kToTheEnd = -1;
    const struct Case {
        const char* file;
        Start start;
        int framesPlayedFirst;  // before the restart
        bool restart;  // else a prepared stream simply plays
    } cases[] = {
        {"song.ogg", Start::Filled, kToTheEnd, true},     {"song.ogg", Start::Filled, 22050 * 4, true},
        {"song.ogg", Start::Filled, 100, true},           {"song.ogg", Start::Prepared, 0, true},
        {"song.ogg", Start::Prepared, 0, false},          {"broken.ogg", Start::Filled, kToTheEnd, true},
        {"broken.ogg", Start::Prepared, kToTheEnd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " played first " + std::to_string(c.framesPlayedFirst) +
                     (c.start == Start::Prepared ? ", prepared" : ""));
        const std::vector<int16_t> reference = DecodeOgg(folder + "/" + c.file);
        ASSERT_GT(reference.size(), size_t(2 * 22050 * 3.5));  // past the first ring
        StreamingSound s(c.file, folder.c_str(), nullptr, c.start);
        ASSERT_NE(s.GetBuffer(), nullptr);
        EXPECT_FALSE(s.IsPlaying());
        const DWORD streamBytes = s.GetTotalBytes();
        if (c.framesPlayedFirst != 0) {
            ASSERT_EQ(s.Play(0, DSBPLAY_LOOPING), S_OK);
            if (c.framesPlayedFirst == kToTheEnd) {
                RenderUntilStopped(s, 22050 * 30);
                EXPECT_FALSE(s.IsPlaying());
            } else {
                Render(c.framesPlayedFirst);
                EXPECT_TRUE(s.IsPlaying());
            }
        }
        if (c.restart) {
            ASSERT_EQ(s.Restart(), S_OK);
            EXPECT_FALSE(s.IsPlaying());
            // The whole stream again, though a hole cut the last play short.
            EXPECT_EQ(s.GetTotalBytes(), streamBytes);
        }
        ASSERT_EQ(s.Play(0, DSBPLAY_LOOPING), S_OK);
        std::vector<float> out;
        RenderUntilStopped(s, 22050 * 30, &out);
        EXPECT_FALSE(s.IsPlaying());
        ASSERT_GE(out.size(), reference.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < reference.size(); ++i) mismatches += std::lrint(out[i] * 32768.0f) != reference[i];
        EXPECT_EQ(mismatches, 0u);
        size_t after = 0;
        for (size_t i = reference.size(); i < out.size(); ++i) after += out[i] != 0.0f;
        EXPECT_EQ(after, 0u) << "samples after the end";
    }
    StreamingSound missing("absent.ogg", folder.c_str(), nullptr, Start::Prepared);
    EXPECT_EQ(missing.Restart(), CO_E_NOTINITIALIZED);
}

TEST_F(StreamingSoundTest, RefillThreadEndsWithTheStream)
{
    Make("short.ogg", OggTone(0.5));
    int before = StreamingSound::GetLiveThreadCount();
    {
        StreamingSound s("short.ogg", folder.c_str(), nullptr);
        EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before + 1);
        s.Play(0, DSBPLAY_LOOPING);
        Render(22050);
    }
    EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before);
    {
        StreamingSound missing("absent.ogg", folder.c_str(), nullptr);
        EXPECT_EQ(missing.GetBuffer(), nullptr);
        EXPECT_EQ(missing.Play(0, DSBPLAY_LOOPING), CO_E_NOTINITIALIZED);
        EXPECT_EQ(missing.GetPosition(), 0.0);
    }
    EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before);
}

// Every stream is refilled by the one shared thread, which ends with the last.
TEST_F(StreamingSoundTest, ManyStreamsShareOneRefillThread)
{
    Make("long.ogg", OggTone(8.0));  // longer than a ring: refills must happen
    const int before = StreamingSound::GetLiveThreadCount();
    {
        std::vector<std::unique_ptr<StreamingSound>> streams;
        for (int i = 0; i < 4; ++i) {
            streams.push_back(std::make_unique<StreamingSound>("long.ogg", folder.c_str(), nullptr));
            streams.back()->Play(0, 0);
        }
        EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before + 1);
        Render(22050 * 5);
        for (auto& s : streams) {
            EXPECT_TRUE(s->IsPlaying());
            EXPECT_GT(s->GetPosition(), 5.0);  // decoded past the first ring
        }
        streams.resize(2);
        EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before + 1);
    }
    EXPECT_EQ(StreamingSound::GetLiveThreadCount(), before);
}

TEST_F(StreamingSoundTest, TruncatedOrGarbledFilesGiveSilentStreams)
{
    std::vector<uint8_t> ogg = OggTone(2.0);
    std::vector<uint8_t> garbled = ogg;
    for (size_t i = 0; i < 200 && i < garbled.size(); ++i) garbled[i] ^= 0x5A;
    Make("cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 100));
    // Cut in half, the stream would play its first second and stop.
    Make("half.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(ogg.size() / 2)));
    Make("garbled.ogg", garbled);
    Make("empty.ogg", {});
    for (const char* name : {"cut.ogg", "half.ogg", "garbled.ogg", "empty.ogg"}) {
        StreamingSound s(name, folder.c_str(), nullptr);
        EXPECT_EQ(s.GetBuffer(), nullptr) << name;
        EXPECT_TRUE(s.IsRefused()) << name;
        EXPECT_FALSE(s.IsPlaying()) << name;
    }
}

TEST_F(StreamingSoundTest, DecodeErrorEndsTheStreamInsteadOfLooping)
{
    std::vector<uint8_t> ogg = OggTone(12.0);
    // Bytes lost in the middle: the decoder meets a hole past the first ring.
    ogg.erase(ogg.begin() + long(ogg.size() / 2), ogg.begin() + long(ogg.size() / 2 + 3000));
    Make("broken.ogg", ogg);
    StreamingSound s("broken.ogg", folder.c_str(), nullptr);
    ASSERT_NE(s.GetBuffer(), nullptr);
    s.Play(0, DSBPLAY_LOOPING);
    RenderUntilStopped(s, 22050 * 40);
    EXPECT_FALSE(s.IsPlaying());
}
