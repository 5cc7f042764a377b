// The menus as the offscreen device draws them, against reference pictures
// made by this program and checked by eye (tests/editor/fixtures): a hovered
// title of the bar, the open "File" menu with a hovered item, and the open
// quad menu with a hovered item. A difference leaves the drawn picture in the
// build folder ("menu-draw/") to look at.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/menus/QuadMenu.h"
#include "platform/ImageFile.h"
#include "tests/editor/DrawFixture.h"
#include "tests/editor/MenuFixture.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

class MenuDraw : public WithDrawing<MenuTest> {
public:
    void DrawMenus()
    {
        drawing->Clear(D3DCOLOR_XRGB(96, 96, 96));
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

}  // namespace
}  // namespace editortest
