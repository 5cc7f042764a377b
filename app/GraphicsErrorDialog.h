// GraphicsErrorDialog: dialog 113, "Application Error", shown when the
// graphics cannot start, with the text of "ErrorGraphics.txt".
#pragma once

#include <string>

#include "platform/MessageQueue.h"

void ShowGraphicsErrorDialog(HWND owner);
// The bytes of "ErrorGraphics.txt" from the media archive or the media
// lookup; empty when it is found nowhere.
std::string GraphicsErrorText();
