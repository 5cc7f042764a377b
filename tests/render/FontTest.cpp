#include <memory>

#include "core/MemoryFile.h"
#include "platform/MessageBox.h"
#include "render/Texture.h"
#include "tests/render/RenderFixture.h"

namespace {

// A 32 x 32 glyph image: a solid 3 x 5 block at the top-left (every glyph but
// the space), a clear 3 x 5 block beside it (the space), and the solid
// bottom-right block that highlights and the caret are cut from.
std::string GlyphImage()
{
    std::vector<Rgba> px(32 * 32, {0, 0, 0, 0});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x < 3 && y < 5) || (x >= 16 && y >= 16)) px[size_t(y) * 32 + x] = {255, 255, 255, 255};
    return MakeTga(32, 32, px);
}

// Line height 6, spacing 1; glyph 0 (space) clear, the other 94 solid.
std::string GlyphText(int glyphCount = 95)
{
    std::string t = "6 1.0\r\n0 4 5 7\r\n";
    for (int i = 1; i < glyphCount; ++i) t += "0 0 5 3\r\n";
    return t + "end_file\r\n";
}

class FontTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        WriteKft("Fonts/Test.kft", GlyphText(), GlyphImage());
    }
    void ExpectSpan(int y, int from, int to, int r, int g, int b)
    {
        for (int x = from; x <= to; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_RGB_NEAR(Pixel(x, y), r, g, b);
        }
    }
};

TEST_F(FontTest, ReadsLineHeightSpacingAndGlyphs)
{
    const char text[] = "16 1.5 0 0 16 10 end_file";
    auto* bytes = new uint8_t[sizeof(text) - 1];
    std::memcpy(bytes, text, sizeof(text) - 1);
    MemoryFile file(bytes, int(sizeof(text) - 1));
    Font font("Fonts\\Test.kft", nullptr, nullptr);
    font.ReadGlyphs(&file);
    EXPECT_EQ(font.GetHeight(), 16);
    EXPECT_FLOAT_EQ(font.GetSpacing(), 1.5f);
    EXPECT_EQ(font.GetGlyphCount(), 1);
    EXPECT_FLOAT_EQ(font.GetCharWidth(' '), 11.5f);
    EXPECT_FLOAT_EQ(font.GetCharHeight(' '), 16.0f);
    EXPECT_FLOAT_EQ(font.GetCharWidth('!'), 0.0f);
    EXPECT_FLOAT_EQ(font.GetCharWidth('\t'), 0.0f);
}

TEST_F(FontTest, TextLandsGlyphByGlyphWithSpacingHighlightAndCaret)
{
    Font* font = g_FontManager->GetFont("Fonts\\Test.kft", nullptr, nullptr);
    ASSERT_TRUE(font->IsLoaded());
    font->SetColor(1, 0, 0);
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(0, 0, 255));
    // "A", "B" 3 wide + 1 spacing; the tab is skipped without advancing; the space is clear.
    EXPECT_EQ(font->DrawText(10, 20, "AB\t A", -1, 1, 2), 5);
    for (int y : {20, 24}) {
        ExpectSpan(y, 9, 9, 0, 0, 255);
        ExpectSpan(y, 10, 12, 255, 0, 0);  // A
        ExpectSpan(y, 14, 16, 255, 0, 0);  // B
        ExpectSpan(y, 17, 17, 77, 0, 179);  // the highlight behind B, at 0.3 alpha
        ExpectSpan(y, 18, 21, 0, 0, 255);  // space
        ExpectSpan(y, 22, 24, 255, 0, 0);  // A
        ExpectSpan(y, 25, 26, 0, 0, 255);
    }
    ExpectSpan(13, 13, 13, 0, 0, 255);  // between A and B, outside the highlight
    ExpectSpan(25, 10, 12, 0, 0, 255);  // glyphs are 5 high
    ExpectSpan(25, 14, 17, 77, 0, 179);  // the highlight is a line (6) high
    ExpectSpan(26, 14, 17, 0, 0, 255);

    frame.clear();
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(0, 0, 255));
    font->DrawCaret(40, 20, 2, 1.0f);
    ExpectSpan(20, 39, 39, 0, 0, 255);
    ExpectSpan(20, 40, 41, 255, 0, 0);
    ExpectSpan(25, 40, 41, 255, 0, 0);
    ExpectSpan(26, 40, 41, 0, 0, 255);
    ExpectSpan(20, 42, 42, 0, 0, 255);
    EXPECT_EQ(font->GetImage()->GetScale().x, 1.0f);
    EXPECT_EQ(font->GetImage()->GetAlpha(), 1.0f);
    // The caret puts back the scale it found, whatever that was.
    font->SetScale(2, 3);
    font->DrawCaret(40, 20, 2, 1.0f);
    EXPECT_EQ(font->GetScale(), D3DXVECTOR2(2, 3));
    font->SetScale(1, 1);

    frame.clear();
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(0, 0, 255));
    font->DrawText(10, 40, "AAA", -1, 0, 0, 8);
    ExpectSpan(42, 18, 20, 255, 0, 0);
    ExpectSpan(42, 21, 25, 0, 0, 255);
    ExpectSpan(42, 26, 28, 255, 0, 0);
}

// Glyphs drawn as one run must look exactly as drawn one by one: a noisy
// glyph image with glyphs cut from all over it, so a wrong corner or UV shows.
TEST_F(FontTest, ALineLooksExactlyAsItsGlyphsDrawnOneByOne)
{
    std::vector<Rgba> px(32 * 32);
    uint32_t seed = 12345;
    for (Rgba& p : px) {
        seed = seed * 1664525u + 1013904223u;
        p = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed >> 1 | 0x40)};
    }
    std::string glyphText = "8 0.5\r\n";
    for (int i = 0; i < 95; ++i) {
        const int left = i * 5 % 24, top = i * 3 % 20;
        glyphText += std::to_string(top) + " " + std::to_string(left) + " " + std::to_string(top + 5 + i % 4) + " " +
            std::to_string(left + 3 + i % 5) + "\r\n";
    }
    WriteKft("noisy.kft", glyphText + "end_file\r\n", MakeTga(32, 32, px), "noisy.tga");
    Font* font = g_FontManager->GetFont("noisy.kft", nullptr, nullptr);
    ASSERT_EQ(font->GetGlyphCount(), 95);
    Sprite* image = font->GetImage();

    // Longer than the queue, so it goes out in pieces.
    std::string longLine;
    for (int i = 0; i < Render2D::kQueueQuads + 20; ++i) longLine += char('!' + i % 94);
    struct Case {
        const char* name;
        std::string text;
        float scaleX, scaleY, rotation, alpha, advance;
        int selectionStart, selectionEnd;
        bool screenMode;
    };
    const Case cases[] = {
        {"plain", "Hello, World!", 1, 1, 0, 1, 0, 0, 0, false},
        {"scaled, half clear", "Scaled {text} ~", 1.5f, 0.75f, 0, 0.5f, 0, 0, 0, true},
        {"rotated about the centre", "Rotated", 1, 1, 0.3f, 0.8f, 0, 0, 0, false},
        {"selection in the middle", "Select me please", 1, 1, 0, 0.9f, 0, 3, 9, true},
        {"long, overlapping", longLine, 1, 1, 0, 0.7f, 2.5f, 0, 0, false},
        {"long, selected across the queue's end", longLine, 1, 1, 0, 0.7f, 2.5f, Render2D::kQueueQuads - 3,
         Render2D::kQueueQuads + 4, true},
    };
    const auto draw = [&](const Case& c, bool oneByOne) {
        frame.clear();
        ClearTo(D3DCOLOR_XRGB(20, 40, 60));
        font->SetColor(0.9f, 0.7f, 0.5f);
        font->SetAlpha(c.alpha);
        font->SetScale(c.scaleX, c.scaleY);
        image->SetRotation(c.rotation);
        image->SetCentre(2, 3);
        const float x = 3.25f, y = 20.5f;
        if (c.screenMode) g_Render2D->SetScreenMode(true);
        if (oneByOne) {
            float offset = 0;
            for (int i = 0; i < int(c.text.size()); ++i) {
                const char ch = c.text[size_t(i)];
                if (i >= c.selectionStart && i < c.selectionEnd) font->DrawHighlight(x + offset, y, ch, 0.3f);
                font->DrawChar(x + offset, y, ch);
                offset += c.advance == 0 ? font->GetScaledCharWidth(ch) : c.advance;
            }
        } else {
            font->DrawText(x, y, c.text.c_str(), -1, c.selectionStart, c.selectionEnd, c.advance);
        }
        if (c.screenMode) g_Render2D->SetScreenMode(false);
        Grab();
        return frame;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> reference = draw(c, true);
        const uint64_t draws = device->Calls().draw;
        const std::vector<uint8_t> batched = draw(c, false);
        const uint64_t textDraws = device->Calls().draw - draws;
        ASSERT_EQ(batched.size(), reference.size());
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < batched.size(); i += 4) {
            differing += std::memcmp(&batched[i], &reference[i], 3) != 0 ? 1 : 0;
            lit += reference[i] != 20 || reference[i + 1] != 40 || reference[i + 2] != 60 ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(lit, 100u);  // the text drew at all
        if (c.selectionStart == c.selectionEnd) {
            // A line goes out in one draw per queue-full of glyphs.
            const size_t q = Render2D::kQueueQuads;
            EXPECT_EQ(textDraws, (c.text.size() + q - 1) / q);
        }
    }
    image->SetRotation(0);
}

TEST_F(FontTest, ManagerFindsFontsByFileNameWithoutRegardToCase)
{
    Font* a = g_FontManager->GetFont("Fonts\\Test.kft", nullptr, nullptr);
    Font* b = g_FontManager->GetFont("TEST.KFT", nullptr, nullptr);
    Font* c = g_FontManager->GetFont("test.kft", "Fonts", nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(g_FontManager->GetCount(), 1);
    EXPECT_EQ(g_FontManager->Find("somewhere/else/Test.Kft"), a);
    // The image is shared by name with any texture of that name.
    EXPECT_EQ(g_TextureManager->Find("glyphs.tga"), a->GetImage());
    EXPECT_TRUE(g_FontManager->Remove("test.kft"));
    EXPECT_FALSE(g_FontManager->Remove("test.kft"));
}

TEST_F(FontTest, FontsLoadFromAnArchiveAndFromAFolder)
{
    std::filesystem::copy_file("Fonts/Test.kft", "Fonts/Other.kft");
    std::vector<ArchiveSource> outer(1);
    outer[0].name = "Fonts\\Packed.kft";
    std::ifstream in("Fonts/Test.kft", std::ios::binary);
    outer[0].data.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(WriteArchive("media.kzf", outer));
    MediaArchive archive("media.kzf");
    Font* packed = g_FontManager->GetFont("Fonts\\Packed.kft", nullptr, &archive);
    EXPECT_TRUE(packed->IsLoaded());
    EXPECT_FLOAT_EQ(packed->GetCharWidth('A'), 4.0f);
    Font* inFolder = g_FontManager->GetFont("Other.kft", "Fonts", nullptr);
    ASSERT_TRUE(inFolder->IsLoaded());
    // Loaded from a folder, the image is named after the font file.
    EXPECT_STREQ(inFolder->GetImage()->GetFilePath().GetFileName(), "Other.kft");
}

int g_boxes = 0;

TEST_F(FontTest, AMissingFontIsReportedOnceAndDrawsNothing)
{
    SetMessageBoxHandler([](const char*, const char*, unsigned) -> int {
        ++g_boxes;
        return IDOK;
    });
    Font* first = g_FontManager->GetFont("Missing.kft", nullptr, nullptr);
    Font* second = g_FontManager->GetFont("missing.KFT", nullptr, nullptr);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(g_boxes, 1);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 1);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingFont);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "Missing.kft");
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_FLOAT_EQ(first->GetCharWidth('A'), 0.0f);
    const uint64_t draws = device->Calls().draw;
    first->DrawText(0, 0, "Hello", -1, 0, 5);
    first->DrawCaret(0, 0, 2, 1);
    EXPECT_EQ(device->Calls().draw, draws);
}

TEST_F(FontTest, BadFontFilesTakeTheFailurePath)
{
    WriteKft("few.kft", "6 1\r\n0 4 5 7\r\n0 0 5 3\r\nend_file", GlyphImage(), "few.tga");
    WriteKft("numbers.kft", "six x.y\r\nzero 1 99999999999 -5 end_file", GlyphImage(), "numbers.tga");
    // Rectangles far outside any picture: their sizes would overflow.
    WriteKft("huge.kft", "6 1\r\n-2147483648 -2147483648 2147483647 2147483647\r\n0 0 5 3\r\nend_file", GlyphImage(),
             "huge.tga");
    WriteKft("noimage.kft", GlyphText(), "garbage", "noimage.tga");
    WriteFile("notanarchive.kft", "hello world");
    SetMessageBoxHandler([](const char*, const char*, unsigned) -> int {
        ++g_boxes;
        return IDOK;
    });
    const int boxes = g_boxes;
    Font* few = g_FontManager->GetFont("few.kft", nullptr, nullptr);
    EXPECT_EQ(few->GetGlyphCount(), 2);
    EXPECT_FLOAT_EQ(few->GetCharWidth('!'), 4.0f);
    EXPECT_FLOAT_EQ(few->GetCharWidth('A'), 0.0f);
    Font* numbers = g_FontManager->GetFont("numbers.kft", nullptr, nullptr);
    EXPECT_EQ(numbers->GetHeight(), 0);
    numbers->DrawCaret(0, 0, 4, 1);  // a zero line height draws no caret
    Font* huge = g_FontManager->GetFont("huge.kft", nullptr, nullptr);
    EXPECT_EQ(huge->GetGlyphCount(), 2);
    EXPECT_FLOAT_EQ(huge->GetCharWidth(' '), 1.0f);
    EXPECT_FLOAT_EQ(huge->GetCharHeight(' '), 0.0f);
    EXPECT_FLOAT_EQ(huge->GetCharWidth('!'), 4.0f);
    EXPECT_FLOAT_EQ(huge->GetCharHeight('!'), 5.0f);
    // A picture that does not decode, or no font container at all: nothing
    // of the file is kept, and it is told as a missing font is.
    Font* noImage = g_FontManager->GetFont("noimage.kft", nullptr, nullptr);
    EXPECT_EQ(noImage->GetGlyphCount(), 0);
    EXPECT_FALSE(noImage->IsLoaded());
    Font* junk = g_FontManager->GetFont("notanarchive.kft", nullptr, nullptr);
    EXPECT_EQ(junk->GetGlyphCount(), 0);
    EXPECT_EQ(g_FontManager->GetFont("NoImage.kft", nullptr, nullptr), noImage);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(g_boxes - boxes, 2);
    ASSERT_EQ(g_MissingFileLog->GetCount(), 2);
    EXPECT_EQ(g_MissingFileLog->GetRecord(0).kind, kMissingFont);
    EXPECT_STREQ(g_MissingFileLog->GetRecord(0).name, "noimage.kft");
    EXPECT_STREQ(g_MissingFileLog->GetRecord(1).name, "notanarchive.kft");
    const uint64_t draws = device->Calls().draw;
    for (Font* f : {few, numbers, noImage, junk}) f->DrawText(5, 5, "!A~ \x7f\xff", -1, 0, 6);
    // Only the glyphs that exist draw, each with a highlight: "!" and " " of
    // "few", the space (the one glyph, read from nonsense numbers) of "numbers".
    EXPECT_EQ(device->Calls().draw - draws, 6u);
}

}  // namespace

namespace {

TEST_F(FontTest, TheGeneratedDefaultFontCoversPrintableAsciiAndDraws)
{
    const std::string path = std::string(VANTREL_BINARY_DIR) + "/run/arial.kft";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "built without the default media";
    Font* font = g_FontManager->GetFont(path.c_str(), nullptr, nullptr);
    ASSERT_EQ(font->GetGlyphCount(), 95);
    EXPECT_GT(font->GetHeight(), 10);
    EXPECT_GT(font->GetCharWidth('W'), font->GetCharWidth('i'));
    EXPECT_GT(font->GetCharWidth(' '), 0.0f);
    g_FrameControl->ClearColor(D3DCOLOR_XRGB(0, 0, 0));
    font->SetColor(1, 1, 1);
    font->DrawText(4, 4, "H");
    // The H's two stems: bright columns inside its advance, nothing right of it.
    int lit = 0;
    const int right = 4 + int(font->GetCharWidth('H'));
    for (int y = 4; y < 4 + font->GetHeight(); ++y)
        for (int x = 0; x < 40; ++x) {
            const bool on = Pixel(x, y).r > 128;
            lit += on ? 1 : 0;
            if (on) {
                EXPECT_GE(x, 4);
                EXPECT_LT(x, right);
            }
        }
    EXPECT_GT(lit, 2 * font->GetHeight() / 2);
}

}  // namespace
