// UIFileText: the number and text conventions shared by the form file and
// every control block: tokens converted as the C library does (the leading
// numeric part, 0 when there is none), 32-bit fields kept modulo 2^32 so that
// every bit survives a round trip, and floats written in their shortest exact
// form ("0.5", "1", "320"), so that a form read and written loses nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class MemoryFile;

// Line end of every form file line.
inline constexpr const char* kUIEol = "\r\n";
// Buffer size of names and file names read from form files; longer values
// are cut to this size less one.
inline constexpr unsigned kUINameSize = 256;

// The low 32 bits of the decimal value at the token's start ("-1" gives
// 0xFFFFFFFF); 0 when the token does not start with a number.
uint32_t UIParseUInt32(const char* token);
inline int32_t UIParseInt(const char* token) { return int32_t(UIParseUInt32(token)); }
float UIParseFloat(const char* token);
// Shortest text that reads back as the same float.
std::string UIFloatText(float value);

// Reads the tokens and quoted strings of a form file into bounded buffers.
class UIFileReader {
public:
    explicit UIFileReader(MemoryFile& file) : file(file) {}
    bool HasData() const;
    const char* Token();
    const char* Quoted();
    int32_t Int() { return UIParseInt(Token()); }
    uint32_t UInt32() { return UIParseUInt32(Token()); }
    float Float() { return UIParseFloat(Token()); }
    MemoryFile& File() { return file; }

private:
    MemoryFile& file;
    char token[kUINameSize] = {};
    char quoted[kUINameSize] = {};
};

class FilePath;

// The file-name part a medium is written under: its own (path may be null),
// else that of the name read, so a missing medium keeps its key.
std::string UIMediaName(const FilePath* path, const std::string& read);

// Writes TAB key TAB, the caller writes the value and the line end.
inline std::ostream& UIKey(std::ostream& out, const char* key) { return out << '\t' << key << '\t'; }
inline std::ostream& UIQuoted(std::ostream& out, const std::string& text) { return out << '"' << text << '"'; }

// Reads a control block up to its "}": the common keys go to the control,
// every other key (with the reader, to take its value) to onKey.
template <class Control, class OnKey>
void UIReadControlBlock(Control& control, MemoryFile& file, OnKey&& onKey)
{
    UIFileReader in(file);
    while (in.HasData()) {
        const std::string key = in.Token();
        if (key == "}") break;
        if (control.ReadCommonProperty(key.c_str(), file)) continue;
        onKey(key, in);
    }
}
