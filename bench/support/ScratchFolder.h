// ScratchFolder: a benchmark run's own folder under the temporary folder,
// made fresh under a unique name and removed with everything in it when it
// goes, so that runs side by side never write into or remove each other's.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFolder {
    // prefix: the start of the folder's name ("vantrel-bench-forms").
    explicit ScratchFolder(const std::string& prefix)
    {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(name.data())) path = name;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    std::filesystem::path path;
};
