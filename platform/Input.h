// Raw input as the engine's keyboard, mouse and game pad read it. The window
// layer's event pump hands every SDL event here before translating it.
#pragma once

union SDL_Event;

void PlatformInputEvent(const SDL_Event& event);
