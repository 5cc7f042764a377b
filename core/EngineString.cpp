/*
 * Builds EngineString's formatted forms and its editing calls, clamping int positions into the
 * string before they reach std::string, so bad positions act on the start or end instead of
 * throwing. Null C strings count as no text.
 */
#include "core/EngineString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int ClampPrecision(int precision) { return precision < 0 ? 0 : (precision > 4 ? 4 : precision); }

// Formats count floats as "%.Nf" joined by ", ".
std::string JoinFixed(const float* values, int count, int precision)
{
    std::string out;
    char buf[64];
    for (int i = 0; i < count; ++i) {
        // The precision is clamped for each value, so precision 7 prints 2.5f as "2.5000".
        std::snprintf(buf, sizeof buf, "%.*f", ClampPrecision(precision), double(values[i]));
        if (i) out += ", ";
        out += buf;
    }
    return out;
}

// Negative positions give 0, and positions past the end give the length.
size_t ClampPos(const std::string& s, int position) { return position < 0 ? 0 : std::min(size_t(position), s.size()); }

}  // namespace

EngineString::EngineString(int value) : std::string(std::to_string(value)) {}
EngineString::EngineString(long value) : std::string(std::to_string(int(value))) {}

EngineString::EngineString(float value, int precision) : std::string(JoinFixed(&value, 1, precision)) {}

// Reads consecutive floats starting at x: (1, 2.5) at precision 1 gives "<1.0, 2.5>".
EngineString::EngineString(const D3DXVECTOR2& v, int precision) : std::string("<" + JoinFixed(&v.x, 2, precision) + ">")
{}

EngineString::EngineString(const D3DXVECTOR3& v, int precision) : std::string("<" + JoinFixed(&v.x, 3, precision) + ">")
{}

EngineString::EngineString(const D3DXQUATERNION& q, int precision)
    : std::string("Q<" + JoinFixed(&q.x, 4, precision) + ">")
{}

void EngineString::Erase(int position, int count)
{
    // std::string cuts a count that reaches past the end: Erase(2, 100) on "abcdef" leaves "ab".
    if (count > 0) erase(ClampPos(*this, position), size_t(count));
}

void EngineString::Insert(int position, const EngineString& s) { insert(ClampPos(*this, position), s); }

void EngineString::Insert(int position, const char* s)
{
    if (s) insert(ClampPos(*this, position), s);
}

void EngineString::Replace(int position, int count, const char* s)
{
    // With a negative count this only inserts s at the position.
    replace(ClampPos(*this, position), count < 0 ? 0 : size_t(count), s ? s : "");
}

EngineString EngineString::Substr(int position, int count) const
{
    return EngineString(substr(ClampPos(*this, position), count < 0 ? npos : size_t(count)));
}

int EngineString::ExpandNewlines()
{
    size_t i = 0;
    // i stays put after a replacement, and the newline now at i fails the test. A backslash before
    // another backslash does not escape it: backslash, backslash, n becomes a backslash and a
    // newline.
    while (i + 1 < size()) {
        if ((*this)[i] == '\\' && (*this)[i + 1] == 'n')
            replace(i, 2, 1, '\n');
        else
            ++i;
    }
    return int(size());
}

EngineString EngineString::operator+(const EngineString& s) const
{
    EngineString r(*this);
    r.append(s);
    return r;
}

EngineString EngineString::operator+(const char* s) const
{
    EngineString r(*this);
    if (s) r.append(s);
    return r;
}

EngineString EngineString::operator+(char c) const
{
    EngineString r(*this);
    if (c) r.push_back(c);
    return r;
}

void EngineString::Append(const char* s)
{
    if (s) append(s);
}

// Null never equals, not even an empty string.
bool EngineString::Equals(const char* s) const { return s && std::strcmp(c_str(), s) == 0; }

bool EngineString::EqualsNoCase(const EngineString& s) const { return ::EqualsNoCase(c_str(), s.c_str()); }

bool EngineString::EqualsNoCase(const char* s) const { return ::EqualsNoCase(c_str(), s); }

int EngineString::ToInt() const { return std::atoi(c_str()); }

float EngineString::ToFloat() const { return float(std::atof(c_str())); }

EngineString EngineString::RemoveLastChar()
{
    if (!empty()) pop_back();
    return *this;
}

bool EqualsNoCase(const char* a, const char* b)
{
    // Two nulls are equal, and one null never is; SIZE_MAX removes the length bound.
    if (!a || !b) return a == b;
    return EqualsNoCaseN(a, b, SIZE_MAX);
}

bool EqualsNoCaseN(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
        // The folded characters matched, so b ends here as well.
        if (a[i] == '\0') return true;
    }
    return true;
}
