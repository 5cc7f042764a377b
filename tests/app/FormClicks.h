// Where a player clicks a control of the media kit's forms, read from the
// form files themselves: recordings are made before the program runs, so
// they aim at the design positions, in the 800 x 600 layout the forms are
// drawn for (a centred form sits in the middle of it).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/InputFeed.h"

struct ScreenPoint {
    int x = -1;
    int y = -1;
};

// The middle of the named control of media/forms/<form>.kfr; (-1, -1) when
// the form or the control is not there.
inline ScreenPoint ControlCentre(const std::string& form, const std::string& control)
{
    std::ifstream in(std::string(VANTREL_SOURCE_DIR) + "/media/forms/" + form + ".kfr");
    std::string line, name;
    int formW = 800, formH = 600, x = 0, y = 0, w = 0, h = 0;
    bool centred = false, inForm = false, found = false;
    auto finish = [&]() { return !inForm && name == control; };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "$form") inForm = true;
        if (key.size() > 1 && key[0] == '$' && line.find('{') != std::string::npos && key != "$form") {
            inForm = false;
            name.clear();
            x = y = w = h = 0;
        }
        if (key == "}" && finish()) {
            found = true;
            break;
        }
        if (key == "$name") {
            words >> std::ws;
            std::getline(words, name);
            if (name.size() >= 2) name = name.substr(1, name.size() - 2);
        } else if (key == "$center") {
            int on = 0;
            words >> on;
            centred = inForm && on != 0;
        } else if (key == "$area") {
            (inForm ? words >> formW >> formH : words >> w >> h);
        } else if (key == "$pos") {
            words >> x >> y;
        }
    }
    if (!found) return {};
    const int left = centred ? (800 - formW) / 2 : 0, top = centred ? (600 - formH) / 2 : 0;
    return {left + x + w / 2, top + y + h / 2};
}

// Frames from `at` hold the cursor on the point with the left button down
// for two frames, then let go there.
inline void ClickAt(std::vector<InputFrame>& frames, size_t at, ScreenPoint point)
{
    for (size_t f = at; f < at + 3 && f < frames.size(); ++f) {
        frames[f].cursorX = point.x;
        frames[f].cursorY = point.y;
        frames[f].mouse.buttons[0] = f < at + 2 ? 0x80 : 0;
    }
}
