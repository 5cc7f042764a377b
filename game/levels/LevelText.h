// LevelText: what the level and script files share. Both are text files of
// whitespace-separated tokens with counted blocks in braces, found as the
// level's media are found, read leniently and written with CR LF line ends
// and "C" locale numbers through the atomic writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class FilePath;
class MediaArchive;
class MemoryFile;

// The archive's entry of that name when the archive has one, else the media
// lookup's file (the name, then the folder); file names where it was found.
// Null, with nothing logged and file untouched, when found nowhere or empty.
std::unique_ptr<MemoryFile> OpenLevelText(const char* name, const char* folder, MediaArchive* archive, FilePath& file);
// Whether a file naming name between quotes, read with that folder and
// archive, reads the file that file names again (any file of that name when
// file is empty): the archive's entry when the archive has one of that name,
// else the first file of the media lookup on disk. False for a name the
// reader would not read back as written.
bool LevelTextFinds(const char* name, const char* folder, MediaArchive* archive, const FilePath& file);
// The name under which a read with that folder and archive finds the file
// that file names again: its file name where that finds it, else its path
// from the folder ("Waves\Storm.txt", "..\Mine\Wave.txt") where that does;
// empty when neither does.
std::string LevelTextName(const FilePath& file, const char* folder, MediaArchive* archive);

// The whole file from what write prints, or nothing: false when the path is
// empty, the printing fails or the file cannot be written (the old file then
// stays as it was).
bool WriteLevelText(const char* path, const std::function<void(std::FILE*)>& write);

// Tokens of a level or script file. Numbers convert from their leading
// numeric characters (core/Numbers.h): "12abc" is 12, "x" is 0, and a
// missing number is 0. The reader keeps whether the text read so far is
// whole (IsWhole): what it was asked to read was there as the format has it.
class LevelTextReader {
public:
    explicit LevelTextReader(MemoryFile& file_) : file(file_) {}

    bool HasData() const;
    // The next token (at most 255 characters); empty at the end of the data.
    std::string_view Token();
    // A key's value: a number, or a quoted string (at most 259 characters).
    // A value missing at the end of the data, a string without its quotes or
    // longer than that, leaves the text not whole.
    int Int();
    float Float();
    std::string Quoted();

    // A block's entries: OpenBlock moves past the "{"; InBlock is true while
    // an entry follows (not the closing "}", not the end of the data), so a
    // count that claims more entries than the block holds reads only those
    // there are; CloseBlock moves past the "}". Inside an entry, BlockFloat
    // reads a number without taking the block's "}" (missing numbers are 0).
    // A "{" or "}" that is not the next thing there, or an entry cut short,
    // leaves the text not whole.
    void OpenBlock();
    bool InBlock();
    float BlockFloat();
    void CloseBlock();
    // Whether the next entry is a quoted string (past the blanks before it).
    bool AtQuoted();

    // Whether the text read so far is whole.
    bool IsWhole() const { return whole; }
    // What the reader found is not as the format has it: a token that is no
    // key of the file, a block with fewer entries than its count.
    void NotWhole() { whole = false; }
    // A key the file may hold that its reader passes over: its value (one
    // token, or a quoted string) is checked as Int or Quoted would read it,
    // but not taken, so the tokens that follow are read as before.
    void PassOver(bool quoted);
    // Whether the token read last lies inside the value passed over last.
    bool InPassedValue() const;

private:
    void SkipBlanks();
    // The next non-blank byte is c; the text is not whole when it is not.
    void Expect(char c);

    MemoryFile& file;
    char token[256] = {};
    bool whole = true;
    const uint8_t* passedEnd = nullptr;  // where the value passed over last ends
};
