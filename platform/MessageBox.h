// Message boxes: SDL's box in the program; a handler installed by a test
// replaces it, so nothing ever blocks a headless run.
#pragma once

// Type flags and results keep the values the engine's callers use.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = int (*)(const char* text, const char* caption, unsigned type);

// Installs (or, with null, removes) the handler that answers instead of a real box.
void SetMessageBoxHandler(MessageBoxHandler handler);
// Shows a box owned by the main window and returns the button pressed; 0
// when the box was closed without one (a Cancel), and when it could not be
// shown (reported on stderr), so a question that could not be asked is never
// taken as answered. Behind a question (a box of more than one button, or
// its handler) the main window keeps the program's picture
// (PlatformDrawModalBackdrop, PlatformWaitForModal); what the program's
// window got while the box stood, or its handler answered, is dropped
// (PlatformEndModal, PlatformDropModalInput).
int PlatformMessageBox(const char* text, const char* caption, unsigned type);
