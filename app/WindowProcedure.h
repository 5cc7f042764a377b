// WindowProcedure: the main window's message handler, which keeps the
// window's state and activity, pauses the sound, resizes through the host and
// asks the game before a close.
#pragma once

#include "platform/MessageQueue.h"

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
