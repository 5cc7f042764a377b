// MemoryFile: the one file abstraction of the engine. A loader reads a whole
// file into memory (found through the media lookup, core/FilePath.h) and parses it with the
// cursor (tokens, quoted strings, skips, raw reads); a saver appends to it as
// a growable write buffer and writes it to disk raw or compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "core/MathTypes.h"

struct DecodedImage;

// Path of the data archive "Data.kzf" in the start-up folder, filled in by the
// program entry; empty means there is no data archive to search.
extern char DataArchivePath[260];

// Text primitives over a (cursor, remaining) pair; they never read past the
// data. Bytes compare as unsigned 8-bit values.

// Next token of bytes above space; at most limit - 1 bytes examined (leading
// whitespace included). The delimiter stays under the cursor.
void TextReadToken(char* out, const uint8_t*& cursor, int& remaining, unsigned limit);
// Next double-quoted string: no escapes, CR dropped, a TAB or other control
// byte ends it. Characters beyond limit - 1 are dropped up to the closing quote.
// With whole, whether the string read whole: it opened and closed with its
// quotes and every character of it was kept.
void TextReadQuoted(char* out, const uint8_t*& cursor, int& remaining, unsigned limit, bool* whole = nullptr);
// Whether a name written between quotes reads back through TextReadQuoted as
// the same name (no quote or control byte in it, no blank in front, at most
// 259 bytes): the files that name others by it can store it.
bool TextQuotedReadsBack(const std::string& name);
// Why a text written between quotes would not read back through
// TextReadQuoted as the same text, as the end of "a name that ...": "holds a
// double quote", "holds a tab or control character" (a line break inside
// reads back), "begins with a blank" (a blank or line break in front is
// dropped), "is longer than 259 characters". Null when it reads back.
const char* TextQuotedFault(const std::string& text);
void TextSkipWhitespace(const uint8_t*& cursor, int& remaining);
// Moves by n bytes, never outside [start, end]; start is the data's first byte.
void TextAdvance(const uint8_t*& cursor, int& remaining, int n, const uint8_t* start);
// Past the next c; with lineEnd also past a CR LF right after it.
void TextSkipPast(const uint8_t*& cursor, int& remaining, char c, bool lineEnd);

// Reads a whole regular file (media path, resolved on disk); new[] buffer or
// null. *outSize gets its length; an empty file gives a non-null buffer.
uint8_t* ReadWholeFile(const char* path, int* outSize);
// The file exists as a regular file that can be opened for reading.
bool FileExists(const char* path);

// Saves bytes as a file (media path, resolved for writing) through the one
// atomic writer (platform/AtomicFile.h): the whole new file, or on failure
// the old one untouched and false.
bool WriteWholeFile(const char* path, const void* data, size_t size);
// The same for savers that print into a stream: what write puts into the
// stream becomes the file, when it returns true.
bool WriteWholeFileFrom(const char* path, const std::function<bool(std::FILE*)>& write);

class MemoryFile {
public:
    // Reads the one file at path (a media path, resolved on disk); wrapped
    // data arrive unwrapped. Finding media by name is FindMediaFile's work.
    explicit MemoryFile(const char* path);
    // Takes ownership of data (new[]) for reading.
    MemoryFile(void* data, int size);
    // Write buffer of at least 512 bytes.
    explicit MemoryFile(int capacity);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    void Free();

    bool HasData() const { return remaining > 0; }
    // Bytes from the cursor to the end of the data.
    int GetRemaining() const { return remaining > 0 ? remaining : 0; }
    int GetSize() const { return size; }
    uint8_t* GetCursor() const { return cursor; }
    uint8_t* GetData() const { return buffer; }
    const char* GetName() const { return name; }
    void SetName(const char* newName);

    void ReadToken(char* out, unsigned limit);
    void ReadQuoted(char* out, unsigned limit, bool* whole = nullptr);
    void SkipPast(char c, bool lineEnd);
    // Raw reads stay inside the data: a read past the end copies what is left
    // and zero-fills the rest of the destination.
    void Skip(int n);
    void Read(void* dest, int n);
    // All or nothing: when fewer than n bytes remain nothing is read, the
    // destination stays as it was and the file is marked failed (until
    // Rewind). The game reads its records this way.
    bool ReadExact(void* dest, int n);
    bool HasFailed() const { return failed; }
    // A reader that finds its data damaged marks the file failed the same way.
    void MarkFailed() { failed = true; }
    void ReadInt32(int* value) { Read(value, 4); }
    void ReadVector3(D3DXVECTOR3* v) { Read(v, 12); }
    void Rewind();

    void Write(const void* data, int n);
    void WriteString(const char* text);
    // Both report whether the file was written; the memory file is unchanged either way.
    bool SaveRaw(const char* path) const;
    bool SaveCompressed(const char* path) const;

    static bool IsCompressed(const void* data, unsigned size);
    void Uncompress(const void* data, unsigned size);
    // Unwraps data read in compressed form; plain data stay as they are.
    void UnwrapIfCompressed();

    // The pixels decoded from exactly these bytes by whoever read them ahead
    // (the archive's read-ahead), handed over with them; null when nobody
    // did. Dropped as soon as the data change.
    void SetDecodedImage(std::unique_ptr<DecodedImage> image);
    const DecodedImage* GetDecodedImage() const { return decodedImage.get(); }

private:
    template <class F>
    void WithReadCursor(F f);
    int BytesBeforeCursor() const { return int(cursor - buffer); }

    uint8_t* cursor = nullptr;
    int remaining = 0;
    uint8_t* buffer = nullptr;
    int size = 0;
    int written = 0;
    char name[260] = {};
    bool failed = false;
    std::unique_ptr<DecodedImage> decodedImage;
};
