// EditorShellHooks: what the editor's menus and forms ask of the program
// shell (the window and its dialogs). The shell fills it when it makes the
// editor (app/EngineWiring.cpp); an empty member does nothing.
#pragma once

#include <functional>
#include <vector>

// One window layout the display supports: its index and back-buffer size.
struct WindowLayout {
    int index = 0;
    int width = 0;
    int height = 0;
};

struct EditorShellHooks {
    std::function<void()> toggleRefreshCap;
    std::function<void()> toggleFullscreen;
    // A file dialog: filter as pairs of description and pattern, each ended
    // by "\0"; path holds 260 characters; true when the user chose a file.
    std::function<bool(const char* filter, char* path, const char* initialFolder)> openFileDialog;
    // The same asking for a name to save under, starting from the name in
    // path; the extension (without dot) goes on a name chosen without one,
    // and a file that name then finds is replaced only when the user agrees.
    std::function<bool(const char* filter, char* path, const char* initialFolder, const char* extension)>
        saveFileDialog;
    // The layouts the window's display supports, and the one in use.
    std::function<std::vector<WindowLayout>()> windowLayouts;
    std::function<int()> currentLayout;
    // Gives the window that layout, full screen and refresh cap kept.
    std::function<void(int layout)> applyLayout;
};
