/*
 * Puts the error boxes and the main window title behind plain functions, so core code never calls
 * the platform's message box or window functions itself.
 */
#include "core/Messages.h"

#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/Window.h"

void ShowLoadError(const char* path)
{
    char text[128];
    // A null path prints as an empty name rather than reaching %s as null.
    std::snprintf(text, sizeof text, "Error opening file: %s", path ? path : "");
    PlatformMessageBox(text, "Load Error", MB_OK | MB_ICONEXCLAMATION);
}

void ShowError(const char* text) { PlatformMessageBox(text ? text : "", "Error", MB_OK | MB_ICONEXCLAMATION); }

void SetMainWindowTitle(const char* text) { PlatformSetWindowTitle(text); }

const char* GetMainWindowTitle() { return PlatformGetWindowTitle(); }
