/*
 * Reads and writes the system clipboard through SDL, only once its video subsystem is up; a null
 * text is written as empty.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

bool GetClipboardText(std::string& text)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
    char* data = SDL_GetClipboardText();
    if (!data) return false;
    text = data;
    SDL_free(data);
    return true;
}

bool SetClipboardText(const char* text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text ? text : "") == 0;
}
