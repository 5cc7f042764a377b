// Internal to the window layer, what the message pump needs of the windows:
// which procedure each live window's messages go to, and the translation of
// one SDL event into window messages. Defined in platform/Window.cpp.
#pragma once

#include "platform/MessageQueue.h"

union SDL_Event;

WNDPROC WindowProcedureOf(HWND window);
void BindWindowProcedure(HWND window, WNDPROC proc);
void UnbindWindowProcedure(HWND window);
HWND WindowFromId(unsigned id);
// Queues the messages an SDL event stands for.
void TranslateEvent(const SDL_Event& event);
// On the thread that runs the windows, before it reads SDL's events: the end
// of a modal window that closed on another thread, and a loss of the main
// window's focus held after a modal end (PlatformEndModal) told once its
// settle time is up, if the focus has not come back.
void FinishPendingModal();
