// Movies: frames decoded on the stream's thread reach the texture in order,
// the stream loops, DrawMovie shows the picture upright at its rectangle, and
// every kind of unreadable file leaves a registered movie that draws nothing.
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/render/MovieClip.h"
#include "platform/VideoStream.h"
#include "render/Movie.h"
#include "render/MovieManager.h"
#include "tests/render/RenderFixture.h"

namespace {

using namespace movieclip;

// The CRC of Ogg pages (polynomial 0x04C11DB7, not reflected).
uint32_t OggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= uint32_t(byte) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A valid one-page Ogg stream whose only packet is not a Theora header.
std::string OggWithoutTheora()
{
    const std::string packet = "\x01vorbis-like payload that no video decoder takes";
    std::string page = "OggS";
    page += char(0);  // version
    page += char(0x02);  // beginning of stream
    page += std::string(8, '\0');  // granule position
    page += std::string("\x11\x22\x33\x44", 4);  // serial number
    page += std::string(4, '\0');  // page sequence
    page += std::string(4, '\0');  // checksum, filled below
    page += char(1);
    page += char(packet.size());
    page += packet;
    const uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = char((crc >> (8 * i)) & 0xFF);
    return page;
}

class MovieTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        movieManager.emplace(g_MovieManager);
    }
    void TearDown() override
    {
        VideoStream::SetTestClock(nullptr);
        movieManager.reset();  // its streams still read their files: before the folder goes
        RenderTest::TearDown();
    }
    std::optional<ScopedSingleton<MovieManager>> movieManager;
    void WriteClip(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }
    // Draws the movie at (10, 20) and returns the frame shown at the centre
    // of its top half; -2 when nothing was drawn.
    int DrawAndRead(Movie& movie)
    {
        ClearTo(D3DCOLOR_XRGB(0, 0, 0));
        if (!g_Render2D->DrawMovie(&movie, {10, 20}, {kClipW, kClipH}, {1, 1, 1}, 1.0f)) return -2;
        frame.clear();
        return FrameOf(Pixel(10 + kClipW / 2, 20 + kClipH / 4));
    }
    // Draws until the movie shows frame want, pumping its events; gives up
    // after ten seconds and returns what was shown last.
    int Await(Movie& movie, int want)
    {
        int shown = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            movie.ProcessEvents();
            shown = DrawAndRead(movie);
            if (shown == want) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return shown;
    }
};

TEST_F(MovieTest, FramesArriveInOrderAtTheirTimesAndTheStreamLoopsBackToTheFirst)
{
    VideoTestClock clock;
    VideoStream::SetTestClock(&clock);
    WriteClip("clip.ogv", MakeClip());
    Movie movie("clip.ogv", 0, 1);
    EXPECT_EQ(g_MovieManager->GetCount(), 1);
    ASSERT_NE(movie.GetTexture(), nullptr);
    EXPECT_EQ(movie.GetVideoWidth(), kClipW);
    EXPECT_EQ(movie.GetVideoHeight(), kClipH);
    EXPECT_EQ(movie.GetUVScale(),
              D3DXVECTOR2(float(kClipW) / movie.GetTextureWidth(), float(kClipH) / movie.GetTextureHeight()));
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_EQ(Await(movie, n), n);
        // Without time passing the picture stays.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        movie.ProcessEvents();
        EXPECT_EQ(DrawAndRead(movie), n);
        clock.now = clock.now + 1.0 / 16;
    }
    // The last frame's time is up: the end rewinds the stream to frame 0.
    EXPECT_EQ(Await(movie, 0), 0);
}

TEST_F(MovieTest, DrawMovieShowsThePictureUprightOverItsRectangle)
{
    WriteClip("clip.ogv", MakeClip());
    Movie movie("clip.ogv", 0, 1);
    ASSERT_NE(movie.GetTexture(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DrawAndRead(movie) < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stop the stream so that the picture read is the one drawn.
    movie.Teardown();
    ClearTo(D3DCOLOR_XRGB(0, 0, 0));
    ASSERT_TRUE(g_Render2D->DrawMovie(&movie, {10, 20}, {kClipW, kClipH}, {1, 1, 1}, 1.0f));
    frame.clear();
    const int shown = FrameOf(Pixel(10 + kClipW / 2, 20 + 4));
    EXPECT_GE(shown, 0);
    EXPECT_EQ(FrameOf(Pixel(10, 20 + 4)), shown);
    EXPECT_EQ(FrameOf(Pixel(10 + kClipW - 1, 20 + kClipH / 2 - 1)), shown);
    EXPECT_TRUE(IsBottom(Pixel(10 + kClipW / 2, 20 + kClipH - 5)));
    EXPECT_TRUE(IsBottom(Pixel(10 + kClipW - 1, 20 + kClipH - 1)));
    EXPECT_RGB_NEAR(Pixel(9, 30), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(10 + kClipW, 30), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(30, 19), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(30, 20 + kClipH), 0, 0, 0);
}

TEST_F(MovieTest, AfterADeviceResetTheLastFrameComesBack)
{
    WriteClip("clip.ogv", MakeClip());
    Movie movie("clip.ogv", 0, 1);
    ASSERT_NE(movie.GetTexture(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DrawAndRead(movie) < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    movie.Teardown();
    const int before = DrawAndRead(movie);
    ASSERT_GE(before, 0);

    g_MovieManager->OnLostDevice();
    EXPECT_EQ(movie.GetTexture(), nullptr);
    EXPECT_EQ(DrawAndRead(movie), -2);
    g_MovieManager->OnResetDevice();
    ASSERT_NE(movie.GetTexture(), nullptr);
    EXPECT_EQ(DrawAndRead(movie), before);
}

TEST_F(MovieTest, UnreadableFilesLeaveARegisteredMovieThatDrawsNothing)
{
    const std::vector<uint8_t> clip = MakeClip();
    WriteFile("text.ogv", "this is not a video file at all");
    WriteFile("notheora.ogg", OggWithoutTheora());
    WriteClip("headers.ogv", std::vector<uint8_t>(clip.begin(), clip.begin() + 60));
    for (const char* name : {"missing.ogv", "text.ogv", "notheora.ogg", "headers.ogv"}) {
        SCOPED_TRACE(name);
        auto* movie = new Movie(name, 0, 1);
        EXPECT_EQ(g_MovieManager->GetCount(), 1);
        EXPECT_EQ(movie->GetTexture(), nullptr);
        EXPECT_EQ(movie->GetUVScale(), D3DXVECTOR2(0, 0));
        movie->ProcessEvents();
        EXPECT_EQ(DrawAndRead(*movie), -2);
        g_MovieManager->OnLostDevice();
        g_MovieManager->OnResetDevice();
        EXPECT_EQ(movie->GetTexture(), nullptr);
        delete movie;
        EXPECT_EQ(g_MovieManager->GetCount(), 0);
    }
}

TEST_F(MovieTest, ATruncatedStreamPlaysWhatItHasAndLoops)
{
    VideoTestClock clock;
    VideoStream::SetTestClock(&clock);
    const std::vector<uint8_t> clip = MakeClip(true);
    WriteClip("cut.ogv", std::vector<uint8_t>(clip.begin(), clip.begin() + clip.size() * 2 / 3));
    Movie movie("cut.ogv", 0, 1);
    ASSERT_NE(movie.GetTexture(), nullptr);
    int completions = 0, last = -1, highest = -1;
    for (int step = 0; step < 2000 && completions < 2; ++step) {
        clock.now = clock.now + 1.0 / 64;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        movie.ProcessEvents();
        const int n = DrawAndRead(movie);
        if (n < 0) continue;
        if (last >= 0 && n < last) ++completions;
        last = n;
        highest = std::max(highest, n);
    }
    EXPECT_EQ(completions, 2);
    EXPECT_GT(highest, 0);
    EXPECT_LT(highest, kFrames - 1) << "frames past the cut are gone";
}

TEST_F(MovieTest, MoviesDestroyedWhileTheirStreamsDecodeAreClean)
{
    WriteClip("clip.ogv", MakeClip());
    std::mt19937 random(7);
    for (int i = 0; i < 25; ++i) {
        auto* movie = new Movie("clip.ogv", 0, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        if (i % 2) DrawAndRead(*movie);
        if (i % 3) delete movie;  // the rest go with the manager
    }
    movieManager.reset();
}

TEST_F(MovieTest, TheManagerFindsMoviesByFileNameInAnyCase)
{
    WriteClip("clip.ogv", MakeClip());
    Movie a("Videos\\Clip.OGV", 0, 1), b("clip.ogv", 0, 1);
    EXPECT_EQ(g_MovieManager->FindByFileName("CLIP.ogv"), &a);
    EXPECT_EQ(g_MovieManager->FindByFileName("other.ogv"), nullptr);
}

// Four pixels per three source words must give what the plain per-pixel
// formula gives, for widths with and without a remainder.
TEST(TextureRendererConversion, GroupedAndSinglePixelsMatchThePlainFormula)
{
    std::mt19937 random(3);
    for (int width : {1, 4, 7, 322}) {
        SCOPED_TRACE(width);
        const int height = 3, pitch = (width * 3 + 3) & ~3;
        std::vector<uint8_t> source(size_t(pitch) * height);
        for (auto& b : source) b = uint8_t(random());
        std::vector<uint32_t> x8(size_t(width) * height);
        std::vector<uint16_t> a1(size_t(width) * height);
        CTextureRenderer::ConvertFrame(source.data(), width, height, pitch, reinterpret_cast<uint8_t*>(x8.data()),
                                       width * 4, D3DFMT_X8R8G8B8);
        CTextureRenderer::ConvertFrame(source.data(), width, height, pitch, reinterpret_cast<uint8_t*>(a1.data()),
                                       width * 2, D3DFMT_A1R5G5B5);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* s = &source[size_t(y) * pitch + size_t(x) * 3];
                const uint32_t b = s[0], g = s[1], r = s[2];
                ASSERT_EQ(x8[size_t(y) * width + x], 0xFF000000u | r << 16 | g << 8 | b) << x << "," << y;
                ASSERT_EQ(a1[size_t(y) * width + x], 0x8000 + ((r & 0xF8) << 7) + ((g & 0xF8) << 2) + (b >> 3));
            }
    }
    VideoStreamFormat format;
    format.width = 322;
    format.height = -240;
    CTextureRenderer renderer;
    renderer.SetMediaType(format);  // no device: sizes only
    EXPECT_EQ(renderer.GetVideoPitch(), 968);
    EXPECT_EQ(renderer.GetVideoHeight(), 240);
}

}  // namespace
