// The menus as the offscreen device draws them, against reference pictures
// made by this program and checked by eye (tests/editor/fixtures): a hovered
// title of the bar, the open "File" menu with a hovered item, and the open
// quad menu with a hovered item. A difference leaves the drawn picture in the
// build folder ("menu-draw/") to look at. And the bar's titles read over any
// scene.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "editor/menus/QuadMenu.h"
#include "editor/recorder/CinematicsCommands.h"
#include "platform/ImageFile.h"
#include "tests/editor/MenuFixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

class MenuDraw : public DrawnMenuTest {
public:
    void DrawMenus(D3DCOLOR backdrop = D3DCOLOR_XRGB(96, 96, 96))
    {
        drawing->Clear(backdrop);
        // As the host draws after the forms: the bar's strip, then the menus.
        editor->DrawAfterUI();
        editor->DrawMenus();
        if (g_Render2D) g_Render2D->FlushQuads();
        ASSERT_TRUE(drawing->Read());
    }
    // The frame's area against the reference picture: a pixel differs when a
    // channel is more than 16 apart, and at most one pixel in 200 may differ
    // (the edges of letters and frames may fall a little differently on
    // another driver).
    void ExpectLooksLike(const char* name, const IntRect& area)
    {
        const int w = area.right - area.left, h = area.bottom - area.top;
        std::vector<uint8_t> drawn(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::copy_n(&drawing->frame[(size_t(area.top + y) * kWidth + size_t(area.left)) * 4], size_t(w) * 4,
                        &drawn[size_t(y) * size_t(w) * 4]);
        for (size_t i = 3; i < drawn.size(); i += 4) drawn[i] = 255;
        const fs::path reference =
            fs::path(VANTREL_SOURCE_DIR) / "tests/editor/fixtures" / (std::string(name) + ".png");
        std::ifstream in(reference, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        DecodedImage expected;
        int differing = w * h;
        if (DecodeImage(bytes.data(), int(bytes.size()), expected) && expected.width == w && expected.height == h) {
            differing = 0;
            for (size_t i = 0; i < drawn.size(); i += 4)
                for (size_t c = 0; c < 3; ++c)
                    if (std::abs(int(drawn[i + c]) - int(expected.rgba[i + c])) > 16) {
                        ++differing;
                        break;
                    }
        }
        EXPECT_LE(differing, w * h / 200) << name << " differs from " << reference;
        if (differing > w * h / 200) {
            const fs::path out = fs::path(VANTREL_BINARY_DIR) / "menu-draw";
            fs::create_directories(out);
            std::vector<uint8_t> png;
            ASSERT_TRUE(EncodePng(drawn.data(), w, h, PngOptions{}, png));
            std::ofstream(out / (std::string(name) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
    }
    FileMenuPopup* Menu(const char* title)
    {
        for (size_t i = 0; i < Bar().GetMenuCount(); ++i)
            if (std::string(Bar().GetMenu(i)->title) == title) return Bar().GetMenu(i);
        return nullptr;
    }
};

TEST_F(MenuDraw, TheBarDrawsAHoveredTitleAndAnOpenMenuWithItsHoveredItem)
{
    // Only the hovered title is framed.
    FileMenuPopup* tools = Menu("Tools");
    ASSERT_NE(tools, nullptr);
    Feed(Centre(tools->titleRect), 0);
    DrawMenus();
    ExpectLooksLike("BarHoveredTitle", {0, 0, 400, 32});

    // The open menu's panel and strip reach below its last item; the hovered
    // item is framed where it is.
    FileMenuPopup* file = OpenMenu("File");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(Bar().IsActive());
    const FileMenuItem* hovered = Bar().FindItem("SaveAs...");
    ASSERT_NE(hovered, nullptr);
    Feed(Centre(hovered->rect), 0);
    ASSERT_EQ(Bar().GetHoveredItem(), hovered);
    DrawMenus();
    ExpectLooksLike("BarOpenFileMenu", {0, 0, 220, 200});
}

// The titles are black: the bar's pale strip keeps them readable over a
// dark scene (the start scene's) as over a light or a coloured one.
TEST_F(MenuDraw, TheTitlesReadOverADarkALightAndAColouredScene)
{
    const FileMenuPopup* file = Menu("File");
    ASSERT_NE(file, nullptr);
    const IntRect& r = file->titleRect;
    for (D3DCOLOR backdrop : {D3DCOLOR_XRGB(6, 8, 14), D3DCOLOR_XRGB(250, 250, 250), D3DCOLOR_XRGB(30, 60, 160)}) {
        SCOPED_TRACE(backdrop);
        DrawMenus(backdrop);
        int ink = 0, paper = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const Rgb p = drawing->Pixel(x, y);
                const int light = p.r + p.g + p.b;
                ink += light < 3 * 60;
                paper += light > 3 * 200;
            }
        EXPECT_GT(ink, 20) << "the title's letters";
        EXPECT_GT(paper, (r.right - r.left) * (r.bottom - r.top) / 2) << "a light ground around them";
    }
}

TEST_F(MenuDraw, TheQuadMenuDrawsPanelsBehindItsItemsAndTitlesInTheirQuadrants)
{
    Feed(400, 300, 2);
    Feed(400, 300, 0);
    QuadMenu& quad = *editor->GetQuadMenuWidget();
    ASSERT_TRUE(quad.IsOpen());
    QuadMenuItem* light = quad.FindItem("Light");
    ASSERT_NE(light, nullptr);
    Feed(Centre(quad.ItemRect(1, *light)), 0);
    DrawMenus();
    ExpectLooksLike("QuadMenuOpen", {200, 130, 600, 500});
}

// Every item of the quad menu's quadrants and of its Cinematics list (the
// recorder's commands: "Play", "Smoothing 2") keeps its text whole on its own
// pixels: the text, drawn with its item alone, lies inside the item's
// rectangle, so neither the next item's frame nor a separator line reaches
// it, and drawn with the whole menu every pixel of it still shows, nothing
// drawn over a descender.
TEST_F(MenuDraw, TheQuadMenusItemsKeepTheirDescendersClearOfTheNextItem)
{
    std::vector<EditorTools::PopupCommand> commands;
    for (const std::string& label : CinematicsCommands::Labels()) commands.push_back({label, [] {}});
    editor->SetCinematicsCommands(std::move(commands));
    QuadMenu& quad = *editor->GetQuadMenuWidget();
    const auto read = [&] {
        if (g_Render2D) g_Render2D->FlushQuads();
        EXPECT_TRUE(drawing->Read());
        return drawing->frame;
    };
    // The pixels where two pictures differ.
    const auto ink = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        std::vector<std::pair<int, int>> pixels;
        for (size_t i = 0; i < a.size(); i += 4)
            if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24)
                pixels.emplace_back(int(i / 4 % kWidth), int(i / 4 / kWidth));
        return pixels;
    };
    // The order ink lists its pixels in.
    const auto byRow = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return std::pair{a.second, a.first} < std::pair{b.second, b.first};
    };
    const auto check = [&](int q, int count, const std::function<QuadMenuItem*(int)>& item,
                           const std::function<void()>& drawAll) {
        // The texts as the whole menu shows them.
        std::vector<std::string> labels;
        for (int i = 0; i < count; ++i) labels.push_back(item(i)->label);
        drawing->Clear(D3DCOLOR_XRGB(96, 96, 96));
        drawAll();
        const std::vector<uint8_t> whole = read();
        for (int i = 0; i < count; ++i) item(i)->label[0] = 0;
        drawing->Clear(D3DCOLOR_XRGB(96, 96, 96));
        drawAll();
        const std::vector<uint8_t> wholeWithoutText = read();
        const std::vector<std::pair<int, int>> shown = ink(whole, wholeWithoutText);
        for (int i = 0; i < count; ++i) {
            QuadMenuItem& it = *item(i);
            SCOPED_TRACE(labels[size_t(i)] + " in " + std::to_string(q));
            const auto alone = [&] {
                drawing->Clear(D3DCOLOR_XRGB(96, 96, 96));
                quad.DrawItem(q, i, nullptr, i + 1 == count);
                return read();
            };
            const std::vector<uint8_t> withoutText = alone();
            CopyMenuText(it.label, labels[size_t(i)].c_str());
            const std::vector<std::pair<int, int>> text = ink(alone(), withoutText);
            ASSERT_FALSE(text.empty()) << "no text drawn";
            const IntRect r = quad.ItemRect(q, it);
            for (const auto& [x, y] : text) {
                ASSERT_TRUE(y >= r.top && y < r.bottom)
                    << "text at " << x << ", " << y << "; the item from " << r.top << " to " << r.bottom - 1;
                ASSERT_TRUE(std::binary_search(shown.begin(), shown.end(), std::pair{x, y}, byRow))
                    << "the text at " << x << ", " << y << " is drawn over in the whole menu";
            }
        }
    };
    Feed(400, 300, 2);
    Feed(400, 300, 0);
    ASSERT_TRUE(quad.IsOpen());
    // The cursor off the items: none hovered.
    Feed(400, 300, 0);
    for (int q = 0; q < QuadMenu::kQuadrants; ++q)
        check(
            q, quad.GetItemCount(q), [&](int i) { return quad.GetItem(q, i); }, [&] { quad.Render(); });
    QuadMenuItem* cinematics = quad.FindItem("Cinematics");
    ASSERT_NE(cinematics, nullptr);
    for (int click : {0, 1, 0}) Feed(Centre(quad.ItemRect(1, *cinematics)), click);
    ASSERT_TRUE(quad.IsPopupOpen());
    Feed(10, 10, 0);
    check(
        QuadMenu::kPopup, quad.GetPopupItemCount(), [&](int i) { return quad.GetPopupItem(i); },
        [&] { quad.RenderPopup(); });
}

}  // namespace
}  // namespace editortest
