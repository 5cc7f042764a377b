// Where the editor's media live and what its window is called: every part
// of the editor that loads a picture, a font or a menu file reads them here.
#pragma once

// The editor's window title while nothing is selected, and its name.
inline constexpr const char* kEditorWindowTitle = "Kestrav Editor";

// Where the editor's media live: "Data.kzf" by the program, and this folder
// of the build's run folder.
inline constexpr const char* kEditorMediaFolder = "Testing\\Kestrav\\Editor";
