/*
 * Parses recipe text into a tree of RecipeEntry records and converts their values. RecipeParser
 * walks the bytes once with a cursor and a count of bytes left, and hands each "{" to a recursive
 * call that fills the current entry's children. ParseRecipe wraps the parser for text in memory,
 * and ReadRecipe does the same for a file. An error names the source and the line the cursor had
 * reached.
 */
#include "recipe.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/MemoryFile.h"

namespace {

class RecipeParser {
public:
    RecipeParser(const char* name, const uint8_t* data, int size)
        : name(name), start(data), cursor(data), remaining(size)
    {}

    bool ParseFile(RecipeEntry& root) { return ParseBlock(root, false); }
    const std::string& GetError() const { return error; }

private:
    // Entries up to the closing brace (nested) or the end of the file.
    bool ParseBlock(RecipeEntry& block, bool nested)
    {
        // Values attach to the last $key seen in this block, so values after a closing brace still
        // join that entry.
        RecipeEntry* current = nullptr;
        char token[256];
        for (;;) {
            TextSkipWhitespace(cursor, remaining);
            // Only the top level may end with the text; a nested block that reaches the end fails.
            if (remaining <= 0) return !nested || Fail("a block is not closed");
            if (*cursor == '"') {
                if (!current) return Fail("a quoted value before any $key");
                TextReadQuoted(token, cursor, remaining, sizeof token);
                current->values.push_back(token);
                continue;
            }
            TextReadToken(token, cursor, remaining, sizeof token);
            // Any token that starts with "//" opens a comment, so "//note" is also skipped to the
            // end of the line.
            if (std::strncmp(token, "//", 2) == 0) {
                TextSkipPast(cursor, remaining, '\n', false);
            } else if (std::strcmp(token, "}") == 0) {
                return nested || Fail("'}' without a block");
            } else if (std::strcmp(token, "{") == 0) {
                // Each key takes one block: a second "{" after the same key fails, as does a "{"
                // before any key.
                if (!current || !current->children.empty()) return Fail("'{' without a $key");
                if (!ParseBlock(*current, true)) return false;
            } else if (std::strcmp(token, "end_file") == 0 && !nested) {
                return true;
            } else if (token[0] == '$' && token[1] != 0) {
                block.children.push_back({token + 1, {}, {}});
                current = &block.children.back();
            } else if (current && token[0] != 0) {
                current->values.push_back(token);
            } else {
                return Fail("a value before any $key");
            }
        }
    }

    bool Fail(const char* what)
    {
        int line = 1;
        for (const uint8_t* p = start; p < cursor; ++p) line += *p == '\n';
        error = std::string(name) + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    const char* name;
    const uint8_t* start;
    const uint8_t* cursor;
    int remaining;
    std::string error;
};

}  // namespace

double RecipeEntry::Number(size_t i, double fallback) const
{
    return i < values.size() ? ParseNumber(values[i], fallback) : fallback;
}

std::string RecipeEntry::Text(size_t i, const std::string& fallback) const
{
    return i < values.size() ? values[i] : fallback;
}

std::vector<int> RecipeEntry::Integers() const
{
    std::vector<int> out;
    // Each value goes through Number with fallback 0 and is truncated toward zero, so "2.9" gives
    // 2 and "abc" gives 0.
    for (size_t i = 0; i < values.size(); ++i) out.push_back(int(Number(i, 0)));
    return out;
}

double ParseNumber(const std::string& text, double fallback)
{
    if (text.empty()) return fallback;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Only text that strtod consumes entirely counts: "0.5" gives 0.5, while "3x" gives the
    // fallback.
    return end && *end == 0 ? v : fallback;
}

bool ParseRecipe(const char* name, const char* text, size_t size, RecipeEntry& root, std::string& error)
{
    // The root is cleared first; on failure it keeps whatever was parsed before the error.
    root = {};
    RecipeParser parser(name, reinterpret_cast<const uint8_t*>(text), int(size));
    if (parser.ParseFile(root)) return true;
    error = parser.GetError();
    return false;
}

bool ReadRecipe(const char* path, RecipeEntry& root, std::string& error)
{
    int size = 0;
    std::unique_ptr<uint8_t[]> data(ReadWholeFile(path, &size));
    if (!data) {
        error = std::string(path) + ": cannot be read";
        return false;
    }
    return ParseRecipe(path, reinterpret_cast<const char*>(data.get()), size_t(size), root, error);
}
