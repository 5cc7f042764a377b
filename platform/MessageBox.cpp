#include "platform/MessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "platform/Paths.h"
#include "platform/Window.h"

namespace {
MessageBoxHandler g_handler = nullptr;

// Whether SDL shows the box in a window of its own on the owner's X server:
// no button pressed then means the box was closed (its close button, Alt+F4).
// Elsewhere SDL may show it through a helper program (zenity), which gives
// no button also when it could not open its window.
bool ShownBySdlOnX11(SDL_Window* owner)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_X11;
}

// The box's text as said on stderr: a text of several lines goes on under
// the program's name at each, as every line the program says there does.
std::string StderrText(const char* text)
{
    std::string said;
    for (const char* c = text ? text : ""; *c; ++c) {
        said += *c;
        if (*c == '\n') said += std::string(PlatformProgramName()) + ": ";
    }
    return said;
}
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { g_handler = handler; }

int PlatformMessageBox(const char* text, const char* caption, unsigned type)
{
    // A question shows over the program as it finds it, which keeps its
    // picture while the box is up.
    const bool backdrop = (type & 0xF) != MB_OK && PlatformDrawModalBackdrop();
    if (g_handler) {
        const int answer = g_handler(text ? text : "", caption ? caption : "", type);
        // What the program's window got meanwhile is dropped as after a box.
        PlatformDropModalInput();
        return answer;
    }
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
    // A box closed without a button is a Cancel: answered 0, as one that
    // could not be shown, which is said on stderr with SDL's reason. A
    // helper program that could not open its window (no display) comes back
    // "shown" with no button pressed, as one closed does: where SDL may
    // have used one, that is said too, as what it is.
    bool pressedOurs = false;
    for (int i = 0; i < count; ++i) pressedOurs = pressedOurs || buttons[i].buttonid == pressed;
    if (!shown) {
        std::fprintf(stderr, "%s: could not show the message \"%s\" (%s): %s\n", PlatformProgramName(),
                     caption ? caption : "", error.c_str(), StderrText(text).c_str());
        return 0;
    }
    if (!pressedOurs) {
        if (!ShownBySdlOnX11(data.window))
            std::fprintf(stderr,
                         "%s: the message \"%s\" got no answer (closed without one, or its helper program could not "
                         "show it): %s\n",
                         PlatformProgramName(), caption ? caption : "", StderrText(text).c_str());
        return 0;
    }
    return pressed;
}
