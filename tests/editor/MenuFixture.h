// The editor with the media its menus draw and read: the built editor media
// (font, menu images, menu files) copied into the test's folder before the
// editor is made again, and helpers that push the mouse to menus.
#pragma once

#include <filesystem>

#include "editor/menus/FileMenu.h"
#include "render/FontManager.h"
#include "tests/editor/DrawFixture.h"
#include "tests/editor/GizmoFixture.h"

namespace editortest {

class MenuTest : public GizmoTest {
public:
    void SetUp() override
    {
        GizmoTest::SetUp();
        const std::filesystem::path built = std::filesystem::path(VANTREL_BINARY_DIR) / "run/Testing/Kestrav/Editor";
        for (const auto& entry : std::filesystem::directory_iterator(built)) {
            const std::filesystem::path ext = entry.path().extension();
            if (ext == ".kft" || ext == ".tga" || ext == ".txt")
                std::filesystem::copy_file(entry.path(), "Testing/Kestrav/Editor" / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        RemakeEditorWithFonts();
    }
    // The first editor found no font (or made it without a device), and the
    // font manager keeps the font it made: it is made again with the forms
    // that use it.
    void RemakeEditorWithFonts()
    {
        DropEditorWithFonts();
        fonts.emplace(g_FontManager);
        forms_.emplace(g_UIFormManager);
        RemakeEditor();
    }
    // The editor, its forms and fonts gone (before a device they were made with).
    void DropEditorWithFonts()
    {
        host.editor = nullptr;
        editor.reset();
        forms_.reset();
        fonts.reset();
    }
    void RemakeEditor()
    {
        host.editor = nullptr;
        editor.reset();
        editor = std::make_unique<EditorTools>(host);
        host.editor = editor.get();
    }
    FileMenu& Bar() const { return *editor->GetFileMenu(); }
    // The middle of a rectangle.
    static D3DXVECTOR2 Centre(const IntRect& r)
    {
        return {float(r.left + r.right) * 0.5f, float(r.top + r.bottom) * 0.5f};
    }
    // The menu of that title opened by a click on it.
    FileMenuPopup* OpenMenu(const char* title)
    {
        for (size_t i = 0; i < Bar().GetMenuCount(); ++i) {
            FileMenuPopup* menu = Bar().GetMenu(i);
            if (std::string(menu->title) != title) continue;
            // Closed first: a click on the title of an open menu closes it.
            Bar().Close();
            Feed(Centre(menu->titleRect), 0);
            Feed(Centre(menu->titleRect), 1);
            Feed(Centre(menu->titleRect), 0);
            return menu;
        }
        return nullptr;
    }
    // The bar's item of that label chosen: its menu opened, then a click on it.
    void Choose(const char* label)
    {
        for (size_t i = 0; i < Bar().GetMenuCount(); ++i) {
            FileMenuPopup* menu = Bar().GetMenu(i);
            for (FileMenuItem& item : menu->items) {
                if (std::string(item.label) != label) continue;
                OpenMenu(menu->title);
                Feed(Centre(item.rect), 0);
                Feed(Centre(item.rect), 1);
                Feed(Centre(item.rect), 0);
                return;
            }
        }
        ADD_FAILURE() << "no item " << label;
    }
};

// The same on the offscreen device: the menus' and forms' pictures and font
// made with it, and what the editor draws read back as pixels.
using DrawnMenuTest = WithDrawing<MenuTest>;

}  // namespace editortest
