#include "platform/Input.h"

#include <SDL.h>

void PlatformInputEvent(const SDL_Event&) {}
