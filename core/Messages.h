// The program's two message boxes and its window title, as the layers above
// the platform ask for them.
#pragma once

// "Error opening file: %s" (cut to 127 characters), caption "Load Error".
void ShowLoadError(const char* path);
// The text with the caption "Error".
void ShowError(const char* text);
void SetMainWindowTitle(const char* text);
const char* GetMainWindowTitle();
