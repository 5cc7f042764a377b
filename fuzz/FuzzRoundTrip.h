// Round-trip check shared by the text-format fuzz targets: the input is read
// and written, and the written text read and written twice more; the second
// and third texts must agree (the first write may still normalise the input).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/MemoryFile.h"

// A memory file owning a copy of the bytes.
inline MemoryFile* FuzzFile(const void* data, size_t size)
{
    auto* bytes = new uint8_t[size ? size : 1];
    std::memcpy(bytes, data, size);
    return new MemoryFile(bytes, int(size));
}

// readWrite(MemoryFile&) returns the text written after reading the file.
template <class ReadWrite>
void CheckRoundTrip(const uint8_t* data, size_t size, ReadWrite readWrite)
{
    auto pass = [&](const void* bytes, size_t n) {
        MemoryFile* file = FuzzFile(bytes, n);
        std::string text = readWrite(*file);
        delete file;
        return text;
    };
    const std::string first = pass(data, size);
    const std::string second = pass(first.data(), first.size());
    if (pass(second.data(), second.size()) != second) __builtin_trap();
}
