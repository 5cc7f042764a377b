// One running instance per user session: an flock'ed lock file in
// $XDG_RUNTIME_DIR (else the temp folder). The lock lasts as long as the
// object; a crashed holder's lock goes with its process.
#pragma once

class SingleInstanceLock {
public:
    // name: file name of the lock, e.g. a fixed GUID.
    explicit SingleInstanceLock(const char* name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another process held the lock when this object was made.
    bool AlreadyExists() const { return m_alreadyExists; }

private:
    int m_fd = -1;
    bool m_alreadyExists = false;
};

// The folder lock files go into.
const char* SingleInstanceFolder();
