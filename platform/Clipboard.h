// Clipboard: the system's text clipboard, as the text box exchanges text with
// other programs.
#pragma once

#include <string>

// False (text unchanged) when the clipboard cannot be read or holds no text.
bool GetClipboardText(std::string& text);
// False when the clipboard cannot be written.
bool SetClipboardText(const char* text);
