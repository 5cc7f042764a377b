// The movie control: draws its movie's frame where the form puts it at the
// control's size, loops while drawn, writes its block, and with no movie
// draws nothing.
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "core/MemoryFile.h"
#include "effects/EffectLibrary.h"
#include "platform/VideoStream.h"
#include "render/Movie.h"
#include "render/MovieManager.h"
#include "tests/render/MovieClip.h"
#include "tests/ui/UITestImports.h"
#include "ui/UIControlKinds.h"
#include "ui/UIForm.h"
#include "ui/UIHooks.h"
#include "ui/UIMovie.h"

namespace {

using namespace movieclip;

class UIMovieTest : public RenderTest {
protected:
    // The base render setup runs first, so the test clock, imports and scoped singletons all sit
    // on top of it. The clip bytes are written last, so every control built in a test can open
    // "clip.ogv".
    void SetUp() override
    {
        RenderTest::SetUp();
        // Video playback reads its time from this fixture's clock, which the looping test moves
        // forward by hand.
        VideoStream::SetTestClock(&clock);
        FillUITestImports();
        effectLibrary.emplace(g_EffectLibrary);
        movieManager.emplace(g_MovieManager);
        form = new UIForm();
        const std::vector<uint8_t> bytes = MakeClip();
        WriteFile("clip.ogv", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        // Tests hand controls to AddControl and never delete them themselves, so the form is
        // deleted before the movie manager and effect library are reset.
        delete form;
        form = nullptr;
        movieManager.reset();
        effectLibrary.reset();
        // The clock is unhooked only after everything that could read it is gone.
        VideoStream::SetTestClock(nullptr);
        RenderTest::TearDown();
    }
    // Renders the control until its centre shows frame want (ten seconds at
    // most) and returns what it showed last; -2 when nothing was drawn.
    int RenderUntil(UIMovie& control, int want, int x, int y)
    {
        // -2 cannot be a frame index, so it tells "nothing drawn" apart from frame 0.
        int shown = -2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Clearing to black on each pass lets a black centre pixel mean the control drew
            // nothing this time.
            ClearTo(D3DCOLOR_XRGB(0, 0, 0));
            control.Render();
            frame.clear();
            const Rgba p = Pixel(x, y);
            // Any non-zero channel is decoded by FrameOf; pure black falls back to -2.
            shown = p.r || p.g || p.b ? FrameOf(p) : -2;
            if (shown == want) break;
            // Decoding gets time to catch up between passes instead of the loop spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return shown;
    }

    // The looping test advances clock.now by 1/16 s per frame.
    VideoTestClock clock;
    UIForm* form = nullptr;
    // These are held in optionals so TearDown can release the singletons explicitly, after the
    // form.
    std::optional<ScopedSingleton<EffectLibrary>> effectLibrary;
    std::optional<ScopedSingleton<MovieManager>> movieManager;
};

TEST_F(UIMovieTest, TheFrameIsDrawnWhereTheFormPutsItAtTheControlsSize)
{
    // Form (20,10) plus control (5,6) puts the picture's top-left at (25,16).
    form->SetPosition(20, 10);
    auto* control = new UIMovie(form, 5, 6, "clip.ogv");
    form->AddControl(control);
    EXPECT_TRUE(control->IsNamed("mvMovie01"));
    EXPECT_FALSE(control->IsTabStop());
    // Before SetSize the control has a default of 200 by 150.
    EXPECT_EQ(control->GetSize(), D3DXVECTOR2(200, 150));
    control->SetSize(kClipW * 2, kClipH);
    // The probe sits at the middle of the doubled width, four rows below the top.
    ASSERT_EQ(RenderUntil(*control, 0, 25 + kClipW, 16 + 4), 0);
    // Stretched to the control's width; the picture's bottom half below.
    EXPECT_EQ(FrameOf(Pixel(25, 16 + 4)), 0);
    EXPECT_EQ(FrameOf(Pixel(25 + 2 * kClipW - 1, 16 + 4)), 0);
    // The height is unchanged, so three rows above the bottom still shows the clip's lower half.
    EXPECT_TRUE(IsBottom(Pixel(25 + kClipW, 16 + kClipH - 3)));
    // These three pixels sit one step outside the left edge, the right edge at 25 + 2 * kClipW,
    // and the bottom edge at 16 + kClipH.
    EXPECT_RGB_NEAR(Pixel(24, 30), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(25 + 2 * kClipW, 30), 0, 0, 0);
    EXPECT_RGB_NEAR(Pixel(40, 16 + kClipH), 0, 0, 0);
}

TEST_F(UIMovieTest, AMovieThatEndsWhileDrawnStartsAgain)
{
    auto* control = new UIMovie(form, 0, 0, "clip.ogv");
    form->AddControl(control);
    control->SetSize(kClipW, kClipH);
    // Each frame n must appear before the clock moves on by 1/16 s to the next one.
    for (int n = 0; n < kFrames; ++n) {
        ASSERT_EQ(RenderUntil(*control, n, kClipW / 2, 4), n);
        clock.now = clock.now + 1.0 / 16;
    }
    // After the last frame the same control shows frame 0 again.
    EXPECT_EQ(RenderUntil(*control, 0, kClipW / 2, 4), 0);
}

TEST_F(UIMovieTest, WithoutAMovieNothingIsDrawnAndOnlyEffectsUpdate)
{
    // Only the body after the opening brace is given, as the reading constructor takes it, and it
    // carries no $file key.
    const std::string text = "\t$name\t\"mvEmpty\"\r\n\t$pos\t1\t2\r\n\t$area\t50\t40\r\n}\r\n";
    auto* copy = new uint8_t[text.size()];
    std::memcpy(copy, text.data(), text.size());
    MemoryFile file(copy, int(text.size()));
    // An empty file name leaves the control with no movie.
    auto* control = new UIMovie(form, file, "", nullptr);
    form->AddControl(control);
    EXPECT_TRUE(control->IsNamed("mvEmpty"));
    EXPECT_EQ(control->GetMovie(), nullptr);
    control->Update(1.0f / 60, 1);
    // Blue surviving at (20,20) after Render shows that nothing was drawn.
    ClearTo(D3DCOLOR_XRGB(0, 0, 255));
    control->Render();
    frame.clear();
    EXPECT_RGB_NEAR(Pixel(20, 20), 0, 0, 255);
    // No movie was ever created through the manager.
    EXPECT_EQ(g_MovieManager->GetCount(), 0);
}

TEST_F(UIMovieTest, ItsBlockIsWrittenAndAFormFileReadsNoMovieBack)
{
    auto* control = new UIMovie(form, 5, 6, "Videos\\clip.ogv");
    form->AddControl(control);
    std::ostringstream out;
    WriteControl(*control, out);
    const std::string block = out.str();
    // rfind at position 0 returning 0 means the block starts with the header.
    EXPECT_EQ(block.rfind("$movie {\r\n", 0), 0u);
    EXPECT_NE(block.find("\t$name\t\"mvMovie01\"\r\n"), std::string::npos);
    // The "Videos\" folder is dropped: only the bare file name is written, followed by the closing
    // brace.
    EXPECT_NE(block.find("\t$file\t\"clip.ogv\"\r\n}\r\n"), std::string::npos);

    // The form file is an empty form block, this movie block, then end_file.
    WriteFile("movie.kfr", "$form {\r\n}\r\n" + block + "end_file\r\n");
    UIForm read("movie.kfr", nullptr, nullptr);
    EXPECT_EQ(read.GetControlCount(), 0);
}

TEST_F(UIMovieTest, ACopyPlaysAMovieOfItsOwn)
{
    auto* control = new UIMovie(form, 0, 0, "clip.ogv");
    form->AddControl(control);
    auto* copy = new UIMovie(*control);
    form->AddControl(copy);
    ASSERT_NE(copy->GetMovie(), nullptr);
    // The copy opens its own movie object for the same path, so the manager counts two.
    EXPECT_NE(copy->GetMovie(), control->GetMovie());
    EXPECT_STREQ(copy->GetMovie()->GetFilePath().GetFullPath(), control->GetMovie()->GetFilePath().GetFullPath());
    EXPECT_EQ(g_MovieManager->GetCount(), 2);
    // Playing the same name again still leaves two movies.
    copy->Play("clip.ogv");
    EXPECT_EQ(g_MovieManager->GetCount(), 2);
}

}  // namespace
