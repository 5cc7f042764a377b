#include "platform/HeldTempFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeldFile = "held";
constexpr size_t kUniqueLength = 6;  // mkdtemp's XXXXXX

int Flock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// The lock folders of the prefix are made and cleared under, held while the
// object lives. Without its file (another user's, say) nothing is cleared.
class MakeLock {
public:
    MakeLock(const fs::path& temp, const std::string& prefix)
    {
        const std::string path = (temp / (prefix + "folders.lock")).string();
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Another user's file in a sticky folder cannot be opened to create.
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && Flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~MakeLock()
    {
        if (fd >= 0) ::close(fd);
    }
    MakeLock(const MakeLock&) = delete;
    MakeLock& operator=(const MakeLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

bool IsFolderOfPrefix(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Whether no live process holds the folder (the make lock held). A folder
// without its "held" file was left between its making and its lock, or by
// a run that took no lock.
bool IsUnheld(const fs::path& folder, int* fdOut)
{
    *fdOut = -1;
    const int fd = ::open((folder / kHeldFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Kept locked until the folder is gone.
    *fdOut = fd;
    return true;
}

int RemoveUnheldIn(const fs::path& temp, const std::string& prefix)
{
    std::error_code error;
    fs::directory_iterator it(temp, error);
    if (error) return 0;
    int removed = 0;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!IsFolderOfPrefix(name, prefix)) continue;
        struct stat st {};
        // A link of that name is not followed, and another user's folder is theirs.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        int fd = -1;
        if (!IsUnheld(entry.path(), &fd)) continue;
        fs::remove_all(entry.path(), error);
        if (!error) ++removed;
        if (fd >= 0) ::close(fd);
    }
    return removed;
}

}  // namespace

int RemoveUnheldTempFolders(const std::string& prefix)
{
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error || prefix.empty()) return 0;
    MakeLock lock(temp, prefix);
    return lock.Held() ? RemoveUnheldIn(temp, prefix) : 0;
}

HeldTempFolder::HeldTempFolder(const std::string& prefix)
{
    std::error_code failure;
    const fs::path temp = fs::temp_directory_path(failure);
    if (failure) {
        error = failure.value();
        return;
    }
    MakeLock lock(temp, prefix);
    if (lock.Held()) RemoveUnheldIn(temp, prefix);
    std::string name = (temp / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(name.data())) {
        error = errno;
        return;
    }
    const int fd =
        ::open((fs::path(name) / kHeldFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || Flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        if (fd >= 0) ::close(fd);
        fs::remove_all(name, failure);
        return;
    }
    heldFd = fd;
    path = name;
}

HeldTempFolder::~HeldTempFolder()
{
    // Removed while still held: no cleaner can take a folder that is going.
    if (!path.empty()) {
        std::error_code error;
        fs::remove_all(path, error);
    }
    if (heldFd >= 0) ::close(heldFd);
}
