// A stand-in for zenity on PATH for its owner's life: it writes its
// arguments, one per line, to "arguments.txt" beside it, prints the answer
// and exits with the code. While it lives the program is not headless (a
// display is named and SDL_VIDEODRIVER is unset), so the dialogs start it;
// the environment comes back when it goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

class ZenityStandIn {
public:
    ZenityStandIn()
    {
        folder = std::filesystem::path(::testing::TempDir()) / ("fake-zenity-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        Remember("PATH", savedPath);
        Remember("DISPLAY", savedDisplay);
        Remember("SDL_VIDEODRIVER", savedVideo);
        setenv("PATH", folder.c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        unsetenv("SDL_VIDEODRIVER");  // as the program runs: not headless
    }
    ~ZenityStandIn()
    {
        Restore("PATH", savedPath);
        Restore("DISPLAY", savedDisplay);
        Restore("SDL_VIDEODRIVER", savedVideo);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ZenityStandIn(const ZenityStandIn&) = delete;
    ZenityStandIn& operator=(const ZenityStandIn&) = delete;

    void Answer(const std::string& answer, int exitCode)
    {
        const std::filesystem::path script = folder / "zenity";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << (folder / "arguments.txt").string() << "'\nprintf '%s' '" << answer << "'\nexit "
                              << exitCode << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::string Arguments() const
    {
        std::ifstream in(folder / "arguments.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;

private:
    static void Remember(const char* name, std::optional<std::string>& into)
    {
        if (const char* v = std::getenv(name)) into = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> savedPath, savedDisplay, savedVideo;
};
