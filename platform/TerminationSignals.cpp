#include "platform/TerminationSignals.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace {
// A handler may only touch lock-free atomics.
std::atomic<int> g_requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int) { g_requests.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

void PlatformInstallTerminationHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
    // A write to a closed pipe or socket fails with EPIPE where it happens;
    // it must not end the program unsaved.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void PlatformCatchTerminationSignals()
{
    // SDL would turn the signals into SDL_QUIT, which reaches the window as a
    // close request and so the quit question; nobody may be there to answer.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    PlatformInstallTerminationHandlers();
}

bool PlatformTakeTerminationRequest() { return g_requests.exchange(0, std::memory_order_relaxed) > 0; }

bool PlatformTerminationRequested() { return g_requests.load(std::memory_order_relaxed) > 0; }
