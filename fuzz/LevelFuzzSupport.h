// What the level fuzz targets share: a folder of their own for the level
// files a target writes, and the text a writer prints, caught in memory.
// (The working folder stays: libFuzzer reads its corpus by relative path.)
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh temporary folder, made once per process.
inline const std::string& LevelFuzzFolder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "vantrel-fuzz-levels-XXXXXX").string();
        if (!::mkdtemp(path.data())) std::abort();
        return path;
    }();
    return folder;
}

// What write prints into a stream.
template <class Write>
std::string PrintedText(Write write)
{
    char* bytes = nullptr;
    size_t size = 0;
    std::FILE* out = ::open_memstream(&bytes, &size);
    if (!out) std::abort();
    write(out);
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}
