// One running instance per user session: an flock'ed lock file in
// $XDG_RUNTIME_DIR (else the temp folder). The lock lasts as long as the
// object; a crashed holder's lock goes with its process. The holder writes
// its process id into the file, so that a second start can ask it to bring
// its window to the front (SIGUSR1, caught by every instance).
#pragma once

#include <string>

class SingleInstanceLock {
public:
    // name: file name of the lock, e.g. a fixed GUID.
    explicit SingleInstanceLock(const char* name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process held the lock when this object was made.
    bool AlreadyExists() const { return alreadyExists; }
    // Asks the holder to show its window again; false when it cannot be reached.
    bool ActivateOwner() const;

private:
    std::string path;
    int lockFd = -1;
    bool alreadyExists = false;
};

// The folder lock files go into.
const char* SingleInstanceFolder();
// True once after another start asked this instance to come to the front.
bool SingleInstanceTakeActivation();
