// Compress33: the zlib helpers of the media files and the "compress33"
// wrapper of single compressed files: the ASCII tag "compress33", the
// uncompressed size (32-bit little-endian) and one zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr char kCompressTag[] = "compress33";
constexpr int kCompressTagLength = 10;
constexpr int kCompressHeaderLength = 14;

// Largest uncompressed size any stored header may claim. Media are far
// smaller; the cap keeps a lying header from asking for gigabytes.
constexpr uint32_t kMaxUncompressedSize = 256u << 20;

// Deflate cannot expand data more than 1032 to 1 (a 258-byte match in two
// bits at best; zlib itself reaches about 1029); a stored size beyond
// what the stream could hold is a lie and is refused before allocating.
bool StoredSizePlausible(size_t compressedLength, uint32_t storedSize);

// Inflates one zlib stream into a new buffer of storedSize bytes (caller
// owns it, delete[]). The reported length goes to *outLength. With exact set
// the stream must produce exactly storedSize bytes; otherwise fewer are
// accepted. Null on a corrupt stream, an implausible size or too little room.
uint8_t* InflateStored(const uint8_t* src, size_t srcLength, uint32_t storedSize, bool exact, int* outLength);

// True when the data are at least 14 bytes and start with the tag.
bool HasCompressTag(const void* data, size_t size);

// True when the data are at least 14 bytes and start with the tag with one
// byte of it changed, as damage leaves it; no wrapper the writers make, nor
// data they write raw, begins so (WriteRawUnambiguous wraps such data).
bool HasDamagedCompressTag(const void* data, size_t size);

// Unwraps a "compress33" block: new buffer (delete[]) and its size, or null
// when the stream is corrupt or does not give exactly the stored size.
uint8_t* UnwrapCompress33(const uint8_t* data, size_t size, int* outLength);

// What can be had of a wrapper UnwrapCompress33 refuses: the bytes the stream
// gives before it breaks off or ends. *checked tells whether the stream ended
// and the check at its end holds, so that only bytes in front of the stream
// (a damaged tag, stored size or two-byte zlib header, which do not stop it)
// were wrong: then every byte of it comes, whatever the stored size says.
// Otherwise no more than the stored size comes (nor than the stream could
// hold), and the bytes may be the damaged ones. *whole tells whether what
// came is the stored size exactly. Empty without the tag, whole or damaged.
std::vector<uint8_t> SalvageCompress33(const uint8_t* data, size_t size, bool* whole, bool* checked = nullptr);

// Writes data wrapped as "compress33" to an open file (zlib's one-call
// compression); when compression fails the data go out as WriteRawUnambiguous
// writes them, so the file still reads back as exactly these bytes.
bool WriteCompress33(std::FILE* f, const uint8_t* data, size_t n);

// Writes data raw unless they could be taken for a wrapper, whole or damaged
// (14 bytes or more beginning with the tag, or with the tag one byte off);
// those are written as a stored-block wrapper, which every reader unwraps
// back to the same bytes.
bool WriteRawUnambiguous(std::FILE* f, const uint8_t* data, size_t n);
