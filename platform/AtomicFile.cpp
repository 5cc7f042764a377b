#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool (*g_checkpoint)(const std::string&) = nullptr;

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The rename is an entry of the folder: flush the folder too. A folder that
// cannot be opened for reading (an odd file system) does not fail the save,
// the data already are on disk.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string AtomicTempPath(const std::string& path) { return path + ".tmp"; }

void SetAtomicWriteCheckpoint(bool (*proceed)(const std::string& path)) { g_checkpoint = proceed; }

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    if (path.empty() || path.back() == '/' || (!data && size > 0)) return false;
    const std::string temp = AtomicTempPath(path);
    // O_TRUNC replaces what an interrupted earlier save left behind.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // A file the player made private stays private.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && g_checkpoint && !g_checkpoint(path)) return false;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The caller may say why: the cause, not the clean-up's outcome.
        const int cause = errno;
        ::unlink(temp.c_str());
        errno = cause;
        return false;
    }
    SyncFolderOf(path);
    return true;
}
