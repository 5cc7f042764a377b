/*
 * Implements the text primitives over (cursor, remaining) pairs, whole-file reads and atomic saves
 * on disk, and MemoryFile, which owns one new[] buffer used either as read data or as a growable
 * write buffer. Reads go through WithReadCursor, which treats freed data as empty and stores the
 * moved cursor back. Writes grow the buffer by doubling and count written bytes, so that Rewind
 * can read them back. Data loaded from disk are replaced by their unwrapped compress33 form, and a
 * decoded image attached to the data is dropped whenever the buffer is written or freed.
 */
#include "core/MemoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/Compress33.h"
#include "core/PathResolver.h"
#include "platform/AtomicFile.h"
#include "platform/ImageFile.h"

char DataArchivePath[260] = {};

// ---------------------------------------------------------------- text reading

void TextReadToken(char* out, const uint8_t*& cursor, int& remaining, unsigned limit)
{
    if (!out || limit == 0) return;
    unsigned stored = 0, examined = 0;
    // limit counts examined bytes, leading whitespace included: with "  ab" and a limit of 4,
    // three bytes are examined and out is "a".
    while (remaining > 0 && examined + 1 < limit) {
        const uint8_t b = *cursor;
        // Bytes compare unsigned, so bytes of 0x80 and above belong to tokens, while NUL and every
        // control byte separate them.
        if (b > 0x20)
            out[stored++] = char(b);
        else if (stored)
            break;
        ++examined;
        ++cursor;
        --remaining;
    }
    out[stored] = '\0';
}

void TextReadQuoted(char* out, const uint8_t*& cursor, int& remaining, unsigned limit, bool* whole)
{
    if (whole) *whole = false;
    if (!out || limit == 0) return;
    unsigned stored = 0;
    bool opened = false, closed = false, kept = true;
    const auto keep = [&](uint8_t b) {
        // One byte stays free for the terminator; a character that does not fit sets kept to
        // false, but reading goes on to the closing quote.
        if (stored + 1 < limit)
            out[stored++] = char(b);
        else
            kept = false;
    };
    while (remaining > 0) {
        const uint8_t b = *cursor;
        if (b == '"') {
            ++cursor;
            --remaining;
            if (opened) {
                closed = true;
                break;
            }
            opened = true;
            continue;
        }
        if (b > 0x20) {
            // A non-blank byte before any opening quote ends the read with an empty result and
            // leaves the cursor on that byte.
            if (!opened) break;
            keep(b);
        } else if (stored) {
            if (b == ' ' || b == '\n') {
                keep(b);
            } else if (b != '\r') {
                // A tab or other control byte ends the string without being consumed, so closed
                // stays false.
                break;
            }
        }
        ++cursor;
        --remaining;
    }
    out[stored] = '\0';
    if (whole) *whole = closed && kept;
}

namespace {
// Whether the text between quotes reads back through TextReadQuoted as it is.
bool QuotedRoundTrips(const std::string& text)
{
    const std::string quoted = '"' + text + '"';
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(quoted.data());
    int remaining = int(quoted.size());
    char read[260];
    TextReadQuoted(read, cursor, remaining, sizeof read);
    // remaining must reach 0, which means the closing quote was consumed; the 260-byte buffer
    // makes 259 characters the longest text that passes.
    return remaining == 0 && text == read;
}
}  // namespace

bool TextQuotedReadsBack(const std::string& name)
{
    // This is stricter than TextQuotedFault: a line break, which does read back, is refused here
    // as well.
    for (const char c : name)
        if (c == '"' || uint8_t(c) < 0x20) return false;
    return QuotedRoundTrips(name);
}

const char* TextQuotedFault(const std::string& text)
{
    if (QuotedRoundTrips(text)) return nullptr;
    if (text.find('"') != std::string::npos) return "holds a double quote";
    for (const char c : text)
        if (uint8_t(c) < 0x20 && c != '\n') return "holds a tab or control character";
    // A leading line break reaches this check because the loop above lets line breaks pass.
    if (!text.empty() && uint8_t(text[0]) <= 0x20) return "begins with a blank";
    return "is longer than 259 characters";
}

void TextSkipWhitespace(const uint8_t*& cursor, int& remaining)
{
    // NUL counts as whitespace here, along with tab, CR, LF and space.
    while (remaining > 0 && (*cursor == 0 || *cursor == '\t' || *cursor == '\n' || *cursor == '\r' || *cursor == ' ')) {
        ++cursor;
        --remaining;
    }
}

void TextAdvance(const uint8_t*& cursor, int& remaining, int n, const uint8_t* start)
{
    const int back = int(cursor - start);
    // The two bounds straddle zero, as std::clamp requires. With the cursor 10 bytes in and 5
    // remaining, n = -20 moves back 10 and n = 8 moves forward 5.
    n = std::clamp(n, -back, std::max(remaining, 0));
    cursor += n;
    remaining -= n;
}

void TextSkipPast(const uint8_t*& cursor, int& remaining, char c, bool lineEnd)
{
    while (remaining > 0 && *cursor != uint8_t(c)) {
        ++cursor;
        --remaining;
    }
    // When c never appears, the cursor stops at the end of the data with remaining 0.
    if (remaining <= 0) return;
    ++cursor;
    --remaining;
    if (lineEnd && remaining >= 2 && cursor[0] == '\r' && cursor[1] == '\n') {
        cursor += 2;
        remaining -= 2;
    }
}

// ---------------------------------------------------------------- files on disk

bool WriteWholeFile(const char* path, const void* data, size_t size)
{
    if (!path || !path[0]) return false;
    return WriteFileAtomically(ResolvePathForWriting(path), data, size);
}

bool WriteWholeFileFrom(const char* path, const std::function<bool(std::FILE*)>& write)
{
    if (!path || !path[0] || !write) return false;
    char* bytes = nullptr;
    size_t size = 0;
    // open_memstream collects the output in a malloc'd buffer that is complete only after fclose,
    // so the file is saved after the close and the buffer is released with free.
    std::FILE* stream = open_memstream(&bytes, &size);
    if (!stream) return false;
    bool ok = write(stream);
    // A failing close, which does the final flush, fails the save even when write succeeded.
    ok = std::fclose(stream) == 0 && ok;
    ok = ok && WriteWholeFile(path, bytes, size);
    std::free(bytes);
    return ok;
}

uint8_t* ReadWholeFile(const char* path, int* outSize)
{
    if (outSize) *outSize = 0;
    if (!path) return nullptr;
    const int fd = ::open(ResolvePathForReading(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    uint8_t* data = nullptr;
    // Only regular files of up to INT_MAX bytes are read, because the size is handed back as an
    // int; anything else gives null with *outSize at 0.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= INT_MAX) {
        const size_t length = size_t(st.st_size);
        // nothrow turns an allocation failure into a null result; an empty file still gets a
        // one-byte buffer.
        data = new (std::nothrow) uint8_t[length ? length : 1];
        size_t got = 0;
        while (data && got < length) {
            const ssize_t r = ::read(fd, data + got, length - got);
            if (r <= 0) {
                if (r < 0 && errno == EINTR) continue;
                delete[] data;  // the file shrank or the read failed
                data = nullptr;
                break;
            }
            got += size_t(r);
        }
        if (data && outSize) *outSize = int(length);
    }
    ::close(fd);
    return data;
}

bool FileExists(const char* path)
{
    if (!path) return false;
    // Opening the file, rather than only calling stat, makes a file that cannot be read count as
    // absent.
    const int fd = ::open(ResolvePathForReading(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------- MemoryFile

MemoryFile::MemoryFile(const char* path)
{
    // A path too long for name leaves the file empty, with no buffer and size 0.
    if (!path || std::strlen(path) >= sizeof name) return;
    int length = 0;
    uint8_t* data = ReadWholeFile(path, &length);
    if (!data) return;
    SetName(path);
    buffer = cursor = data;
    size = remaining = length;
    // Unwrapping replaces the buffer, so size and remaining afterwards are those of the unwrapped
    // data.
    UnwrapIfCompressed();
}

void MemoryFile::UnwrapIfCompressed()
{
    if (buffer && IsCompressed(buffer, unsigned(size))) Uncompress(buffer, unsigned(size));
}

MemoryFile::MemoryFile(void* data, int dataSize)
    : cursor(static_cast<uint8_t*>(data)), remaining(dataSize), buffer(static_cast<uint8_t*>(data)), size(dataSize)
{
    // Null data or a negative size read as empty; non-null data are still owned and deleted.
    if (!buffer || size < 0) remaining = size = 0;
}

MemoryFile::MemoryFile(int capacity)
{
    size = capacity < 512 ? 512 : capacity;  // a negative capacity is no request for gigabytes
    buffer = cursor = new uint8_t[size_t(size)];
    remaining = size;
}

MemoryFile::~MemoryFile() { Free(); }

void MemoryFile::SetDecodedImage(std::unique_ptr<DecodedImage> image) { decodedImage = std::move(image); }

void MemoryFile::Free()
{
    decodedImage.reset();
    // The cursor and counters keep their values; reads and writes test buffer and treat the file
    // as empty.
    delete[] buffer;
    buffer = nullptr;
}

void MemoryFile::SetName(const char* newName) { std::snprintf(name, sizeof name, "%s", newName ? newName : ""); }

// Applies a text primitive to this file's cursor. Freed data read as empty.
template <class F>
void MemoryFile::WithReadCursor(F f)
{
    if (!buffer) remaining = 0;
    const uint8_t* c = cursor;
    f(c, remaining);
    cursor = const_cast<uint8_t*>(c);
}

void MemoryFile::ReadToken(char* out, unsigned limit)
{
    WithReadCursor([&](const uint8_t*& c, int& r) { TextReadToken(out, c, r, limit); });
}

void MemoryFile::ReadQuoted(char* out, unsigned limit, bool* whole)
{
    WithReadCursor([&](const uint8_t*& c, int& r) { TextReadQuoted(out, c, r, limit, whole); });
}

void MemoryFile::SkipPast(char c, bool lineEnd)
{
    WithReadCursor([&](const uint8_t*& cur, int& r) { TextSkipPast(cur, r, c, lineEnd); });
}

void MemoryFile::Skip(int n)
{
    WithReadCursor([&](const uint8_t*& c, int& r) { TextAdvance(c, r, n, buffer); });
}

void MemoryFile::Read(void* dest, int n)
{
    if (n <= 0 || !dest) return;
    if (!buffer) remaining = 0;
    // With remaining at 3 and n at 8, this copies 3 bytes, zeroes the other 5 and leaves remaining
    // at 0.
    const int take = std::min(n, std::max(remaining, 0));
    if (take > 0) std::memcpy(dest, cursor, size_t(take));
    if (take < n) std::memset(static_cast<uint8_t*>(dest) + take, 0, size_t(n - take));
    cursor += take;
    remaining -= take;
}

bool MemoryFile::ReadExact(void* dest, int n)
{
    // An n of 0 succeeds even on a file without data; on failure the cursor does not move.
    if (n < 0 || !dest || n > GetRemaining() || (n > 0 && !buffer)) {
        failed = true;
        return false;
    }
    Read(dest, n);
    return true;
}

void MemoryFile::Rewind()
{
    // After 100 bytes are written into a 512-byte buffer, remaining becomes 100, so exactly the
    // written bytes read back.
    cursor = buffer;
    failed = false;
    // Data rewritten over itself count twice in written: never beyond the buffer.
    remaining = buffer ? std::min(written ? written : size, size) : 0;
}

void MemoryFile::Write(const void* data, int n)
{
    if (n <= 0 || !data) return;
    decodedImage.reset();
    const int64_t offset = buffer ? BytesBeforeCursor() : 0;
    int64_t capacity = buffer ? size : 0;
    // The >= keeps one byte free: writing 12 bytes at offset 500 of a 512-byte buffer grows it to
    // 1024 bytes.
    if (offset + n >= capacity) {
        // Double until one free byte stays after the write.
        if (capacity < 512) capacity = 512;
        while (offset + n >= capacity) capacity *= 2;
        // A write that would need more than INT_MAX bytes is dropped whole, and the data stay as
        // they were.
        if (capacity > INT_MAX) return;
        uint8_t* grown = new uint8_t[size_t(capacity)];
        // Growth keeps only the bytes before the cursor; bytes after it in the old buffer are not
        // carried over.
        if (offset) std::memcpy(grown, buffer, size_t(offset));
        delete[] buffer;
        buffer = grown;
        cursor = grown + offset;
        size = int(capacity);
    }
    std::memcpy(cursor, data, size_t(n));
    cursor += n;
    // remaining now counts the free room after the cursor, not unread data.
    remaining = int(size - offset - n);
    written += n;
}

void MemoryFile::WriteString(const char* text)
{
    if (text) Write(text, int(std::strlen(text)));
}

bool MemoryFile::SaveRaw(const char* path) const
{
    // Only the bytes from the start to the cursor are saved, so the spare capacity of a write
    // buffer is left out.
    return WriteWholeFile(path, buffer, buffer ? size_t(BytesBeforeCursor()) : 0);
}

bool MemoryFile::SaveCompressed(const char* path) const
{
    // A valid pointer stands in for zero bytes when the file has no buffer.
    static const uint8_t none = 0;
    return WriteWholeFileFrom(path, [&](std::FILE* f) {
        return WriteCompress33(f, buffer ? buffer : &none, buffer ? size_t(BytesBeforeCursor()) : 0);
    });
}

bool MemoryFile::IsCompressed(const void* data, unsigned dataSize) { return HasCompressTag(data, dataSize); }

void MemoryFile::Uncompress(const void* data, unsigned dataSize)
{
    int length = 0;
    // Unwrapping must come before Free, because data may point into this file's own buffer, as
    // UnwrapIfCompressed passes it; a failed unwrap leaves the file empty.
    uint8_t* unwrapped = UnwrapCompress33(static_cast<const uint8_t*>(data), dataSize, &length);
    Free();
    buffer = cursor = unwrapped;
    size = remaining = unwrapped ? length : 0;
}
