#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/Window.h"

namespace {
MessageBoxHandler g_handler = nullptr;
}

void SetMessageBoxHandler(MessageBoxHandler handler) { g_handler = handler; }

int PlatformMessageBox(const char* text, const char* caption, unsigned type)
{
    // A question shows over the program as it finds it, which keeps its
    // picture while the box is up.
    const bool backdrop = (type & 0xF) != MB_OK && PlatformDrawModalBackdrop();
    if (g_handler) return g_handler(text ? text : "", caption ? caption : "", type);
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & 0xF0) {
    case MB_ICONERROR: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
        break;
    case MB_YESNO:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        break;
    case MB_YESNOCANCEL:
        // Escape cancels: the question is left as if never asked.
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[count++] = {0, IDNO, "No"};
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
        break;
    default:
        buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                            "OK"};
        break;
    }
    const SDL_MessageBoxData data = {
        flags, PlatformMainWindow(), caption ? caption : "", text ? text : "", count, buttons, nullptr};
    int pressed = -1;
    // The box takes the focus from the main window while it is up; closed, it
    // hands the window back as it was.
    const ModalWindowScope modal = PlatformBeginModal();
    bool shown = false;
    std::string error;  // SDL's error is the showing thread's
    PlatformWaitForModal(
        [&] {
            shown = SDL_ShowMessageBox(&data, &pressed) == 0;
            if (!shown) error = SDL_GetError();
        },
        backdrop);
    PlatformEndModal(modal);
    // A helper program that could not open its window (no display) comes
    // back "shown" with no button pressed. Either way nobody saw it: say so
    // where someone may read it, and answer nothing rather than a button the
    // user never pressed.
    bool pressedOurs = false;
    for (int i = 0; i < count; ++i) pressedOurs = pressedOurs || buttons[i].buttonid == pressed;
    if (!shown || !pressedOurs) {
        std::fprintf(stderr, "Vantrel: could not show the message \"%s\" (%s): %s\n", caption ? caption : "",
                     shown ? "no button was pressed" : error.c_str(), text ? text : "");
        return 0;
    }
    return pressed;
}
