// ByteOrderMark: the UTF-8 byte-order mark some editors put in front of a
// text file. It is no part of the file's first line, and the text readers
// pass over it.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";
inline constexpr size_t kUtf8ByteOrderMarkLength = 3;

// The mark's length when the data begin with it, else 0.
inline size_t ByteOrderMarkLength(const void* data, size_t size)
{
    return data && size >= kUtf8ByteOrderMarkLength &&
            std::memcmp(data, kUtf8ByteOrderMark, kUtf8ByteOrderMarkLength) == 0
        ? kUtf8ByteOrderMarkLength
        : 0;
}
