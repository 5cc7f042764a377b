/*
 * Implements the shared number parsing and formatting and the token reader over a MemoryFile. The
 * reader keeps one buffer for tokens and one for quoted strings, so each call overwrites the text
 * the previous call of the same kind returned.
 */
#include "ui/UIFileText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/EngineString.h"
#include "core/FilePath.h"
#include "core/MemoryFile.h"
#include "core/Utilities.h"

uint32_t UIParseUInt32(const char* s)
{
    if (!s) return 0;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    uint32_t v = 0;
    // Unsigned arithmetic wraps, so overlong digit runs keep the low 32 bits; "-1" gives 0 - 1 =
    // 0xFFFFFFFF.
    for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + uint32_t(*s - '0');
    return negative ? 0u - v : v;
}

float UIParseFloat(const char* s)
{
    if (!s) return 0.0f;
    if (*s == '+') ++s;
    float v = 0.0f;
    // from_chars rejects a leading '+', hence the skip above; it reads the longest valid prefix,
    // so "2.5px" gives 2.5.
    const auto result = std::from_chars(s, s + std::strlen(s), v, std::chars_format::general);
    // No digits, out-of-range values, infinities and NaN all give 0.
    if (result.ec != std::errc() || !std::isfinite(v)) return 0.0f;
    return v;
}

std::string UIFloatText(float value)
{
    char text[32];
    // to_chars with no format gives the shortest text that reads back as the same float, and 32
    // characters hold any float.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool UIFileReader::HasData() const { return file.HasData(); }

const char* UIFileReader::Token()
{
    file.ReadToken(token, sizeof token);
    return token;
}

const char* UIFileReader::Quoted()
{
    file.ReadQuoted(quoted, sizeof quoted);
    return quoted;
}

std::string UIMediaName(const FilePath* path, const std::string& read)
{
    // The loaded medium's own file name wins over the name that was read.
    if (path && path->GetFileName()[0]) return path->GetFileName();
    EngineString part;
    GetFileNamePartString(part, read.c_str());
    return part;
}
