// A desk on a test's own X server, seen as a user and a window manager see
// it: a window manager started on it, windows found by their title, keys
// pressed in a window, a window's map state and the input focus. The test
// reads the server through a connection of its own.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/VirtualDisplay.h"

namespace xtest {

namespace detail {
inline Display*& QuietConnection()
{
    static Display* connection = nullptr;
    return connection;
}
inline XErrorHandler& PreviousErrorHandler()
{
    static XErrorHandler handler = nullptr;
    return handler;
}
// Windows come and go while the desk looks at them (the box closes during a
// search): a request about one that is gone fails and the call says so; it
// does not end the program as Xlib's own handler would.
inline int OnXError(Display* connection, XErrorEvent* error)
{
    if (connection == QuietConnection()) return 0;
    return PreviousErrorHandler() ? PreviousErrorHandler()(connection, error) : 0;
}
}  // namespace detail

// Starts a program with env put before this process's environment. Safe in
// a process with other threads: all is prepared before the fork, and the
// child only execs (a sanitized child that allocated could hang on a lock
// another thread held at the fork). Its id, or -1.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    std::vector<std::string> entries(env);
    for (char** e = environ; *e; ++e) entries.emplace_back(*e);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    return pid;
}

inline bool HaveOpenbox() { return std::system("command -v openbox >/dev/null 2>&1") == 0; }

// Whether the condition holds within the limit, asked every 20 ms.
inline bool HoldsWithin(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class Desk {
public:
    // One desk at a time in a process.
    explicit Desk(const std::string& display) : x(XOpenDisplay(display.c_str()))
    {
        if (!x) return;
        detail::QuietConnection() = x;
        detail::PreviousErrorHandler() = XSetErrorHandler(detail::OnXError);
    }
    ~Desk()
    {
        if (!x) return;
        XCloseDisplay(x);
        detail::QuietConnection() = nullptr;
        // Put back what was there, unless another handler came meanwhile.
        if (XErrorHandler now = XSetErrorHandler(detail::PreviousErrorHandler()); now != detail::OnXError)
            XSetErrorHandler(now);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    bool Connected() const { return x != nullptr; }
    Display* Server() const { return x; }

    // Whether a window manager has announced itself on the root window.
    bool HasWindowManager() const
    {
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                                              &count, &after, &data) == Success &&
            type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        return found;
    }

    // The first window below the root, at any depth (window managers put
    // their frames around the clients), whose title is the given one.
    Window FindByTitle(const std::string& title) const
    {
        XSync(x, False);
        return Find(DefaultRootWindow(x), title);
    }

    bool Viewable(Window window) const
    {
        XWindowAttributes attributes{};
        return window && XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
    }

    // Whether the input focus is the window or one of its children.
    bool HasFocus(Window window) const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(x, &focus, &revert);
        for (Window w = focus; w && w != PointerRoot;) {
            if (w == window) return true;
            Window root = None, parent = None, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x, w, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            if (parent == root) return false;
            w = parent;
        }
        return false;
    }

    // A key pressed and let go in the window, as its owner reads it.
    void PressKey(Window window, KeySym key) const
    {
        XEvent event{};
        event.xkey.display = x;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(x);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(x, key);
        event.xkey.type = KeyPress;
        XSendEvent(x, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(x, window, True, KeyReleaseMask, &event);
        XFlush(x);
    }

    // Asks the window to close, as a window manager's close button (or its
    // Alt+F4) does.
    void Close(Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
    }

    // Asks the window manager to minimise the window, as a task bar does.
    void Iconify(Window window) const
    {
        XIconifyWindow(x, window, DefaultScreen(x));
        XFlush(x);
    }

private:
    // WM_NAME in whatever encoding it was set (SDL sets UTF8_STRING, which
    // XFetchName does not read).
    std::string TitleOf(Window window) const
    {
        XTextProperty text{};
        std::string title;
        if (XGetWMName(x, window, &text) && text.value) {
            title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return title;
    }

    Window Find(Window parent, const std::string& title) const
    {
        Window root = None, up = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x, parent, &root, &up, &children, &count)) return None;
        Window found = None;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (TitleOf(children[i]) == title) found = children[i];
            if (!found) found = Find(children[i], title);
        }
        if (children) XFree(children);
        return found;
    }

    Display* x;
};

// openbox on the display for the object's life, in a process group of its
// own with its settings and cache in the folder; gone with the object, or
// with the test if the test dies first.
class WindowManager {
public:
    WindowManager(const std::string& display, const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        const std::filesystem::path log = folder / "openbox.log";
        process = fork();
        if (process == 0) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            setenv("XDG_CACHE_HOME", folder.c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (process > 0) setpgid(process, process);
    }
    ~WindowManager()
    {
        if (process <= 0) return;
        kill(-process, SIGKILL);
        WaitForExit(process, std::chrono::seconds(10));
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Waits until it manages the display's windows.
    bool Ready(const Desk& desk, std::chrono::milliseconds limit) const
    {
        return process > 0 && HoldsWithin([&] { return desk.HasWindowManager(); }, limit);
    }

private:
    pid_t process = -1;
};

}  // namespace xtest
