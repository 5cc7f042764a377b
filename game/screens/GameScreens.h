// GameScreens: the screens' state in one game (the display, the splash, the
// pages of the credits and of the story) and the context the game's forms are
// bound with, which points at it. The game at game/'s root owns one for as
// long as it runs.
#pragma once

#include "game/screens/InGameHud.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/ScreenSupport.h"
#include "game/screens/SplashAndDialogs.h"

class GameScreens {
public:
    GameScreens() : context{nullptr, nullptr, &hud, &splash, &credits, &story} {}
    GameScreens(const GameScreens&) = delete;
    GameScreens& operator=(const GameScreens&) = delete;

    ScreenContext& Context() { return context; }
    const ScreenContext& Context() const { return context; }

    HudState hud;
    SplashState splash;
    PageShow credits = kCreditsPages;
    PageShow story = kStoryPages;

private:
    ScreenContext context;
};
