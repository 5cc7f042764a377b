/*
 * Keeps one running instance per lock name: the constructor installs a SIGUSR1 handler, then takes
 * an exclusive non-blocking flock on a lock file in the runtime folder and writes its process id
 * into it. A later start that finds the lock held can signal the holder through ActivateOwner. The
 * holder learns of it by calling SingleInstanceTakeActivation, which clears the flag. The lock
 * lasts as long as the descriptor stays open.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
volatile std::sig_atomic_t g_activationRequested = 0;

void OnActivationSignal(int) { g_activationRequested = 1; }
}  // namespace

bool SingleInstanceTakeActivation()
{
    if (!g_activationRequested) return false;
    g_activationRequested = 0;
    return true;
}

const char* SingleInstanceFolder()
{
    // Static so the returned pointer outlives the call; each call recomputes it from the
    // environment.
    static std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        folder = runtime;
    } else {
        std::error_code ec;
        folder = std::filesystem::temp_directory_path(ec).string();
        if (ec || folder.empty()) folder = "/tmp";
    }
    return folder.c_str();
}

SingleInstanceLock::SingleInstanceLock(const char* name)
{
    // Caught before the lock is taken: a holder is always ready for the signal.
    struct sigaction action {};
    action.sa_handler = OnActivationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);

    path = std::string(SingleInstanceFolder()) + "/" + (name ? name : "instance") + ".lock";
    lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file we cannot tell; run rather than refuse to start.
    if (lockFd < 0) return;
    int rc;
    do {
        rc = ::flock(lockFd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        alreadyExists = (errno == EWOULDBLOCK);
        ::close(lockFd);
        lockFd = -1;
        return;
    }
    char pid[32];
    const int length = std::snprintf(pid, sizeof pid, "%ld\n", long(::getpid()));
    // Without the id a second start can only leave; the lock holds either way.
    if (::ftruncate(lockFd, 0) == 0) {
        const ssize_t written = ::pwrite(lockFd, pid, size_t(length), 0);
        (void)written;
    }
}

bool SingleInstanceLock::ActivateOwner() const
{
    if (!alreadyExists) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (n <= 0) return false;
    const long pid = std::strtol(text, nullptr, 10);
    // A zero, negative or own id signals nobody.
    if (pid <= 0 || pid == long(::getpid())) return false;
    return ::kill(pid_t(pid), SIGUSR1) == 0;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (lockFd >= 0) ::close(lockFd);
}
