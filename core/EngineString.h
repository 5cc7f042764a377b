// EngineString: the engine's narrow string, a std::string with number and
// vector formatting, case-insensitive comparison, number conversion and the
// backslash-n expansion that texts read from files go through.
#pragma once

#include <string>

#include "core/MathTypes.h"

class EngineString : public std::string {
public:
    EngineString() = default;
    EngineString(const EngineString&) = default;
    EngineString(EngineString&&) = default;
    EngineString& operator=(const EngineString&) = default;
    EngineString& operator=(EngineString&&) = default;
    // Copies into the string's own storage (null gives ""): a text no longer
    // than one held before allocates nothing.
    EngineString& operator=(const char* s)
    {
        assign(s ? s : "");
        return *this;
    }
    EngineString(const std::string& s) : std::string(s) {}
    EngineString(const char* s) : std::string(s ? s : "") {}
    EngineString(char c, int count) : std::string(count > 0 ? size_t(count) : 0, c) {}
    explicit EngineString(int value);
    explicit EngineString(long value);
    // Fixed-point with 0 to 4 decimals; other precisions are clamped into that range.
    EngineString(float value, int precision);
    EngineString(const D3DXVECTOR2& v, int precision);
    EngineString(const D3DXVECTOR3& v, int precision);
    EngineString(const D3DXQUATERNION& q, int precision);

    void Erase(int position, int count);
    void Insert(int position, const EngineString& s);
    void Insert(int position, const char* s);
    void Replace(int position, int count, const char* s);
    EngineString Substr(int position, int count) const;
    // Every backslash followed by 'n' becomes one newline; returns the new length.
    int ExpandNewlines();

    EngineString operator+(const EngineString& s) const;
    EngineString operator+(const char* s) const;
    // Appending NUL leaves the string as it was.
    EngineString operator+(char c) const;
    void Append(const char* s);

    bool operator==(const EngineString& s) const { return compare(s) == 0; }
    bool operator==(const char* s) const { return Equals(s); }
    // Against a plain std::string: without it std's operator== matches as well
    // and stricter compilers refuse the comparison as ambiguous.
    bool operator==(const std::string& s) const { return compare(s) == 0; }
    bool Equals(const char* s) const;
    bool EqualsNoCase(const EngineString& s) const;
    bool EqualsNoCase(const char* s) const;

    int ToInt() const;
    float ToFloat() const;
    int Length() const { return int(size()); }
    // Drops the last character (if any) and returns a copy of the result.
    EngineString RemoveLastChar();
    const char* CStr() const { return c_str(); }
};

// ASCII-only, locale-free letter-case folding used by every name comparison.
inline char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares two C strings ignoring ASCII letter case; true when equal.
bool EqualsNoCase(const char* a, const char* b);
// Compares the first n characters of a and b ignoring ASCII case (stops at a
// NUL of either, like strncasecmp); true when equal.
bool EqualsNoCaseN(const char* a, const char* b, size_t n);
