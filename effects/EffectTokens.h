// EffectTokens: the number and token readers shared by the effect, trigger
// and key-track parsers. Numbers come from untrusted files, so they are
// parsed without overflow and out-of-range values are clamped.
#pragma once

#include <string>

class MemoryFile;

// Token buffers of the effect parsers; longer tokens are cut.
constexpr unsigned kEffectTokenSize = 260;

int TokenToInt(const char* token);
float TokenToFloat(const char* token);
// The next token of the file as a number (0 when there is none).
int ReadIntToken(MemoryFile& file);
float ReadFloatToken(MemoryFile& file);
// printf-style formatting appended to a byte string.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
