/*
 * Turns effect-file tokens into numbers, reading a null token as 0 and clamping integers into int
 * range, and appends printf-style text to a string.
 */
#include "effects/EffectTokens.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/MemoryFile.h"

int TokenToInt(const char* token)
{
    if (!token) return 0;
    // Base 10: text without leading digits gives 0; "99999999999" comes back as INT_MAX.
    const long long v = std::strtoll(token, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

float TokenToFloat(const char* token) { return token ? std::strtof(token, nullptr) : 0.0f; }

int ReadIntToken(MemoryFile& file)
{
    // Zeroed, so the token is empty, and reads as 0, if ReadToken writes nothing.
    char token[kEffectTokenSize] = {};
    file.ReadToken(token, sizeof token);
    return TokenToInt(token);
}

float ReadFloatToken(MemoryFile& file)
{
    char token[kEffectTokenSize] = {};
    file.ReadToken(token, sizeof token);
    return TokenToFloat(token);
}

void AppendFormat(std::string& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // An encoding error (negative) or empty output appends nothing.
    if (n <= 0) return;
    if (size_t(n) < sizeof buffer) {
        out.append(buffer, size_t(n));
        return;
    }
    // "%f" of a huge float runs past the stack buffer.
    std::string big(size_t(n) + 1, '\0');
    // args is started again because the first vsnprintf used it up.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    // Appends the n formatted bytes, leaving out the terminator.
    out.append(big.data(), size_t(n));
}
