// HeldTempFolder: a private folder of one run under the temp folder ($TMPDIR,
// else /tmp), named <prefix>XXXXXX and removed with the object. While the
// object lives its run holds an flock on the file "held" inside the folder.
// A run that is killed cannot remove its folder, but its lock goes with its
// process: the next run with the same prefix removes every such folder of
// the user's that no live process holds (RemoveUnheldTempFolders).
//
// Folders are made and cleared under one more lock, on "<prefix>folders.lock"
// in the temp folder, so a cleaner never meets a folder half made (made, but
// its lock not yet taken). Only real folders of the exact name pattern,
// owned by the user, are ever removed, each with what is inside it; links
// are removed as links, never followed.
#pragma once

#include <string>

class HeldTempFolder {
public:
    // Clears the unheld folders of the prefix, then makes and holds a new one.
    explicit HeldTempFolder(const std::string& prefix);
    // Removes the folder, then lets its lock go.
    ~HeldTempFolder();
    HeldTempFolder(const HeldTempFolder&) = delete;
    HeldTempFolder& operator=(const HeldTempFolder&) = delete;

    // The folder's path; empty when it could not be made.
    const std::string& GetPath() const { return path; }
    // Why it could not be made (an errno value), 0 when it was.
    int GetError() const { return error; }

private:
    std::string path;
    int heldFd = -1;
    int error = 0;
};

// Removes the user's folders <prefix>XXXXXX in the temp folder that no live
// process holds, with their contents. The number removed.
int RemoveUnheldTempFolders(const std::string& prefix);
