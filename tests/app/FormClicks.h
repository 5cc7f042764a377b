// Where a player clicks a control of the media kit's forms, read from the
// form files themselves: recordings are made before the program runs, so
// they aim at the design positions, in the 800 x 600 layout the forms are
// drawn for (a centred form sits in the middle of it).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/InputFeed.h"
#include "core/Keyboard.h"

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

// A player's hands on the front end, for the players the tests script: the
// frames planned ahead (a click and the rest after it, keys typed), and the
// resting frame, with the cursor where the last frame left it and nothing
// held.
class PlayerHands {
public:
    PlayerHands()
    {
        rest.cursorX = 400;
        rest.cursorY = 300;
    }

    // The next planned frame, when one is left.
    bool NextPlanned(InputFrame& frame)
    {
        if (plan.empty()) return false;
        frame = plan.front();
        plan.pop_front();
        RestAfter(frame);
        return true;
    }
    // The cursor stays where the frame leaves it.
    void RestAfter(const InputFrame& frame)
    {
        rest.cursorX = frame.cursorX;
        rest.cursorY = frame.cursorY;
    }
    const InputFrame& Resting() const { return rest; }

    // A click, then a few passes' rest while the screen answers.
    void Click(ScreenPoint at)
    {
        std::vector<InputFrame> frames(12, rest);
        for (InputFrame& f : frames) f.cursorX = at.x, f.cursorY = at.y;
        ClickAt(frames, 0, at);
        plan.insert(plan.end(), frames.begin(), frames.end());
    }
    void Click(const char* form, const char* control)
    {
        const ScreenPoint at = ControlCentre(form, control);
        EXPECT_GE(at.x, 0) << form << " " << control;
        Click(at);
    }

    // Keys typed one after another, each down a pass and up a pass (the
    // first one shifted), then a moment's rest.
    void Type(const std::vector<int>& keys)
    {
        bool first = true;
        for (int key : keys) {
            InputFrame down = rest;
            down.keys[key] = 0x80;
            if (first) down.keys[KEY_LEFT_SHIFT] = 0x80;
            first = false;
            plan.push_back(down);
            plan.push_back(rest);
        }
        plan.insert(plan.end(), 10, rest);
    }

private:
    InputFrame rest;
    std::deque<InputFrame> plan;
};
